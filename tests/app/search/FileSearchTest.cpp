// The file-search component on trees generated in a temporary folder.
#include "search/FileSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary folder; the helpers build files, folders and symlinks below
// Root, and Run or Search execute a TFileSearch and return the matches as sorted paths relative to
// Root.
class FileSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a temporary folder every path built by the helpers would be meaningless, so the
        // test stops here.
        ASSERT_TRUE(FTemp.isValid());
        // Root keeps the path exactly as QTemporaryDir gives it; Run strips this same text, so
        // reported directories must match it character for character.
        Root = FTemp.path();
    }

    QString Path(const QString& relative) const { return Root + u'/' + relative; }

    // Parent folders are created first, then resize sets the length; only the length matters here,
    // and the default of 10 bytes is what the date test expects as FileSize.
    void MakeFile(const QString& relative, qint64 size = 10)
    {
        const QString path = Path(relative);
        // mkpath also succeeds when the folder already exists, so several files can share one
        // folder.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_TRUE(file.resize(size));
    }

    void MakeDir(const QString& relative) { ASSERT_TRUE(QDir().mkpath(Path(relative))); }

    void Link(const QString& target, const QString& relative)
    {
        // The target text is stored as given, so relative targets such as ".." or "real.stl"
        // resolve from the link's own folder, not from the current directory.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(Path(relative)).constData()), 0);
    }

    // Full paths found, relative to Root where they lie below it, sorted.
    QStringList Run(TFileSearch& search)
    {
        QStringList found;
        // A slash is added only when Directory lacks one, so a file in "/" becomes "/name" rather
        // than "//name".
        search.OnFound = [&](TFileSearch&, const TFoundFileData& d) {
            QString full = d.Directory;
            if (!full.endsWith(u'/'))
                full += u'/';
            full += d.FileName;
            // Only paths below Root plus a slash are shortened: with Root "/tmp/x",
            // "/tmp/x/sub/a.stl" becomes "sub/a.stl", while "/tmp/xy/a.stl" stays whole because
            // the slash after Root is required.
            found << (full.startsWith(Root + u'/') ? full.mid(Root.size() + 1) : full);
        };
        // EXPECT rather than ASSERT, so a failed Execute still returns what was collected and the
        // caller's comparison shows it.
        EXPECT_TRUE(search.Execute());
        // Sorting makes the result independent of the walk order; the order of events is checked
        // in its own test.
        found.sort();
        return found;
    }

    QStringList Search(const QString& masks, const QString& dirs = QString())
    {
        TFileSearch search;
        search.FileMasks = masks;
        // Only a null string means Root; an empty but non-null string is passed on as an empty
        // folder list.
        search.Dirs = dirs.isNull() ? Root : dirs;
        return Run(search);
    }

    QTemporaryDir FTemp;
    QString Root;
};

// Ten names cover different letter cases, a longer and a shorter extension, a space, a name given
// as UTF-8 bytes, no extension and a leading dot, so each mask below is checked against all of
// them.
TEST_F(FileSearchTest, MasksIgnoreLetterCaseAndMayBeSeveral)
{
    for (const char* name :
         {"a.stl", "B.STL", "c.Stl", "d.stlx", "e.st", "f.txt", "x y.stl", "\xc3\x84.STL", "noext", ".hidden.stl"})
        MakeFile(QString::fromUtf8(name));

    // Case by case: "?.stl" also lists the UTF-8 name, so "?" stands for one decoded character,
    // not one byte. " *.st ; ;" finds e.st, so spaces around masks are trimmed and empty masks are
    // dropped. "*.*" and "" both list noext, so a dot in the mask need not appear in the name and
    // an empty list matches every name. With default attributes the dot-file is listed.
    const struct {
        const char* Masks;
        QStringList Expected;
    } cases[] = {
        {"*.stl", {".hidden.stl", "B.STL", "a.stl", "c.Stl", "x y.stl", QString::fromUtf8("\xc3\x84.STL")}},
        {"?.stl", {"B.STL", "a.stl", "c.Stl", QString::fromUtf8("\xc3\x84.STL")}},
        {"\xc3\xa4.stl", {QString::fromUtf8("\xc3\x84.STL")}},
        {"*.STL;*.TXT",
         {".hidden.stl", "B.STL", "a.stl", "c.Stl", "f.txt", "x y.stl", QString::fromUtf8("\xc3\x84.STL")}},
        {" *.st ; ;", {"e.st"}},
        {"*.stl?", {"d.stlx"}},
        {"*.*",
         {".hidden.stl", "B.STL", "a.stl", "c.Stl", "d.stlx", "e.st", "f.txt", "noext", "x y.stl",
          QString::fromUtf8("\xc3\x84.STL")}},
        {"",
         {".hidden.stl", "B.STL", "a.stl", "c.Stl", "d.stlx", "e.st", "f.txt", "noext", "x y.stl",
          QString::fromUtf8("\xc3\x84.STL")}},
        {"*.obj", {}},
    };
    // The expected lists are sorted here because Run sorts its result, so the order written in the
    // table does not matter.
    for (const auto& c : cases) {
        QStringList expected = c.Expected;
        expected.sort();
        EXPECT_EQ(Search(QString::fromUtf8(c.Masks)), expected) << c.Masks;
    }
}

TEST_F(FileSearchTest, StartFoldersAreTrimmedAndEachFileIsListedOnce)
{
    MakeFile(QStringLiteral("top.stl"));
    MakeFile(QStringLiteral("sub/mid.stl"));
    MakeFile(QStringLiteral("sub/deep/low.stl"));
    MakeFile(QStringLiteral("other/else.stl"));
    const QStringList all{"other/else.stl", "sub/deep/low.stl", "sub/mid.stl", "top.stl"};

    // The first two cases overlap start folders in both orders and still expect each file once;
    // the first also has spaces around entries, an empty entry and a trailing slash. Without
    // recursion only files directly inside each start folder count. A missing folder is skipped, a
    // file named as a start folder finds nothing, and a list of blanks finds nothing.
    const struct {
        QString Dirs;
        bool Recurse;
        QStringList Expected;
    } cases[] = {
        // Overlapping: the folder below first, then the whole tree, then again.
        {Path("sub") + " ; " + Root + ";;" + Root + "/", true, all},
        {Root + ";" + Path("sub/deep") + ";" + Path("sub"), true, all},
        {Path("sub") + ";" + Path("other"), false, {"other/else.stl", "sub/mid.stl"}},
        {Root, false, {"top.stl"}},
        {Path("missing") + ";" + Path("other"), true, {"other/else.stl"}},
        {Path("top.stl"), true, {}},
        {" ; ", true, {}},
    };
    for (const auto& c : cases) {
        TFileSearch search;
        search.FileMasks = QStringLiteral("*.stl");
        search.Dirs = c.Dirs;
        // The overlap cases depend on recursion; with it off, a parent and its subfolder would not
        // overlap at all.
        search.RecurseSubDirs = c.Recurse;
        EXPECT_EQ(Run(search), c.Expected) << c.Dirs.toStdString();
    }
}

TEST_F(FileSearchTest, SizeBoundsIncludeBothEndsAndAMaximumOfZeroMeansNone)
{
    // Sizes sit on both sides of 1024 and 2048, and each name carries its size, e.g. f2048.stl has
    // 2048 bytes.
    for (qint64 size : {0, 1023, 1024, 2048, 5000})
        MakeFile(QStringLiteral("f%1.stl").arg(size), size);

    // Both bounds are inclusive: 1024..1024 finds only f1024. A maximum of 0 leaves the top open,
    // a minimum of 0 admits the empty file, and 2048..1024 finds nothing rather than swapping the
    // bounds.
    const struct {
        int64_t Min, Max;
        QStringList Expected;
    } cases[] = {
        {1024, 1024, {"f1024.stl"}},
        {1024, 0, {"f1024.stl", "f2048.stl", "f5000.stl"}},
        {0, 0, {"f0.stl", "f1023.stl", "f1024.stl", "f2048.stl", "f5000.stl"}},
        {0, 1023, {"f0.stl", "f1023.stl"}},
        {2048, 1024, {}},
    };
    for (const auto& c : cases) {
        TFileSearch search;
        search.FileMasks = QStringLiteral("*.stl");
        search.Dirs = Root;
        search.MinSize = c.Min;
        search.MaxSize = c.Max;
        EXPECT_EQ(Run(search), c.Expected) << c.Min << ".." << c.Max;
    }
}

TEST_F(FileSearchTest, AttributesSelectAndHiddenFilesAreSkippedUnlessAsked)
{
    MakeFile(QStringLiteral("plain.stl"));
    MakeFile(QStringLiteral("ro.stl"));
    MakeFile(QStringLiteral(".hid.stl"));
    MakeFile(QStringLiteral(".hidro.stl"));
    // ro.stl loses every write bit and so counts as read-only; .hidro.stl is readable by its owner
    // only, and its leading dot also makes it hidden.
    ASSERT_TRUE(QFile::setPermissions(Path("ro.stl"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(Path(".hidro.stl"), QFile::ReadOwner));

    using A = TFileAttr;
    // An empty set lists only files that are not hidden. Several flags must all apply: hidden plus
    // read-only keeps just .hidro.stl. Even fmArchive leaves out the dot-files, since hidden files
    // need fmHidden or fmAnyfile.
    const struct {
        const char* Label;
        TFileAttrs Attrs;
        QStringList Expected;
    } cases[] = {
        {"any", {A::fmAnyfile}, {".hid.stl", ".hidro.stl", "plain.stl", "ro.stl"}},
        {"none ticked", {}, {"plain.stl", "ro.stl"}},
        {"read-only", {A::fmReadOnly}, {"ro.stl"}},
        {"hidden", {A::fmHidden}, {".hid.stl", ".hidro.stl"}},
        {"hidden read-only", {A::fmHidden, A::fmReadOnly}, {".hidro.stl"}},
        // Without attributes of their own, regular files here are archive and never system.
        {"archive", {A::fmArchive}, {"plain.stl", "ro.stl"}},
        {"system", {A::fmSystem}, {}},
    };
    for (const auto& c : cases) {
        TFileSearch search;
        search.FileMasks = QStringLiteral("*.stl");
        search.Dirs = Root;
        search.Attributes = c.Attrs;
        EXPECT_EQ(Run(search), c.Expected) << c.Label;
    }

    // The record carries what applies to the file.
    TFileSearch search;
    search.FileMasks = QStringLiteral(".hidro.stl");
    search.Dirs = Root;
    TFileAttrs seen;
    // The mask names one file, so seen holds that file's attributes after Execute.
    search.OnFound = [&](TFileSearch&, const TFoundFileData& d) { seen = d.Attributes; };
    search.Execute();
    // With default search attributes the record still carries all three flags, so it reports what
    // applies to the file, not only what was asked for.
    EXPECT_EQ(seen, (TFileAttrs{A::fmReadOnly, A::fmHidden, A::fmArchive}));
}

// Local date-time of a moment given in seconds since 1970.
TDateTime LocalStamp(time_t seconds)
{
    // localtime_r fills a caller's struct instead of a shared one; tm_gmtoff is the local offset
    // east of UTC in seconds.
    struct tm local;
    localtime_r(&seconds, &local);
    // Seconds plus the offset, over 86400 seconds a day, give days added to the fixed offset; e.g.
    // 86400 s at UTC+2 gives (86400 + 7200) / 86400 = 1.0833 days.
    return 25569.0 + static_cast<double>(seconds + local.tm_gmtoff) / 86400.0;
}

TEST_F(FileSearchTest, DayThresholdsCompareTheLocalTimeStamps)
{
    // One moment serves for every stamp and threshold, so the day arithmetic below cannot drift
    // between calls.
    const time_t now = ::time(nullptr);
    // old.stl was touched 20 days ago; week.stl was read 3 days ago but last changed 8 days ago;
    // fresh.stl is an hour and a minute old. Splitting week's two times lets the access and modify
    // checks disagree.
    const struct {
        const char* Name;
        time_t Accessed;
        time_t Modified;
    } files[] = {
        {"old.stl", now - 20 * 86400, now - 20 * 86400},
        {"week.stl", now - 3 * 86400, now - 8 * 86400},
        {"fresh.stl", now - 3600, now - 60},
    };
    for (const auto& f : files) {
        MakeFile(QString::fromLatin1(f.Name));
        // utimensat takes the access time first, then the modification time; creation time cannot
        // be set, so it stays the moment MakeFile ran.
        const struct timespec times[2] = {{f.Accessed, 0}, {f.Modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Path(f.Name)).constData(), times, 0), 0);
    }

    // today is this moment, not midnight, so today - 10 is exactly ten days earlier: week.stl (8
    // days) passes and old.stl (20) does not.
    const TDateTime today = LocalStamp(now);
    using D = TSearchDateCheck;
    // "both" keeps only fresh.stl because week.stl fails the 5-day modify check, so checks combine
    // with AND. A threshold of 0 with its flag set filters nothing, and a threshold without its
    // flag is ignored.
    const struct {
        const char* Label;
        TSearchDateChecks Checks;
        TDateTime Created, Accessed, Modified;
        QStringList Expected;
    } cases[] = {
        {"modified in 10 days", {D::scdModifiedAfter}, 0, 0, today - 10, {"fresh.stl", "week.stl"}},
        {"modified in 1 day", {D::scdModifiedAfter}, 0, 0, today - 1, {"fresh.stl"}},
        {"accessed in 5 days", {D::scdAccessedAfter}, 0, today - 5, 0, {"fresh.stl", "week.stl"}},
        {"both", {D::scdAccessedAfter, D::scdModifiedAfter}, 0, today - 5, today - 5, {"fresh.stl"}},
        {"threshold not set", {D::scdModifiedAfter}, 0, 0, 0, {"fresh.stl", "old.stl", "week.stl"}},
        {"flag not set", {}, 0, 0, today + 1, {"fresh.stl", "old.stl", "week.stl"}},
        // The files were made a moment ago: born today, none tomorrow.
        {"created in 1 day", {D::scdCreateAfter}, today - 1, 0, 0, {"fresh.stl", "old.stl", "week.stl"}},
        {"created tomorrow", {D::scdCreateAfter}, today + 1, 0, 0, {}},
    };
    for (const auto& c : cases) {
        TFileSearch search;
        search.FileMasks = QStringLiteral("*.stl");
        search.Dirs = Root;
        search.CheckDates = c.Checks;
        search.CreatedAfter = c.Created;
        search.AccessedAfter = c.Accessed;
        search.ModifiedAfter = c.Modified;
        EXPECT_EQ(Run(search), c.Expected) << c.Label;
    }

    TFileSearch search;
    search.FileMasks = QStringLiteral("week.stl");
    search.Dirs = Root;
    TFoundFileData data;
    search.OnFound = [&](TFileSearch&, const TFoundFileData& d) { data = d; };
    search.Execute();
    // One millisecond expressed in days; stamps set to whole seconds should convert to within
    // that.
    const double oneMs = 1.0 / 86400000.0;
    EXPECT_NEAR(data.LastModified, LocalStamp(now - 8 * 86400), oneMs);
    EXPECT_NEAR(data.LastAccess, LocalStamp(now - 3 * 86400), oneMs);
    // The creation time was not set by the test, so it is compared loosely, within an hour of now.
    EXPECT_NEAR(data.CreateDate, today, 1.0 / 24);
    EXPECT_EQ(data.FileSize, 10);
    // Directory comes back as Root was given, with no trailing slash.
    EXPECT_EQ(data.Directory, Root);
    EXPECT_EQ(data.FileName, QStringLiteral("week.stl"));
}

TEST_F(FileSearchTest, LinksToFoldersAreNotFollowedAndLinksToFilesCountAsFiles)
{
    MakeFile(QStringLiteral("tree/real.stl"));
    MakeFile(QStringLiteral("tree/sub/inner.stl"));
    MakeFile(QStringLiteral("outside/far.stl"));
    // If followed, this link would lead the walk back into tree again and again.
    Link(Root + QStringLiteral("/tree"), QStringLiteral("tree/sub/loop"));  // back to an ancestor
    // ".." is resolved from tree/sub, so this link also points at tree.
    Link(QStringLiteral(".."), QStringLiteral("tree/sub/up"));
    Link(Path("outside"), QStringLiteral("tree/elsewhere"));
    // alias.stl points at a file and must be listed; dead.stl points at nothing and folder.stl at
    // a folder, so neither is listed despite matching names.
    Link(QStringLiteral("real.stl"), QStringLiteral("tree/alias.stl"));
    Link(QStringLiteral("nothing.stl"), QStringLiteral("tree/dead.stl"));
    Link(Path("outside"), QStringLiteral("tree/folder.stl"));

    int folders = 0;
    TFileSearch search;
    search.FileMasks = QStringLiteral("*.stl");
    search.Dirs = Path("tree");
    // Counts folder events: only tree and tree/sub are entered, so none of the three links to
    // folders is followed.
    search.OnDirChange = [&](TFileSearch&, const QString&) { ++folders; };
    EXPECT_EQ(Run(search), (QStringList{"tree/alias.stl", "tree/real.stl", "tree/sub/inner.stl"}));
    EXPECT_EQ(folders, 2);

    // A start folder named through a link is searched: the user chose it.
    EXPECT_EQ(Search(QStringLiteral("*.stl"), Path("tree/elsewhere")), (QStringList{"tree/elsewhere/far.stl"}));
}

TEST_F(FileSearchTest, UnreadableFoldersAreSkippedQuietly)
{
    MakeFile(QStringLiteral("a.stl"));
    MakeFile(QStringLiteral("open/b.stl"));
    MakeFile(QStringLiteral("locked/c.stl"));
    MakeFile(QStringLiteral("nolist/d.stl"));
    MakeFile(QStringLiteral("z/e.stl"));
    // Group and others may read and enter Root, so a child running under another user can still
    // reach the folders below.
    ASSERT_TRUE(QFile::setPermissions(Root,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    ::chmod(QFile::encodeName(Path("locked")).constData(), 0);
    ::chmod(QFile::encodeName(Path("nolist")).constData(), 0311);  // enter, but not list
    // open and z keep normal access, so only locked and nolist fail; z sorts after them, showing
    // the walk goes on after a failed folder.
    for (const char* d : {"open", "z"})
        ::chmod(QFile::encodeName(Path(d)).constData(), 0755);

    const QStringList expected{"a.stl", "open/b.stl", "z/e.stl"};
    // An unprivileged process meets the permission bits directly; root would read every folder
    // anyway, hence the child process below.
    if (::geteuid() != 0) {
        bool finished = false;
        TFileSearch search;
        search.FileMasks = QStringLiteral("*.stl");
        search.Dirs = Root;
        search.OnFinished = [&](TFileSearch&) { finished = true; };
        EXPECT_EQ(Run(search), expected);
        EXPECT_TRUE(finished);
        return;
    }

    // Root reads every folder: the search runs as an ordinary user in a child.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // Supplementary groups go first and the group IDs before the user ID, because once the
        // user ID is unprivileged the process could no longer change its groups. All three are set
        // to 65534. _exit leaves without running the test framework's inherited exit handlers.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
            || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        QString out;
        bool finished = false;
        TFileSearch search;
        // The child sets ProcessMessages to null before it starts the search.
        search.ProcessMessages = nullptr;
        search.FileMasks = QStringLiteral("*.stl");
        search.Dirs = Root;
        // One line per match, the directory and name joined by a slash; the parent strips Root and
        // that slash later.
        search.OnFound = [&](TFileSearch&, const TFoundFileData& d) { out += d.Directory + u'/' + d.FileName + u'\n'; };
        search.OnFinished = [&](TFileSearch&) { finished = true; };
        search.Execute();
        const QByteArray bytes = out.toUtf8();
        // A short write counts as failure and exits with 4.
        if (::write(pipeFds[1], bytes.constData(), bytes.size()) != bytes.size())
            ::_exit(4);
        ::_exit(finished ? 0 : 5);
    }
    ::close(pipeFds[1]);
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    // The parent closed its own write end first, otherwise read would never see end of file after
    // the child exits.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    // The child must be reaped and must have exited normally with 0; the message maps the other
    // exit codes.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: no ordinary user, 4: pipe, 5: not finished";
    QStringList found;
    // SkipEmptyParts drops the empty piece after the last newline; mid removes Root and the slash
    // after it.
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
        found << line.mid(Root.size() + 1);
    found.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(FileSearchTest, EventsComeFolderFirstThenItsFilesThenItsSubfolders)
{
    // b.stl is made before a.stl and s2 before s1, so a sorted event order cannot come from
    // creation order.
    MakeFile(QStringLiteral("b.stl"));
    MakeFile(QStringLiteral("a.stl"));
    MakeFile(QStringLiteral("s2/c.stl"));
    MakeFile(QStringLiteral("s1/t/d.stl"));
    MakeFile(QStringLiteral("s1/e.stl"));

    QStringList events;
    int processed = 0;
    TFileSearch search;
    search.FileMasks = QStringLiteral("*.stl");
    search.Dirs = Root;
    // Root shows as "." and deeper folders as paths relative to it.
    const auto rel = [this](const QString& p) { return p == Root ? QStringLiteral(".") : p.mid(Root.size() + 1); };
    search.OnDirChange = [&](TFileSearch&, const QString& name) { events << "dir " + rel(name); };
    search.OnFound = [&](TFileSearch&, const TFoundFileData& d) { events << "found " + d.FileName; };
    search.OnFinished = [&](TFileSearch& s) {
        // By the time OnFinished runs, Executing already reports false.
        EXPECT_FALSE(s.Executing());
        events << "finished";
    };
    search.OnCancel = [&](TFileSearch&) { events << "cancel"; };
    search.OnEnd = [&](TFileSearch&) { events << "end"; };
    search.ProcessMessages = [&] {
        ++processed;
        EXPECT_TRUE(search.Executing());
    };
    EXPECT_TRUE(search.Execute());
    // Each folder's event comes first, then its own files in name order, then its subfolders depth
    // first in name order; finished comes before end.
    EXPECT_EQ(events,
              (QStringList{"dir .", "found a.stl", "found b.stl", "dir s1", "found e.stl", "dir s1/t", "found d.stl",
                           "dir s2", "found c.stl", "finished", "end"}));
    // Four calls, one per folder entered: Root, s1, s1/t and s2.
    EXPECT_EQ(processed, 4) << "pending events are processed at every folder";
}

TEST_F(FileSearchTest, CancelFromAFolderEventStopsBeforeThatFoldersFiles)
{
    MakeFile(QStringLiteral("a/1.stl"));
    MakeFile(QStringLiteral("b/2.stl"));
    MakeFile(QStringLiteral("c/3.stl"));

    QStringList events;
    TFileSearch search;
    search.FileMasks = QStringLiteral("*.stl");
    // c is also listed as a second start folder, so the cancel must stop the remaining start
    // folders as well.
    search.Dirs = Root + ";" + Path("c");
    search.OnDirChange = [&](TFileSearch& s, const QString& name) {
        events << "dir " + QFileInfo(name).fileName();
        // Cancelling at b means b's files are never reported and c is never entered by either
        // start folder.
        if (name.endsWith(QLatin1String("/b"))) {
            s.Cancel();
            // Execute while running returns false and, judging by the events, does not disturb the
            // running search.
            EXPECT_FALSE(s.Execute()) << "a running search cannot be started again";
        }
    };
    search.OnFound = [&](TFileSearch&, const TFoundFileData& d) { events << "found " + d.FileName; };
    search.OnFinished = [&](TFileSearch&) { events << "finished"; };
    search.OnCancel = [&](TFileSearch&) { events << "cancel"; };
    search.OnEnd = [&](TFileSearch&) { events << "end"; };
    EXPECT_TRUE(search.Execute());
    // cancel takes the place of finished, and end still comes last.
    EXPECT_EQ(events,
              (QStringList{"dir " + QFileInfo(Root).fileName(), "dir a", "found 1.stl", "dir b", "cancel", "end"}));
    // Cancelled keeps its value after Execute returns.
    EXPECT_TRUE(search.Cancelled());

    // The next search starts afresh.
    events.clear();
    // Without the handler the next run cancels nothing and reports no folder events, which keeps
    // the expected list short.
    search.OnDirChange = nullptr;
    search.Dirs = Path("c");
    EXPECT_TRUE(search.Execute());
    // The cancelled state of the previous run does not stop this one.
    EXPECT_EQ(events, (QStringList{"found 3.stl", "finished", "end"}));
}

TEST_F(FileSearchTest, PseudoAndNetworkFileSystemsAreNotEnteredFromAbove)
{
    MakeFile(QStringLiteral("disk.stl"));
    MakeFile(QStringLiteral("net/remote.stl"));
    MakeFile(QStringLiteral("proc/fake.stl"));
    MakeFile(QStringLiteral("usb/stick.stl"));
    char resolved[PATH_MAX];
    // realpath resolves any links in the temporary path, since the mount points below are written
    // against the resolved path.
    ASSERT_NE(::realpath(QFile::encodeName(Root).constData(), resolved), nullptr);
    const QString canonical = QFile::decodeName(resolved);
    const std::vector<TMountEntry> mounts{
        {"/dev/sda1", "/", "ext4"},
        {"server:/share", canonical + "/net", "nfs4"},
        {"proc", canonical + "/proc", "proc"},
        {"/dev/sdb1", canonical + "/usb", "vfat"},
    };

    TFileSearch search;
    search.FileMasks = QStringLiteral("*.stl");
    // The search reads this table instead of the system's, so the result does not depend on the
    // machine's real mounts.
    search.MountTable = [&] { return mounts; };
    search.Dirs = Root;
    // During recursion the nfs4 and proc folders are not entered, while the vfat one is.
    EXPECT_EQ(Run(search), (QStringList{"disk.stl", "usb/stick.stl"}));
    // Named as a start folder, a network share is searched; a kernel file system never.
    search.Dirs = Path("net") + ";" + Path("proc");
    EXPECT_EQ(Run(search), (QStringList{"net/remote.stl"}));
}

TEST(LocalDrivesTest, MountPointsOfLocalDisksRootFirst)
{
    const QByteArray table
        = "proc /proc proc rw 0 0\n"
          "/dev/sda1 /boot/efi vfat rw 0 0\n"
          "/dev/sda2 / ext4 rw 0 0\n"
          "server:/x /mnt/nfs nfs4 rw 0 0\n"
          "tmpfs /tmp tmpfs rw 0 0\n"
          "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
          "/dev/sdb1 /media/My\\040Disk ext4 rw 0 0\n"
          "/dev/sda2 /etc/hosts ext4 rw 0 0\n"
          "overlay /var/lib/docker/overlay2/x/merged overlay rw 0 0\n"
          "tank/home /home zfs rw 0 0\n"
          "/dev/sdc1 /data xfs rw 0 0\n"
          "tmpfs /data tmpfs rw 0 0\n"
          "sshfs#me@host: /mnt/ssh fuse.sshfs rw 0 0\n"
          "/dev/sdd1 /mnt/win fuseblk rw 0 0\n";
    // Every line yields an entry, 14 in all; choosing local disks is left to LocalDiskMountPoints.
    const std::vector<TMountEntry> mounts = ParseMountTable(table);
    ASSERT_EQ(mounts.size(), 14u);
    // The mount table's \040 escape turns back into a space.
    EXPECT_EQ(mounts[6].MountPoint, QStringLiteral("/media/My Disk"));
    // Every path except /etc/hosts counts as a folder here, so that single-file mount is dropped.
    const auto isFolder = [](const QString& path) { return path != QLatin1String("/etc/hosts"); };
    // "/" comes first though it is the third line; the others keep table order. Left out: proc,
    // nfs4, tmpfs, squashfs, the docker overlay, fuse.sshfs, /etc/hosts, and /data, whose last
    // entry is tmpfs.
    EXPECT_EQ(LocalDiskMountPoints(mounts, isFolder),
              (QStringList{"/", "/boot/efi", "/media/My Disk", "/home", "/mnt/win"}));

    // An overlay mounted at "/" counts as local, unlike the overlay at a deeper path above.
    EXPECT_TRUE(IsLocalDiskFileSystem({"overlay", "/", "overlay"})) << "a container's root";
    EXPECT_TRUE(LocalDiskMountPoints(ParseMountTable("proc /proc proc rw 0 0\n"), isFolder).isEmpty());
}

TEST(FileMaskTest, QuestionMarkIsOneCharacterAndStarAnyRun)
{
    const struct {
        const char* Name;
        const char* Mask;
        bool Match;
    } cases[] = {
        {"part.stl", "*.stl", true},      {"part.STL", "*.stl", true},
        {"part.stl.bak", "*.stl", false}, {"a.stl", "?.stl", true},
        {"ab.stl", "?.stl", false},       {"\xc3\xa9.stl", "?.stl", true},
        {"x.stl", "*x*.s?l", true},       {"aaa", "*a*a*a*", true},
        {"aa", "*a*a*a*", false},         {"", "*", true},
        {"name", "NAME", true},           {"\xc3\x89T\xc3\x89.stl", "\xc3\xa9t\xc3\xa9.*", true},
    };
    // Highlights: "*" matches an empty name, "*.stl" must reach the end so part.stl.bak fails, and
    // "*a*a*a*" needs three a's, so "aa" fails.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFileMask(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask)), c.Match)
            << c.Name << " ~ " << c.Mask;
}

}  // namespace
