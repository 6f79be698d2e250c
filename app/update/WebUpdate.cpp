/*
 * Runs the product update check from start to end. CheckUpdate fetches the information file into a
 * temporary file, reads it as an ini, compares the announced version with the running program's
 * and shows the new-version dialog with the downloaded release notes. On Yes, DownloadAndInstall
 * fetches the installer under the progress form, checks its digest and signature, asks once more,
 * starts it and asks the application to end. Small downloads run on a TDownloadThread while the
 * calling thread keeps handling input, and TTempFile guards delete the temporary files on every
 * way out, exceptions included.
 */
#include "update/WebUpdate.h"

#include "localization/LangIniFile.h"
#include "localization/TarqStrings.h"
#include "platform/Application.h"
#include "platform/ModalResult.h"
#include "platform/ModalShow.h"
#include "platform/Shell.h"
#include "support/TarqInfo.h"
#include "support/TarqUtils.h"
#include "update/DownloadFrm.h"
#include "update/DownloadThread.h"
#include "update/NewVersionFrm.h"
#include "update/UpdateIntegrity.h"
#include "update/UpdateTransfer.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#ifndef MESHWRIGHT_UPDATE_URL
#define MESHWRIGHT_UPDATE_URL ""
#endif

namespace {

// Removes a temporary file when its user is done with it, on every way out.
class TTempFile {
public:
    // An empty name means the guard holds nothing and removes nothing.
    explicit TTempFile(QString fileName = QString()) : FFileName(std::move(fileName)) {}
    ~TTempFile() { Remove(); }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // Deletes the file held so far before taking the new name, so a reused guard never leaves an
    // old file behind.
    void Reset(const QString& fileName)
    {
        Remove();
        FFileName = fileName;
    }
    void Remove()
    {
        if (!FFileName.isEmpty())
            QFile::remove(FFileName);
        // Cleared so a later Remove, or the destructor after an explicit Remove, cannot delete a
        // file that was since created under the same name.
        FFileName.clear();
    }

private:
    QString FFileName;
};

// Installers that are programs themselves; everything else goes to the
// desktop's opener for its type (a package to the package installer).
bool IsSelfRunningInstaller(const QString& FileName)
{
    // The comparison ignores case, so "Setup.APPIMAGE" also counts as a program.
    return FileName.endsWith(QStringLiteral(".AppImage"), Qt::CaseInsensitive)
        || FileName.endsWith(QStringLiteral(".run"), Qt::CaseInsensitive);
}

// Text for the developer's log when DownloadAndInstall refuses an installer; the user only sees
// SDownloadFailed.
QString CheckText(TInstallerCheck check)
{
    switch (check) {
    case TInstallerCheck::Passed: return QStringLiteral("passed");
    case TInstallerCheck::Unreadable: return QStringLiteral("the file cannot be read");
    case TInstallerCheck::DigestMalformed: return QStringLiteral("the sha256 value is no digest");
    case TInstallerCheck::DigestMismatch: return QStringLiteral("the digest differs");
    case TInstallerCheck::SignatureMissing: return QStringLiteral("the signature is missing");
    case TInstallerCheck::SignatureMalformed: return QStringLiteral("the signature is malformed");
    case TInstallerCheck::SignatureInvalid: return QStringLiteral("the signature does not match");
    }
    // A value outside the listed cases yields an empty text.
    return QString();
}

}  // namespace

TWebUpdate::TWebUpdate(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                       const TbsSkinHint* SkinHint, const TbsSkinMessage* SkinMessage)
    : FOwner(AOwner), FFormSkinData(FormSkinData), FCtrlSkinData(CtrlSkinData), FSkinHint(SkinHint),
      FSkinMessage(SkinMessage), FOwnMessage(AOwner)
{
    // Before any download thread exists.
    InitTransfers();
}

QString TWebUpdate::InformationURL()
{
    // A variable that is unset, empty or only blanks falls back to the address built into the
    // program.
    const QString configured = qEnvironmentVariable("MESHWRIGHT_UPDATE_URL").trimmed();
    return configured.isEmpty() ? QStringLiteral(MESHWRIGHT_UPDATE_URL) : configured;
}

QString TWebUpdate::CreateTempFile()
{
    const QString folder = SystemTempDirectory();
    // With no temporary folder the error text is the system's text for ENOENT.
    if (folder.isEmpty())
        throw EInOutError(std::strerror(ENOENT));
    QByteArray pattern = (folder + QStringLiteral("tmpXXXXXX")).toLocal8Bit();
    // mkstemp replaces the six X with a unique suffix and creates the file for its owner only; the
    // descriptor is closed because callers need only the name, and the file stays on disk.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EInOutError(QString::fromLocal8Bit(std::strerror(errno)).toStdString());
    ::close(fd);
    return QString::fromLocal8Bit(pattern);
}

void TWebUpdate::CheckUpdate()
{
    const QString infoFile = CreateTempFile();
    // Removes the information file on every return below, including when the dialog or the
    // installer steps throw.
    TTempFile infoGuard(infoFile);
    if (!DownloadFile(InformationURL(), infoFile, MaxUpdateInfoSize))
        return;
    const TLangIniFile ini(infoFile);
    QString newVerStr;
    if (!IsNewVersionAvailable(ini, newVerStr))
        return;
    if (ShowNewVersionDialog(ini, newVerStr) == mrYes)
        DownloadAndInstall(ini);
}

bool TWebUpdate::DownloadFile(const QString& URL, const QString& FileName, int64_t MaxBytes)
{
    TDownloadThread thread(URL, FileName, true, MaxBytes);
    QEventLoop loop;
    // Connected before start, and the signal is queued to this thread, so a thread that ends
    // between the isFinished test and exec still stops the loop.
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start(QThread::TimeCriticalPriority);
    // Sleeps until the thread ends, handling input meanwhile.
    if (!thread.isFinished())
        loop.exec();
    // Stops and joins the thread before it is destroyed at the end of this scope, however the loop
    // ended.
    thread.requestInterruption();
    thread.wait();
    if (!thread.GetResult())
        qInfo("Update file not fetched from %s: %s", qUtf8Printable(URL), qUtf8Printable(thread.GetError()));
    return thread.GetResult();
}

// Example: "2, 10" gives 0x0002000A00000000, since the blank before 10 is skipped. "1..2" puts 2
// in the second field because the empty part is dropped. "1.2 " gives 0x0001000000000000 because
// only leading blanks are removed, so "2 " is no number.
uint64_t TWebUpdate::ParseVersion(const QString& Text)
{
    uint64_t version = 0;
    int field = 0;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    auto isSeparator = [](QChar c) { return c == u'.' || c == u',' || c == u'\r' || c == u'\n'; };
    while (i < n && field < 4) {
        qsizetype start = i;
        while (i < n && !isSeparator(Text[i]))
            ++i;
        QStringView part = QStringView(Text).mid(start, i - start);
        if (i < n)
            ++i;
        while (!part.isEmpty() && (part.front() == u' ' || part.front() == u'\t'))
            part = part.mid(1);
        if (part.isEmpty())
            continue;
        // Only the low 16 bits count, so a number of any length is taken modulo 65536.
        uint32_t value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9') {
                value = 0;
                break;
            }
            // Masking at each step keeps value below 65536, so value * 10 + 9 never overflows 32
            // bits; for example, "65537" yields 1.
            value = (value * 10 + static_cast<uint32_t>(c.unicode() - u'0')) & 0xFFFF;
        }
        // Field 0 lands at bit 48 and field 3 at bit 0, so a plain integer comparison orders
        // versions.
        version |= static_cast<uint64_t>(value) << (48 - 16 * field);
        ++field;
    }
    return version;
}

uint64_t TWebUpdate::GetExeVersion(const QString& FileName)
{
    TFixedFileInfo info;
    if (!GetFixedFileInfo(FileName, info))
        return 0;
    // The two high fields come from dwFileVersionMS and the two low ones from dwFileVersionLS,
    // giving the same layout ParseVersion produces.
    return (static_cast<uint64_t>(info.dwFileVersionMS) << 32) | info.dwFileVersionLS;
}

bool TWebUpdate::IsNewerVersion(uint64_t Local, uint64_t Remote)
{
    // 0 means unknown on either side, and an equal version is no update.
    return Local != 0 && Remote != 0 && Remote > Local;
}

bool TWebUpdate::IsNewVersionAvailable(const TLangIniFile& Ini, QString& NewVerStr)
{
    NewVerStr = Ini.ReadString(QStringLiteral("update"), QStringLiteral("newversion"), QString());
    if (NewVerStr.isEmpty())
        return false;
    return IsNewerVersion(GetExeVersion(ApplicationFilePath()), ParseVersion(NewVerStr));
}

void TWebUpdate::GetWhatsNewFile(const TLangIniFile& Ini, QString& FileName)
{
    // Cleared first so the caller sees an empty name after every failure.
    FileName.clear();
    const QString url = Ini.ReadString(QStringLiteral("whatsnew"), QStringLiteral("file"), QString());
    if (url.isEmpty())
        return;
    // Can throw EInOutError, which passes out through ShowNewVersionDialog and CheckUpdate.
    const QString notes = CreateTempFile();
    if (DownloadFile(url, notes, MaxReleaseNotesSize))
        FileName = notes;
    else
        QFile::remove(notes);
}

QStringList TWebUpdate::LoadTextLines(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that grew past the limit since its download is not read whole.
    const QString text = TLangIniFile::DecodeText(file.read(MaxReleaseNotesSize));
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // CR, LF and CRLF each end one line. "a\r\nb\n" gives ["a", "b"] and "a\n\nb" gives ["a", "",
    // "b"]; a final break adds no empty line.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.push_back(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.push_back(text.mid(start));
    return lines;
}

int TWebUpdate::ShowNewVersionDialog(const TLangIniFile& Ini, const QString& NewVerStr)
{
    std::unique_ptr<TNewVersionForm> form(
        new TNewVersionForm(FOwner, FFormSkinData, FCtrlSkinData, FSkinHint, NewVerStr));
    form->SetWhatsNewLines({});
    QString notesFile;
    GetWhatsNewFile(Ini, notesFile);
    // Deletes the notes file once the modal dialog has returned.
    TTempFile notesGuard(notesFile);
    QStringList lines;
    if (!notesFile.isEmpty())
        lines = LoadTextLines(notesFile);
    // Missing, failed, unreadable or empty notes all show the placeholder text.
    if (lines.isEmpty())
        lines.push_back(SNoWhatsNewInfoAvailable);
    form->SetWhatsNewLines(lines);
    return ShowModal(form.get());
}

QString TWebUpdate::InstallerExtension(const QString& URL)
{
    // Only the decoded path counts, so a query such as "?x=1" never reaches the extension.
    const QString path = QUrl(URL).path(QUrl::FullyDecoded);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const QString ext = ExtractFileExtNoDot(name);
    bool fit = !ext.isEmpty() && ext.size() <= 16;
    // Only ASCII letters, digits, "_" and "-" pass; an extension with a space or a non-ASCII
    // letter yields ".bin".
    for (QChar c : ext)
        fit = fit && c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'-');
    return fit ? u'.' + ext : QStringLiteral(".bin");
}

bool TWebUpdate::DownloadAndInstall(const TLangIniFile& Ini)
{
    const QString url = Ini.ReadString(QStringLiteral("update"), QStringLiteral("file"), QString());
    const QString target = url.isEmpty() ? QString() : GetUniqueTempFileName(InstallerExtension(url));
    // Short-circuits, so no download starts without an address and a target name.
    bool ok = !url.isEmpty() && !target.isEmpty() && DownloadFileWithProgress(url, target);
    if (ok) {
        // The expected digest and the signature come from the information file; the key is the
        // program's own.
        const TInstallerCheck check = CheckInstaller(
            target, Ini.ReadString(QStringLiteral("update"), QStringLiteral("sha256"), QString()),
            Ini.ReadString(QStringLiteral("update"), QStringLiteral("signature"), QString()), TrustedUpdateKey());
        if (check != TInstallerCheck::Passed) {
            qWarning("The downloaded installer is refused: %s", qUtf8Printable(CheckText(check)));
            QFile::remove(target);
            ok = false;
        }
    }
    if (!ok) {
        Messages().MessageDlg(SDownloadFailed, TMsgDlgType::mtError, mbOKOnly());
        return false;
    }
    // A No leaves the downloaded installer in the temporary folder.
    if (Messages().MessageDlg(SDownloadSuccessfully, TMsgDlgType::mtInformation, mbYesNo()) != mrYes)
        return false;
    if (!StartInstaller(target)) {
        Messages().MessageDlg(SLaunchEXEError, TMsgDlgType::mtError, mbOKOnly());
        return false;
    }
    RequestApplicationEnd();
    return true;
}

bool TWebUpdate::StartInstaller(const QString& FileName)
{
    const bool program = IsSelfRunningInstaller(FileName);
    // setPermissions replaces all bits, so group and others lose access; only AppImage and .run
    // files get the execute bit.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (program)
        permissions |= QFile::ExeOwner;
    if (!QFile::setPermissions(FileName, permissions))
        return false;
    TShellRequest request;
    request.Verb = QStringLiteral("open");
    request.Target = FileName;
    request.Directory = QFileInfo(FileName).absolutePath();
    request.RunProgram = program;
    return ShellExecute(request);
}

bool TWebUpdate::DownloadFileWithProgress(const QString& URL, const QString& FileName)
{
    std::unique_ptr<TDownloadForm> form(
        new TDownloadForm(FOwner, FFormSkinData, FCtrlSkinData, FSkinHint, FSkinMessage, URL, FileName));
    // The modal form runs the download itself; its result is read after it closes, and the form is
    // freed on return.
    ShowModal(form.get());
    return form->IsSuccess();
}
