// The mesh preview's translatable texts, section [MeshPreview] of the language files.
#pragma once

#include "localization/LangIniFile.h"
#include "localization/TarqStrings.h"

extern QString SPreviewTitle;
extern QString SPreviewLoading;
extern QString SPreviewFacetCount;
extern QString SPreviewSize;
extern QString SPreviewOpenEdges;
extern QString SPreviewCountingOpenEdges;
extern QString SPreviewShowOpenEdges;
extern QString SPreviewFitCaption;
extern QString SPreviewViewName;
extern QString SPreviewViewHint;
extern QString SPreviewNoOpenGL;
extern QString SPreviewNoFacets;
extern QString SPreviewReadError;
extern QString SPreviewNotBinary;
extern QString SShowRecoveredMesh;

// Every entry of this catalogue, in language-file order.
std::span<const TStringEntry> PreviewStringEntries();

// Sets every preview variable: the file's value, or the English text where the
// file has none; without a file, nothing changes.
void LoadPreviewStrings(const TLangIniFile* IniFile);
