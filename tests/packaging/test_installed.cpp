// Checks of a staged installation (DESTDIR): every part in its place, the
// programs running from the tree with the engine beside them, the engine usable
// through pkg-config and find_package, tarq reading its files where installed.
#include "packaging_test_support.h"

#include <sys/stat.h>

#include <vector>

#ifdef TARQ_PROGRAM
#include "localization/AppLang.h"
#include "localization/LangStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Application.h"

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

namespace packagingtest {
namespace {

// Joining an absolute path with operator/ would replace the staging root, so only the relative
// part of the prefix is appended; for example, a root of /tmp/stage and a prefix of /usr give
// /tmp/stage/usr.
const fs::path Prefix = fs::path(STAGE_ROOT) / fs::path(INSTALL_PREFIX).relative_path();
// The full libdir is staged on its own rather than below Prefix, because it may lie outside the
// prefix.
const fs::path LibDir = fs::path(STAGE_ROOT) / fs::path(INSTALL_FULL_LIBDIR).relative_path();
const fs::path DataDir = Prefix / INSTALL_DATADIR;

// Every check uses EXPECT rather than ASSERT, so one run reports every missing or wrong part
// instead of stopping at the first.
TEST(InstalledTree, EveryPartIsInItsPlace)
{
    // Adjacent string literals such as "libkalvo.so." KALVO_VERSION are joined at compile time
    // into the versioned library name.
    std::vector<fs::path> files{
        Prefix / "bin/meshwright",
        LibDir / "libkalvo.so." KALVO_VERSION,
        Prefix / "include/kalvo/kalvo.h",
        LibDir / "pkgconfig/kalvo.pc",
        LibDir / "cmake/kalvo/kalvoConfig.cmake",
        LibDir / "cmake/kalvo/kalvoConfigVersion.cmake",
        DataDir / "man/man1/meshwright.1.gz",
        DataDir / "bash-completion/completions/meshwright",
        DataDir / "doc/meshwright/copyright",
    };
#ifdef TARQ_PROGRAM
    // The tarq parts are required only when tarq is built, which TARQ_PROGRAM marks.
    files.push_back(Prefix / "bin/tarq");
    files.push_back(DataDir / "man/man1/tarq.1.gz");
    files.push_back(DataDir / "applications" / APP_ID ".desktop");
    files.push_back(DataDir / "metainfo" / APP_ID ".metainfo.xml");
#endif
    for (const fs::path& file : files) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    // bin/tarq is checked only if present, so a build without tarq passes; a missing
    // bin/meshwright has already failed the file loop above.
    for (const char* program : {"bin/meshwright", "bin/tarq"}) {
        if (fs::exists(Prefix / program)) {
            // access with X_OK asks whether the user running the tests may execute the file.
            EXPECT_EQ(::access((Prefix / program).c_str(), X_OK), 0) << program;
        }
    }

    // The run-time name and the development name lead to the versioned file.
    EXPECT_EQ(fs::read_symlink(LibDir / "libkalvo.so." KALVO_SOVERSION), "libkalvo.so." KALVO_VERSION);
    // read_symlink returns the link's own text, so this also requires relative targets:
    // libkalvo.so leads to .so.SOVERSION, which leads to .so.VERSION.
    EXPECT_EQ(fs::read_symlink(LibDir / "libkalvo.so"), "libkalvo.so." KALVO_SOVERSION);
    // readelf -d prints the dynamic section; its SONAME entry must name the soversion link,
    // because that name is recorded in programs linked against the engine.
    const RunResult soname = RunShell("readelf -d " + Quote((LibDir / "libkalvo.so." KALVO_VERSION).string()));
    EXPECT_NE(soname.out.find("Library soname: [libkalvo.so." KALVO_SOVERSION "]"), std::string::npos) << soname.out;

    for (const char* page : {"man/man1/meshwright.1.gz", "man/man1/tarq.1.gz"}) {
        if (fs::exists(DataDir / page)) {
            // Every gzip stream begins with these two bytes; the exists guard keeps ReadFile from
            // returning an empty string and giving a misleading message.
            EXPECT_EQ(ReadFile(DataDir / page).substr(0, 2), "\x1f\x8b") << page << " is not gzip-compressed";
        }
    }
}

#ifdef TARQ_PROGRAM
// Each regular file below the source resources must appear byte-identical under DataDir/meshwright
// at the same relative path; directories are skipped.
TEST(InstalledTree, RunTimeFilesAreTheSourceResources)
{
    const fs::path source = RESOURCES_SOURCE_DIR;
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), source);
        const fs::path installed = DataDir / "meshwright" / relative;
        // ASSERT stops here because comparing the contents of a missing file would only add noise.
        ASSERT_TRUE(fs::is_regular_file(installed)) << relative;
        EXPECT_EQ(ReadFile(installed), ReadFile(entry.path())) << relative;
        ++count;
    }
    // This guards against a wrong or empty source folder, where the loop would run zero times and
    // the test would pass without checking anything.
    EXPECT_GT(count, 10);  // the language files and the help page at least
}

TEST(InstalledTree, IconsArePngFilesOfTheirThemeSize)
{
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = DataDir / "icons/hicolor" / folder / "apps" / APP_ID ".png";
        const std::string png = ReadFile(icon);
        // The 24 bytes are the 8-byte signature, then the first chunk's length and type, then the
        // 4-byte width and 4-byte height read below.
        ASSERT_GE(png.size(), 24u) << icon;
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << icon;
        // The value is read as a big-endian 32-bit number, as PNG stores it; bytes 00 00 01 00
        // give 256.
        auto be32 = [&](std::size_t at) {
            return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 | (unsigned char)png[at + 2] << 8
                | (unsigned char)png[at + 3];
        };
        // PNG requires IHDR to be the first chunk, so the width sits at offset 16 and the height
        // at offset 20; both must equal the size in the theme folder's name.
        EXPECT_EQ(be32(16), size) << icon;
        EXPECT_EQ(be32(20), size) << icon;
    }
}

TEST(InstalledTree, DesktopEntryStartsTheInstalledProgramForStlFiles)
{
    const std::string entry = ReadFile(DataDir / "applications" / APP_ID ".desktop");
    // The surrounding newlines make each find match a whole line, so a key with extra values or a
    // different program does not count.
    EXPECT_NE(entry.find("\nExec=tarq %f\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=model/stl;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=" APP_ID "\n"), std::string::npos);
    const std::string metainfo = ReadFile(DataDir / "metainfo" / APP_ID ".metainfo.xml");
    // PROJECT_VERSION must appear as a release in the metainfo, so the release notes keep pace
    // with the build.
    EXPECT_NE(metainfo.find("<release version=\"" PROJECT_VERSION "\""), std::string::npos);
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" APP_ID ".desktop</launchable>"), std::string::npos);
}
#endif

// ---------------------------------------------------------------- the programs run from the tree

TEST(InstalledPrograms, FindTheEngineOfTheirOwnTree)
{
    std::vector<std::string> programs{"bin/meshwright"};
#ifdef TARQ_PROGRAM
    programs.push_back("bin/tarq");
#endif
    // Installed under the configured prefix and under another one.
    for (const fs::path& prefix : {Prefix, fs::path(MOVED_ROOT) / fs::path(MOVED_PREFIX).relative_path()}) {
        // Both programs are checked in the staged tree and in the copy installed under
        // MOVED_PREFIX, so the library lookup must not depend on where the tree lives.
        for (const std::string& program : programs) {
            // What the dynamic loader would load, without running the program.
            const RunResult loaded
                = RunShell("env -u LD_LIBRARY_PATH LD_TRACE_LOADED_OBJECTS=1 " + Quote((prefix / program).string()));
            // A nonzero status means the loader could not even trace the program.
            ASSERT_EQ(loaded.status, 0) << prefix / program;
            // The loader must resolve the engine to a path that begins with this tree's own bin
            // folder, so moving the tree moves where the engine is found.
            const std::string expected = "libkalvo.so." KALVO_SOVERSION " => " + (prefix / "bin").string() + "/";
            EXPECT_NE(loaded.out.find(expected), std::string::npos) << prefix / program << ":\n" << loaded.out;
            // The loader prints "not found" for any dependency it cannot resolve, not only the
            // engine.
            EXPECT_EQ(loaded.out.find("not found"), std::string::npos) << prefix / program << ":\n" << loaded.out;
        }
    }
}

TEST(InstalledPrograms, MeshwrightRepairsTheSample)
{
    // TempDir removes the output when the test ends, even when an ASSERT fails.
    TempDir dir;
    const fs::path target = dir.Path() / "sample_fixed.stl";
    const RunResult run
        = RunShell("env -u LD_LIBRARY_PATH " + Quote((Prefix / "bin/meshwright").string()) + " repair --quiet -o "
                   + Quote(target.string()) + " " + Quote(SAMPLE_DIR "/sample_damaged.stl") + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto size = fs::file_size(target);
    // A binary STL has an 80-byte header, a 4-byte triangle count, and 50 bytes per triangle; for
    // example, 12 triangles give 84 + 600 = 684 bytes.
    ASSERT_GT(size, 84u);
    EXPECT_EQ((size - 84) % 50, 0u);
    const std::string bytes = ReadFile(target);
    // The triangle count is stored little-endian at bytes 80 to 83.
    const std::uint32_t count = (unsigned char)bytes[80] | (unsigned char)bytes[81] << 8
        | (unsigned char)bytes[82] << 16 | (unsigned char)bytes[83] << 24;
    // The count is widened to 64 bits so that 50 * count cannot overflow before being compared
    // with the file size.
    EXPECT_EQ(84 + 50 * std::uint64_t(count), size);
}

#ifdef TARQ_PROGRAM
TEST(InstalledPrograms, TarqAnswersWithoutADisplay)
{
    // DISPLAY and WAYLAND_DISPLAY are removed, so --version must answer before any window system
    // is needed.
    const RunResult run = RunShell("env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY "
                                   + Quote((Prefix / "bin/tarq").string()) + " --version 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "tarq (Meshwright) " PROJECT_VERSION "\n");
}

TEST(InstalledPrograms, TarqReadsItsGermanFileInTheBuildFolderAndWhereverInstalled)
{
    // The cases are the build-tree program with its files beside it, the staged install, and the
    // install under MOVED_PREFIX; each pairs the program with the folder where its run-time files
    // are.
    const struct {
        fs::path program;
        fs::path folder;  // where its run-time files are
    } cases[] = {
        {TARQ_PROGRAM, fs::path(TARQ_PROGRAM).parent_path()},
        {Prefix / "bin/tarq", DataDir / "meshwright"},
        {fs::path(MOVED_ROOT) / fs::path(MOVED_PREFIX).relative_path() / "bin/tarq",
         fs::path(MOVED_ROOT) / fs::path(MOVED_PREFIX).relative_path() / INSTALL_DATADIR / "meshwright"},
    };
    for (const auto& c : cases) {
        const QString program = QString::fromStdString(c.program.string());
        // The expected folder is normalized lexically, so a "." or ".." component does not make
        // equal folders compare as different.
        const QString folder = QString::fromStdString(c.folder.lexically_normal().string());
        EXPECT_EQ(ResourceFolder(program), folder);

        // The German language setting is made visible through the global CurrentAppLang for the
        // duration of LoadLangStrings only.
        TAppLang lang;
        TLangInfo german;
        german.LangStr = QStringLiteral("DEU");
        lang.SetCurLangInfo(german);
        CurrentAppLang = &lang;
        // Clearing the caption means a match can come only from this iteration's load, not from an
        // earlier case.
        SStartRepairCaption.clear();
        const QString used = LoadLangStrings(program);
        // Resetting the global keeps it from pointing at lang once lang goes out of scope at the
        // end of the iteration.
        CurrentAppLang = nullptr;
        EXPECT_EQ(used, folder + QStringLiteral("/Lang/tarq_DEU.ini"));
        // The caption checks that the German file was actually read, not only located.
        EXPECT_EQ(SStartRepairCaption, QStringLiteral("Reparatur &starten")) << c.program;
    }
}
#endif

// ---------------------------------------------------------------- building against the engine

const char* const EngineClient = R"(#include <kalvo/kalvo.h>
#include <stdio.h>
#include <string.h>

static void Widen(const char* text, kalvo_char16* wide, size_t room)
{
    size_t i = 0;
    for (; text[i] && i + 1 < room; ++i)
        wide[i] = (kalvo_char16)(unsigned char)text[i];
    wide[i] = 0;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    kalvo_char16 source[4096], target[4096], epsilon[8];
    Widen(argv[1], source, 4096);
    Widen(argv[2], target, 4096);
    Widen("1e-6", epsilon, 8);
    KalvoJobOptions options;
    memset(&options, 0, sizeof options);
    options.StructSize = sizeof options;
    options.Version = KALVO_JOB_OPTIONS_VERSION;
    options.Mode = KALVO_MODE_STRICT;
    options.wLangID = 0x0409;
    options.lpszEpsilon = epsilon;
    KalvoJobEx job = {source, &options, target, NULL, NULL};
    printf("result %d\n", (int)RunRepairJobEx(&job));
    return 0;
}
)";

// An installed tree: the configured prefix, and the same build installed under another.
struct Tree {
    const char* name;
    fs::path root;    // DESTDIR
    fs::path prefix;  // as installed, without the root
    // An absolute INSTALL_LIBDIR lies under the root alone; a relative one lies under the prefix
    // as well, so root /tmp/moved, prefix /opt/mw and libdir lib give /tmp/moved/opt/mw/lib.
    fs::path Libdir() const
    {
        return fs::path(INSTALL_LIBDIR).is_absolute() ? root / fs::path(INSTALL_LIBDIR).relative_path()
                                                      : root / prefix.relative_path() / INSTALL_LIBDIR;
    }
};
// The CMake test names its build folders by whether a tree is the first element, so the order here
// matters.
const Tree Trees[] = {
    {"configured prefix", STAGE_ROOT, INSTALL_PREFIX},
    {"other prefix", MOVED_ROOT, MOVED_PREFIX},
};

class EngineClientTest : public ::testing::Test {
protected:
    // The temporary stream is flushed and closed at the end of this statement, so client.c is
    // complete before any test compiles it.
    void SetUp() override { std::ofstream(FDir.Path() / "client.c") << EngineClient; }
    // Runs the built client on the sample; the engine comes from the tree.
    void ExpectRepairs(const fs::path& client, const Tree& tree) const
    {
        const fs::path target = FDir.Path() / "fixed.stl";
        // Removing the earlier output keeps the second tree's check from passing on the file the
        // first tree wrote.
        fs::remove(target);
        const std::string libdir = tree.Libdir().string();
        // LD_LIBRARY_PATH points at this tree's libdir so the client runs against that tree's
        // engine.
        const RunResult run
            = RunShell("LD_LIBRARY_PATH=" + Quote(libdir) + " " + Quote(client.string()) + " "
                       + Quote(SAMPLE_DIR "/sample_damaged.stl") + " " + Quote(target.string()) + " 2>&1");
        EXPECT_EQ(run.status, 0) << tree.name << ": " << run.out;
        // The client prints the value RunRepairJobEx returned, and the test requires it to be 1.
        EXPECT_EQ(run.out, "result 1\n") << tree.name;
        // More than 84 bytes means the output holds at least one triangle after the STL header and
        // count.
        EXPECT_TRUE(fs::exists(target) && fs::file_size(target) > 84u) << tree.name;
        const RunResult loaded
            = RunShell("LD_LIBRARY_PATH=" + Quote(libdir) + " LD_TRACE_LOADED_OBJECTS=1 " + Quote(client.string()));
        // The trace must show the engine loaded from this tree's libdir, not from some other
        // installed copy.
        EXPECT_NE(loaded.out.find(libdir + "/libkalvo.so." KALVO_SOVERSION), std::string::npos)
            << tree.name << ": " << loaded.out;
    }

    TempDir FDir;
};

TEST_F(EngineClientTest, CCompilesWithPkgConfig)
{
    // The test is skipped rather than failed on machines without the tools.
    if (RunShell("command -v pkg-config >/dev/null && command -v cc >/dev/null").status != 0)
        GTEST_SKIP() << "pkg-config or cc is missing";
    for (const Tree& tree : Trees) {
        // The sysroot makes pkg-config put the staging root before the installed paths.
        const std::string pkgConfig = "PKG_CONFIG_SYSROOT_DIR=" + Quote(tree.root.string())
            + " PKG_CONFIG_LIBDIR=" + Quote((tree.Libdir() / "pkgconfig").string()) + " pkg-config";
        // pkg-config must report the project version as the module version.
        EXPECT_EQ(RunShell(pkgConfig + " --modversion kalvo").out, PROJECT_VERSION "\n") << tree.name;
        const RunResult flags = RunShell(pkgConfig + " --cflags kalvo");
        // The expected output is exact, including the trailing space pkg-config prints before the
        // newline; the include path must already carry the staging root.
        EXPECT_EQ(flags.out, "-I" + (tree.root / tree.prefix.relative_path() / "include").string() + " \n")
            << tree.name;
        const fs::path client = FDir.Path() / "client";
        // The $( ) substitution is left unquoted on purpose, so the shell splits pkg-config's
        // output into separate compiler arguments.
        const RunResult build = RunShell("cc -std=c11 -Wall -Werror -o " + Quote(client.string()) + " "
                                         + Quote((FDir.Path() / "client.c").string()) + " $(" + pkgConfig
                                         + " --cflags --libs kalvo) 2>&1");
        ASSERT_EQ(build.status, 0) << tree.name << ": " << build.out;
        ExpectRepairs(client, tree);
    }
}

TEST_F(EngineClientTest, CMakeFindsThePackageAndItsImportedTarget)
{
    // find_package asks for the project's exact version in CONFIG mode, so only the installed
    // kalvoConfig files can satisfy it.
    std::ofstream(FDir.Path() / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.16)\n"
                                                     "project(client C)\n"
                                                     "find_package(kalvo " PROJECT_VERSION
                                                     " REQUIRED CONFIG)\n"
                                                     "add_executable(client client.c)\n"
                                                     "target_link_libraries(client PRIVATE kalvo::kalvo)\n";
    for (const Tree& tree : Trees) {
        const fs::path prefix = tree.root / tree.prefix.relative_path();
        // Each tree gets its own build folder, build-a or build-b, so the second configure does
        // not reuse the first tree's CMake cache.
        const fs::path build = FDir.Path() / (std::string("build-") + (&tree == Trees ? "a" : "b"));
        // Turning off the system search paths means only the given prefix can supply kalvo, not a
        // copy installed elsewhere on the machine.
        const RunResult configure = RunShell(Quote(CMAKE_COMMAND) + " -S " + Quote(FDir.Path().string()) + " -B "
                                             + Quote(build.string()) + " -DCMAKE_PREFIX_PATH=" + Quote(prefix.string())
                                             + " -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF 2>&1");
        ASSERT_EQ(configure.status, 0) << tree.name << ": " << configure.out;
        const RunResult made = RunShell(Quote(CMAKE_COMMAND) + " --build " + Quote(build.string()) + " 2>&1");
        ASSERT_EQ(made.status, 0) << tree.name << ": " << made.out;
        ExpectRepairs(build / "client", tree);
    }

    // A newer major version than the installed one is refused.
    const fs::path newer = FDir.Path() / "newer";
    fs::create_directory(newer);
    // The project uses no languages (NONE), so only find_package is being tested here.
    std::ofstream(newer / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.16)\nproject(newer NONE)\n"
                                               "find_package(kalvo 99 REQUIRED CONFIG)\n";
    const RunResult refused
        = RunShell(Quote(CMAKE_COMMAND) + " -S " + Quote(newer.string()) + " -B " + Quote((newer / "build").string())
                   + " -DCMAKE_PREFIX_PATH=" + Quote(Prefix.string()) + " -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF 2>&1");
    // Asking for major version 99 must make the configure step fail, which the version file's
    // compatibility check is expected to do.
    EXPECT_NE(refused.status, 0) << refused.out;
}

}  // namespace
}  // namespace packagingtest
