/*
 * Holds the repair product's own texts as global QStrings that start out with their English text,
 * plus kEntries, which ties each of them to a language-file section and key and repeats that
 * English text. SpecStringEntries hands the table out, so a loader such as LoadStringEntries can
 * overwrite every variable with the file's value or with its English default.
 */
#include "localization/SpecStrings.h"

// Each filter is a run of description and pattern pairs joined by |. Here there are two pairs: STL
// files first, then all files.
QString SOpenFilter = QStringLiteral("STL files (*.stl)|*.stl|All files (*.*)|*.*");
QString SSaveFilter = QStringLiteral("STL files (*.stl)|*.stl|All files (*.*)|*.*");
QString SOpenFixedFileOption = QStringLiteral("Op&en the fixed file when finished");
// The #.#e-# and 1.0e-6 in the prompt are literal text that shows the expected number form. They
// are not placeholders. SInvalidFloatPointNumberError repeats the same form and sample, so the two
// texts are translated together.
QString SEpsilonPrompt = QStringLiteral("&Precision(Format: #.#e-#. Sample: 1.0e-6):");
QString SSalvageOption = QStringLiteral("Salvage mode: &keep every intact facet, whatever its stored normal");
QString SSalvageHint = QStringLiteral(
    "Use it when a repair keeps far fewer facets than the model has, or fails although the file is a binary STL file: "
    "many programs write zero, reversed or imprecise normals, and a normal repair drops such facets. The precision is "
    "not used in this mode.");
QString SInvalidFloatPointNumberError = QStringLiteral(
    "Error 5: Precision is an invalid floating-point number. Please use format #.#e-#(Sample: 1.0e-6).");
QString SSrcTextStlError = QStringLiteral("The file is a text-format STL file; only binary STL files can be repaired.");
QString SSrcHtmlError = QStringLiteral("The file is a web page (HTML) saved under an STL name, not an STL file.");
QString SSrcOtherTextError = QStringLiteral("The file is a text file, not an STL file.");
QString SSrcEmptyError = QStringLiteral("The file is empty.");
QString SSrcHeaderOnlyError = QStringLiteral("The file is too short to hold a single facet after its header.");
// The English text has three %.0n placeholders, in this order: the facets the repair kept, the
// intact-looking records in the file, and the estimate for salvage mode.
QString SSalvageRecommended = QStringLiteral(
    "This repair kept %.0n facet(s), but the file holds %.0n intact-looking facet records; the others carry imperfect, "
    "zero or reversed stored normals, which this repair rejects. Salvage mode would likely recover about %.0n facets.");
// %s is the fixed file's name. SBatchSalvageRecommended below takes a %d file count instead.
QString SRepairAgainInSalvagePrompt
    = QStringLiteral("Repair the file again in salvage mode now? The fixed file '%s' will be replaced.");
QString SBatchSalvageRecommended
    = QStringLiteral("For %d file(s), salvage mode would likely recover clearly more facets; the log names them.");
QString SRepairSuccessTitle = QStringLiteral("Successful!");
// The source name's %s comes before the fixed file's %s. The <BR> tags are HTML line breaks that
// stay part of the text.
QString SRepairSuccessMessage = QStringLiteral(
    "STL file '%s' has been repaired successfully!<BR><BR>Now you can open the fixed file '%s'.<BR><BR>");
QString SRepairFacetCount = QStringLiteral("%.0n facet(s) recovered.");
QString SRepairFacetCountSalvage = QStringLiteral("%.0n facet(s) recovered in salvage mode.");

namespace {

// Each row gives the section, the key, the variable it fills and the English default. That default
// repeats the variable's initializer above, and the two stay equal: the initializer is what shows
// without a language file, and the default is what replaces a missing or refused value.
const TStringEntry kEntries[] = {
    {"MainForm", "SOpenFilter", &SOpenFilter, u"STL files (*.stl)|*.stl|All files (*.*)|*.*"},
    {"MainForm", "SSaveFilter", &SSaveFilter, u"STL files (*.stl)|*.stl|All files (*.*)|*.*"},
    {"MainForm", "SOpenFixedFileOption", &SOpenFixedFileOption, u"Op&en the fixed file when finished"},
    {"MainForm", "SEpsilonPrompt", &SEpsilonPrompt, u"&Precision(Format: #.#e-#. Sample: 1.0e-6):"},
    {"MainForm", "SSalvageOption", &SSalvageOption,
     u"Salvage mode: &keep every intact facet, whatever its stored normal"},
    {"MainForm", "SSalvageHint", &SSalvageHint,
     u"Use it when a repair keeps far fewer facets than the model has, or fails although the file is a binary STL "
     u"file: many programs write zero, reversed or imprecise normals, and a normal repair drops such facets. The "
     u"precision is not used in this mode."},
    {"ErrorMessages", "SInvalidFloatPointNumberError", &SInvalidFloatPointNumberError,
     u"Error 5: Precision is an invalid floating-point number. Please use format #.#e-#(Sample: 1.0e-6)."},
    {"ErrorMessages", "SSrcTextStlError", &SSrcTextStlError,
     u"The file is a text-format STL file; only binary STL files can be repaired."},
    {"ErrorMessages", "SSrcHtmlError", &SSrcHtmlError,
     u"The file is a web page (HTML) saved under an STL name, not an STL file."},
    {"ErrorMessages", "SSrcOtherTextError", &SSrcOtherTextError, u"The file is a text file, not an STL file."},
    {"ErrorMessages", "SSrcEmptyError", &SSrcEmptyError, u"The file is empty."},
    {"ErrorMessages", "SSrcHeaderOnlyError", &SSrcHeaderOnlyError,
     u"The file is too short to hold a single facet after its header."},
    {"MiscMessages", "SSalvageRecommended", &SSalvageRecommended,
     u"This repair kept %.0n facet(s), but the file holds %.0n intact-looking facet records; the others carry "
     u"imperfect, zero or reversed stored normals, which this repair rejects. Salvage mode would likely recover about "
     u"%.0n facets."},
    {"MiscMessages", "SRepairAgainInSalvagePrompt", &SRepairAgainInSalvagePrompt,
     u"Repair the file again in salvage mode now? The fixed file '%s' will be replaced."},
    {"BatchRepair", "SBatchSalvageRecommended", &SBatchSalvageRecommended,
     u"For %d file(s), salvage mode would likely recover clearly more facets; the log names them."},
    {"SuccessMsgForm", "SRepairSuccessTitle", &SRepairSuccessTitle, u"Successful!"},
    {"SuccessMsgForm", "SRepairSuccessMessage", &SRepairSuccessMessage,
     u"STL file '%s' has been repaired successfully!<BR><BR>Now you can open the fixed file '%s'.<BR><BR>"},
    {"SuccessMsgForm", "SRepairFacetCount", &SRepairFacetCount, u"%.0n facet(s) recovered."},
    {"SuccessMsgForm", "SRepairFacetCountSalvage", &SRepairFacetCountSalvage,
     u"%.0n facet(s) recovered in salvage mode."},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run. Its size is taken from
// the array, so a row added to kEntries needs no change here.
std::span<const TStringEntry> SpecStringEntries()
{
    return kEntries;
}
