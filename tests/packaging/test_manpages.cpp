// The manual pages and the bash completion are written by hand; these checks
// keep them in step with the options the programs' own --help lists.
#include "packaging_test_support.h"

#include <map>
#include <vector>

namespace packagingtest {
namespace {

// Option names in a --help text: the first column of the lines of its
// "Options:" block ("  -o, --output=DST   text" gives -o and --output).
std::set<std::string> HelpOptions(const std::string& help)
{
    std::set<std::string> options;
    std::istringstream in(help);
    // Only lines after an exact "Options:" line are read, and the first empty line after it ends
    // the block.
    bool inBlock = false;
    // The first column is a run of option tokens starting with - or /, each with an optional
    // =VALUE and a separating comma; for "  -o, --output=DST     text --not-this" the capture is
    // "-o, --output=DST", and the description is left out.
    static const std::regex column(R"(^\s+((?:[-/][^\s,=]+(?:=\S+)?(?:,\s*)?)+))");
    // Within the captured column, names are taken one at a time without their =VALUE, so
    // "--output=DST" gives "--output".
    static const std::regex name(R"((?:^|[\s,])(--?[A-Za-z][A-Za-z0-9-]*|/[A-Za-z]))");
    for (std::string line; std::getline(in, line);) {
        if (line == "Options:") {
            inBlock = true;
            continue;
        }
        if (!inBlock)
            continue;
        if (line.empty())
            break;
        std::smatch match;
        // A wrapped description line such as "continued -x text" does not start with an option, so
        // it is skipped.
        if (!std::regex_search(line, match, column))
            continue;
        const std::string first = match[1];
        for (std::sregex_iterator it(first.begin(), first.end(), name), end; it != end; ++it)
            options.insert((*it)[1]);
    }
    return options;
}

// Option names of a manual page, by subsection: the tag lines of the .TP
// paragraphs below .SH OPTIONS (an .SS starts a new subsection).
std::map<std::string, std::set<std::string>> PageOptions(const std::string& page)
{
    // Options before any .SS are filed under the empty section name.
    std::map<std::string, std::set<std::string>> sections;
    std::istringstream in(page);
    bool inOptions = false;
    // tagNext is set by .TP, so only the single line after it is read as a tag; the body text
    // below it is ignored.
    bool tagNext = false;
    std::string section;
    // The name may also follow a double quote, because roff tags quote their separators, as in ",
    // ".
    static const std::regex name(R"((?:^|[\s",])(--?[A-Za-z][A-Za-z0-9-]*|/[A-Za-z]))");
    for (std::string line; std::getline(in, line);) {
        // Every .SH switches in or out of the options part and resets the subsection, so .TP tags
        // under DESCRIPTION or EXIT STATUS are not collected.
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line.find("OPTIONS") != std::string::npos;
            section.clear();
            continue;
        }
        if (!inOptions)
            continue;
        if (line.rfind(".SS", 0) == 0) {
            // Surrounding spaces and quotes are stripped, so .SS "Options of repair" gives Options
            // of repair.
            section = std::regex_replace(line.substr(3), std::regex(R"(^\s*"?|"?\s*$)"), "");
            continue;
        }
        if (line.rfind(".TP", 0) == 0) {
            tagNext = true;
            continue;
        }
        if (!tagNext)
            continue;
        tagNext = false;
        // Roff's \- is a plain hyphen here; font escapes (\fB, \fR, ...) go.
        std::string tag = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        // Font escapes become spaces so "=\fIDST" is split apart; the macro name is then stripped,
        // and any =VALUE is replaced by a space.
        tag = std::regex_replace(tag, std::regex(R"(\\f[A-Z])"), " ");
        tag = std::regex_replace(tag, std::regex(R"(^\.[A-Z]+\s*)"), "");
        tag = std::regex_replace(tag, std::regex(R"(=\S*)"), " ");
        // The default-constructed map entry gives every subsection a place, even one whose tag
        // yields no name.
        auto& options = sections[section];
        for (std::sregex_iterator it(tag.begin(), tag.end(), name), end; it != end; ++it)
            options.insert((*it)[1]);
    }
    return sections;
}

TEST(OptionParsing, HelpAndPageReadersFindEveryFormOfOption)
{
    const std::string help
        = "Usage: x [OPTION]...\n"
          "  -a     not an option block yet\n"
          "Options:\n"
          "  -o, --output=DST     text --not-this\n"
          "      --out-dir=DIR    text\n"
          "  -O, /O               text\n"
          "                       continued -x text\n"
          "\n"
          "  -z   after the block\n";
    // Join follows std::set's byte order: "--out-dir" sorts before "--output" because '-' comes
    // before 'p', and upper case sorts before lower. The inputs -a, --not-this, -x and -z must all
    // be excluded.
    EXPECT_EQ(Join(HelpOptions(help)), "--out-dir --output -O -o /O");

    const std::string page
        = ".SH DESCRIPTION\n.TP\n.B \\-\\-not\\-an\\-option\n"
          ".SH OPTIONS\n.SS \"Options of repair\"\n.TP\n.BR \\-o \", \" \\-\\-output =\\fIDST\\fR\ntext \\-\\-x\n"
          ".TP\n.B \\-\\-out\\-dir\n.SS Other\n.TP\n.BR \\-O \", \" /O\n.SH EXIT STATUS\n.TP\n.B \\-\\-late\n";
    const auto sections = PageOptions(page);
    // Only the two .SS subsections under OPTIONS count; the tags under DESCRIPTION and EXIT STATUS
    // are not collected.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(Join(sections.at("Options of repair")), "--out-dir --output -o");
    EXPECT_EQ(Join(sections.at("Other")), "-O /O");
}

TEST(ManualPages, MeshwrightNamesTheOptionsItsHelpLists)
{
    const auto sections = PageOptions(ReadFile(MESHWRIGHT_MANPAGE));
    const std::string program = Quote(MESHWRIGHT_PROGRAM);
    const struct {
        const char* section;
        const char* helpArgs;
    } cases[] = {
        {"Options of repair", "repair --help"},
        {"Options of info", "info --help"},
        {"Other options", "--help"},
    };
    // seen records each subsection that was compared with a --help, for the check after the loop.
    std::set<std::string> seen;
    for (const auto& c : cases) {
        const RunResult help = RunShell(program + " " + c.helpArgs);
        ASSERT_EQ(help.status, 0) << c.helpArgs;
        const std::set<std::string> listed = HelpOptions(help.out);
        ASSERT_FALSE(listed.empty()) << c.helpArgs;
        // The page must have a subsection under this exact name, or the comparison below would
        // throw on at().
        ASSERT_TRUE(sections.count(c.section)) << "no subsection '" << c.section << "' in meshwright.1";
        EXPECT_EQ(Join(sections.at(c.section)), Join(listed)) << "meshwright " << c.helpArgs;
        seen.insert(c.section);
    }
    // Any other subsection in the page fails the test, so new options cannot go unchecked.
    for (const auto& [section, options] : sections)
        EXPECT_TRUE(seen.count(section)) << "meshwright.1 has options under '" << section
                                         << "' that no --help is compared with";
}

#ifdef TARQ_PROGRAM
TEST(ManualPages, TarqNamesTheOptionsItsHelpLists)
{
    const auto sections = PageOptions(ReadFile(TARQ_MANPAGE));
    const RunResult help = RunShell(Quote(TARQ_PROGRAM) + " --help");
    ASSERT_EQ(help.status, 0);
    // The tarq page must have exactly one options subsection, compared as a whole with --help.
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(Join(sections.begin()->second), Join(HelpOptions(help.out)));
    // The help list is also pinned exactly, so an option dropped from both the page and --help is
    // still caught.
    EXPECT_EQ(Join(HelpOptions(help.out)), "--help --version -E -O -V -h /E /O");
}
#endif

TEST(ManualPages, RenderWithoutWarnings)
{
    if (RunShell("command -v man >/dev/null").status != 0)
        GTEST_SKIP() << "man is not installed";
    std::vector<std::string> pages{MESHWRIGHT_MANPAGE};
#ifdef TARQ_MANPAGE
    pages.push_back(TARQ_MANPAGE);
#endif
    for (const std::string& page : pages) {
        // What lintian runs: groff's warnings come out on standard error.
        const RunResult run = RunShell("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z " + Quote(page)
                                       + " 2>&1 >/dev/null");
        EXPECT_EQ(run.status, 0) << page;
        EXPECT_EQ(run.out, "") << page;
    }
}

// ---------------------------------------------------------------- bash completion

class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture skips every completion test when the bash-completion library is absent,
        // since the completion script is sourced after that library.
        if (!fs::exists(BASH_COMPLETION_SCRIPT))
            GTEST_SKIP() << "bash-completion is not installed";
    }
    // What bash offers for the words typed so far (the last one may be empty).
    std::set<std::string> Complete(const std::vector<std::string>& words, const fs::path& folder = ".") const
    {
        // COMP_WORDS gets each word quoted, so an empty last word stays an element of the array;
        // the plain line is used for COMP_LINE.
        std::string array;
        for (const std::string& word : words)
            array += Quote(word) + " ";
        std::string line;
        for (const std::string& word : words)
            line += (line.empty() ? "" : " ") + word;
        // compopt only works inside a real completion; its settings do not change the words offered.
        const std::string script = "source " + Quote(BASH_COMPLETION_SCRIPT) + " && source "
            + Quote(MESHWRIGHT_COMPLETION) + " && compopt() { :; } && cd " + Quote(folder.string()) + " && COMP_WORDS=("
            + array + ") && COMP_CWORD=" + std::to_string(words.size() - 1) + " && COMP_LINE=" + Quote(line)
            + " && COMP_POINT=${#COMP_LINE} && { _meshwright; printf '%s\\n' \"${COMPREPLY[@]}\"; }";
        // --norc and --noprofile keep the user's startup files from changing what is offered.
        const RunResult run = RunShell("bash --norc --noprofile -c " + Quote(script));
        EXPECT_EQ(run.status, 0) << line;
        // With an empty COMPREPLY, printf still prints one empty line, and that line is dropped
        // here.
        std::set<std::string> offered;
        std::istringstream in(run.out);
        for (std::string item; std::getline(in, item);)
            if (!item.empty())
                offered.insert(item);
        return offered;
    }
    // Only names starting with "--" are kept, since completing "--" can offer only long options.
    static std::set<std::string> LongOptions(const char* helpArgs)
    {
        const RunResult help = RunShell(Quote(MESHWRIGHT_PROGRAM) + " " + helpArgs);
        std::set<std::string> options;
        for (const std::string& option : HelpOptions(help.out))
            if (option.rfind("--", 0) == 0)
                options.insert(option);
        return options;
    }
    // Options that take a value are offered with a trailing '=', as in "--output="; dropping it
    // lets the names be compared with --help.
    static std::set<std::string> WithoutEquals(const std::set<std::string>& offered)
    {
        std::set<std::string> names;
        for (std::string item : offered) {
            if (!item.empty() && item.back() == '=')
                item.pop_back();
            names.insert(item);
        }
        return names;
    }
};

TEST_F(Completion, OffersTheLongOptionsTheHelpLists)
{
    // Only the repair completions need the trailing '=' removed; the info and global lists compare
    // as offered.
    EXPECT_EQ(Join(WithoutEquals(Complete({"meshwright", "repair", "--"}))), Join(LongOptions("repair --help")));
    EXPECT_EQ(Join(Complete({"meshwright", "info", "a.stl", "--"})), Join(LongOptions("info --help")));
    EXPECT_EQ(Join(Complete({"meshwright", "--"})), Join(LongOptions("--help")));
    EXPECT_EQ(Join(Complete({"meshwright", ""})), "help info repair");
    // The '=' forms are kept on purpose here, so completion must add '=' to the options that take
    // a value.
    EXPECT_EQ(Join(Complete({"meshwright", "repair", "--o"})), "--out-dir= --output= --overwrite");
    EXPECT_EQ(Join(Complete({"meshwright", "help", ""})), "info repair");
}

TEST_F(Completion, SourcesAreStlFilesAndFoldersTargetFoldersAreFolders)
{
    TempDir dir;
    for (const char* name : {"part.stl", "PLATE.STL", "notes.txt"})
        std::ofstream(dir.Path() / name) << "x";
    fs::create_directory(dir.Path() / "scans");
    // Sources must match .stl in any letter case and may be folders; notes.txt must not be
    // offered.
    EXPECT_EQ(Join(Complete({"meshwright", "repair", ""}, dir.Path())), "PLATE.STL part.stl scans");
    EXPECT_EQ(Join(Complete({"meshwright", "info", "--json", ""}, dir.Path())), "PLATE.STL part.stl scans");
    // After --out-dir, only folders may be offered.
    EXPECT_EQ(Join(Complete({"meshwright", "repair", "--out-dir", ""}, dir.Path())), "scans");
    // After -o with "p" typed, only part.stl is expected.
    EXPECT_EQ(Join(Complete({"meshwright", "repair", "-o", "p"}, dir.Path())), "part.stl");
}

}  // namespace
}  // namespace packagingtest
