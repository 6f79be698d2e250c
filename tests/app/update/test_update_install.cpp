// Downloading, checking and starting the installer after the user's Yes.
#include "UpdateTestSupport.h"

#include <openssl/evp.h>

#include <QFileInfo>

#include <memory>

namespace {

// Fixed bytes with no short repeat: byte i is (131·i + i/251) mod 256, giving 0, 131, 6 for i = 0,
// 1, 2; since 131·i mod 256 repeats every 256 bytes, the i/251 term shifts each later stretch.
QByteArray InstallerBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be read yields an empty array, which then fails the
    // comparison with the expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Sha256Hex(const QByteArray& bytes)
{
    // EVP_Digest sets length to the digest size, 32 for SHA-256, so the hex text has 64 lowercase
    // characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(digest), int(length)).toHex());
}

// An Ed25519 key pair of the test's own, standing in for the maker's.
class TSigningKey {
public:
    // Each object generates a new Ed25519 key, and the unique_ptr frees it with EVP_PKEY_free.
    TSigningKey() : FKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

    QByteArray PublicKey() const
    {
        // Ed25519 public keys are 32 raw bytes; length comes back as the count written.
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(FKey.get(), raw, &length);
        return QByteArray(reinterpret_cast<char*>(raw), int(length));
    }
    QString Sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // Ed25519 signs the whole message in one step, so no digest is named at init; the 64-byte
        // signature is returned as base64.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, FKey.get());
        unsigned char signature[64];
        size_t length = sizeof signature;
        EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()));
        return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(signature), int(length)).toBase64());
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> FKey;
};

// Answers Yes to the new-version dialog, so each test goes on to the download.
class InstallTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        NewVersionAnswer = mrYes;
    }

    // Serves an installer under Name and an information file that points at it.
    void Offer(const QByteArray& name, const QByteArray& bytes, const QString& extraLines = QString(),
               TTestRoute route = TTestRoute())
    {
        // The body is always replaced by bytes, so a route such as Trickle({}, …) contributes only
        // its status and chunking; the information file names the installer with no release notes.
        route.Body = bytes;
        Server.Route("/dl/" + name, route);
        ServeInfo(InfoFile(VersionText(NextVersion()), Server.Url("/dl/" + name), QString(), extraLines));
    }
};

TEST_F(InstallTest, YesDownloadsStartsTheInstallerAndEndsTheProgram)
{
    // Three hundred KiB, so the download spans many reads.
    const QByteArray bytes = InstallerBytes(300 * 1024);
    struct TCase {
        QByteArray Name;
        QString Saved;
        // The saved name is File0 plus the installer's suffix, or .bin when it has none;
        // RunsItself is the expected RunProgram flag and executable bit, true only for .AppImage
        // and .run.
        bool RunsItself;
    } cases[] = {
        {"meshwright_2.0_amd64.deb", "File0.deb", false},
        {"Meshwright-2.0-x86_64.AppImage", "File0.AppImage", true},
        {"meshwright-setup.run", "File0.run", true},
        {"installer", "File0.bin", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        Shell.Requests.clear();
        Messages.Asked.clear();
        EndRequests = 0;
        Offer(c.Name, bytes);
        // A single Yes, for the question after the download.
        Messages.Answer({mrYes});
        RunCheck();

        ASSERT_EQ(AskedTexts(), QStringList{SDownloadSuccessfully});
        EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtInformation);
        EXPECT_EQ(Messages.Asked[0].Buttons, mbYesNo());
        const QString saved = TempPath(c.Saved);
        EXPECT_EQ(ReadAll(saved), bytes);
        ASSERT_EQ(Shell.Requests.size(), 1);
        EXPECT_EQ(Shell.Requests[0].Verb, "open");
        EXPECT_EQ(Shell.Requests[0].Target, saved);
        EXPECT_EQ(Shell.Requests[0].Directory, QFileInfo(saved).absolutePath());
        EXPECT_EQ(Shell.Requests[0].RunProgram, c.RunsItself);
        EXPECT_EQ(QFileInfo(saved).isExecutable(), c.RunsItself);
        // The saved installer has no read or write for others and no write for its group.
        EXPECT_EQ(QFileInfo(saved).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup), 0);
        EXPECT_EQ(EndRequests, 1);
        // Only the installer stays; the information file is gone.
        EXPECT_EQ(TempFiles(), QStringList{c.Saved});
        // Removed so the next case again saves as File0.
        QFile::remove(saved);
    }
}

// File0.deb is kept after the No, so the second download must take File1.deb and leave the first
// intact.
TEST_F(InstallTest, DeclinedInstallerStaysAndTheNextDownloadTakesTheNextName)
{
    const QByteArray first = InstallerBytes(20000);
    Offer("meshwright.deb", first);
    Messages.Answer({mrNo});
    RunCheck();
    EXPECT_EQ(AskedTexts(), QStringList{SDownloadSuccessfully});
    EXPECT_EQ(TempFiles(), QStringList{"File0.deb"});

    const QByteArray second = InstallerBytes(30000);
    Offer("meshwright.deb", second);
    Messages.Answer({mrNo});
    RunCheck();
    EXPECT_EQ(TempFiles(), (QStringList{"File0.deb", "File1.deb"}));
    EXPECT_EQ(ReadAll(TempPath("File0.deb")), first);
    EXPECT_EQ(ReadAll(TempPath("File1.deb")), second);
    EXPECT_TRUE(Shell.Requests.isEmpty());
    EXPECT_EQ(EndRequests, 0);
}

TEST_F(InstallTest, NoAnswerToTheNewVersionDownloadsNothing)
{
    NewVersionAnswer = mrNo;
    Offer("meshwright.deb", InstallerBytes(1000));
    RunCheck();
    EXPECT_EQ(SeenVersionDialogs.size(), 1);
    EXPECT_TRUE(Messages.Asked.isEmpty());
    // Requests() holds every path read, so the installer was never fetched.
    EXPECT_FALSE(Server.Requests().contains("/dl/meshwright.deb"));
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(InstallTest, FailedDownloadsSayDownloadFailedAndLeaveNothing)
{
    TTestAuthority stranger;
    TTestHttpsServer untrusted(&stranger);
    TTestHttpsServer plain(nullptr);
    const QByteArray bytes = InstallerBytes(5000);
    for (TTestHttpsServer* server : {&untrusted, &plain})
        server->Route("/dl/meshwright.deb", TTestRoute::File(bytes));
    struct TCase {
        const char* Name;
        QString Installer;
    } cases[] = {
        {"no installer address", QString()},
        {"installer missing on the server", Server.Url("/dl/none.deb")},
        {"certificate nobody trusts", untrusted.Url("/dl/meshwright.deb")},
        {"plain http", plain.Url("/dl/meshwright.deb")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.Asked.clear();
        ServeInfo(InfoFile(VersionText(NextVersion()), c.Installer));
        RunCheck();
        ASSERT_EQ(AskedTexts(), QStringList{SDownloadFailed});
        EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
        EXPECT_EQ(Messages.Asked[0].Buttons, mbOKOnly());
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    }
    // The plain server never received a request, not even for the installer.
    EXPECT_TRUE(plain.Requests().isEmpty());
    EXPECT_TRUE(Shell.Requests.isEmpty());
    EXPECT_EQ(EndRequests, 0);
}

TEST_F(InstallTest, DigestAndSignatureMustMatchWhenGiven)
{
    const QByteArray bytes = InstallerBytes(70000);
    QByteArray tampered = bytes;
    // Flips the lowest bit of one byte, so the digest and signature of tampered differ from those
    // of bytes.
    tampered[100] = char(tampered[100] ^ 1);
    TSigningKey key;
    TSigningKey otherKey;
    // The upper-case digest shows that case does not matter. With an empty key a missing signature
    // is accepted; once a key is set, one is required.
    struct TCase {
        const char* Name;
        QByteArray PublicKey;  // empty: the program has no key
        QString Lines;
        bool Accepted;
    } cases[] = {
        {"digest matches", {}, "sha256=" + Sha256Hex(bytes).toUpper() + "\r\n", true},
        {"digest differs", {}, "sha256=" + Sha256Hex(tampered) + "\r\n", false},
        {"digest malformed", {}, "sha256=abc\r\n", false},
        {"no key, no signature", {}, {}, true},
        {"valid signature", key.PublicKey(), "signature=" + key.Sign(bytes) + "\r\n", true},
        {"valid signature and digest", key.PublicKey(),
         "sha256=" + Sha256Hex(bytes) + "\r\nsignature=" + key.Sign(bytes) + "\r\n", true},
        {"signature missing", key.PublicKey(), {}, false},
        {"signature of other bytes", key.PublicKey(), "signature=" + key.Sign(tampered) + "\r\n", false},
        {"signature by another key", key.PublicKey(), "signature=" + otherKey.Sign(bytes) + "\r\n", false},
        {"signature not base64", key.PublicKey(), "signature=@@@@\r\n", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.Asked.clear();
        Shell.Requests.clear();
        // Set per case; TearDown restores the key saved in SetUp.
        SetTrustedUpdateKey(c.PublicKey);
        Offer("meshwright.deb", bytes, c.Lines);
        Messages.Answer({mrYes});
        RunCheck();
        if (c.Accepted) {
            EXPECT_EQ(AskedTexts(), QStringList{SDownloadSuccessfully});
            EXPECT_EQ(Shell.Requests.size(), 1);
            EXPECT_EQ(TempFiles(), QStringList{"File0.deb"});
        } else {
            EXPECT_EQ(AskedTexts(), QStringList{SDownloadFailed});
            EXPECT_TRUE(Shell.Requests.isEmpty());
            EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
        }
        // Removes an accepted installer so the next accepted case again saves as File0.
        QFile::remove(TempPath("File0.deb"));
    }
}

TEST_F(InstallTest, AbortAnsweredNoLetsTheDownloadGoOn)
{
    const QByteArray bytes = InstallerBytes(48 * 1024);
    // Offer replaces the empty body, leaving 48 chunks of 1024 bytes with 15 ms after each, so the
    // download is still running when Abort is pressed.
    Offer("meshwright.deb", bytes, {}, TTestRoute::Trickle({}, 1024, 15));
    TDownloadWatcher watcher([](TDownloadForm* form) { form->btnAbort->click(); });
    // No to the abort question, then No to starting the installer.
    Messages.Answer({mrNo, mrNo});
    RunCheck();
    ASSERT_TRUE(watcher.Acted);
    EXPECT_EQ(AskedTexts(), (QStringList{SAbortDownloadPrompt, SDownloadSuccessfully}));
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtInformation);
    EXPECT_EQ(Messages.Asked[0].Buttons, mbYesNo());
    // The count kept growing after the question.
    EXPECT_GE(watcher.TextsAfterAct, 2);
    EXPECT_EQ(ReadAll(TempPath("File0.deb")), bytes);
}

// Yes to the abort question must end in the failure message with the partial file removed.
TEST_F(InstallTest, AbortAnsweredYesStopsTheDownload)
{
    Offer("meshwright.deb", InstallerBytes(48 * 1024), {}, TTestRoute::Trickle({}, 1024, 15));
    TDownloadWatcher watcher([](TDownloadForm* form) { form->btnAbort->click(); });
    Messages.Answer({mrYes});
    RunCheck();
    ASSERT_TRUE(watcher.Acted);
    EXPECT_EQ(AskedTexts(), (QStringList{SAbortDownloadPrompt, SDownloadFailed}));
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    EXPECT_TRUE(Shell.Requests.isEmpty());
}

TEST_F(InstallTest, EscapeInTheDownloadDialogAsksToAbort)
{
    Offer("meshwright.deb", InstallerBytes(48 * 1024), {}, TTestRoute::Trickle({}, 1024, 15));
    TDownloadWatcher watcher([](TDownloadForm* form) {
        // The Escape press goes straight to the form, as a key press from the user would.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(form, &press);
    });
    Messages.Answer({mrYes});
    RunCheck();
    ASSERT_TRUE(watcher.Acted);
    EXPECT_EQ(AskedTexts(), (QStringList{SAbortDownloadPrompt, SDownloadFailed}));
}

TEST_F(InstallTest, InstallerThatCannotStartIsReportedAndKept)
{
    // Makes the recorded shell request report failure.
    Shell.Result = false;
    Offer("meshwright.deb", InstallerBytes(4000));
    Messages.Answer({mrYes});
    RunCheck();
    EXPECT_EQ(AskedTexts(), (QStringList{SDownloadSuccessfully, SLaunchEXEError}));
    EXPECT_EQ(Messages.Asked[1].Kind, TMsgDlgType::mtError);
    // The installer stays for the user, and the program is not ended.
    EXPECT_EQ(TempFiles(), QStringList{"File0.deb"});
    EXPECT_EQ(EndRequests, 0);
}

// Without the test seams for windows and the program's end: real modal loops,
// a running application, and the installer's start ends it.
TEST_F(InstallTest, StartedInstallerEndsTheRunningApplication)
{
    const QByteArray bytes = InstallerBytes(100 * 1024);
    Offer("meshwright.deb", bytes);
    Messages.Answer({mrYes});
    // Each setter returns the handler it replaces; both are put back right after exec returns,
    // before any expectation runs.
    const TModalHandler scripted = SetModalHandler({});
    const TApplicationEndHandler counting = SetApplicationEndHandler({});

    QWidget mainWindow;
    mainWindow.setWindowTitle("main window");
    mainWindow.show();
    QTimer user;
    // Every 20 ms, clicks Yes on a visible new-version dialog, as the user would.
    QObject::connect(&user, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TNewVersionForm*>(widget); form && form->isVisible())
                form->btnYes->click();
    });
    user.start(20);
    bool checkReturned = false;
    // Starts the check once exec has begun the event loop, with the main window as the form's
    // parent.
    QTimer::singleShot(0, [&] {
        TbsSkinMessage box;
        TCheckUpdateForm form(&mainWindow, nullptr, nullptr, nullptr, &box);
        ShowModal(&form);
        checkReturned = true;
    });
    // Should the program not end, the test does, with another code.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
    // The code is 0 when the program's end stopped the loop, and 7 when the 20 s timer did.
    const int code = QApplication::exec();

    SetApplicationEndHandler(counting);
    SetModalHandler(scripted);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(checkReturned);
    EXPECT_FALSE(mainWindow.isVisible());
    ASSERT_EQ(Shell.Requests.size(), 1);
    // The installer is still in the temporary folder after exec and holds the full download.
    EXPECT_EQ(ReadAll(Shell.Requests[0].Target), bytes);
    EXPECT_EQ(AskedTexts(), QStringList{SDownloadSuccessfully});
}

}  // namespace
