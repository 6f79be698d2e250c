/*
 * Turns an argument list that begins with the command word into a ParsedCommandLine. The first
 * argument selects help, version, repair or info. The repair and info parsers then walk the
 * remaining arguments with ArgumentReader: options may appear anywhere before "--", and every
 * other argument is taken as a file name. A mistake never throws; it returns a Usage result
 * carrying the error text. A help option ends parsing at once. The help texts printed for each
 * command sit beside the parsers whose options they describe.
 */
#include "CommandLine.h"

#include <string_view>

namespace meshwright {
namespace {

// Walks the arguments GNU style: options anywhere, "--" ends them.
class ArgumentReader {
public:
    // The parsers start at 1, so the command word in args[0] is never read as a file or an option.
    explicit ArgumentReader(const std::vector<std::string>& args, std::size_t start) : m_args(args), m_index(start) {}

    bool Done() const { return m_index >= m_args.size(); }
    // Consumes one argument; callers check Done() first, because there is no bounds check here.
    const std::string& Next() { return m_args[m_index++]; }

    // The value of an option that takes one: "--name=value", "--name value", "-ovalue", "-o value".
    std::optional<std::string> Value(const std::string& argument, std::string_view option, std::string& error)
    {
        // A longer argument carries its own value: "--output=a.stl" and "-o=a.stl" drop the '='
        // and give "a.stl", and "-oa.stl" gives "a.stl" too. A value attached as "--output=" or
        // "-o=" comes back empty; the callers reject it.
        if (argument.size() > option.size())
            return argument.substr(option.size() + (argument[option.size()] == '=' ? 1 : 0));
        if (Done()) {
            error = "option '" + std::string(option) + "' needs a value";
            return std::nullopt;
        }
        // The value is the next argument whatever it looks like, so in "-o -q" the text "-q"
        // becomes the file name.
        return Next();
    }

private:
    const std::vector<std::string>& m_args;
    std::size_t m_index;
};

// Whether argument is option itself or option with an attached value.
bool Matches(const std::string& argument, std::string_view option)
{
    // The prefix must match first, which also keeps "--out-dir" from matching "--output", since
    // the two differ at their sixth character.
    if (argument.compare(0, option.size(), option) != 0)
        return false;
    if (argument.size() == option.size())
        return true;
    // A two-character option accepts any tail as its value: "-ofile" matches "-o".
    if (option.size() == 2)  // a short option: -oFILE
        return true;
    // A long option needs '=' right after its name, so "--outputs" does not match "--output" and
    // is later reported as an unknown option.
    return argument[option.size()] == '=';
}

// Only an exact match counts, so bundled short flags such as "-qf" are not split; they are
// reported as an unknown option.
bool IsFlag(const std::string& argument, std::string_view name)
{
    return argument == name;
}

ParsedCommandLine UsageError(std::string message)
{
    ParsedCommandLine parsed;
    parsed.command = Command::Usage;
    parsed.error = std::move(message);
    return parsed;
}

ParsedCommandLine ParseRepair(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    parsed.command = Command::Repair;
    RepairOptions& options = parsed.repair;
    ArgumentReader reader(args, 1);
    bool optionsEnded = false;
    std::string error;
    while (!reader.Done()) {
        const std::string& argument = reader.Next();
        // A lone "-" is shorter than two characters, so it is a source. So is every argument after
        // "--", even one starting with '-'.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.sources.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (IsFlag(argument, "-h") || IsFlag(argument, "--help")) {
            // Help wins as soon as it is seen, and the arguments after it are not checked. An
            // error earlier in the list would already have returned.
            parsed.command = Command::RepairHelp;
            return parsed;
        } else if (Matches(argument, "-o") || Matches(argument, "--output")) {
            // The spelling actually used is passed on, because Value cuts that option's length
            // from the argument: "--output=x" removes 8 characters plus the '=', while "-ox"
            // removes 2.
            const auto value = reader.Value(argument, argument.rfind("--", 0) == 0 ? "--output" : "-o", error);
            if (!value)
                return UsageError(error);
            // A second -o is an error. A repeated --out-dir or --precision is not: the last one
            // given wins.
            if (options.output)
                return UsageError("option '-o' given more than once");
            options.output = *value;
        } else if (Matches(argument, "--out-dir")) {
            const auto value = reader.Value(argument, "--out-dir", error);
            if (!value)
                return UsageError(error);
            options.outDir = *value;
        } else if (Matches(argument, "--precision")) {
            const auto value = reader.Value(argument, "--precision", error);
            if (!value)
                return UsageError(error);
            // The precision stays text here; this parser never converts it to a number.
            options.precision = *value;
        } else if (IsFlag(argument, "--overwrite") || IsFlag(argument, "-f")) {
            options.overwrite = true;
        } else if (IsFlag(argument, "--mkdir")) {
            options.makeDirs = true;
        } else if (IsFlag(argument, "--quiet") || IsFlag(argument, "-q")) {
            options.quiet = true;
        } else if (IsFlag(argument, "--json")) {
            options.json = true;
        } else if (IsFlag(argument, "--salvage")) {
            options.salvage = true;
        } else {
            return UsageError("unknown option '" + argument + "'");
        }
    }
    // These checks run only after every argument has been read, so "-o" and "--out-dir" clash no
    // matter which comes first.
    if (options.sources.empty())
        return UsageError("repair: no source file given");
    if (options.output && options.outDir)
        return UsageError("repair: '-o' and '--out-dir' cannot be used together");
    // For example, "repair -o a.stl x.stl y.stl" is refused with a message naming 2 sources.
    if (options.output && options.sources.size() > 1)
        return UsageError("repair: '-o' names one target, but " + std::to_string(options.sources.size())
                          + " sources were given; use '--out-dir DIR' for several");
    // This catches "-o=" and "--output=", which Value returns as empty strings rather than
    // failing.
    if (options.output && options.output->empty())
        return UsageError("repair: '-o' needs a file name");
    if (options.outDir && options.outDir->empty())
        return UsageError("repair: '--out-dir' needs a folder name");
    return parsed;
}

ParsedCommandLine ParseInfo(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    parsed.command = Command::Info;
    ArgumentReader reader(args, 1);
    bool optionsEnded = false;
    while (!reader.Done()) {
        const std::string& argument = reader.Next();
        // Uses the same rules as repair: a lone "-" and anything after "--" count as files.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
            parsed.info.files.push_back(argument);
        else if (argument == "--")
            optionsEnded = true;
        else if (IsFlag(argument, "-h") || IsFlag(argument, "--help")) {
            parsed.command = Command::InfoHelp;
            return parsed;
        } else if (IsFlag(argument, "--json"))
            parsed.info.json = true;
        else
            return UsageError("unknown option '" + argument + "'");
    }
    // Like repair, info with only options and no file is a usage error.
    if (parsed.info.files.empty())
        return UsageError("info: no file given");
    return parsed;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    // An empty list is a usage error; it is not treated as a request for help.
    if (args.empty())
        return UsageError("no command given");
    const std::string& first = args[0];
    ParsedCommandLine parsed;
    // Only the word form takes a topic: "help repair" gives RepairHelp. "-h repair", or "help"
    // followed by an unknown word, stays the general help.
    if (first == "-h" || first == "--help" || first == "help") {
        parsed.command = Command::Help;
        if (args.size() > 1 && first == "help") {
            if (args[1] == "repair")
                parsed.command = Command::RepairHelp;
            else if (args[1] == "info")
                parsed.command = Command::InfoHelp;
        }
        return parsed;
    }
    // Like help, the version flag is recognized only in first place; later arguments are ignored.
    if (first == "-V" || first == "--version") {
        parsed.command = Command::Version;
        return parsed;
    }
    // The command must come first: in "-q repair x.stl" the "-q" is reported as an unknown option.
    if (first == "repair")
        return ParseRepair(args);
    if (first == "info")
        return ParseInfo(args);
    // An argument starting with '-' is reported as an option, anything else as a command, so the
    // message tells which of the two was mistyped.
    if (!first.empty() && first[0] == '-')
        return UsageError("unknown option '" + first + "'");
    return UsageError("unknown command '" + first + "'");
}

// Text only; the options it lists must agree with the ones ParseCommandLine accepts in first
// place: -h, --help, help, -V and --version.
const char* const kMainHelp
    = "Usage: meshwright COMMAND [OPTION]... FILE...\n"
      "Salvage the intact facets of damaged binary STL files.\n"
      "\n"
      "Commands:\n"
      "  repair SRC...     copy every intact facet of each SRC into a new, well-formed\n"
      "                    binary STL file (by default SRC's name with \"_fixed\")\n"
      "  info FILE...      show what a file looks like before a repair: size, header,\n"
      "                    stored facet count, text or binary format\n"
      "  help [COMMAND]    show this help, or the help of COMMAND\n"
      "\n"
      "Options:\n"
      "  -h, --help        show this help and exit\n"
      "  -V, --version     show the version and exit\n"
      "\n"
      "Exit status:\n"
      "  0    every file was handled (repair: each gave at least one facet)\n"
      "  1    repair: some file gave no facet; info: some file could not be read\n"
      "  2    usage error, or a repair was refused before anything was changed\n"
      "  130  interrupted (Ctrl-C); the current target holds the facets found so far\n"
      "\n"
      "Examples:\n"
      "  meshwright info part.stl\n"
      "  meshwright repair part.stl                 writes part_fixed.stl\n"
      "  meshwright repair -o good.stl broken.stl\n"
      "  meshwright repair --out-dir fixed --mkdir scans/*.stl\n"
      "\n"
      "Run 'meshwright COMMAND --help' for the options of a command.\n";

// Each of the nine options ParseRepair accepts has a line here, so a new option needs a line in
// both places.
const char* const kRepairHelp
    = "Usage: meshwright repair [OPTION]... SRC...\n"
      "Scan each damaged binary STL file SRC at every byte offset and copy every intact\n"
      "facet record into a new binary STL file. The source is never changed. Files are\n"
      "repaired one after another.\n"
      "\n"
      "The target of SRC is SRC without its last extension, then \"_fixed\", then the\n"
      "extension: part.stl gives part_fixed.stl, a.b/part gives a.b/part_fixed.\n"
      "\n"
      "Options:\n"
      "  -o, --output=DST     write the repaired file to DST (one SRC only)\n"
      "      --out-dir=DIR    write each target into DIR, under its proposed name\n"
      "      --precision=TEXT largest difference allowed between a stored and a\n"
      "                       computed normal component (default 1e-6); a text that\n"
      "                       is not a usable number gives the default, with a warning\n"
      "      --salvage        keep every facet record that survived intact, whatever\n"
      "                       its stored normal (zero, reversed or imprecise, as many\n"
      "                       exporters write them); the precision is then not used\n"
      "  -f, --overwrite      replace targets that already exist\n"
      "      --mkdir          create the target folder when it does not exist\n"
      "  -q, --quiet          show errors only\n"
      "      --json           print one JSON object per file on standard output\n"
      "  -h, --help           show this help and exit\n"
      "\n"
      "Progress goes to standard error: a bar on a terminal, plain lines otherwise.\n"
      "Nothing is changed when a check fails: a source that is missing or unreadable,\n"
      "a target that exists (without --overwrite), a target that is a source, two\n"
      "sources with one target, a target folder that does not exist (without --mkdir).\n"
      "Ctrl-C stops the current scan; its target is then a well-formed STL file of\n"
      "the facets found so far, and the remaining sources are not started.\n"
      "\n"
      "A plain repair keeps a record only when its stored normal is the unit normal of\n"
      "its vertices within the precision; 'meshwright info' tells when a file's normals\n"
      "are not, and --salvage is the better choice.\n"
      "\n"
      "The JSON object of each file has the members source, target, mode (\"strict\" or\n"
      "\"salvage\"), facets_written,\n"
      "stored_count (null when the source has no header), source_bytes, seconds,\n"
      "result (\"repaired\", \"no_facets\", \"failed\" or \"interrupted\"), errors, messages,\n"
      "log and warnings. Refusals and usage errors are reported on standard error.\n"
      "\n"
      "Exit status:\n"
      "  0    every file gave at least one facet\n"
      "  1    some file gave no facet (or the engine reported an error)\n"
      "  2    usage error or refusal; nothing was changed\n"
      "  130  interrupted\n"
      "\n"
      "Examples:\n"
      "  meshwright repair part.stl\n"
      "  meshwright repair --overwrite -o part_good.stl part.stl\n"
      "  meshwright repair --out-dir /tmp/fixed --mkdir --json *.stl\n"
      "  meshwright repair --salvage plate.stl\n";

// Lists exactly the two options ParseInfo accepts: --json and -h/--help.
const char* const kInfoHelp
    = "Usage: meshwright info [OPTION]... FILE...\n"
      "Show what each FILE looks like before a repair: its size, the text of its\n"
      "80-byte header, the facet count stored after the header and whether the size\n"
      "agrees with it (84 + 50 bytes per facet), and whether it is a binary STL file,\n"
      "a text-format STL file (which cannot be repaired), or no STL file at all\n"
      "(an HTML page, an empty or header-only file).\n"
      "\n"
      "Options:\n"
      "      --json   print one JSON object per file on standard output\n"
      "  -h, --help   show this help and exit\n"
      "\n"
      "Exit status:\n"
      "  0    every file was inspected\n"
      "  1    some file could not be read\n"
      "  2    usage error\n"
      "\n"
      "Examples:\n"
      "  meshwright info part.stl\n"
      "  meshwright info --json scans/*.stl\n";

}  // namespace meshwright
