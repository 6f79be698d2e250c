/*
 * Scans the arguments for the options that only print something and answers the first one found.
 * It writes the usage or version text to the given stream and returns exit status zero; anything
 * else is left for normal start-up.
 */
#include "platform/CommandLineInfo.h"

#include <cstring>

namespace {

// Terminal text for people who start the program from a shell; it names the
// options that the command line of the main window understands.
const char* const UsageText
    = "Usage: tarq [OPTION]... [FILE]\n"
      "Meshwright's desktop program: it salvages the intact facets of damaged binary\n"
      "STL files, one file or a batch, and searches the drives for STL files.\n"
      "\n"
      "With FILE, FILE is repaired as soon as the window is open; the repaired file\n"
      "is written beside it, under FILE's name with \"_fixed\" (part.stl gives\n"
      "part_fixed.stl).\n"
      "\n"
      "Options:\n"
      "  -O, /O          open the repaired file when the repair is done\n"
      "  -E, /E          end the program when the repair is done\n"
      "  -h, --help      show this help and exit\n"
      "  -V, --version   show the version and exit\n"
      "\n"
      "The letters of -O and -E may be given in either case. The program also takes\n"
      "the display options of its toolkit, such as '-platform offscreen'.\n";

// An exact, case-sensitive match, so "-H" or "--HELP" are not taken as help.
bool Is(const char* argument, const char* name)
{
    return std::strcmp(argument, name) == 0;
}

}  // namespace

std::optional<int> AnswerInformationOption(int argc, const char* const* argv, std::FILE* Out)
{
    // Index 0 is the program name; scanning stops at the first help or version option, so "-V -h"
    // prints only the version.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (Is(argument, "-h") || Is(argument, "--help")) {
            std::fputs(UsageText, Out);
            return 0;
        }
        if (Is(argument, "-V") || Is(argument, "--version")) {
            std::fprintf(Out, "tarq (Meshwright) %s\n", TARQ_VERSION);
            return 0;
        }
    }
    // There is no information option here, so the caller goes on to start the program.
    return std::nullopt;
}
