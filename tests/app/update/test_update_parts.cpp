// The pieces of the update on their own: version numbers, installer names and
// the three dialogs as a keyboard user meets them.
#include "UpdateTestSupport.h"

#include "platform/Format.h"
#include "update/WebUpdate.h"

#include <QAction>
#include <QFrame>
#include <QPlainTextEdit>

namespace {

// Packs four 16-bit fields into one 64-bit value, with the first field highest. For example, V(2,
// 3, 0, 12) is (2 << 48) | (3 << 32) | 12. No field is masked, so a field of 65536 or more would
// spill into the field above it; every call here passes fields below 65536.
constexpr uint64_t V(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return (a << 48) | (b << 32) | (c << 16) | d;
}

// The table sets out the parsing rules. Dots, commas and line breaks all separate fields. Missing
// fields become 0 and a fifth field is dropped. Each field keeps only its low 16 bits, so 65537
// gives 1 and 65536 gives 0. An empty field between two separators is skipped, so "2..1" reads as
// 2.1. A non-numeric or signed field counts as 0 but still takes its place, as "2.x.3" shows.
TEST(UpdateVersion, ParseVersionReadsUpToFourSixteenBitFields)
{
    const struct {
        QString Text;
        uint64_t Expected;
    } cases[] = {
        {"2.3.0.12", V(2, 3, 0, 12)},
        {"2,3,0,12", V(2, 3, 0, 12)},
        {"2.1", V(2, 1, 0, 0)},
        {"7", V(7, 0, 0, 0)},
        {"1.2.3.4.5", V(1, 2, 3, 4)},
        {"65537.1", V(1, 1, 0, 0)},
        {"65535.65536.131071.3", V(65535, 0, 65535, 3)},
        // Far beyond any integer type: still only the low 16 bits.
        {"99999999999999999999999.1", V(65535, 1, 0, 0)},
        {"2..1", V(2, 1, 0, 0)},
        // A blank after the digits makes a part no number.
        {" 2. 3 .4", V(2, 0, 4, 0)},
        {"1\r\n2\n3", V(1, 2, 3, 0)},
        {"2.x.3", V(2, 0, 3, 0)},
        {"latest", 0},
        {"", 0},
        {"-1.2", V(0, 2, 0, 0)},
        {"+1.2", V(0, 2, 0, 0)},
    };
    // Each failure is streamed with its input text, so the failing row is named.
    for (const auto& c : cases)
        EXPECT_EQ(TWebUpdate::ParseVersion(c.Text), c.Expected) << c.Text.toStdString();
}

// The comparison is of the packed values. A higher first field therefore wins whatever the lower
// fields hold: 1.65535.0.0 is older than 2.0.0.0. An equal version is not an update.
TEST(UpdateVersion, OnlyAKnownHigherVersionIsAnUpdate)
{
    EXPECT_TRUE(TWebUpdate::IsNewerVersion(V(1, 0, 0, 0), V(1, 0, 0, 1)));
    EXPECT_TRUE(TWebUpdate::IsNewerVersion(V(1, 65535, 0, 0), V(2, 0, 0, 0)));
    EXPECT_FALSE(TWebUpdate::IsNewerVersion(V(1, 0, 0, 1), V(1, 0, 0, 1)));
    EXPECT_FALSE(TWebUpdate::IsNewerVersion(V(2, 0, 0, 0), V(1, 9, 9, 9)));
    // A program without a version, or an announcement without one, is never updated.
    EXPECT_FALSE(TWebUpdate::IsNewerVersion(0, V(1, 0, 0, 0)));
    EXPECT_FALSE(TWebUpdate::IsNewerVersion(V(1, 0, 0, 0), 0));
}

TEST(UpdateVersion, RunningProgramHasTheBuildVersion)
{
    // The four fields of the build's own version must match what GetExeVersion reads back from the
    // running executable.
    const auto local = LocalVersion();
    EXPECT_EQ(TWebUpdate::GetExeVersion(ApplicationFilePath()), V(local[0], local[1], local[2], local[3]));
    // The project version, its missing fields 0.
    QStringList project = QStringLiteral(TARQ_VERSION).split(u'.');
    while (project.size() < 4)
        project << QStringLiteral("0");
    EXPECT_EQ(VersionText(local), project.join(u'.'));

    QTemporaryDir dir;
    QFile plain(dir.filePath("plain.bin"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("no version here");
    plain.close();
    // A file without version data and a path that does not exist both give 0, so a caller cannot
    // tell them apart. IsNewerVersion then never offers an update for either.
    EXPECT_EQ(TWebUpdate::GetExeVersion(plain.fileName()), 0u);
    EXPECT_EQ(TWebUpdate::GetExeVersion(dir.filePath("missing")), 0u);
}

TEST(UpdateAddress, EnvironmentOverridesTheBuiltInAddress)
{
    // The variable is saved here and restored at the end, so later tests see the environment
    // unchanged. Only EXPECT checks come between, so the restore always runs.
    const QByteArray saved = qgetenv("MESHWRIGHT_UPDATE_URL");
    qunsetenv("MESHWRIGHT_UPDATE_URL");
    const QString builtIn = TWebUpdate::InformationURL();
    EXPECT_TRUE(builtIn.startsWith("https://"));
    EXPECT_TRUE(builtIn.endsWith("/update/kalvo/kalvo.inf"));
    qputenv("MESHWRIGHT_UPDATE_URL", "https://mirror.example.org/u/kalvo.inf");
    EXPECT_EQ(TWebUpdate::InformationURL(), "https://mirror.example.org/u/kalvo.inf");
    // An empty value counts as unset and falls back to the built-in address.
    qputenv("MESHWRIGHT_UPDATE_URL", "");
    EXPECT_EQ(TWebUpdate::InformationURL(), builtIn);
    // qgetenv returns a null array for an unset variable. This is what tells "was unset" apart
    // from "was set to empty".
    if (saved.isNull())
        qunsetenv("MESHWRIGHT_UPDATE_URL");
    else
        qputenv("MESHWRIGHT_UPDATE_URL", saved);
}

// The extension is the last dot-suffix of the final path segment, with the query and fragment
// ignored and the case kept. The fallback is ".bin" when the last segment has no dot, when the dot
// is only in a folder or the query, or when the suffix holds percent escapes.
TEST(UpdateAddress, InstallerExtensionComesFromTheAddressFileName)
{
    const struct {
        QString Url;
        QString Extension;
    } cases[] = {
        {"https://h/dl/meshwright_2.0_amd64.deb", ".deb"},
        {"https://h/dl/Meshwright-2.0.AppImage", ".AppImage"},
        {"https://h/dl/setup.run?channel=stable", ".run"},
        {"https://h/dl/setup.run#top", ".run"},
        {"https://h/dl/installer", ".bin"},
        {"https://h/dl.d/installer", ".bin"},
        {"https://h/download?file=a.deb", ".bin"},
        {"https://h/dl/a.d%20b", ".bin"},
        {"https://h/dl/a.%2E%2E%2Fx", ".bin"},
        {"https://h/", ".bin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWebUpdate::InstallerExtension(c.Url), c.Extension) << c.Url.toStdString();
}

TEST(UpdateDialogs, CheckDialogTextsSizeAndKeys)
{
    // Even with every constructor argument null, the form creates its own WebUpdate object, which
    // the ASSERT relies on.
    TCheckUpdateForm form(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(form.windowTitle(), SCheckUpdateFormTitle);
    EXPECT_EQ(form.size(), QSize(369, 131));
    EXPECT_EQ(form.labMsg->text(), SCheckUpdatePrompt);
    EXPECT_EQ(form.btnClose->text(), SCloseCaption);
    EXPECT_TRUE(form.btnClose->isDefault());
    EXPECT_FALSE(form.imgIcon->pixmap().isNull());
    EXPECT_EQ(form.imgIcon->size(), QSize(32, 32));
    ASSERT_NE(form.WebUpdate(), nullptr);
    // The message is inside the window.
    EXPECT_LE(form.labMsg->geometry().right(), form.width());
    EXPECT_EQ(form.btnClose->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(form.HelpContents->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST(UpdateDialogs, NewVersionDialogShowsTheVersionAsText)
{
    // The version string tests two conversions at once: commas become dots, and the markup is
    // escaped rather than rendered.
    TNewVersionForm form(nullptr, nullptr, nullptr, nullptr, "3,0,<b>1</b>");
    EXPECT_EQ(form.windowTitle(), SNewVersionFormTitle);
    EXPECT_EQ(form.size(), QSize(693, 525));
    EXPECT_EQ(form.txtWhatsNew->size(), QSize(645, 330));
    EXPECT_TRUE(form.txtWhatsNew->isReadOnly());
    EXPECT_EQ(form.txtWhatsNew->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.txtWhatsNew->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Markup from the server is shown, not obeyed; commas become dots.
    EXPECT_EQ(form.labNewVersionPrompt->text(), Format(SNewVersionAvailablePrompt, "3.0.&lt;b&gt;1&lt;/b&gt;"));
    EXPECT_EQ(form.labUpgradePrompt->text(), SUpgradePrompt);
    EXPECT_EQ(form.btnYes->text(), SYesCaption);
    EXPECT_EQ(form.btnNo->text(), SNoCaption);
    EXPECT_TRUE(form.btnYes->isDefault());
    EXPECT_FALSE(form.txtWhatsNew->accessibleName().isEmpty());
    EXPECT_FALSE(form.txtWhatsNew->accessibleName().contains(u'<'));

    // Escape answers No; the buttons give their own answers.
    TScriptedModal modal;
    // Driver acts on the dialog in place of a user and returns the dialog's result. ShowModal is
    // expected to return that result.
    modal.Driver = [](QDialog* dialog) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
        return dialog->result();
    };
    EXPECT_EQ(ShowModal(&form), mrNo);
    // The same form is shown a second time, so the Yes answer must replace the No answer from the
    // first showing.
    modal.Driver = [&](QDialog* dialog) {
        form.btnYes->click();
        return dialog->result();
    };
    EXPECT_EQ(ShowModal(&form), mrYes);
}

TEST(UpdateDialogs, DownloadDialogCountsBytesWithTheLocaleSeparator)
{
    const QLocale saved;
    // US English makes the thousands separator a comma, so 1234567 shows as "1,234,567". The
    // default locale is put back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The address holds &, < and >, which must appear escaped in the rich-text label. The target
    // path is in a folder that does not exist.
    TDownloadForm form(nullptr, nullptr, nullptr, nullptr, nullptr, "https://h/a&b<c>.deb", "/nonexistent/x.deb");
    EXPECT_EQ(form.windowTitle(), SDownloadFormTitle);
    EXPECT_EQ(form.size(), QSize(534, 142));
    EXPECT_EQ(form.labMsg->width(), 420);
    EXPECT_EQ(form.btnAbort->text(), SAbortCaption);
    EXPECT_TRUE(form.btnAbort->isDefault());
    // It opens at 0 bytes.
    EXPECT_TRUE(form.labMsg->text().contains("<B>0 bytes downloaded</B>"));
    EXPECT_TRUE(form.UpdateProgress(1234567));
    EXPECT_EQ(form.labMsg->text(),
              "Download file from https://h/a&amp;b&lt;c&gt;.deb ...<BR><BR><B>1,234,567 bytes downloaded</B>");
    // No title-bar buttons: Abort is the way out.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);

    TScriptedMessages messages;
    // Answers the two confirmation questions in order. The first Abort is refused, so progress
    // continues and UpdateProgress returns true. The second Abort is confirmed, so the next
    // UpdateProgress returns false and Aborting reports true.
    messages.Answer({mrNo, mrYes});
    form.btnAbort->click();
    EXPECT_TRUE(form.UpdateProgress(10));
    form.btnAbort->click();
    EXPECT_FALSE(form.UpdateProgress(20));
    EXPECT_TRUE(form.Aborting());
    EXPECT_EQ(messages.Asked.size(), 2);
    QLocale::setDefault(saved);
}

TEST(UpdateDialogs, HelpKeyOpensTheHelpFile)
{
    // The recorder captures shell requests instead of carrying them out, so no help viewer opens.
    TShellRecorder shell;
    SetApplicationHelpFile("/usr/share/meshwright/Help/tarq_ENU.html");
    TCheckUpdateForm check(nullptr, nullptr, nullptr, nullptr, nullptr);
    TNewVersionForm version(nullptr, nullptr, nullptr, nullptr, "2.0");
    TDownloadForm download(nullptr, nullptr, nullptr, nullptr, nullptr, "https://h/x.deb", "/nonexistent/x.deb");
    // All three dialogs are handled through the common TUpdateDialog base, whose F1 action must
    // open the same help file with the "open" verb.
    for (TUpdateDialog* dialog : std::initializer_list<TUpdateDialog*>{&check, &version, &download})
        dialog->HelpContents->trigger();
    ASSERT_EQ(shell.Requests.size(), 3);
    for (const TShellRequest& request : shell.Requests) {
        EXPECT_EQ(request.Verb, "open");
        EXPECT_EQ(request.Target, "/usr/share/meshwright/Help/tarq_ENU.html");
    }
    // Clears the help file so later tests do not inherit it.
    SetApplicationHelpFile(QString());
}

}  // namespace
