/*
 * Keeps the mesh preview texts as globals with English initial values and lists them in kEntries,
 * each with the section "MeshPreview", a key, the global's address and an English default.
 * LoadPreviewStrings hands the file and this table to LoadStringEntries. PreviewStringEntries
 * gives other code the same table.
 */
#include "localization/PreviewStrings.h"

#include "localization/TarqLoadStr.h"

// Each initial value is repeated word for word as its entry's default in kEntries, so both must
// change together, placeholders included.
QString SPreviewTitle = QStringLiteral("Recovered mesh - %s");
QString SPreviewLoading = QStringLiteral("Reading '%s' ...");
QString SPreviewFacetCount = QStringLiteral("Facets: %.0n");
QString SPreviewSize = QStringLiteral("Size: %s x %s x %s");
QString SPreviewOpenEdges = QStringLiteral("Open edges (hole borders): %.0n");
QString SPreviewCountingOpenEdges = QStringLiteral("Open edges: counting ...");
QString SPreviewShowOpenEdges = QStringLiteral("Show &open edges");
QString SPreviewFitCaption = QStringLiteral("&Fit to window");
QString SPreviewViewName = QStringLiteral("3D view of the mesh");
QString SPreviewViewHint = QStringLiteral(
    "Left button: turn. Right or middle button: move. Wheel: zoom. Keys: arrows turn, Shift+arrows move, + and - zoom, "
    "F fits.");
QString SPreviewNoOpenGL
    = QStringLiteral("The 3D view needs OpenGL, which this display does not offer. The counts are shown all the same.");
QString SPreviewNoFacets = QStringLiteral("'%s' holds no facets: there is nothing to show.");
QString SPreviewReadError = QStringLiteral("Cannot read the file '%s'!");
QString SPreviewNotBinary = QStringLiteral("'%s' is not a binary STL file.");
QString SShowRecoveredMesh = QStringLiteral("Show the recovered &mesh");

namespace {

// Every key equals its variable's name; the "&" in captions is part of the text.
const TStringEntry kEntries[] = {
    {"MeshPreview", "SPreviewTitle", &SPreviewTitle, u"Recovered mesh - %s"},
    {"MeshPreview", "SPreviewLoading", &SPreviewLoading, u"Reading '%s' ..."},
    {"MeshPreview", "SPreviewFacetCount", &SPreviewFacetCount, u"Facets: %.0n"},
    {"MeshPreview", "SPreviewSize", &SPreviewSize, u"Size: %s x %s x %s"},
    {"MeshPreview", "SPreviewOpenEdges", &SPreviewOpenEdges, u"Open edges (hole borders): %.0n"},
    {"MeshPreview", "SPreviewCountingOpenEdges", &SPreviewCountingOpenEdges, u"Open edges: counting ..."},
    {"MeshPreview", "SPreviewShowOpenEdges", &SPreviewShowOpenEdges, u"Show &open edges"},
    {"MeshPreview", "SPreviewFitCaption", &SPreviewFitCaption, u"&Fit to window"},
    {"MeshPreview", "SPreviewViewName", &SPreviewViewName, u"3D view of the mesh"},
    {"MeshPreview", "SPreviewViewHint", &SPreviewViewHint,
     u"Left button: turn. Right or middle button: move. Wheel: zoom. Keys: arrows turn, Shift+arrows move, + and - "
     u"zoom, F fits."},
    {"MeshPreview", "SPreviewNoOpenGL", &SPreviewNoOpenGL,
     u"The 3D view needs OpenGL, which this display does not offer. The counts are shown all the same."},
    {"MeshPreview", "SPreviewNoFacets", &SPreviewNoFacets, u"'%s' holds no facets: there is nothing to show."},
    {"MeshPreview", "SPreviewReadError", &SPreviewReadError, u"Cannot read the file '%s'!"},
    {"MeshPreview", "SPreviewNotBinary", &SPreviewNotBinary, u"'%s' is not a binary STL file."},
    {"MeshPreview", "SShowRecoveredMesh", &SShowRecoveredMesh, u"Show the recovered &mesh"},
};

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const TStringEntry> PreviewStringEntries()
{
    return kEntries;
}

void LoadPreviewStrings(const TLangIniFile* IniFile)
{
    // Without a file nothing is loaded, and every text keeps its current value.
    if (!IniFile)
        return;
    LoadStringEntries(*IniFile, PreviewStringEntries());
}
