// End-to-end: meshwright repair, run as a separate program on generated files.
#include "cli_test_support.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace clitest;

namespace {

// 120 records shared by the tests, so an intact file of them is 84 + 50 × 120 = 6,084 bytes.
const std::vector<Bytes> kRecords = RandomRecords(120, 7);

// ---- what gets written ----

struct WrittenCase {
    const char* name;
    Bytes source;
    Bytes expected;  // the whole target
    // 0 when at least one facet is written, 1 when none is found; the target is written and
    // compared in both cases.
    int status;
};

std::vector<WrittenCase> WrittenCases()
{
    // The intact file is also the expected target of every case that loses no record.
    const Bytes intact = Stl(kRecords);
    const std::vector<Bytes> first(kRecords.begin(), kRecords.begin() + 60);
    const std::vector<Bytes> second(kRecords.begin() + 60, kRecords.end());
    // A header whose count matches the 120 records, so a target built from it needs no new count.
    const Bytes header = Header("binary test mesh", 120);
    // Halves split at record 60 allow garbage or a zeroed sector between them; the wrong count of
    // 5 must come out as 120, the record cut 9 bytes short is dropped and the count becomes 119,
    // and a 10-byte source still gives an 84-byte target: its 10 bytes followed by 74 zero bytes
    // that fill the header and a zero count.
    return {
        {"intact file, byte for byte", intact, intact, 0},
        {"garbage between records", header + Join(first) + Garbage(777, 1) + Join(second), intact, 0},
        {"zeroed sector and a wrong count",
         Header("binary test mesh", 5) + Join(first) + Bytes(4096, '\0') + Join(second), intact, 0},
        {"cut off inside the last record", header + Join(kRecords).substr(0, 50 * 120 - 9),
         Header("binary test mesh", 119) + Join(std::vector<Bytes>(kRecords.begin(), kRecords.end() - 1)), 0},
        {"no facet at all", Header("nothing here", 0) + Garbage(3000, 2), Header("nothing here", 0), 1},
        {"ten bytes", Bytes("0123456789"), Bytes("0123456789") + Bytes(74, '\0'), 1},
    };
}

TEST(Repair, WritesTheIntactFacetsAndExitsByResult)
{
    // Each case runs in a fresh folder, with the default target name derived from part.stl.
    for (const WrittenCase& c : WrittenCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "part.stl", c.source);
        const RunResult r = RunProgram({"repair", "part.stl"}, dir.Path().string());
        EXPECT_EQ(r.status, c.status) << r;
        EXPECT_EQ(ReadFile(dir / "part_fixed.stl"), c.expected);
        // The source is compared after the run as well, whatever the result.
        EXPECT_EQ(ReadFile(dir / "part.stl"), c.source) << "the source is never changed";
    }
}

// ---- where the target goes ----

struct NamingCase {
    // The arguments after "repair", as a user would type them.
    std::vector<std::string> args;
    std::vector<std::string> sources;  // created before the run
    std::vector<std::string> targets;  // expected afterwards
};

TEST(Repair, NamesTheTargetAsTheDesktopProgramProposes)
{
    // The expected names insert _fixed before the last extension only: "scan.tar.stl" keeps ".tar"
    // in the stem, a name without extension gets it at the end, and the dot in the folder "a.b" is
    // not taken for one. The file "out/keep" exists only to make the folder "out" exist, since
    // only --mkdir creates missing folders.
    const NamingCase cases[] = {
        {{"part.stl"}, {"part.stl"}, {"part_fixed.stl"}},
        {{"x.STL"}, {"x.STL"}, {"x_fixed.STL"}},
        {{"a.b/part"}, {"a.b/part"}, {"a.b/part_fixed"}},
        {{"scan.tar.stl"}, {"scan.tar.stl"}, {"scan.tar_fixed.stl"}},
        {{"-o", "out/good.stl", "part.stl"}, {"part.stl", "out/keep"}, {"out/good.stl"}},
        {{"--out-dir", "out", "one.stl", "sub/two.stl"},
         {"one.stl", "sub/two.stl", "out/keep"},
         {"out/one_fixed.stl", "out/two_fixed.stl"}},
        {{"--out-dir=made/here", "--mkdir", "one.stl"}, {"one.stl"}, {"made/here/one_fixed.stl"}},
        {{"--output=new/dst.stl", "--mkdir", "one.stl"}, {"one.stl"}, {"new/dst.stl"}},
    };
    for (const NamingCase& c : cases) {
        TempDir dir;
        std::string trace;
        for (const auto& a : c.args)
            trace += a + " ";
        SCOPED_TRACE(trace);
        for (const std::string& source : c.sources) {
            // Creates each source's folder first, so sources such as "sub/two.stl" can be written.
            fs::create_directories(fs::path(dir / source).parent_path());
            WriteFile(dir / source, Stl(kRecords));
        }
        std::vector<std::string> args{"repair"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(args, dir.Path().string());
        EXPECT_EQ(r.status, 0) << r;
        // Every target must equal the intact source, whatever folder or name it was given.
        for (const std::string& target : c.targets)
            EXPECT_EQ(ReadFile(dir / target), Stl(kRecords)) << target;
    }
}

TEST(Repair, ManySourcesOneFailingGivesStatusOne)
{
    TempDir dir;
    WriteFile(dir / "good.stl", Stl(kRecords));
    // 500 garbage bytes from seed 3; the same call below rebuilds them to form the expected
    // target.
    WriteFile(dir / "bad.stl", Garbage(500, 3));
    const RunResult r = RunProgram({"repair", "good.stl", "bad.stl"}, dir.Path().string());
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(ReadFile(dir / "good_fixed.stl"), Stl(kRecords));
    // Even with nothing found, the target keeps the source's first 80 bytes as its header,
    // followed by a count of zero.
    EXPECT_EQ(ReadFile(dir / "bad_fixed.stl"), Garbage(500, 3).substr(0, 80) + U32(0));
    // The good file is repaired despite the bad one, and only the bad one's failure turns the
    // status into 1.
    EXPECT_NE(r.err.find("'bad.stl': no intact facet found"), std::string::npos) << r;
}

TEST(Repair, OverwriteReplacesAnExistingTarget)
{
    TempDir dir;
    WriteFile(dir / "part.stl", Stl(kRecords));
    // The old target is far longer than the new one, so any leftover tail would show in the
    // comparison.
    WriteFile(dir / "part_fixed.stl", Bytes(100000, 'x'));
    const RunResult r = RunProgram({"repair", "--overwrite", "part.stl"}, dir.Path().string());
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_EQ(ReadFile(dir / "part_fixed.stl"), Stl(kRecords)) << "no bytes of the old target may remain";
}

// ---- refusals: status 2 and nothing changed ----

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;                          // part of standard error
    // Runs after part.stl and other.stl are written, to add the files, folders or links the case
    // needs.
    std::function<void(const TempDir&)> prepare;  // beyond part.stl and other.stl
};

TEST(Repair, RefusalsChangeNothing)
{
    const auto noPrep = [](const TempDir&) {};
    // Hard and symbolic links to the source are refused like the source itself, as is one source
    // given under two spellings, and a second source that cannot be read stops the first from
    // being repaired; the snapshot check below is what proves nothing was written for the earlier
    // source.
    const RefusalCase cases[] = {
        {"missing source", {"missing.stl"}, "cannot read source 'missing.stl': No such file or directory", noPrep},
        {"source is a folder",
         {"folder.stl"},
         "is a folder",
         [](const TempDir& d) { fs::create_directory(d / "folder.stl"); }},
        {"target exists",
         {"part.stl"},
         "target 'part_fixed.stl' already exists (use --overwrite",
         [](const TempDir& d) { WriteFile(d / "part_fixed.stl", "old"); }},
        {"target is the source",
         {"--overwrite", "-o", "part.stl", "part.stl"},
         "is the source 'part.stl' itself",
         noPrep},
        {"target is the source through a symbolic link",
         {"--overwrite", "-o", "link.stl", "part.stl"},
         "is the source 'part.stl' itself",
         [](const TempDir& d) { fs::create_symlink("part.stl", d / "link.stl"); }},
        {"target is the source through a hard link",
         {"--overwrite", "-o", "hard.stl", "part.stl"},
         "is the source 'part.stl' itself",
         [](const TempDir& d) { fs::create_hard_link(d / "part.stl", d / "hard.stl"); }},
        {"target is another source of the run",
         {"--overwrite", "part.stl", "part_fixed.stl"},
         "is the source 'part_fixed.stl' of this run",
         [](const TempDir& d) { WriteFile(d / "part_fixed.stl", Stl(kRecords)); }},
        {"two sources, one target",
         {"--out-dir", "out", "part.stl", "sub/part.stl"},
         "would both be repaired to",
         [](const TempDir& d) {
             fs::create_directories(d / "sub");
             fs::create_directories(d / "out");
             WriteFile(d / "sub/part.stl", Stl(kRecords));
         }},
        {"the same source twice", {"part.stl", "./part.stl"}, "would both be repaired to", noPrep},
        {"target folder missing",
         {"-o", "nowhere/x.stl", "part.stl"},
         "target folder 'nowhere' does not exist (use --mkdir",
         noPrep},
        {"out-dir missing", {"--out-dir", "nowhere", "part.stl"}, "target folder 'nowhere' does not exist", noPrep},
        {"target folder is a file", {"--mkdir", "-o", "other.stl/x.stl", "part.stl"}, "is not a folder", noPrep},
        {"target is a folder",
         {"--overwrite", "-o", "dir", "part.stl"},
         "target 'dir' is a folder",
         [](const TempDir& d) { fs::create_directory(d / "dir"); }},
        {"refused second source stops the first",
         {"part.stl", "missing.stl"},
         "cannot read source 'missing.stl'",
         noPrep},
        {"path not UTF-8",
         {"bad\xff.stl"},
         "is not valid UTF-8",
         [](const TempDir& d) { WriteFile(d / "bad\xff.stl", Stl(kRecords)); }},
        {"-o with two sources", {"-o", "x.stl", "part.stl", "other.stl"}, "'-o' names one target", noPrep},
        {"-o and --out-dir", {"-o", "x.stl", "--out-dir", ".", "part.stl"}, "cannot be used together", noPrep},
        {"no source", {"--overwrite"}, "no source file given", noPrep},
        {"unknown option", {"--frobnicate", "part.stl"}, "unknown option '--frobnicate'", noPrep},
        {"option without value", {"part.stl", "-o"}, "option '-o' needs a value", noPrep},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "part.stl", Stl(kRecords));
        WriteFile(dir / "other.stl", Stl(kRecords));
        c.prepare(dir);
        // The snapshot is taken after preparing, so the files the case made are part of what must
        // stay unchanged.
        const auto before = Snapshot(dir.Path());
        std::vector<std::string> args{"repair"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(args, dir.Path().string());
        EXPECT_EQ(r.status, 2) << r;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r;
        // Refusals print nothing on standard output; the message goes to standard error only.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Snapshot(dir.Path()), before);
    }
}

TEST(Repair, RefusesWhatPermissionsForbid)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        std::function<void(const TempDir&)> prepare;
    };
    // An unreadable source, a folder without write permission, and a read-only target that
    // --overwrite cannot replace.
    const Case cases[] = {
        {"unreadable source",
         {"part.stl"},
         "cannot read source 'part.stl': Permission denied",
         [](const TempDir& d) { fs::permissions(d / "part.stl", fs::perms::none); }},
        {"target folder without write permission",
         {"-o", "ro/x.stl", "part.stl"},
         "cannot write in target folder 'ro': Permission denied",
         [](const TempDir& d) {
             fs::create_directory(d / "ro");
             // The folder can be listed and entered by owner and others but written by no one.
             fs::permissions(d / "ro",
                             fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read
                                 | fs::perms::others_exec);
         }},
        {"read-only target with --overwrite",
         {"--overwrite", "part.stl"},
         "cannot replace target 'part_fixed.stl': Permission denied",
         [](const TempDir& d) {
             WriteFile(d / "part_fixed.stl", "old");
             // Only read permissions, so even the owner cannot write the file.
             fs::permissions(d / "part_fixed.stl", fs::perms::owner_read | fs::perms::others_read);
         }},
    };
    // The superuser may do all of this: run the program as an ordinary user then,
    // when such a user can reach the program where this build put it.
    const bool asRoot = geteuid() == 0;
    // A child first switches its group and user ids and checks that it may execute the program; a
    // failure at any step exits 1, and the test is skipped rather than run as the superuser, who
    // may do everything these cases forbid.
    if (asRoot) {
        const pid_t probe = fork();
        if (probe == 0)
            _exit(setgid(65534) == 0 && setuid(65534) == 0 && access(MESHWRIGHT_PROGRAM, X_OK) == 0 ? 0 : 1);
        int status = 0;
        waitpid(probe, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            GTEST_SKIP() << "an ordinary user cannot run " << MESHWRIGHT_PROGRAM << " from this folder";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "part.stl", Stl(kRecords));
        // Only as root: the folder is opened to everyone so that the switched user can create and
        // read files in it.
        if (asRoot)
            fs::permissions(dir.Path(), fs::perms::all);
        c.prepare(dir);
        const auto before = Snapshot(dir.Path());
        std::vector<std::string> args{"repair"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The hook switches to the same ids as the probe and calls _exit(125) if that fails, a
        // status the check below rejects.
        const RunResult r = RunProgram(args, dir.Path().string(), {}, [asRoot] {
            if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(125);
        });
        EXPECT_EQ(r.status, 2) << r;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r;
        EXPECT_EQ(Snapshot(dir.Path()), before);
    }
}

TEST(Repair, AnEngineErrorIsShownOnceAndFailsTheFile)
{
    TempDir dir;
    WriteFile(dir / "part.stl", Stl(kRecords));
    // A file-size limit makes the target's writes fail as a full disk would.
    const RunResult r = RunProgram({"repair", "--json", "part.stl"}, dir.Path().string(), {}, [] {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process, so the program can report it.
        signal(SIGXFSZ, SIG_IGN);
        // 2,000 bytes lets the source be read but stops the target of 84 + 50 × 120 = 6,084 bytes
        // partway.
        const rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.status, 1) << r;
    const Json object = JsonLines(r.out).at(0);
    EXPECT_EQ(object["result"].String(), "failed");
    ASSERT_EQ(object["errors"].Items().size(), 1u);
    EXPECT_NE(object["errors"].Items()[0].String().find("Disk full while accessing"), std::string::npos) << r;
    // The error also appears among the messages: the same texts in the same order.
    EXPECT_EQ(object["messages"].Strings(), object["errors"].Strings());
    const std::string error = object["errors"].Items()[0].String();
    std::size_t shown = 0;
    // Counts every occurrence of the error text, stepping one byte past each match so overlapping
    // matches are found too.
    for (std::size_t at = r.err.find(error); at != std::string::npos; at = r.err.find(error, at + 1))
        ++shown;
    EXPECT_EQ(shown, 1u) << "the message-box copy of the error is not repeated\n" << r;
    // The program must say that no target was left, and the next line checks that none exists.
    EXPECT_NE(r.err.find("nothing was written; no 'part_fixed.stl' was left behind"), std::string::npos) << r;
    EXPECT_FALSE(fs::exists(dir / "part_fixed.stl"));
}

// A job that fails halfway, here on a file-size limit, leaves the folder as it
// was: no partial target, an earlier target whole, no temporary file.
TEST(Repair, AFailedJobLeavesThePreviousTargetWhole)
{
    TempDir dir;
    WriteFile(dir / "part.stl", Stl(kRecords));
    // A previous target of 1,000 bytes, under the limit, so only the failed run could have changed
    // it.
    WriteFile(dir / "part_fixed.stl", Bytes(1000, 'x'));
    const auto before = Snapshot(dir.Path());
    const RunResult r = RunProgram({"repair", "--overwrite", "part.stl"}, dir.Path().string(), {}, [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_NE(r.err.find("nothing was written; 'part_fixed.stl' keeps its previous content"), std::string::npos) << r;
    // The snapshot also catches any temporary file left beside the target.
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// The finished target replaces the old one under its name, with its permissions,
// and through a link the file the link names; nothing else is left in the folder.
TEST(Repair, TheTargetIsPutInPlaceWhole)
{
    TempDir dir;
    WriteFile(dir / "part.stl", Stl(kRecords));
    fs::create_directory(dir / "real");
    WriteFile((dir.Path() / "real" / "fixed.stl").string(), Bytes(10, 'x'));
    ::chmod((dir.Path() / "real" / "fixed.stl").c_str(), 0640);
    // The link is relative, resolved from the folder that holds it, and the file it names has mode
    // 0640.
    fs::create_symlink("real/fixed.stl", dir / "link.stl");

    const RunResult r = RunProgram({"repair", "--overwrite", "-o", "link.stl", "part.stl"}, dir.Path().string());
    EXPECT_EQ(r.status, 0) << r;
    // The link must stay a link: the new content goes into the file it names, not over the link.
    EXPECT_TRUE(fs::is_symlink(dir / "link.stl"));
    EXPECT_EQ(ReadFile((dir.Path() / "real" / "fixed.stl").string()), Stl(kRecords));
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / "real" / "fixed.stl").c_str(), &st), 0);
    // Masks away the file type bits, keeping permission and special bits, to compare with the
    // earlier 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A run without --overwrite to a fresh name, after which the folder must hold exactly the five
    // entries below and nothing else, such as a leftover temporary file.
    const RunResult fresh = RunProgram({"repair", "part.stl"}, dir.Path().string());
    EXPECT_EQ(fresh.status, 0) << fresh;
    std::vector<std::string> names;
    for (const auto& [name, what] : Snapshot(dir.Path()))
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"link.stl", "part.stl", "part_fixed.stl", "real", "real/fixed.stl"}));
}

// ---- precision ----

struct PrecisionCase {
    const char* text;
    bool warns;
    int status;
};

// Leading blanks, a plus sign, a trailing dot and letters after a number are accepted; text that
// is not a number, zero, nan, inf, hexadecimal notation and the very large and very small values
// fall back to 1e-6 with a warning. The negative value is taken without a warning but no facet
// passes, so that run writes only 84 bytes and ends with status 1.
TEST(Repair, WarnsWhenThePrecisionFallsBackToTheDefault)
{
    const PrecisionCase cases[] = {
        {"1e-6", false, 0}, {"2.5e-4xyz", false, 0}, {" +.5", false, 0}, {"1.", false, 0},    {"abc", true, 0},
        {"", true, 0},      {"0", true, 0},          {"1e39", true, 0},  {"1e-50", true, 0},  {"nan", true, 0},
        {"inf", true, 0},   {"0x1p-3", true, 0},     {"1e999", true, 0}, {"-1e-3", false, 1},  // negative: accepted,
                                                                                               // and then nothing can
                                                                                               // pass
    };
    for (const PrecisionCase& c : cases) {
        SCOPED_TRACE(std::string("precision '") + c.text + "'");
        TempDir dir;
        WriteFile(dir / "part.stl", Stl(kRecords));
        const RunResult r = RunProgram({"repair", "--precision", c.text, "part.stl"}, dir.Path().string());
        EXPECT_EQ(r.status, c.status) << r;
        EXPECT_EQ(r.err.find("the default 1e-6 will be used") != std::string::npos, c.warns) << r;
        // 6,084 bytes for an intact repair, otherwise the 84-byte header and count alone.
        EXPECT_EQ(ReadFile(dir / "part_fixed.stl").size(), c.status == 0 ? Stl(kRecords).size() : 84u);
    }
}

// ---- output ----

TEST(Repair, JsonGivesOneObjectPerFileAndNothingElse)
{
    TempDir dir;
    // A source name with a quote, a backslash, a tab, a control byte and a two-byte UTF-8 letter,
    // all of which must survive JSON escaping.
    const std::string odd = "we\"ird\\ name\t\x01\xc3\xa9.stl";
    // The stored count 999 is wrong for 120 records, and 100 garbage bytes follow them.
    WriteFile(dir / odd, Header("h", 999) + Join(kRecords) + Garbage(100, 4));
    WriteFile(dir / "short.stl", "0123456789");
    // The junk precision adds a warning to the first object; short.stl, with no facet, makes the
    // whole run end with status 1.
    const RunResult r = RunProgram({"repair", "--json", "--precision", "junk", odd, "short.stl"}, dir.Path().string());
    EXPECT_EQ(r.status, 1) << r;
    const std::vector<Json> objects = JsonLines(r.out);
    ASSERT_EQ(objects.size(), 2u) << r;

    const Json& first = objects[0];
    EXPECT_EQ(first["source"].String(), odd);
    // _fixed goes before ".stl" even in this name.
    EXPECT_EQ(first["target"].String(), "we\"ird\\ name\t\x01\xc3\xa9_fixed.stl");
    EXPECT_EQ(first["facets_written"].Number(), 120);
    EXPECT_EQ(first["stored_count"].Number(), 999);
    // 84 + 50 × 120 + 100 = 6,184 bytes.
    EXPECT_EQ(first["source_bytes"].Number(), 84 + 50 * 120 + 100);
    EXPECT_GE(first["seconds"].Number(), 0);
    EXPECT_EQ(first["result"].String(), "repaired");
    EXPECT_TRUE(first["errors"].Items().empty());
    EXPECT_TRUE(first["messages"].Items().empty());
    EXPECT_EQ(first["log"].Strings(),
              (std::vector<std::string>{"Total count of processed facets: 120.", "Final data processing."}));
    EXPECT_FALSE(first["salvage_recommended"].Bool()) << "every record it holds was kept";
    // No estimate is given when the census advises nothing.
    EXPECT_TRUE(first["salvage_likely_facets"].IsNull());
    ASSERT_EQ(first["warnings"].Items().size(), 1u);
    EXPECT_NE(first["warnings"].Items()[0].String().find("'junk'"), std::string::npos);

    const Json& second = objects[1];
    EXPECT_EQ(second["source"].String(), "short.stl");
    EXPECT_EQ(second["facets_written"].Number(), 0);
    EXPECT_TRUE(second["stored_count"].IsNull()) << "a 10-byte file has no header";
    EXPECT_EQ(second["source_bytes"].Number(), 10);
    EXPECT_EQ(second["result"].String(), "no_facets");
    EXPECT_EQ(second["log"].Strings(), std::vector<std::string>{"Final data processing."});
    // The target keeps the header text "h", but its count is rewritten from 999 to 120.
    EXPECT_EQ(ReadFile(dir / "we\"ird\\ name\t\x01\xc3\xa9_fixed.stl"), Header("h", 120) + Join(kRecords));
    EXPECT_NE(r.out.find("\\u0001"), std::string::npos) << "control characters are escaped";
    EXPECT_NE(r.out.find("\xc3\xa9"), std::string::npos) << "the rest of UTF-8 stays as it is";
}

TEST(Repair, ShowsTheEngineTextsInTheUsersLanguage)
{
    TempDir dir;
    WriteFile(dir / "part.stl", Stl(kRecords));
    // Every language the engine holds must be reachable, also with a territory
    // the engine has no row of its own for.
    const struct {
        std::vector<std::string> env;
        const char* finalText;
    } cases[] = {
        {{"LANGUAGE=", "LC_ALL=C", "LC_MESSAGES=", "LANG=C"}, "Final data processing."},
        {{"LANGUAGE=", "LC_ALL=de_DE.UTF-8", "LANG="},
         "Abschlie\xc3\x9f"
         "ende Datenverarbeitung."},
        {{"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=af_ZA.UTF-8"}, "Finale dataverwerking."},
        {{"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=cy_GB.UTF-8"}, "Prosesu terfynol y data."},
        {{"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=is_IS.UTF-8"}, "Lokavinnsla gagna."},
        {{"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=de_AT.UTF-8"},
         "Abschlie\xc3\x9f"
         "ende Datenverarbeitung."},
        {{"LANGUAGE=fo:is", "LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"}, "Lokavinnsla gagna."},
    };
    // The last case sets LANGUAGE to a list over LANG=de_DE.UTF-8 and expects the Icelandic text,
    // so the list takes precedence over LANG and its second entry is used.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.env));
        // No --overwrite is given, so the previous case's target is removed first.
        fs::remove(dir / "part_fixed.stl");
        const RunResult r = RunProgram({"repair", "--json", "part.stl"}, dir.Path().string(), c.env);
        ASSERT_EQ(r.status, 0) << r;
        const auto log = JsonLines(r.out).at(0)["log"].Strings();
        ASSERT_EQ(log.size(), 2u);
        // The first log line is the processed count, checked only for the number 120, since its
        // wording changes with the language.
        EXPECT_NE(log[0].find("120"), std::string::npos);
        EXPECT_EQ(log[1], c.finalText);
    }
}

TEST(Repair, QuietLeavesOnlyErrors)
{
    TempDir dir;
    WriteFile(dir / "good.stl", Stl(kRecords));
    WriteFile(dir / "bad.stl", Garbage(300, 5));
    // "zero" as precision would give a warning, which --quiet must suppress along with progress
    // and the summary.
    const RunResult r = RunProgram({"repair", "-q", "--precision", "zero", "good.stl", "bad.stl"}, dir.Path().string());
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.out, "");
    // Standard error holds a single line: the failure of bad.stl.
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{"meshwright: 'bad.stl': no intact facet found"}) << r;
}

TEST(Repair, PlainProgressWhenStandardErrorIsNoTerminal)
{
    TempDir dir;
    // 2,500 records, enough for the count line at 2,000 checked below.
    WriteFile(dir / "part.stl", Stl(RandomRecords(2500, 9)));
    const RunResult r = RunProgram({"repair", "part.stl"}, dir.Path().string());
    ASSERT_EQ(r.status, 0) << r;
    // The program runs with its output captured, so standard error is not a terminal here.
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no bar drawing into a pipe";
    const auto lines = Lines(r.err);
    EXPECT_EQ(lines.front(), "meshwright: repairing 'part.stl' -> 'part_fixed.stl'");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  50%"), lines.end()) << r;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Total count of processed facets: 2000."), lines.end()) << r;
    EXPECT_EQ(lines.back(), "  Final data processing.");
    // The summary goes to standard output, with thousands separators.
    EXPECT_NE(r.out.find("'part.stl' -> 'part_fixed.stl': 2,500 facets recovered"), std::string::npos) << r;
}

// ---- interrupting ----

// Reads everything left in fd until the writer closes it.
std::string Drain(int fd)
{
    std::string out;
    char buffer[4096];
    // Ends at end of file, once every writer has closed, or on the first read error.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    return out;
}

TEST(Repair, InterruptLeavesAWellFormedTargetAndStopsTheRun)
{
    // Records in runs between blocks of garbage: several MB, and a log line every
    // 1000 facets, so the program's standard error fills a small pipe mid-scan.
    const std::vector<Bytes> records = RandomRecords(150000, 11);
    // The header's count is 0, so the records can only be found by scanning.
    Bytes source = Header("slow", 0);
    // 300 blocks of 500 records, each followed by 1,500 garbage bytes seeded by the block's first
    // index, about 7.95 MB in all.
    for (std::size_t i = 0; i < records.size(); i += 500) {
        for (std::size_t k = i; k < i + 500; ++k)
            source += records[k];
        source += Garbage(1500, static_cast<unsigned>(i));
    }
    TempDir dir;
    WriteFile(dir / "big.stl", source);
    WriteFile(dir / "next.stl", Stl(kRecords));

    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    // The pipe is shrunk so it fills quickly; the kernel may round the size up, so the actual size
    // is read back.
    ASSERT_GT(fcntl(errPipe[1], F_SETPIPE_SZ, 4096), 0);
    const int capacity = fcntl(errPipe[1], F_GETPIPE_SZ);
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child: standard error goes into the small pipe, standard output is discarded, the
        // folder is made current, then the program runs on two sources; 126 and 127 mark a failed
        // chdir or exec.
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        close(errPipe[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (chdir(dir.Path().c_str()) != 0)
            _exit(126);
        execl(MESHWRIGHT_PROGRAM, MESHWRIGHT_PROGRAM, "repair", "big.stl", "next.stl", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent keeps only the read end, so reading sees end of file once the program exits.
    close(errPipe[1]);

    // The pipe is full and stays full: the program is blocked writing progress from
    // inside the scan. The signal then lands while the scan is certainly running.
    int last = -1;
    // Polls every 10 ms; the count resets whenever the queued byte count changes or sits more than
    // 256 bytes below capacity, so 20 stable polls in a row mean about 200 ms with a nearly full
    // pipe that no one empties.
    for (int stable = 0; stable < 20;) {
        usleep(10000);
        int queued = 0;
        ASSERT_EQ(ioctl(errPipe[0], FIONREAD, &queued), 0);
        int status;
        // The program must still be running at each poll, or there would be nothing left to
        // interrupt.
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program ended before it was interrupted";
        stable = (queued == last && queued > capacity - 256) ? stable + 1 : 0;
        last = queued;
    }
    ASSERT_EQ(kill(pid, SIGINT), 0);
    // Reading the pipe empty lets the blocked program write again and finish its interrupted run.
    const std::string err = Drain(errPipe[0]);
    close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    // 130 is the exit status the program must give after an interrupt.
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;

    const Bytes target = ReadFile(dir / "big_fixed.stl");
    const std::vector<Bytes> written = RecordsOf(target);
    EXPECT_GT(written.size(), 0u);
    // Fewer records than the source holds proves the scan stopped early.
    EXPECT_LT(written.size(), records.size()) << "the scan must have been stopped early";
    // The written records must be the first ones of the source, in the same order.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), records.begin())) << "the records found so far, in order";
    // The target keeps the source's 80-byte header.
    EXPECT_EQ(target.substr(0, 80), source.substr(0, 80));
    EXPECT_FALSE(fs::exists(dir / "next_fixed.stl")) << "the remaining source must not be started";
    EXPECT_NE(err.find("interrupted: 'big_fixed.stl' is a well-formed STL file of the"), std::string::npos) << err;
    EXPECT_NE(err.find("1 remaining source(s) not started"), std::string::npos) << err;
}

// ---- a terminal ----

TEST(Repair, DrawsABarOnATerminal)
{
    TempDir dir;
    WriteFile(dir / "part.stl", Stl(RandomRecords(3000, 12)));
    // A pseudo-terminal pair; the child gets the slave side as its standard error so the program
    // sees a terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);
    struct winsize size {};
    size.ws_col = 200;
    size.ws_row = 40;
    // A 200-column window, wide enough for the bar and the lines checked below.
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        dup2(slave, 2);
        close(slave);
        close(master);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (chdir(dir.Path().c_str()) != 0)
            _exit(126);
        execl(MESHWRIGHT_PROGRAM, MESHWRIGHT_PROGRAM, "repair", "part.stl", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Read while it runs: a terminal's buffer is small. Reading ends with EIO
    // once the program has closed its side.
    std::string screen;
    char buffer[4096];
    // Reads while the program runs, since the program would block once the terminal's buffer
    // filled.
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        screen.append(buffer, static_cast<std::size_t>(got));
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
    // Each redraw of the bar starts with a carriage return and an erase-to-end-of-line sequence.
    EXPECT_NE(screen.find("\r\x1b[K[########################] 100%"), std::string::npos) << screen;
    // The count line follows directly after the file name in the captured screen.
    EXPECT_NE(screen.find("part.stl  Total count of processed facets: 3000."), std::string::npos) << screen;
    EXPECT_NE(screen.find("  Final data processing."), std::string::npos) << screen;
}

}  // namespace

// A file whose exporter wrote zero normals: a plain repair keeps nothing, a
// A source large enough for the census to be read beside the strict scan
// (its zero normals show early that the repair keeps fewer than it has room
// for) gets the same word about salvage mode as one read after the scan.
TEST(Repair, TheCensusReadDuringTheScanSaysWhatOneReadAfterItSays)
{
    // 1,500 intact records, then 6,500 with zero normals: the strict run keeps 1,500 of the 8,000
    // it has room for, while salvage is expected to recover all 8,000.
    std::vector<Bytes> records = RandomRecords(8000, 41);
    for (std::size_t i = 1500; i < records.size(); ++i)
        std::memset(records[i].data(), 0, 12);
    TempDir dir;
    WriteFile(dir / "plate.stl", Stl(records));
    // Status 0, because some facets were written even though most were dropped.
    const RunResult r = RunProgram({"repair", "--json", "-o", "strict.stl", "plate.stl"}, dir.Path().string());
    EXPECT_EQ(r.status, 0) << r;
    const Json object = JsonLines(r.out).at(0);
    EXPECT_EQ(object["facets_written"].Number(), 1500);
    EXPECT_EQ(object["salvage_likely_facets"].Number(), 8000);
    EXPECT_NE(r.err.find("'meshwright repair --salvage' would likely recover about 8,000 facets"), std::string::npos)
        << r;
}

namespace {

// Random records whose stored normals are zero, as some exporters write them:
// strict mode keeps none.
std::vector<Bytes> ZeroNormalRecords(std::size_t n, unsigned seed)
{
    std::vector<Bytes> records = RandomRecords(n, seed);
    // Zeroes the first 12 bytes, the stored normal, of every record.
    for (Bytes& r : records)
        std::memset(r.data(), 0, 12);
    return records;
}

}  // namespace

// The census behind the salvage hint is read only where the hint is shown or
// reported: --quiet shows no hint, but --quiet --json still reports it.
TEST(Repair, QuietStrictRunReportsTheSalvageHintInJsonOnly)
{
    const std::vector<Bytes> records = ZeroNormalRecords(400, 29);
    TempDir dir;
    WriteFile(dir / "plate.stl", Stl(records));
    const RunResult json
        = RunProgram({"repair", "--quiet", "--json", "-o", "strict.stl", "plate.stl"}, dir.Path().string());
    // Status 1, since no facet was written; --quiet does not change the JSON content.
    EXPECT_EQ(json.status, 1) << json;
    const Json object = JsonLines(json.out).at(0);
    EXPECT_TRUE(object["salvage_recommended"].Bool());
    EXPECT_EQ(object["salvage_likely_facets"].Number(), 400);
    const RunResult quiet = RunProgram({"repair", "--quiet", "-o", "strict2.stl", "plate.stl"}, dir.Path().string());
    EXPECT_EQ(quiet.status, 1) << quiet;
    EXPECT_EQ(quiet.out, "");
    // Without --json, --quiet leaves no trace of the hint.
    EXPECT_EQ(quiet.err.find("would likely recover"), std::string::npos) << quiet;
}

// salvage keeps every record, byte for byte.
TEST(Repair, SalvageKeepsRecordsWhateverTheirStoredNormal)
{
    const std::vector<Bytes> records = ZeroNormalRecords(300, 23);
    TempDir dir;
    const Bytes source = Stl(records);
    WriteFile(dir / "plate.stl", source);
    const RunResult strict = RunProgram({"repair", "--json", "-o", "strict.stl", "plate.stl"}, dir.Path().string());
    EXPECT_EQ(strict.status, 1) << strict;
    EXPECT_EQ(JsonLines(strict.out).at(0)["mode"].String(), "strict");
    EXPECT_EQ(JsonLines(strict.out).at(0)["facets_written"].Number(), 0);
    // The strict run says what it left behind, and what salvage mode would keep.
    EXPECT_TRUE(JsonLines(strict.out).at(0)["salvage_recommended"].Bool());
    EXPECT_EQ(JsonLines(strict.out).at(0)["salvage_likely_facets"].Number(), 300);
    // The message gives the kept count against the intact-looking records the file holds.
    EXPECT_NE(strict.err.find("'plate.stl': the strict repair kept 0 of 300 intact-looking facet records"),
              std::string::npos)
        << strict;
    EXPECT_NE(strict.err.find("'meshwright repair --salvage' would likely recover about 300 facets"), std::string::npos)
        << strict;

    const RunResult salvage
        = RunProgram({"repair", "--salvage", "--json", "-o", "salvaged.stl", "plate.stl"}, dir.Path().string());
    EXPECT_EQ(salvage.status, 0) << salvage;
    const Json object = JsonLines(salvage.out).at(0);
    EXPECT_EQ(object["mode"].String(), "salvage");
    EXPECT_EQ(object["facets_written"].Number(), 300);
    // A salvage run gives no further salvage advice and no estimate.
    EXPECT_FALSE(object["salvage_recommended"].Bool());
    EXPECT_TRUE(object["salvage_likely_facets"].IsNull());
    EXPECT_EQ(salvage.err.find("would likely recover"), std::string::npos) << salvage;
    // The salvaged target equals the source byte for byte, header and count included.
    EXPECT_EQ(ReadFile(dir / "salvaged.stl"), source);
}
