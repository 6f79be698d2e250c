// The command-line options that only print something: --help and --version.
// They are answered before any window or display connection exists.
#pragma once

#include <cstdio>
#include <optional>

// The exit status when argv asks for help or the version (printed to Out),
// else nothing and the program starts as usual.
std::optional<int> AnswerInformationOption(int argc, const char* const* argv, std::FILE* Out);
