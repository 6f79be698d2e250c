// From the user's locale to a Windows language identifier (LANGID), which
// selects the engine's texts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace common {

inline constexpr std::uint16_t kLangUSEnglish = 1033;

// The languages of the engine's text table, ascending. The engine checks its
// table against this list when it is compiled, so hosts that cannot look into
// the table (meshwright) may rely on it.
inline constexpr std::uint16_t kEngineTextLanguages[] = {
    60,   1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043,
    1044, 1045, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064,
    1065, 1066, 1067, 1068, 1069, 1071, 1076, 1077, 1078, 1079, 1081, 1082, 1086, 1087, 1088, 1089, 1090, 1091, 1092,
    1093, 1094, 1095, 1096, 1097, 1098, 1099, 1100, 1101, 1102, 1103, 1104, 1106, 1107, 1108, 1110, 1115, 1118, 1121,
    1122, 1123, 1124, 1125, 1128, 1130, 1132, 1134, 1136, 1152, 1153, 1155, 1159, 1169, 2052, 2070, 3082, 3098, 5146};

// LANGID for a POSIX locale name ("de_DE.UTF-8", "pt", "sr_RS@latin", "zh-TW");
// 0 when the name says nothing we can map ("", "C", "POSIX", unknown languages).
// A known language with a territory it is not listed with gives the language's
// own entry; a language no one translated still gives its own LANGID.
std::uint16_t LangIdFromLocaleName(std::string_view name);

// langId when held lists it, else the first held language with the same
// primary language (the low 10 bits); 0 when there is none.
std::uint16_t HeldLanguageFor(std::uint16_t langId, std::span<const std::uint16_t> held);

// The user's language among held: each name of LANGUAGE (a colon list) in turn,
// then the first of LC_ALL, LC_MESSAGES and LANG that is set, as gettext reads
// them; US English when none of them names a held language.
std::uint16_t LanguageFromEnvironment(std::span<const std::uint16_t> held);

}  // namespace common
