/*
 * Maps Windows locale identifiers (LCIDs) to the program's three-letter codes, ICU locale ids,
 * web-site segments and display names, and keeps the offered languages in LangInfos, which
 * InitLangInfoArray builds from SupportedLangIDs. Offered identifiers get their code and ICU
 * locale from kLangTable; any other identifier falls back to ICU's own LCID mapping, and
 * DisplayName asks ICU for the names. The user's language comes from POSIX environment variables
 * and is matched against LangInfos. Combo boxes store indices into LangInfos. TAppLang holds the
 * current language and derives resource, language-file and help-file names and localized web
 * addresses from its code.
 */
#include "localization/AppLang.h"

#include "platform/Application.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <mutex>

namespace {

// One offered language: its LCID, the code used in file and resource names, and the ICU locale id
// that every ICU query about it uses.
struct TLangTableEntry {
    uint32_t LangID;
    const char* LangStr;
    const char* Locale;  // ICU locale id
};

// The three-letter codes are the ones the language files, help files and
// resources are named with; they differ from ISO 639-2 on purpose.
const TLangTableEntry kLangTable[SupportedLangCount] = {
    {0x0409, "ENU", "en_US"},      {0x0C0A, "ESN", "es_ES"},      {0x000C, "FRA", "fr"},
    {0x0007, "DEU", "de"},         {0x0010, "ITA", "it"},         {0x0016, "PIG", "pt"},
    {0x0419, "RUS", "ru_RU"},      {0x0411, "JPN", "ja_JP"},      {0x0412, "KOR", "ko_KR"},
    {0x0804, "CHS", "zh_Hans_CN"}, {0x041F, "TRK", "tr_TR"},      {0x0402, "BGR", "bg_BG"},
    {0x0405, "CSY", "cs_CZ"},      {0x0406, "DAN", "da_DK"},      {0x0408, "ELL", "el_GR"},
    {0x0425, "ETI", "et_EE"},      {0x040B, "FIN", "fi_FI"},      {0x040E, "HUN", "hu_HU"},
    {0x0421, "IND", "id_ID"},      {0x0427, "LTH", "lt_LT"},      {0x0426, "LVI", "lv_LV"},
    {0x0413, "NLD", "nl_NL"},      {0x0414, "NOR", "nb_NO"},      {0x0415, "PLK", "pl_PL"},
    {0x0418, "ROM", "ro_RO"},      {0x041B, "SKY", "sk_SK"},      {0x0424, "SLV", "sl_SI"},
    {0x041D, "SVE", "sv_SE"},      {0x0422, "UKR", "uk_UA"},      {0x0436, "AFK", "af_ZA"},
    {0x045E, "AMH", "am_ET"},      {0x0401, "ARA", "ar_SA"},      {0x044D, "ASM", "as_IN"},
    {0x042C, "AZE", "az_Latn_AZ"}, {0x0423, "BEL", "be_BY"},      {0x0445, "BNG", "bn_IN"},
    {0x141A, "BSB", "bs_Latn_BA"}, {0x0403, "CAT", "ca_ES"},      {0x0404, "CHT", "zh_Hant_TW"},
    {0x0483, "COS", "co_FR"},      {0x0452, "CYM", "cy_GB"},      {0x0465, "DIV", "dv_MV"},
    {0x042D, "EUQ", "eu_ES"},      {0x0429, "FAR", "fa_IR"},      {0x0464, "FPO", "fil_PH"},
    {0x0462, "FYN", "fy_NL"},      {0x0491, "GLA", "gd_GB"},      {0x0456, "GLC", "gl_ES"},
    {0x0447, "GUJ", "gu_IN"},      {0x0468, "HAU", "ha_Latn_NG"}, {0x040D, "HEB", "he_IL"},
    {0x0439, "HIN", "hi_IN"},      {0x041A, "HRV", "hr_HR"},      {0x042B, "HYE", "hy_AM"},
    {0x0470, "IBO", "ig_NG"},      {0x003C, "IRE", "ga"},         {0x040F, "ISL", "is_IS"},
    {0x0437, "KAT", "ka_GE"},      {0x044B, "KDI", "kn_IN"},      {0x0453, "KHM", "km_KH"},
    {0x0487, "KIN", "rw_RW"},      {0x043F, "KKZ", "kk_KZ"},      {0x0440, "KYR", "ky_KG"},
    {0x0454, "LAO", "lo_LA"},      {0x046E, "LBX", "lb_LU"},      {0x044E, "MAR", "mr_IN"},
    {0x042F, "MKI", "mk_MK"},      {0x043A, "MLT", "mt_MT"},      {0x0450, "MNN", "mn_MN"},
    {0x0481, "MRI", "mi_NZ"},      {0x043E, "MSL", "ms_MY"},      {0x044C, "MYM", "ml_IN"},
    {0x0461, "NEP", "ne_NP"},      {0x046C, "NSO", "nso_ZA"},     {0x0448, "ORI", "or_IN"},
    {0x0446, "PAN", "pa_IN"},      {0x0463, "PAS", "ps_AF"},      {0x044F, "SAN", "sa_IN"},
    {0x045B, "SIN", "si_LK"},      {0x041C, "SQI", "sq_AL"},      {0x0C1A, "SRB", "sr_Cyrl_RS"},
    {0x0441, "SWK", "sw_KE"},      {0x0428, "TAJ", "tg_Cyrl_TJ"}, {0x0449, "TAM", "ta_IN"},
    {0x044A, "TEL", "te_IN"},      {0x041E, "THA", "th_TH"},      {0x0444, "TTT", "tt_RU"},
    {0x0442, "TUK", "tk_TM"},      {0x0480, "UIG", "ug_CN"},      {0x0420, "URD", "ur_PK"},
    {0x0443, "UZB", "uz_Latn_UZ"}, {0x042A, "VIT", "vi_VN"},      {0x0434, "XHO", "xh_ZA"},
    {0x046A, "YOR", "yo_NG"},      {0x0435, "ZUL", "zu_ZA"},
};

// Keeps the low ten bits of an LCID, so identifiers that differ only above them compare equal:
// 0x0C0A & 0x3FF and 0x040A & 0x3FF both give 0x00A.
constexpr uint32_t kPrimaryLangMask = 0x3FF;
constexpr uint32_t kEnglishUS = 0x0409;

// Linear search over the table; the first entry with the identifier wins, and none gives null.
const TLangTableEntry* FindTableEntry(uint32_t LangID)
{
    for (const TLangTableEntry& entry : kLangTable)
        if (entry.LangID == LangID)
            return &entry;
    return nullptr;
}

// The ICU locale of an identifier: ours for the offered languages, ICU's own
// mapping for any other.
QByteArray LocaleOf(uint32_t LangID)
{
    if (const TLangTableEntry* entry = FindTableEntry(LangID))
        return entry->Locale;
    // ICU answers identifiers outside the table; a failed or empty answer yields an empty array,
    // which every caller treats as having no locale.
    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLocaleForLCID(LangID, buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QByteArray(buffer, length);
}

// The language subtag of an ICU locale id, e.g. "zh" for "zh_Hans_CN"; empty on failure.
QByteArray LanguageOf(const QByteArray& locale)
{
    char buffer[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLanguage(locale.constData(), buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QByteArray(buffer, length);
}

// The country subtag, e.g. "CN" for "zh_Hans_CN"; empty for "fr" or "de", which the table gives
// without a country.
QByteArray CountryOf(const QByteArray& locale)
{
    char buffer[ULOC_COUNTRY_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getCountry(locale.constData(), buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QByteArray(buffer, length);
}

using DisplayFunction = int32_t (*)(const char*, const char*, UChar*, int32_t, UErrorCode*);

// A display name, or empty when ICU has none for the locale. ICU answers an
// unknown language with its bare code, and fills a name it lacks in the display
// language from the process default locale; the caller is told of the latter.
QString DisplayName(DisplayFunction function, const QByteArray& locale, const QByteArray& displayLocale,
                    bool* fromDefaultLocale = nullptr)
{
    // An empty locale, such as LocaleOf returns for an identifier ICU cannot map, gives an empty
    // name without asking ICU.
    if (locale.isEmpty())
        return {};
    // A name longer than 256 units makes ICU report an overflow error and so yields an empty name;
    // qMin keeps the copy inside the buffer when exactly 256 units came back unterminated.
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = function(locale.constData(), displayLocale.constData(), buffer, 256, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    // The flag is written only when ICU returned a name, so callers must initialise it.
    if (fromDefaultLocale)
        *fromDefaultLocale = status == U_USING_DEFAULT_WARNING;
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), qMin(length, 256));
    // When ICU cannot name the language it echoes the code; an answer equal to the language subtag
    // or to the whole id, in any case, becomes empty.
    const QByteArray language = LanguageOf(locale);
    if (name.compare(QString::fromLatin1(language), Qt::CaseInsensitive) == 0
        || name.compare(QString::fromLatin1(locale), Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

// The locale that display names are given in: the environment's, or "en_US" when none is set.
QByteArray UserInterfaceLocale()
{
    const QString locale = UserEnvironmentLocale();
    return locale.isEmpty() ? QByteArray("en_US") : locale.toLatin1();
}

// Root under which CreateResStream opens "<name>_<code>"; only SetLangResourceRoot changes it.
QString ResourceRoot = QStringLiteral(":/res");

// Before a QCoreApplication exists, the path is read from the /proc/self/exe link.
QString ExecutableFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// Builds "<resource folder>/<subFolder>/<base>_<code><extension>", e.g.
// "<folder>/Lang/Tool_DEU.ini" for base "Tool" and code "DEU"; when that file is absent, the ENU
// name is returned without checking that it exists.
QString PerLanguageFile(const QString& exeFilePath, const QString& subFolder, const QString& LangStr,
                        const QString& extension)
{
    const QString stem = ResourceFolder(exeFilePath) + u'/' + subFolder + u'/' + ProgramBaseName(exeFilePath) + u'_';
    const QString localized = stem + LangStr + extension;
    if (QFileInfo::exists(localized))
        return localized;
    return stem + QStringLiteral("ENU") + extension;
}

}  // namespace

// Outside any namespace: the resource initialiser must be seen under its own name,
// and calling it keeps the linker from dropping the resources of this static library.
static void InitLangResources()
{
    Q_INIT_RESOURCE(AppLangResources);
}

// The same identifiers in the same order as kLangTable; SupportedLangCount fixes both sizes, and
// InitLangInfoArray keeps this order.
const uint32_t SupportedLangIDs[SupportedLangCount] = {
    0x0409, 0x0C0A, 0x000C, 0x0007, 0x0010, 0x0016, 0x0419, 0x0411, 0x0412, 0x0804, 0x041F, 0x0402, 0x0405, 0x0406,
    0x0408, 0x0425, 0x040B, 0x040E, 0x0421, 0x0427, 0x0426, 0x0413, 0x0414, 0x0415, 0x0418, 0x041B, 0x0424, 0x041D,
    0x0422, 0x0436, 0x045E, 0x0401, 0x044D, 0x042C, 0x0423, 0x0445, 0x141A, 0x0403, 0x0404, 0x0483, 0x0452, 0x0465,
    0x042D, 0x0429, 0x0464, 0x0462, 0x0491, 0x0456, 0x0447, 0x0468, 0x040D, 0x0439, 0x041A, 0x042B, 0x0470, 0x003C,
    0x040F, 0x0437, 0x044B, 0x0453, 0x0487, 0x043F, 0x0440, 0x0454, 0x046E, 0x044E, 0x042F, 0x043A, 0x0450, 0x0481,
    0x043E, 0x044C, 0x0461, 0x046C, 0x0448, 0x0446, 0x0463, 0x044F, 0x045B, 0x041C, 0x0C1A, 0x0441, 0x0428, 0x0449,
    0x044A, 0x041E, 0x0444, 0x0442, 0x0480, 0x0420, 0x0443, 0x042A, 0x0434, 0x046A, 0x0435,
};

// Empty until InitLangInfoArray(LangInfos) runs; functions below fall back to "ENU" or build a
// temporary table while it is empty.
TLangInfoArray LangInfos;

const QString MakerWebHost = QStringLiteral("www.meshwright.example");

TAppLang* CurrentAppLang = nullptr;

// Identifiers missing from the table map to "ENU", even ones ICU could name, so their files and
// resources fall back to English.
QString GetLangStr(uint32_t LangID)
{
    if (const TLangTableEntry* entry = FindTableEntry(LangID))
        return QString::fromLatin1(entry->LangStr);
    return QStringLiteral("ENU");
}

QString GetURLStr(uint32_t LangID)
{
    // US English gets an empty segment, so LocalizeURL leaves its addresses unchanged.
    switch (LangID) {
    case kEnglishUS: return {};
    case 0x0804:
    case 0x0404: {
        // The two Chinese variants get language and country, e.g. 0x0804 gives "zh_Hans_CN" and
        // then "/zh-CN"; the literals only fill in a subtag ICU failed to return.
        const QByteArray locale = LocaleOf(LangID);
        QByteArray language = LanguageOf(locale);
        QByteArray country = CountryOf(locale);
        if (language.isEmpty())
            language = "zh";
        if (country.isEmpty())
            country = LangID == 0x0804 ? "CN" : "TW";
        return u'/' + QString::fromLatin1(language) + u'-' + QString::fromLatin1(country);
    }
    // These three use literal segments instead of the ICU language subtag.
    case 0x040D: return QStringLiteral("/iw");
    case 0x0414: return QStringLiteral("/no");
    case 0x0464: return QStringLiteral("/tl");
    // The web site has no pages in these languages.
    case 0x044D:
    case 0x0442:
    case 0x0444:
    case 0x0448:
    case 0x044F:
    case 0x0465:
    case 0x046C:
    case 0x0480:
    case 0x0487: return {};
    default: {
        // Other identifiers take the bare language subtag: 0x0007 gives "de" and "/de", 0x0C0A
        // gives "es_ES" and "/es"; an identifier without a locale gives an empty segment.
        const QByteArray language = LanguageOf(LocaleOf(LangID));
        return language.isEmpty() ? QString() : u'/' + QString::fromLatin1(language);
    }
    }
}

QString GetNativeLangName(uint32_t LangID)
{
    // The language names itself: the same locale is both the subject and the display language of
    // the ICU call.
    const QByteArray locale = LocaleOf(LangID);
    bool fromDefault = false;
    const QString name = DisplayName(uloc_getDisplayLanguage, locale, locale, &fromDefault);
    // Without native data ICU would answer in whatever the process locale is;
    // the English name is the stable choice.
    if (fromDefault)
        return GetEngLangName(LangID);
    return name;
}

QString GetLocalizedLangName(uint32_t LangID)
{
    // Named in the user-interface language; everything from the first "(" on is cut, which drops
    // the script and region part of names such as that of zh_Hans_CN.
    QString name = DisplayName(uloc_getDisplayName, LocaleOf(LangID), UserInterfaceLocale());
    const qsizetype parenthesis = name.indexOf(u'(');
    if (parenthesis >= 0)
        name.truncate(parenthesis);
    return name;
}

QString GetEngLangName(uint32_t LangID)
{
    // The English name of the language alone, without its region.
    return DisplayName(uloc_getDisplayLanguage, LocaleOf(LangID), "en");
}

QString GetCultureCode(uint32_t LangID)
{
    const QByteArray locale = LocaleOf(LangID);
    const QByteArray language = LanguageOf(locale);
    const QByteArray country = CountryOf(locale);
    // For example 0x000C maps to "fr", which has no country, so its culture code is empty.
    if (language.isEmpty() || country.isEmpty())
        return {};
    return QString::fromLatin1(language) + u'-' + QString::fromLatin1(country);
}

void InitLangInfoArray(TLangInfoArray& Infos)
{
    // Clearing first means that a second call rebuilds the array without duplicating entries.
    Infos.clear();
    for (const uint32_t id : SupportedLangIDs) {
        TLangInfo info;
        info.LangID = id;
        info.LangStr = GetLangStr(id);
        info.URLStr = GetURLStr(id);
        info.NativeLangName = GetNativeLangName(id);
        info.LocalizedLangName = GetLocalizedLangName(id);
        info.EngLangName = GetEngLangName(id);
        // Languages ICU cannot name in the interface language or in English are left out, so
        // LangInfos can be shorter than SupportedLangIDs and its indices need not match the
        // table's.
        if (!info.LocalizedLangName.isEmpty() && !info.EngLangName.isEmpty())
            Infos.append(info);
    }
}

TLangInfo GetLangInfoFromStr(const QString& LangStr)
{
    for (const TLangInfo& info : LangInfos)
        if (info.LangStr == LangStr)
            return info;
    // An unknown code gives the first built entry, which is ENU whenever ENU passed the filter in
    // InitLangInfoArray.
    if (!LangInfos.isEmpty())
        return LangInfos.first();
    // Before the table is built there is still a language to fall back to.
    TLangInfo english;
    // Only the identifier and code are set; the names and the web segment stay empty.
    english.LangID = kEnglishUS;
    english.LangStr = QStringLiteral("ENU");
    return english;
}

bool IsSupportedLang(uint32_t LangID)
{
    // Built once on the first call (local statics are initialised thread-safely): the LCIDs of all
    // locales ICU has data for; locales ICU maps to no LCID give 0 and are skipped.
    static const QSet<uint32_t> supported = [] {
        QSet<uint32_t> ids;
        const int32_t count = uloc_countAvailable();
        for (int32_t i = 0; i < count; ++i)
            if (const uint32_t id = uloc_getLCID(uloc_getAvailable(i)))
                ids.insert(id);
        return ids;
    }();
    if (supported.contains(LangID))
        return true;
    // Otherwise a primary-identifier match is enough, e.g. 0x080A matches when 0x0C0A is in the
    // set, because both mask to 0x00A.
    for (const uint32_t id : supported)
        if ((id & kPrimaryLangMask) == (LangID & kPrimaryLangMask))
            return true;
    return false;
}

QString GetUserDefaultLangStr()
{
    const QString userLocale = UserEnvironmentLocale();
    if (userLocale.isEmpty())
        return QStringLiteral("ENU");
    // While LangInfos is empty, a temporary table is built for this call only, and LangInfos
    // itself stays empty.
    TLangInfoArray built;
    const TLangInfoArray* infos = &LangInfos;
    if (infos->isEmpty()) {
        InitLangInfoArray(built);
        infos = &built;
    }
    const uint32_t userID = LocaleToLangID(userLocale);
    if (userID != 0)
        for (const TLangInfo& info : *infos)
            if (info.LangID == userID)
                return info.LangStr;
    // Croatian, Serbian and Bosnian share one primary identifier; the language
    // itself picks the right one of them before the identifiers are compared.
    const QByteArray userLanguage = LanguageOf(userLocale.toLatin1());
    if (!userLanguage.isEmpty())
        for (const TLangInfo& info : *infos)
            if (LanguageOf(LocaleOf(info.LangID)) == userLanguage)
                return info.LangStr;
    // Last pass: same primary identifier, with the first such entry in table order winning; when
    // nothing matches, the result is "ENU".
    if (userID != 0)
        for (const TLangInfo& info : *infos)
            if ((info.LangID & kPrimaryLangMask) == (userID & kPrimaryLangMask))
                return info.LangStr;
    return QStringLiteral("ENU");
}

void InitLangComboBox(QComboBox* cmbLang)
{
    if (!cmbLang)
        return;
    cmbLang->clear();
    // The item data is the index into LangInfos, not the LCID, so LangInfos must not change while
    // the box is in use.
    for (qsizetype i = 0; i < LangInfos.size(); ++i) {
        const TLangInfo& info = LangInfos[i];
        // E.g. a native name "Deutsch" with interface-language name "German" shows as
        // "Deutsch(German)"; equal names appear once.
        const QString caption = info.NativeLangName == info.LocalizedLangName
            ? info.NativeLangName
            : info.NativeLangName + u'(' + info.LocalizedLangName + u')';
        cmbLang->addItem(caption, QVariant::fromValue(static_cast<int>(i)));
    }
}

QString GetLangComboBoxStr(const QComboBox* cmbLang)
{
    // An empty box, no selection or an index outside LangInfos gives the first LangInfos code, or
    // "ENU" when the table is empty.
    const QString fallback = LangInfos.isEmpty() ? QStringLiteral("ENU") : LangInfos.first().LangStr;
    if (!cmbLang || cmbLang->currentIndex() < 0)
        return fallback;
    bool ok = false;
    const int entry = cmbLang->currentData().toInt(&ok);
    if (!ok || entry < 0 || entry >= LangInfos.size())
        return fallback;
    return LangInfos[entry].LangStr;
}

void SetLangComboBoxStr(QComboBox* cmbLang, const QString& LangStr)
{
    if (!cmbLang || cmbLang->count() == 0)
        return;
    // Selecting item 0 first means that an unknown code leaves the first item selected rather than
    // the previous choice.
    cmbLang->setCurrentIndex(0);
    for (int item = 0; item < cmbLang->count(); ++item) {
        bool ok = false;
        const int entry = cmbLang->itemData(item).toInt(&ok);
        if (ok && entry >= 0 && entry < LangInfos.size() && LangInfos[entry].LangStr == LangStr) {
            cmbLang->setCurrentIndex(item);
            return;
        }
    }
}

TLangInfo GetLangComboBoxInfo(const QComboBox* cmbLang)
{
    return GetLangInfoFromStr(GetLangComboBoxStr(cmbLang));
}

QString PosixToIcuLocale(const QString& posixName)
{
    // Worked: "sr_RS@latin" gives modifier "latin" and name "sr_RS", then parts sr and RS, then
    // "sr_Latn_RS"; "pt_BR.UTF-8" gives "pt_BR"; "C.UTF-8" gives "C" and so an empty result.
    QString name = posixName.trimmed();
    QString modifier;
    if (const qsizetype at = name.indexOf(u'@'); at >= 0) {
        modifier = name.mid(at + 1).toLower();
        name.truncate(at);
    }
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return {};
    name.replace(u'-', u'_');
    QStringList parts = name.split(u'_', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    // Only the language part is lower-cased: "EN-us" becomes "en_us".
    parts[0] = parts[0].toLower();
    // A four-letter second part counts as a script that is already present, and the modifier is
    // then ignored.
    const bool hasScript = parts.size() > 1 && parts[1].size() == 4;
    if (!hasScript) {
        if (modifier == u"latin")
            parts.insert(1, QStringLiteral("Latn"));
        else if (modifier == u"cyrillic")
            parts.insert(1, QStringLiteral("Cyrl"));
    }
    return parts.join(u'_');
}

QString UserEnvironmentLocale()
{
    const QString language = qEnvironmentVariable("LANGUAGE");
    if (!language.isEmpty()) {
        // LANGUAGE is a colon-separated priority list; its first entry that converts to a
        // non-empty id wins.
        for (const QString& item : language.split(u':', Qt::SkipEmptyParts))
            if (const QString locale = PosixToIcuLocale(item); !locale.isEmpty())
                return locale;
    }
    // Only the first of these that is set is used: LC_ALL=C hides LC_MESSAGES and LANG and yields
    // an empty locale.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return PosixToIcuLocale(value);
    }
    return {};
}

uint32_t LocaleToLangID(const QString& icuLocale)
{
    if (icuLocale.isEmpty())
        return 0;
    // ICU returns 0 for ids it cannot map, the same value as for empty input.
    return uloc_getLCID(icuLocale.toLatin1().constData());
}

void SetLangResourceRoot(const QString& root)
{
    ResourceRoot = root;
}

QString LangResourceRoot()
{
    return ResourceRoot;
}

// E.g. "/opt/app/Tool64.exe" gives "Tool64" and then "Tool"; a name whose only dot is its first
// character keeps it, since the dot must lie past position 0.
QString ProgramBaseName(const QString& exeFilePath)
{
    QString name = QFileInfo(exeFilePath).fileName();
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    if (name.endsWith(u"64"))
        name.chop(2);
    return name;
}

TAppLang::TAppLang()
{
    // With LangInfos built, this is the full ENU entry, or the first entry when ENU was filtered
    // out; before that, it is a bare ENU record.
    FCurLangInfo = GetLangInfoFromStr(QStringLiteral("ENU"));
}

TAppLang::~TAppLang() = default;

std::unique_ptr<QIODevice> TAppLang::CreateResStream(const QString& ResName) const
{
    // call_once registers the built-in resources exactly once, before the first open, even when
    // several threads call.
    static std::once_flag resourcesReady;
    std::call_once(resourcesReady, InitLangResources);
    // The current code is tried before ENU; an empty current code skips straight to ENU.
    for (const QString& code : {FCurLangInfo.LangStr, QStringLiteral("ENU")}) {
        if (code.isEmpty())
            continue;
        auto stream = std::make_unique<QFile>(ResourceRoot + u'/' + ResName + u'_' + code);
        if (stream->open(QIODevice::ReadOnly))
            return stream;
    }
    return nullptr;
}

void TAppLang::LoadJPEGFromResource(QImage* Picture, const QString& ResName) const
{
    if (!Picture)
        return;
    const std::unique_ptr<QIODevice> stream = CreateResStream(ResName);
    if (!stream)
        return;
    // The reader is given the JPEG format rather than guessing it from the content.
    QImageReader reader(stream.get(), "jpeg");
    QImage image;
    if (reader.read(&image))
        *Picture = image;
}

void TAppLang::LoadSkinFromResource(QString* bsCompressedStoredSkin, const QString& ResName) const
{
    if (!bsCompressedStoredSkin)
        return;
    const std::unique_ptr<QIODevice> stream = CreateResStream(ResName);
    if (!stream)
        return;
    // The whole resource is read and decoded as UTF-8; an empty resource leaves the string
    // unchanged.
    const QByteArray data = stream->readAll();
    if (!data.isEmpty())
        *bsCompressedStoredSkin = QString::fromUtf8(data);
}

QString TAppLang::GetLangIniFileName() const
{
    return GetLangIniFileName(ExecutableFilePath());
}

QString TAppLang::GetLangIniFileName(const QString& exeFilePath) const
{
    return PerLanguageFile(exeFilePath, QStringLiteral("Lang"), FCurLangInfo.LangStr, QStringLiteral(".ini"));
}

QString TAppLang::GetHelpFileName() const
{
    return GetHelpFileName(ExecutableFilePath());
}

QString TAppLang::GetHelpFileName(const QString& exeFilePath) const
{
    return PerLanguageFile(exeFilePath, QStringLiteral("Help"), FCurLangInfo.LangStr, QStringLiteral(".html"));
}

QString TAppLang::LocalizeURL(const QString& URL) const
{
    if (FCurLangInfo.URLStr.isEmpty())
        return URL;
    QString result = URL;
    // Each case-sensitive occurrence of the host gets the segment appended right after it, e.g.
    // "/de"; a URL without the host comes back unchanged.
    result.replace(MakerWebHost, MakerWebHost + FCurLangInfo.URLStr, Qt::CaseSensitive);
    return result;
}
