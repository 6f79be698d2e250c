// A user, a desktop and an update server for the update tests: the check runs
// as the program runs it, against a local HTTPS server whose certificate
// authority is the only one the transfers trust.
#pragma once

#include "TestHttpsServer.h"

#include "../platform/QtPrinters.h"

#include "localization/TarqStrings.h"
#include "platform/Application.h"
#include "platform/ModalShow.h"
#include "platform/ScriptedSeams.h"
#include "support/TarqInfo.h"
#include "update/CheckUpdateFrm.h"
#include "update/DownloadFrm.h"
#include "update/NewVersionFrm.h"
#include "update/UpdateIntegrity.h"
#include "update/UpdateTransfer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>

// The running program's version fields, as the build made them.
inline std::array<uint32_t, 4> LocalVersion()
{
    // Reads the version record built into the program. Each 32-bit word packs two fields, high
    // half first: a dwFileVersionMS of 0x00020003 gives first fields 2 and 3, and dwFileVersionLS
    // splits the same way into the last two.
    const TFixedFileInfo& info = CompiledVersionRecord().Info;
    return {info.dwFileVersionMS >> 16, info.dwFileVersionMS & 0xFFFF, info.dwFileVersionLS >> 16,
            info.dwFileVersionLS & 0xFFFF};
}

inline QString VersionText(const std::array<uint32_t, 4>& v, QChar separator = u'.')
{
    QStringList fields;
    for (uint32_t field : v)
        fields << QString::number(field);
    return fields.join(separator);
}

// The local version with one added to its last field: the next build.
inline std::array<uint32_t, 4> NextVersion()
{
    auto v = LocalVersion();
    // Only the last field changes, so the first three stay equal to the local ones.
    ++v[3];
    return v;
}

// A function-local static, made on first use and shared by every fixture in the process, so all
// servers and the CA bundle variable name the same authority and certificate file for the whole
// run.
inline TTestAuthority& TrustedAuthority()
{
    static TTestAuthority authority;
    return authority;
}

// An information file; empty values are left out.
inline QByteArray InfoFile(const QString& newVersion, const QString& installer = QString(),
                           const QString& whatsNew = QString(), const QString& extraUpdateLines = QString())
{
    QString text = QStringLiteral("[update]\r\n");
    // A null newVersion leaves the key out, while an empty but non-null one still writes
    // "newversion=" with nothing after it; the other values are skipped whenever they are empty.
    if (!newVersion.isNull())
        text += QStringLiteral("newversion=") + newVersion + QStringLiteral("\r\n");
    if (!installer.isEmpty())
        text += QStringLiteral("file=") + installer + QStringLiteral("\r\n");
    // Goes in unchanged, after file= and still inside [update], so callers end each line with CRLF
    // themselves, as the sha256= and signature= lines in the install tests do.
    text += extraUpdateLines;
    if (!whatsNew.isEmpty())
        text += QStringLiteral("[whatsnew]\r\nfile=") + whatsNew + QStringLiteral("\r\n");
    return text.toUtf8();
}

// Each test gets a fresh temporary folder as TMPDIR and the shared authority as its CA bundle, and
// its dialogs, messages, shell and program end are scripted; TearDown puts the previous settings
// back.
class UpdateTest : public ::testing::Test {
protected:
    struct TSeenVersionDialog {
        QString Title;
        QString Prompt;
        QStringList Lines;
    };

    // Server is declared before FTemp and built here with the shared authority, so it speaks HTTPS
    // from the start.
    UpdateTest() : Server(&TrustedAuthority()) {}

    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        // Every variable that could steer the transfer (temporary folder, certificate stores,
        // update address, proxies) is saved and then cleared, so the shell that runs the tests
        // cannot reach the check; TearDown sets each one back, or unsets it if it was unset.
        for (const char* name : {"TMPDIR", "CURL_CA_BUNDLE", "SSL_CERT_FILE", "MESHWRIGHT_UPDATE_URL", "https_proxy",
                                 "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy"}) {
            FSavedEnvironment[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qunsetenv(name);
        }
        qputenv("TMPDIR", FTemp.path().toLocal8Bit());
        qputenv("CURL_CA_BUNDLE", TrustedAuthority().CertificateFile().toLocal8Bit());
        // Each setter returns what it replaces, and that value is kept for TearDown; the end
        // handler only counts requests, and an empty key is where each test starts.
        FPreviousLimits = SetTransferLimits({5, 5});
        FPreviousEnd = SetApplicationEndHandler([this] { ++EndRequests; });
        FPreviousKey = SetTrustedUpdateKey(QByteArray());
        // Answers the new-version dialog with NewVersionAnswer after recording its title, prompt
        // and release-note lines; any other dialog returns the result it already has, so the check
        // dialog runs through without a user.
        Modal.Driver = [this](QDialog* dialog) -> int {
            if (auto* form = qobject_cast<TNewVersionForm*>(dialog)) {
                SeenVersionDialogs.push_back(
                    {form->windowTitle(), form->labNewVersionPrompt->text(), form->WhatsNewLines()});
                return NewVersionAnswer;
            }
            return dialog->result();
        };
    }

    void TearDown() override
    {
        SetTrustedUpdateKey(FPreviousKey);
        SetApplicationEndHandler(std::move(FPreviousEnd));
        SetTransferLimits(FPreviousLimits);
        for (const auto& [name, value] : FSavedEnvironment) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

    void ServeInfo(const QByteArray& info)
    {
        // The path is fixed, so each call replaces the route's body, and the address variable
        // points the check at it.
        Server.Route("/update/kalvo/kalvo.inf", TTestRoute::File(info));
        qputenv("MESHWRIGHT_UPDATE_URL", Server.Url("/update/kalvo/kalvo.inf").toUtf8());
    }

    // The check as the main window starts it, with the given message box.
    void RunCheck()
    {
        TbsSkinMessage box;
        TCheckUpdateForm form(nullptr, nullptr, nullptr, nullptr, &box);
        // ShowModal goes through the scripted modal driver; Checking() is read afterwards, while
        // the form still exists.
        ShowModal(&form);
        CheckDialogStillChecking = form.Checking();
    }

    QStringList TempFiles() const
    {
        // Hidden and system entries are included, so leftover dot-files also fail the emptiness
        // checks, and sorting by name lets expected lists be compared in order.
        return QDir(FTemp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // canonicalPath resolves links in the folder's path, so the result compares equal to the shell
    // target that the install tests check.
    QString TempPath(const QString& name) const { return QDir(FTemp.path()).canonicalPath() + u'/' + name; }

    QStringList AskedTexts() const
    {
        QStringList texts;
        for (const TMessageRequest& r : Messages.Asked)
            texts << r.Text;
        return texts;
    }

    TTestHttpsServer Server;
    TScriptedMessages Messages;
    TScriptedModal Modal;
    TShellRecorder Shell;
    // The check tests decline the new version; InstallTest switches this to mrYes.
    int NewVersionAnswer = mrNo;
    QVector<TSeenVersionDialog> SeenVersionDialogs;
    int EndRequests = 0;
    bool CheckDialogStillChecking = false;

private:
    QTemporaryDir FTemp;
    std::map<std::string, std::optional<QByteArray>> FSavedEnvironment;
    TTransferLimits FPreviousLimits;
    TApplicationEndHandler FPreviousEnd;
    QByteArray FPreviousKey;
};

// Watches the download dialog while it works: keeps every progress text and
// runs Act once, as soon as the first bytes have arrived.
class TDownloadWatcher {
public:
    // Polls every 5 ms. It only runs while an event loop is running, such as the modal loop inside
    // RunCheck.
    explicit TDownloadWatcher(std::function<void(TDownloadForm*)> act) : FAct(std::move(act))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start(5);
    }

    QStringList Texts;
    int TextsAfterAct = 0;
    bool Acted = false;

private:
    void Tick()
    {
        // The download dialog is made by the program and never handed to the test, so it is looked
        // for among the top-level widgets on every tick.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TDownloadForm*>(widget);
            if (!form || !form->isVisible())
                continue;
            const QString text = form->labMsg->text();
            // Only changed texts are kept, so Texts counts distinct progress steps, not ticks, and
            // TextsAfterAct counts those that came after Act.
            if (Texts.isEmpty() || Texts.back() != text) {
                Texts << text;
                if (Acted)
                    ++TextsAfterAct;
            }
            // Waits for three distinct texts; Acted keeps Act from running a second time while the
            // dialog stays visible.
            if (!Acted && Texts.size() >= 3) {
                Acted = true;
                FAct(form);
            }
        }
    }

    std::function<void(TDownloadForm*)> FAct;
    QTimer FTimer;
};
