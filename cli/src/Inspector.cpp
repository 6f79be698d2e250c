/*
 * Describes what FileFacts found in a file, either as aligned lines for a person or as one JSON
 * object for a script. Both forms use Note for the closing advice. Both also use ShowsBinaryFields
 * to decide on the header and count fields, which apply to binary and header-only files. The
 * normal census appears only for binary files. A read error cuts both forms short right after the
 * file name.
 */
#include "Inspector.h"

#include "Display.h"
#include "Json.h"

#include <cstdio>

namespace meshwright {
namespace {

// A binary STL file is an 80-byte header, a 4-byte facet count and then 50-byte facet records, so
// n facets need 84 + 50 n bytes.
constexpr std::size_t kHeaderSize = 80;
constexpr std::uint64_t kRecordSize = 50;

// A whole of zero gives 0.0% instead of dividing; for example, 3 of 8 gives 37.5%.
std::string Percent(std::uint64_t part, std::uint64_t whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

// The closing advice for each format; the empty string after the switch is reached only for a
// value outside the listed formats.
std::string Note(const FileFacts& facts)
{
    switch (facts.format) {
    case FileFormat::Binary:
        if (facts.SizeAgrees())
            return "the size agrees with the stored count; the file may well be intact";
        return "the size does not agree with the stored count: the file is damaged or has extra data; "
               "'meshwright repair' recovers the intact facets";
    case FileFormat::TextStl:
        return "a text-format STL file; meshwright repairs binary STL only (the engine does not read "
               "text STL), so a repair would find no facets";
    case FileFormat::Html: return "no STL: an HTML page (a web page saved under an STL name?)";
    case FileFormat::OtherText: return "no STL: a text file without STL keywords";
    case FileFormat::Empty: return "no STL: the file is empty";
    case FileFormat::HeaderOnly:
        return "no STL facets: the file is too short to hold a single facet record after the header";
    }
    return {};
}

bool ShowsBinaryFields(const FileFacts& facts)
{
    return facts.format == FileFormat::Binary || facts.format == FileFormat::HeaderOnly;
}

}  // namespace

std::string DescribeForPeople(const FileFacts& facts)
{
    std::string out = Quoted(facts.path) + "\n";
    // Each label is padded to 15 columns after two spaces so the values line up; a longer label
    // just pushes its value to the right.
    const auto row = [&out](const char* label, const std::string& value) {
        char padded[32];
        std::snprintf(padded, sizeof padded, "  %-15s", label);
        out += padded + value + "\n";
    };
    if (!facts.readError.empty()) {
        row("error:", "cannot read: " + facts.readError);
        return out;
    }
    row("size:", Grouped(facts.size) + " bytes");
    switch (facts.format) {
    case FileFormat::Binary: row("format:", "binary STL"); break;
    case FileFormat::TextStl: {
        std::string value = "text STL";
        if (!facts.solidName.empty())
            value += " (solid " + Quoted(facts.solidName) + ")";
        value += ", " + Grouped(facts.textFacets) + " facets";
        if (!facts.textEnds)
            value += ", no \"endsolid\" at the end (cut off?)";
        row("format:", value);
        break;
    }
    case FileFormat::Html: row("format:", "HTML page"); break;
    case FileFormat::OtherText: row("format:", "text"); break;
    case FileFormat::Empty: row("format:", "empty"); break;
    case FileFormat::HeaderOnly: row("format:", "header only"); break;
    }
    if (ShowsBinaryFields(facts)) {
        row("header:", "\"" + facts.header + "\"");
        // expectedSize is dereferenced only inside this branch, so it must be set whenever a
        // stored count is.
        if (facts.storedCount) {
            row("stored count:", Grouped(*facts.storedCount) + " facets");
            std::string check;
            if (facts.SizeAgrees()) {
                check = "agrees (84 + 50 x " + Grouped(*facts.storedCount) + " = " + Grouped(facts.size) + " bytes)";
            } else if (facts.size > *facts.expectedSize) {
                check = "does not agree: " + Grouped(*facts.expectedSize) + " bytes expected, "
                    + Grouped(facts.size - *facts.expectedSize) + " bytes more";
            } else {
                check = "does not agree: " + Grouped(*facts.expectedSize) + " bytes expected, "
                    + Grouped(*facts.expectedSize - facts.size) + " bytes missing";
            }
            row("size check:", check);
            // Counts whole records after the header and count field. Example: a 1,000-byte file
            // has room for (1000 - 84) / 50 = 18 records, and the 16 leftover bytes are dropped.
            if (!facts.SizeAgrees() && facts.size > kHeaderSize + 4)
                row("room for:", Grouped((facts.size - kHeaderSize - 4) / kRecordSize) + " facet records");
        } else {
            row("stored count:", "none (the file ends before the count field)");
        }
    }
    // Shown only when at least one record was sampled.
    if (facts.format == FileFormat::Binary && facts.normals.sampled != 0) {
        const NormalCensus& n = facts.normals;
        row("normals:",
            "of the first " + Grouped(n.sampled) + " records: " + Grouped(n.exact) + " exact, " + Grouped(n.imprecise)
                + " imprecise, " + Grouped(n.reversed) + " reversed, " + Grouped(n.zero) + " zero, " + Grouped(n.other)
                + " not a facet's normal");
    }
    row("note:", Note(facts));
    // The row with an empty label continues the note under the value column; the share given is
    // exact over Aligned().
    if (facts.format == FileFormat::Binary && facts.normals.StrictLosesMuch())
        row("", "only " + Percent(facts.normals.exact, facts.normals.Aligned()) +
                    " of the facets sampled carry the exact unit normal of their vertices, and a "
                    "plain repair keeps no other; 'meshwright repair --salvage' keeps every intact record");
    return out;
}

std::string DescribeAsJson(const FileFacts& facts)
{
    JsonObject object;
    object.Add("file", facts.path);
    // A read error leaves only the file and error members.
    if (!facts.readError.empty()) {
        object.Add("error", "cannot read: " + facts.readError);
        return object.Text();
    }
    object.Add("size", facts.size).Add("format", FormatName(facts.format));
    // The header-related members are always present, as null for formats without binary fields, so
    // a script finds the same keys for every readable file. size_agrees is also null when there is
    // no expected size.
    if (ShowsBinaryFields(facts)) {
        object.Add("header", facts.header)
            .Add("stored_count", facts.storedCount ? std::optional<std::uint64_t>(*facts.storedCount) : std::nullopt)
            .Add("expected_size", facts.expectedSize);
        if (facts.expectedSize)
            object.Add("size_agrees", facts.SizeAgrees());
        else
            object.AddNull("size_agrees");
    } else {
        object.AddNull("header").AddNull("stored_count").AddNull("expected_size").AddNull("size_agrees");
    }
    // The text-STL members and the normals members appear only for their own formats.
    if (facts.format == FileFormat::TextStl)
        object.Add("text_facets", facts.textFacets)
            .Add("text_name", facts.solidName)
            .Add("text_complete", facts.textEnds);
    if (facts.format == FileFormat::Binary) {
        const NormalCensus& n = facts.normals;
        JsonObject normals;
        normals.Add("sampled", n.sampled)
            .Add("exact", n.exact)
            .Add("imprecise", n.imprecise)
            .Add("reversed", n.reversed)
            .Add("zero", n.zero)
            .Add("other", n.other);
        // salvage_recommended uses the same test as the hint row in the person-facing form.
        object.Add("normals", normals).Add("salvage_recommended", n.StrictLosesMuch());
    }
    object.Add("note", Note(facts));
    return object.Text();
}

}  // namespace meshwright
