// The repair product's own translatable texts, loaded after the program's.
#pragma once

#include "localization/TarqStrings.h"

// [MainForm]
extern QString SOpenFilter;
extern QString SSaveFilter;
extern QString SOpenFixedFileOption;
extern QString SEpsilonPrompt;
extern QString SSalvageOption;
extern QString SSalvageHint;
// [ErrorMessages]
extern QString SInvalidFloatPointNumberError;
// What a source is when the engine cannot read it because of its kind.
extern QString SSrcTextStlError;
extern QString SSrcHtmlError;
extern QString SSrcOtherTextError;
extern QString SSrcEmptyError;
extern QString SSrcHeaderOnlyError;
// [MiscMessages]
extern QString SSalvageRecommended;
extern QString SRepairAgainInSalvagePrompt;
// [BatchRepair]
extern QString SBatchSalvageRecommended;
// [SuccessMsgForm]
extern QString SRepairSuccessTitle;
extern QString SRepairSuccessMessage;
extern QString SRepairFacetCount;
extern QString SRepairFacetCountSalvage;

// Every entry of this catalogue, in language-file order.
std::span<const TStringEntry> SpecStringEntries();
