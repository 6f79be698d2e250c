/*
 * Turns POSIX locale names into Windows LANGIDs through one fixed table of lower-case keys, then
 * narrows them to the languages a caller holds. LangIdFromLocaleName splits a name into language,
 * territory and modifier and tries keys from most to least specific; HeldLanguageFor keeps an
 * exact match or falls back to a held language with the same primary part; LanguageFromEnvironment
 * feeds each environment name through both, in the order given in the header. Every call scans the
 * table and reads the environment afresh.
 */
#include "common/Locale.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

namespace common {
namespace {

// Locale keys are "ll", "ll_cc", "ll@modifier" or "ll_cc@modifier", all lower case.
// A bare language names the language's row in the text table; a territory names the
// exact Windows LANGID, which may be one the table does not hold.
struct LocaleEntry {
    // Compared whole with the key LocaleKey builds, so "de_DE" is looked up as "de_de".
    std::string_view key;
    // Never 0 in the table, so LookUpLocale can use 0 for "not found".
    std::uint16_t lang;
};

// clang-format off
constexpr LocaleEntry kLocales[] = {
    // Languages the table holds.
    {"af", 1078}, {"am", 1118}, {"ar", 1025}, {"as", 1101}, {"az", 1068}, {"be", 1059},
    {"bg", 1026}, {"bn", 1093}, {"bs", 5146}, {"ca", 1027}, {"co", 1155}, {"cs", 1029},
    {"cy", 1106}, {"da", 1030}, {"de", 1031}, {"dv", 1125}, {"el", 1032}, {"en", 1033},
    {"es", 3082}, {"et", 1061}, {"eu", 1069}, {"fa", 1065}, {"fi", 1035}, {"fil", 1124},
    {"fr", 1036}, {"fy", 1122}, {"ga", 60},   {"gd", 1169}, {"gl", 1110}, {"gu", 1095},
    {"ha", 1128}, {"he", 1037}, {"hi", 1081}, {"hr", 1050}, {"hu", 1038}, {"hy", 1067},
    {"id", 1057}, {"ig", 1136}, {"is", 1039}, {"it", 1040}, {"ja", 1041}, {"ka", 1079},
    {"kk", 1087}, {"km", 1107}, {"kn", 1099}, {"ko", 1042}, {"ky", 1088}, {"lb", 1134},
    {"lo", 1108}, {"lt", 1063}, {"lv", 1062}, {"mi", 1153}, {"mk", 1071}, {"ml", 1100},
    {"mn", 1104}, {"mr", 1102}, {"ms", 1086}, {"mt", 1082}, {"nb", 1044}, {"ne", 1121},
    {"nl", 1043}, {"nso", 1132}, {"or", 1096}, {"pa", 1094}, {"pl", 1045}, {"ps", 1123},
    {"pt", 2070}, {"ro", 1048}, {"ru", 1049}, {"rw", 1159}, {"sa", 1103}, {"si", 1115},
    {"sk", 1051}, {"sl", 1060}, {"sq", 1052}, {"sr", 3098}, {"sv", 1053}, {"sw", 1089},
    {"ta", 1097}, {"te", 1098}, {"tg", 1064}, {"th", 1054}, {"tk", 1090}, {"tr", 1055},
    {"tt", 1092}, {"ug", 1152}, {"uk", 1058}, {"ur", 1056}, {"uz", 1091}, {"vi", 1066},
    {"xh", 1076}, {"yo", 1130}, {"zh", 2052}, {"zu", 1077},
    // Older or overlapping codes still found in locale names.
    {"iw", 1037}, {"in", 1057}, {"no", 1044}, {"tl", 1124},

    // Language and territory.
    {"af_za", 1078}, {"am_et", 1118},
    {"ar_sa", 1025}, {"ar_iq", 2049}, {"ar_eg", 3073}, {"ar_ly", 4097}, {"ar_dz", 5121},
    {"ar_ma", 6145}, {"ar_tn", 7169}, {"ar_om", 8193}, {"ar_ye", 9217}, {"ar_sy", 10241},
    {"ar_jo", 11265}, {"ar_lb", 12289}, {"ar_kw", 13313}, {"ar_ae", 14337}, {"ar_bh", 15361},
    {"ar_qa", 16385},
    {"as_in", 1101}, {"az_az", 1068}, {"az@cyrillic", 2092}, {"az_az@cyrillic", 2092},
    {"be_by", 1059}, {"bg_bg", 1026}, {"bn_in", 1093}, {"bn_bd", 2117},
    {"bs_ba", 5146}, {"bs@cyrillic", 8218}, {"bs_ba@cyrillic", 8218},
    {"ca_es", 1027}, {"ca@valencia", 2051}, {"ca_es@valencia", 2051},
    {"co_fr", 1155}, {"cs_cz", 1029}, {"cy_gb", 1106}, {"da_dk", 1030},
    {"de_de", 1031}, {"de_ch", 2055}, {"de_at", 3079}, {"de_lu", 4103}, {"de_li", 5127},
    {"dv_mv", 1125}, {"el_gr", 1032},
    {"en_us", 1033}, {"en_gb", 2057}, {"en_au", 3081}, {"en_ca", 4105}, {"en_nz", 5129},
    {"en_ie", 6153}, {"en_za", 7177}, {"en_jm", 8201}, {"en_bz", 10249}, {"en_tt", 11273},
    {"en_zw", 12297}, {"en_ph", 13321}, {"en_in", 16393}, {"en_my", 17417}, {"en_sg", 18441},
    {"es_es", 3082}, {"es_mx", 2058}, {"es_gt", 4106}, {"es_cr", 5130}, {"es_pa", 6154},
    {"es_do", 7178}, {"es_ve", 8202}, {"es_co", 9226}, {"es_pe", 10250}, {"es_ar", 11274},
    {"es_ec", 12298}, {"es_cl", 13322}, {"es_uy", 14346}, {"es_py", 15370}, {"es_bo", 16394},
    {"es_sv", 17418}, {"es_hn", 18442}, {"es_ni", 19466}, {"es_pr", 20490}, {"es_us", 21514},
    {"et_ee", 1061}, {"eu_es", 1069}, {"fa_ir", 1065}, {"fi_fi", 1035},
    {"fil_ph", 1124}, {"tl_ph", 1124},
    {"fr_fr", 1036}, {"fr_be", 2060}, {"fr_ca", 3084}, {"fr_ch", 4108}, {"fr_lu", 5132},
    {"fr_mc", 6156},
    {"fy_nl", 1122}, {"ga_ie", 2108}, {"gd_gb", 1169}, {"gl_es", 1110}, {"gu_in", 1095},
    {"ha_ng", 1128}, {"he_il", 1037}, {"iw_il", 1037}, {"hi_in", 1081},
    {"hr_hr", 1050}, {"hr_ba", 4122}, {"hu_hu", 1038}, {"hy_am", 1067},
    {"id_id", 1057}, {"in_id", 1057}, {"ig_ng", 1136}, {"is_is", 1039},
    {"it_it", 1040}, {"it_ch", 2064}, {"ja_jp", 1041}, {"ka_ge", 1079}, {"kk_kz", 1087},
    {"km_kh", 1107}, {"kn_in", 1099}, {"ko_kr", 1042}, {"ky_kg", 1088}, {"lb_lu", 1134},
    {"lo_la", 1108}, {"lt_lt", 1063}, {"lv_lv", 1062}, {"mi_nz", 1153}, {"mk_mk", 1071},
    {"ml_in", 1100}, {"mn_mn", 1104}, {"mn_cn", 2128}, {"mr_in", 1102},
    {"ms_my", 1086}, {"ms_bn", 2110}, {"mt_mt", 1082},
    {"nb_no", 1044}, {"no_no", 1044}, {"nn", 2068}, {"nn_no", 2068},
    {"ne_np", 1121}, {"ne_in", 2145}, {"nl_nl", 1043}, {"nl_be", 2067},
    {"nso_za", 1132}, {"or_in", 1096}, {"pa_in", 1094}, {"pa_pk", 2118}, {"pl_pl", 1045},
    {"ps_af", 1123}, {"pt_br", 1046}, {"pt_pt", 2070},
    {"ro_ro", 1048}, {"ro_md", 2072}, {"ru_ru", 1049}, {"ru_md", 2073}, {"rw_rw", 1159},
    {"sa_in", 1103}, {"si_lk", 1115}, {"sk_sk", 1051}, {"sl_si", 1060}, {"sq_al", 1052},
    {"sr@latin", 2074}, {"sr_cs", 3098}, {"sr_cs@latin", 2074},
    {"sr_ba", 7194}, {"sr_ba@latin", 6170}, {"sr_rs", 10266}, {"sr_rs@latin", 9242},
    {"sr_me", 12314}, {"sr_me@latin", 11290},
    {"sv_se", 1053}, {"sv_fi", 2077}, {"sw_ke", 1089},
    {"ta_in", 1097}, {"ta_lk", 2121}, {"te_in", 1098}, {"tg_tj", 1064}, {"th_th", 1054},
    {"tk_tm", 1090}, {"tr_tr", 1055}, {"tt_ru", 1092}, {"ug_cn", 1152}, {"uk_ua", 1058},
    {"ur_pk", 1056}, {"ur_in", 2080},
    {"uz_uz", 1091}, {"uz@cyrillic", 2115}, {"uz_uz@cyrillic", 2115},
    {"vi_vn", 1066}, {"xh_za", 1076}, {"yo_ng", 1130},
    {"zh_tw", 1028}, {"zh_cn", 2052}, {"zh_hk", 3076}, {"zh_sg", 4100}, {"zh_mo", 5124},
    {"zu_za", 1077},

    // Languages the table does not hold: their own LANGID, so the caller can tell them
    // apart from "no language at all".
    {"ba", 1133}, {"bo", 1105}, {"br", 1150}, {"chr", 1116}, {"ckb", 1170}, {"dsb", 2094},
    {"fo", 1080}, {"gsw", 1156}, {"haw", 1141}, {"hsb", 1070}, {"ii", 1144}, {"iu", 1117},
    {"kl", 1135}, {"kok", 1111}, {"la", 1142}, {"my", 1109}, {"oc", 1154}, {"om", 1138},
    {"rm", 1047}, {"sah", 1157}, {"se", 1083}, {"se_se", 2107}, {"se_fi", 3131},
    {"so", 1143}, {"st", 1072}, {"syr", 1114}, {"ti", 1139}, {"ti_er", 2163}, {"tn", 1074},
    {"tn_bw", 2098}, {"ts", 1073}, {"ve", 1075}, {"wo", 1160}, {"yi", 1085}, {"ji", 1085},
};
// clang-format on

constexpr bool LocaleKeysUnique()
{
    // Run at compile time by the static_assert; with a repeated key LookUpLocale would silently
    // return only the first entry's value.
    for (std::size_t i = 0; i < std::size(kLocales); ++i) {
        for (std::size_t j = i + 1; j < std::size(kLocales); ++j) {
            if (kLocales[i].key == kLocales[j].key) {
                return false;
            }
        }
    }
    return true;
}
static_assert(LocaleKeysUnique(), "a locale key must map to one LANGID only");

std::uint16_t LookUpLocale(std::string_view key)
{
    // A linear scan; the first equal key wins, and the uniqueness check makes it the only one.
    for (const LocaleEntry& entry : kLocales) {
        if (entry.key == key) {
            return entry.lang;
        }
    }
    return 0;
}

constexpr bool IsAsciiLetter(char c)
{
    // Plain ASCII ranges, independent of the current C locale, unlike isalpha.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The key as kLocales spells it: "ll[_cc][@modifier]" in lower case.
std::string LocaleKey(std::string_view language, std::string_view territory, std::string_view modifier)
{
    std::string key;
    key.reserve(language.size() + territory.size() + modifier.size() + 2);
    key.append(language);
    if (!territory.empty()) {
        key += '_';
        key.append(territory);
    }
    if (!modifier.empty()) {
        key += '@';
        key.append(modifier);
    }
    // The modifier is lowered as well: ("sr", "RS", "Latin") gives "sr_rs@latin".
    std::transform(key.begin(), key.end(), key.begin(), AsciiLower);
    return key;
}

}  // namespace

std::uint16_t LangIdFromLocaleName(std::string_view name)
{
    // language[_territory][.codeset][@modifier]; "-" is accepted for "_" as well.
    std::string_view modifier;
    // The modifier is cut off first, so "sr_RS.UTF-8@latin" leaves "sr_RS.UTF-8" and modifier
    // "latin", and the codeset is dropped next.
    if (const auto at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    std::string_view language = name;
    std::string_view territory;
    // Only the first '_' or '-' separates, so "zh-TW" gives language "zh" and territory "TW".
    if (const auto sep = name.find_first_of("_-"); sep != std::string_view::npos) {
        language = name.substr(0, sep);
        territory = name.substr(sep + 1);
    }

    // Rules out "C" and "POSIX" as well as anything that is not a language code.
    if (language.size() < 2 || language.size() > 3 || !std::all_of(language.begin(), language.end(), IsAsciiLetter))
        return 0;

    // Most specific first; a modifier matters more than a territory because it
    // names the script (sr@latin, uz@cyrillic).
    if (!modifier.empty()) {
        // "sr_RS@latin" finds "sr_rs@latin" and 9242 here.
        if (!territory.empty()) {
            if (const auto found = LookUpLocale(LocaleKey(language, territory, modifier)))
                return found;
        }
        // A territory without its own script entry still gets the script: "az_XX@cyrillic" falls
        // back to "az@cyrillic", 2092.
        if (const auto found = LookUpLocale(LocaleKey(language, {}, modifier)))
            return found;
    }
    // Modifiers with no entry, such as "de_DE@euro", end up here and give "de_de", 1031.
    if (!territory.empty()) {
        if (const auto found = LookUpLocale(LocaleKey(language, territory, {})))
            return found;
    }
    // An unlisted territory falls back to the bare language: "de_XX" gives "de", 1031; an unknown
    // language gives 0.
    return LookUpLocale(LocaleKey(language, {}, {}));
}

std::uint16_t HeldLanguageFor(std::uint16_t langId, std::span<const std::uint16_t> held)
{
    // 0 stays 0 rather than matching a held entry whose low 10 bits happen to be 0.
    if (langId == 0)
        return 0;
    // An exact entry wins; otherwise the first held entry sharing the low 10 bits, in the order of
    // held: "en_gb" gives 2057, which kEngineTextLanguages lacks, and 2057 & 0x3FF = 9 = 1033 &
    // 0x3FF, so the result is 1033.
    if (std::find(held.begin(), held.end(), langId) != held.end())
        return langId;
    // Same primary language, as resource lookup falls back.
    for (std::uint16_t candidate : held)
        if ((candidate & 0x3FF) == (langId & 0x3FF))
            return candidate;
    // 0 makes LanguageFromEnvironment try the next LANGUAGE name, or settle on US English.
    return 0;
}

std::uint16_t LanguageFromEnvironment(std::span<const std::uint16_t> held)
{
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        const std::string_view list(language);
        // start <= size so an empty item after a trailing ':' is tried too; it maps to 0 and is
        // passed over, as is any name with no held language. "xx:fr_CA" skips "xx", then maps
        // "fr_ca" to 3084, which is not held, and falls back to the "fr" entry's 1036.
        for (std::size_t start = 0; start <= list.size();) {
            // find gives npos after the last ':', which min turns into the end of the list.
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (const std::uint16_t id = HeldLanguageFor(LangIdFromLocaleName(list.substr(start, end - start)), held))
                return id;
            start = end + 1;
        }
    }
    // Only the first of these that is set and non-empty counts: when it names no held language the
    // answer is US English, and later variables are not read.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            const std::uint16_t id = HeldLanguageFor(LangIdFromLocaleName(value), held);
            return id != 0 ? id : kLangUSEnglish;
        }
    }
    // None of the variables was set to anything.
    return kLangUSEnglish;
}

}  // namespace common
