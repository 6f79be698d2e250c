// The update check end to end: information file, version comparison, release
// notes and the transport's refusals, against a local HTTPS server.
#include "UpdateTestSupport.h"

#include "platform/Format.h"

namespace {

// An empty Shown means the dialog must show NewVersion with its commas turned into dots.
struct TVersionCase {
    const char* Name;
    QString NewVersion;
    bool DialogShown;
    QString Shown;  // the version as the dialog shows it
};

TEST_F(UpdateTest, AnnouncedVersionDecidesWhetherTheDialogAppears)
{
    const auto local = LocalVersion();
    const auto next = NextVersion();
    // Returns a copy of the local version with amount added to one field.
    auto plus = [&](int field, uint32_t amount) {
        auto v = local;
        v[field] += amount;
        return v;
    };
    // Adding 65536 to the first field leaves its low 16 bits unchanged, and such a version must
    // compare equal: with a first field of 1, "65537" counts as 1. A version with three fields is
    // never newer, since a missing last field of 0 is at most the local one.
    std::vector<TVersionCase> cases = {
        {"newer", VersionText(next), true, VersionText(next)},
        {"equal", VersionText(local), false, {}},
        {"commas", VersionText(next, u','), true, VersionText(next)},
        {"65537 counts as 1 (equal)", VersionText(plus(0, 65536)), false, {}},
        {"65537 counts as 1 (newer)",
         VersionText(plus(0, 65536)).section(u'.', 0, 2) + u'.' + QString::number(next[3]),
         true,
         {}},
        {"three fields, missing ones are 0",
         QStringLiteral("%1.%2.%3").arg(local[0]).arg(local[1]).arg(local[2]),
         false,
         {}},
        {"two fields, newer", QStringLiteral("%1.%2").arg(local[0]).arg(local[1] + 1), true, {}},
        {"five fields, extra ignored (equal)", VersionText(local) + QStringLiteral(".9"), false, {}},
        {"five fields, extra ignored (newer)", VersionText(next) + QStringLiteral(".0"), true, {}},
        {"not numeric", QStringLiteral("latest"), false, {}},
        {"missing", QString(), false, {}},
    };
    if (local[0] > 0 || local[1] > 0 || local[2] > 0) {
        auto lower = local;
        for (int field = 3; field >= 0; --field)
            if (lower[field] > 0) {
                --lower[field];
                break;
            }
        cases.push_back({"lower", VersionText(lower), false, {}});
    }
    for (const TVersionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture lives through all cases, so the recorded dialogs are cleared here and
        // Modal.Shown at the end of each pass.
        SeenVersionDialogs.clear();
        ServeInfo(InfoFile(c.NewVersion));
        RunCheck();
        ASSERT_EQ(SeenVersionDialogs.size(), c.DialogShown ? 1 : 0);
        if (c.DialogShown) {
            EXPECT_EQ(SeenVersionDialogs[0].Title, SNewVersionFormTitle);
            const QString shown = c.Shown.isEmpty() ? QString(c.NewVersion).replace(u',', u'.') : c.Shown;
            EXPECT_EQ(SeenVersionDialogs[0].Prompt, Format(SNewVersionAvailablePrompt, shown));
        }
        // Nothing said, nothing left behind, whatever the answer.
        EXPECT_TRUE(Messages.Asked.isEmpty());
        // Whatever the answer, the downloaded information file must already be gone from the
        // temporary folder.
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
        ASSERT_FALSE(Modal.Shown.isEmpty());
        // The first modal shown is always the check form itself.
        EXPECT_EQ(Modal.Shown[0].ClassName, "TCheckUpdateForm");
        Modal.Shown.clear();
    }
    EXPECT_TRUE(Shell.Requests.isEmpty());
    EXPECT_EQ(EndRequests, 0);
}

TEST_F(UpdateTest, ReleaseNotesFillTheMemo)
{
    const QString noInfo = SNoWhatsNewInfoAvailable;
    // UTF-16LE built by hand: the FF FE mark, then each character's low byte before its high byte;
    // every character here fits in one 16-bit unit, so "ö" (U+00F6) becomes F6 00.
    QByteArray utf16 = QByteArray("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("Größer\r\nschneller"))
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // One byte over MaxReleaseNotesSize, the smallest size that exceeds the limit.
    QByteArray large(int(MaxReleaseNotesSize) + 1, 'x');
    // Status is what the notes route answers with. Missing, empty and oversized notes all fall
    // back to the single no-information line, and both CRLF and LF end a line, with a blank line
    // kept as an empty entry.
    struct TCase {
        const char* Name;
        std::optional<QByteArray> Notes;  // none: no release-notes address at all
        int Status;
        QStringList Lines;
    } cases[] = {
        {"no address", std::nullopt, 200, {noInfo}},
        {"missing on the server", QByteArray(), 404, {noInfo}},
        {"empty", QByteArray(), 200, {noInfo}},
        {"UTF-8",
         QStringLiteral("Neu: schnellere Suche\r\n\r\n• Größer\n").toUtf8(),
         200,
         {"Neu: schnellere Suche", "", QStringLiteral("• Größer")}},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBFone\ntwo"), 200, {"one", "two"}},
        {"UTF-16 with its mark", utf16, 200, {QStringLiteral("Größer"), "schneller"}},
        {"Windows-1252 without a mark", QByteArray("caf\xE9"), 200, {QStringLiteral("café")}},
        {"larger than allowed", large, 200, {noInfo}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SeenVersionDialogs.clear();
        QString notesUrl;
        // Without notes no address is passed, so InfoFile writes no whatsnew section; otherwise
        // the /notes.txt route is replaced on each pass.
        if (c.Notes) {
            Server.Route("/notes.txt", TTestRoute::File(*c.Notes, c.Status));
            notesUrl = Server.Url("/notes.txt");
        }
        ServeInfo(InfoFile(VersionText(NextVersion()), QString(), notesUrl));
        RunCheck();
        ASSERT_EQ(SeenVersionDialogs.size(), 1);
        EXPECT_EQ(SeenVersionDialogs[0].Lines, c.Lines);
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    }
}

TEST_F(UpdateTest, TransportRefusalsEndTheCheckSilently)
{
    // The client is never given this second authority, so its server's certificate fails
    // verification; plain has no authority and speaks HTTP.
    TTestAuthority stranger;
    TTestHttpsServer untrusted(&stranger);
    TTestHttpsServer plain(nullptr);
    const QByteArray info = InfoFile(VersionText(NextVersion()));
    for (TTestHttpsServer* server : {&untrusted, &plain})
        server->Route("/update/kalvo/kalvo.inf", TTestRoute::File(info));
    Server.Route("/update/kalvo/kalvo.inf", TTestRoute::File(info));
    // The information plus MaxUpdateInfoSize more bytes is always larger than the limit, however
    // short the information is.
    Server.Route("/big.inf", TTestRoute::File(info + QByteArray(int(MaxUpdateInfoSize), ';')));
    Server.Route("/to-plain", TTestRoute::Redirect(plain.Url("/update/kalvo/kalvo.inf").toUtf8()));
    // A chain of redirects: /hop/n leads to /hop/n-1, /hop/0 to the file.
    for (int n = 0; n <= MaxUpdateRedirects + 1; ++n)
        Server.Route(
            "/hop/" + QByteArray::number(n),
            TTestRoute::Redirect(n == 0 ? QByteArray("/update/kalvo/kalvo.inf") : "/hop/" + QByteArray::number(n - 1)));

    // Starting at /hop/k takes k+1 redirects to reach the file, so /hop/(MaxUpdateRedirects-1)
    // makes exactly MaxUpdateRedirects and is accepted, while /hop/MaxUpdateRedirects makes one
    // more and must be refused.
    struct TCase {
        const char* Name;
        QString Url;
        bool DialogShown;
    } cases[] = {
        {"trusted server", Server.Url("/update/kalvo/kalvo.inf"), true},
        {"redirects up to the limit", Server.Url("/hop/" + QByteArray::number(MaxUpdateRedirects - 1)), true},
        {"one redirect too many", Server.Url("/hop/" + QByteArray::number(MaxUpdateRedirects)), false},
        {"redirect to plain http", Server.Url("/to-plain"), false},
        {"certificate nobody trusts", untrusted.Url("/update/kalvo/kalvo.inf"), false},
        {"plain http", plain.Url("/update/kalvo/kalvo.inf"), false},
        {"server down", QStringLiteral("https://127.0.0.1:%1/update/kalvo/kalvo.inf").arg(UnusedLocalPort()), false},
        {"file missing", Server.Url("/none.inf"), false},
        {"file too big", Server.Url("/big.inf"), false},
        {"not an address", QStringLiteral("update server"), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SeenVersionDialogs.clear();
        // The address is set directly rather than with ServeInfo, so it can point at other servers
        // or a closed port, or not be an address at all.
        qputenv("MESHWRIGHT_UPDATE_URL", c.Url.toUtf8());
        RunCheck();
        EXPECT_EQ(SeenVersionDialogs.size(), c.DialogShown ? 1 : 0);
        EXPECT_TRUE(Messages.Asked.isEmpty());
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    }
    // Nothing ever went over plain http, not even after a redirect.
    EXPECT_TRUE(plain.Requests().isEmpty());
}

TEST_F(UpdateTest, AnotherCertificateStoreCanBeNamed)
{
    ServeInfo(InfoFile(VersionText(NextVersion())));
    // Through OpenSSL's variable as well as libcurl's.
    qunsetenv("CURL_CA_BUNDLE");
    // SetUp cleared SSL_CERT_FILE, so this is the only store named.
    qputenv("SSL_CERT_FILE", TrustedAuthority().CertificateFile().toLocal8Bit());
    RunCheck();
    EXPECT_EQ(SeenVersionDialogs.size(), 1);

    // A store that does not hold our authority: the server is not trusted.
    TTestAuthority stranger;
    qputenv("SSL_CERT_FILE", stranger.CertificateFile().toLocal8Bit());
    RunCheck();
    // The count stays at 1: the dialogs are not cleared between the two runs, so the second run
    // added none.
    EXPECT_EQ(SeenVersionDialogs.size(), 1);
}

TEST_F(UpdateTest, StalledServerEndsTheCheckAfterTheStallTime)
{
    // Replaces the fixture's {5, 5}; TearDown still restores the limits saved before SetUp's call.
    SetTransferLimits({5, 1});
    // The request is read and never answered, so only a transfer limit can end this check.
    Server.Route("/update/kalvo/kalvo.inf", TTestRoute::Hanging());
    qputenv("MESHWRIGHT_UPDATE_URL", Server.Url("/update/kalvo/kalvo.inf").toUtf8());
    RunCheck();
    EXPECT_TRUE(SeenVersionDialogs.isEmpty());
    EXPECT_TRUE(Messages.Asked.isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(UpdateTest, CloseDuringTheCheckIsRecordedAndTheCheckGoesOn)
{
    // The information file trickles in, so the check is still running when Close is pressed.
    Server.Route("/update/kalvo/kalvo.inf", TTestRoute::Trickle(InfoFile(VersionText(NextVersion())), 8, 40));
    qputenv("MESHWRIGHT_UPDATE_URL", Server.Url("/update/kalvo/kalvo.inf").toUtf8());
    bool pressed = false;
    bool visibleAfterPress = false;
    int resultAfterPress = -1;
    QTimer timer;
    // Polls during RunCheck's modal loop, presses Close once while Checking() is true, and records
    // the form's visibility and result right after the click.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TCheckUpdateForm*>(widget); form && form->Checking() && !pressed) {
                pressed = true;
                form->btnClose->click();
                visibleAfterPress = form->isVisible();
                resultAfterPress = form->result();
            }
    });
    timer.start(20);
    RunCheck();
    EXPECT_TRUE(pressed);
    // After Close the result is mrClose, yet the form stays up until the check finishes and its
    // question has been asked.
    EXPECT_TRUE(visibleAfterPress);
    EXPECT_EQ(resultAfterPress, mrClose);
    // The check went on to its question.
    EXPECT_EQ(SeenVersionDialogs.size(), 1);
    EXPECT_FALSE(CheckDialogStillChecking);
}

TEST_F(UpdateTest, NoTemporaryFileReportsTheSystemErrorAndKeepsTheDialog)
{
    ServeInfo(InfoFile(VersionText(NextVersion())));
    // Points TMPDIR at a folder that does not exist inside the test's own folder, so the temporary
    // file for the information cannot be created.
    qputenv("TMPDIR", TempPath("missing-folder").toLocal8Bit());
    TbsSkinMessage box;
    TCheckUpdateForm form(nullptr, nullptr, nullptr, nullptr, &box);
    int shownResult = -1;
    // Replaces the fixture's driver: it records the result the check form has when its modal run
    // is driven, and returns it unchanged.
    Modal.Driver = [&](QDialog* dialog) {
        shownResult = dialog->result();
        return dialog->result();
    };
    ShowModal(&form);
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
    EXPECT_FALSE(Messages.Asked[0].Text.isEmpty());
    // The dialog did not close itself: it waits for the user.
    EXPECT_EQ(shownResult, mrNone);
    EXPECT_TRUE(SeenVersionDialogs.isEmpty());
    // No request reached the server, so the failure came before any transfer.
    EXPECT_TRUE(Server.Requests().isEmpty());
}

}  // namespace
