// Whether a translated catalogue text can stand in for its English text: the
// program formats catalogue texts with the arguments their English texts take,
// so a translation whose placeholders ask for other arguments (a "%s" where a
// number comes, a placeholder too many, a lone "%") would make Format fail at
// the moment the text is shown. Such a translation is refused when it is loaded.
#pragma once

#include <QString>

// Why Text does not fit English (empty when it fits). Key names the text; the
// elapsed-time patterns are checked as the elapsed-time formatter uses them.
QString TranslationMisfit(const QString& Key, const QString& Text, const QString& English);

// True for the keys whose texts are date-time patterns with a "%d" for days.
bool IsElapsedTimePatternKey(const QString& Key);
