// End-to-end: meshwright info on files of every kind it tells apart.
#include "cli_test_support.h"

using namespace clitest;

namespace {

// Thirty records shared by every test below, so an intact file of them is 84 + 50 × 30 = 1,584
// bytes with a stored count of 30, the numbers the cases and the expected text output rely on.
const std::vector<Bytes> kRecords = RandomRecords(30, 21);

// Two complete facets in a solid named cube_corner; the first facet ends after byte 135, so the
// cut at 140 in the cases below stops inside the second facet's normal line and leaves one facet,
// and the byte inserted at 60 lands inside the first vertex line.
const Bytes kTextStl
    = "solid cube_corner\n"
      "  facet normal 0 0 -1\n"
      "    outer loop\n"
      "      vertex 0 0 0\n"
      "      vertex 1 0 0\n"
      "      vertex 0 1 0\n"
      "    endloop\n"
      "  endfacet\n"
      "  facet normal 0 -1 0\n"
      "    outer loop\n"
      "      vertex 0 0 0\n"
      "      vertex 0 0 1\n"
      "      vertex 1 0 0\n"
      "    endloop\n"
      "  endfacet\n"
      "endsolid cube_corner\n";

// One file content and what info must report on it, both in JSON and in the text meant for a
// person.
struct InfoCase {
    const char* name;
    Bytes content;
    const char* format;      // the JSON spelling
    const char* formatLine;  // the line a person reads
    // Set only for cases with a binary header; the test then also expects expected_size to be 84 +
    // 50 times this count, and when unset it expects stored_count to be null.
    std::optional<double> storedCount;
    // An empty value means size_agrees must be null in the JSON, as for every file here that has
    // no stored count.
    std::optional<bool> sizeAgrees;
};

std::vector<InfoCase> Cases()
{
    // The header-begins-with-solid cases check that a leading "solid" alone does not make a file
    // text; the damaged one differs from the intact one by 33 trailing bytes, which breaks the
    // size rule; the header with count 0 agrees since 84 + 50 × 0 = 84; the 50-byte file is too
    // short to hold a count and gets neither a count nor a size verdict.
    return {
        {"intact binary", Stl(kRecords), "binary", "  format:        binary STL", 30, true},
        {"binary whose header begins with solid", Stl(kRecords, "solid part exported by a CAD program"), "binary",
         "  format:        binary STL", 30, true},
        {"damaged binary whose header begins with solid", Header("solid part", 30) + Join(kRecords) + Garbage(33, 1),
         "binary", "  format:        binary STL", 30, false},
        {"binary header, count and no records, text-like header", Header("solid " + Bytes(74, ' '), 0), "header_only",
         "  format:        header only", 0, true},
        {"text STL", kTextStl, "text_stl", "  format:        text STL (solid 'cube_corner'), 2 facets", {}, {}},
        {"text STL with a stray control byte",
         kTextStl.substr(0, 60) + "\x10" + kTextStl.substr(60),
         "text_stl",
         "  format:        text STL (solid 'cube_corner'), 2 facets",
         {},
         {}},
        {"text STL cut off",
         kTextStl.substr(0, 140),
         "text_stl",
         "  format:        text STL (solid 'cube_corner'), 1 facets, no \"endsolid\" at the end (cut off?)",
         {},
         {}},
        {"HTML page",
         "<!DOCTYPE html>\n<html><head><title>Download part.stl</title></head><body>"
         "<p>Sign in to download this model.</p></body></html>\n",
         "html",
         "  format:        HTML page",
         {},
         {}},
        {"other text",
         "This is a plain text file that someone renamed to .stl, and it has no facets in it at all.\n",
         "text",
         "  format:        text",
         {},
         {}},
        {"empty", "", "empty", "  format:        empty", {}, {}},
        {"header only", Bytes(50, 'A'), "header_only", "  format:        header only", {}, {}},
    };
}

TEST(Info, TellsTheKindsOfFilesApart)
{
    TempDir dir;
    // All cases share one folder and one file name, each case overwriting the content of the one
    // before.
    for (const InfoCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "file.stl", c.content);

        // The program runs in the temporary folder, so the bare name given here is also the name
        // expected back in the "file" field.
        const RunResult json = RunProgram({"info", "--json", "file.stl"}, dir.Path().string());
        ASSERT_EQ(json.status, 0) << json;
        const std::vector<Json> objects = JsonLines(json.out);
        // One JSON object per file named, so a single file must give exactly one line of output.
        ASSERT_EQ(objects.size(), 1u) << json;
        const Json& facts = objects[0];
        EXPECT_EQ(facts["file"].String(), "file.stl");
        EXPECT_EQ(facts["size"].Number(), static_cast<double>(c.content.size()));
        EXPECT_EQ(facts["format"].String(), c.format);
        if (c.storedCount) {
            EXPECT_EQ(facts["stored_count"].Number(), *c.storedCount);
            // For the intact case: 30 records give 84 + 50 × 30 = 1,584 expected bytes.
            EXPECT_EQ(facts["expected_size"].Number(), 84 + 50 * *c.storedCount);
        } else {
            EXPECT_TRUE(facts["stored_count"].IsNull());
        }
        if (c.sizeAgrees)
            EXPECT_EQ(facts["size_agrees"].Bool(), *c.sizeAgrees);
        else
            EXPECT_TRUE(facts["size_agrees"].IsNull());

        const RunResult text = RunProgram({"info", "file.stl"}, dir.Path().string());
        ASSERT_EQ(text.status, 0) << text;
        // The text form is only searched for the case's format line; the full text layout is
        // checked in the next test.
        const auto lines = Lines(text.out);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.formatLine), lines.end()) << text;
    }
}

TEST(Info, ShowsHeaderCountAndTheSizeRule)
{
    TempDir dir;
    // Count 32 for 30 records: 84 + 50 × 32 = 1,684 bytes expected against 1,584 present, so 100
    // missing, while (1,584 − 84) / 50 = 30 records fit; the two control bytes in the header are
    // expected to print as dots.
    Bytes header = Header("solid part\x01\x02 v2", 32);
    WriteFile(dir / "part.stl", header + Join(kRecords));
    const RunResult r = RunProgram({"info", "part.stl"}, dir.Path().string());
    ASSERT_EQ(r.status, 0) << r;
    // The whole text output, compared exactly, including thousands separators and the order of the
    // lines.
    EXPECT_EQ(
        r.out,
        "'part.stl'\n"
        "  size:          1,584 bytes\n"
        "  format:        binary STL\n"
        "  header:        \"solid part.. v2\"\n"
        "  stored count:  32 facets\n"
        "  size check:    does not agree: 1,684 bytes expected, 100 bytes missing\n"
        "  room for:      30 facet records\n"
        "  normals:       of the first 30 records: 30 exact, 0 imprecise, 0 reversed, 0 zero, 0 not a facet's normal\n"
        "  note:          the size does not agree with the stored count: the file is damaged or has extra "
        "data; 'meshwright repair' recovers the intact facets\n");
}

TEST(Info, SaysTheEngineDoesNotReadTextStl)
{
    TempDir dir;
    WriteFile(dir / "ascii.stl", kTextStl);
    const RunResult info = RunProgram({"info", "ascii.stl"}, dir.Path().string());
    EXPECT_NE(info.out.find("meshwright repairs binary STL only (the engine does not read text STL)"),
              std::string::npos)
        << info;
    // And indeed: a repair finds nothing in it.
    const RunResult repair = RunProgram({"repair", "-q", "ascii.stl"}, dir.Path().string());
    // Status 1 means the repair ran and found no intact facet; a refusal would give 2.
    EXPECT_EQ(repair.status, 1) << repair;
}

TEST(Info, UnreadableFilesGiveStatusOneAndTheOthersAreStillShown)
{
    TempDir dir;
    WriteFile(dir / "part.stl", Stl(kRecords));
    // The missing file comes first, so the test shows that a read failure neither stops the run
    // nor hides the file after it.
    const RunResult r = RunProgram({"info", "--json", "missing.stl", "part.stl"}, dir.Path().string());
    EXPECT_EQ(r.status, 1) << r;
    const std::vector<Json> objects = JsonLines(r.out);
    ASSERT_EQ(objects.size(), 2u);
    // A file that cannot be read yields an object with an error text in place of the facts.
    EXPECT_EQ(objects[0]["error"].String(), "cannot read: No such file or directory");
    EXPECT_EQ(objects[1]["format"].String(), "binary");
    EXPECT_NE(r.err.find("cannot read 'missing.stl'"), std::string::npos) << r;
}

std::vector<std::string> PreloadEio()
{
    // Under AddressSanitizer another preloaded library must be allowed before its runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Any ASAN_OPTIONS already set are kept, joined to the new option with a colon; the library to
    // preload is named by a build-time macro.
    return {"LD_PRELOAD=" EIO_PRELOAD_LIBRARY,
            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

// A medium whose every read fails: the file can be opened and has a size, but
// no byte of it can be read. That is a read error, not a kind of file.
TEST(Info, ReadErrorsAreReportedNotJudged)
{
    TempDir dir;
    // The unreadable file holds a valid text STL, so a format reported for it would mean the
    // program judged bytes it never read.
    WriteFile(dir / "unreadable.stl", kTextStl);
    WriteFile(dir / "part.stl", Stl(kRecords));
    const std::vector<std::string> env = PreloadEio();
    // Both files are read under the same environment; part.stl is still expected to come out as
    // binary.
    const RunResult r = RunProgram({"info", "--json", "unreadable.stl", "part.stl"}, dir.Path().string(), env);
    EXPECT_EQ(r.status, 1) << r;
    const std::vector<Json> objects = JsonLines(r.out);
    ASSERT_EQ(objects.size(), 2u) << r;
    // The JSON error carries the system's text for the failed read.
    EXPECT_EQ(objects[0]["error"].String(), "cannot read: Input/output error");
    EXPECT_EQ(objects[1]["format"].String(), "binary");
    EXPECT_NE(r.err.find("cannot read 'unreadable.stl': Input/output error"), std::string::npos) << r;
}

// The engine on the same medium: the job ends at the length the file had, with
// nothing found, instead of reading zeros for ever.
TEST(Info, ARepairOfAnUnreadableFileEnds)
{
    TempDir dir;
    WriteFile(dir / "unreadable.stl", Stl(kRecords));
    const std::vector<std::string> env = PreloadEio();
    // Once in strict mode and once with --salvage appended after the source; the empty vector adds
    // nothing.
    for (const std::vector<std::string>& mode : {std::vector<std::string>{}, std::vector<std::string>{"--salvage"}}) {
        SCOPED_TRACE(mode.empty() ? "strict" : "salvage");
        std::vector<std::string> args{"repair", "--overwrite", "--quiet", "unreadable.stl"};
        args.insert(args.end(), mode.begin(), mode.end());
        const RunResult r = RunProgram(args, dir.Path().string(), env);
        // Status 1, not a refusal (2) nor a kill: the engine ran to the end and found nothing.
        EXPECT_EQ(r.status, 1) << r;
        // The target is a full 84-byte header and count, all zero, with no facet record after it.
        EXPECT_EQ(ReadFile(dir / "unreadable_fixed.stl"), Bytes(84, '\0'));
    }
}

}  // namespace

// Records whose stored normals are what many exporters write: zero, reversed,
// a little off. The census tells them apart and recommends a salvage.
TEST(Info, CountsStoredNormalsAndRecommendsSalvage)
{
    // Builds 40 records that differ from the random ones only in the stored normal: style 0 keeps
    // it, 1 zeroes it, 2 reverses it, 3 moves its x component by 1e-4.
    const auto styled = [](int style) {
        std::vector<Bytes> records;
        for (const Bytes& exact : RandomRecords(40, 17)) {
            Bytes r = exact;
            float n[3];
            // The normal is read as three floats from the first 12 bytes of each record, changed,
            // and written back to the same place.
            std::memcpy(n, r.data(), 12);
            if (style == 1)
                n[0] = n[1] = n[2] = 0.0f;
            if (style == 2)
                for (float& x : n)
                    x = -x;
            if (style == 3) {
                n[0] += 1e-4f;
            }
            std::memcpy(r.data(), n, 12);
            records.push_back(r);
        }
        return records;
    };
    // Each style with the census counts expected in the text output and whether a salvage run is
    // advised.
    struct Case {
        int style;
        const char* counts;
        bool recommended;
    } cases[] = {
        {0, "40 exact, 0 imprecise, 0 reversed, 0 zero", false},
        {1, "0 exact, 0 imprecise, 0 reversed, 40 zero", true},
        {2, "0 exact, 0 imprecise, 40 reversed, 0 zero", true},
        {3, "0 exact, 40 imprecise, 0 reversed, 0 zero", true},
    };
    // Each style gets its own folder so no file of an earlier style remains.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        TempDir dir;
        WriteFile(dir / "plate.stl", Stl(styled(c.style)));
        const RunResult text = RunProgram({"info", "plate.stl"}, dir.Path().string());
        ASSERT_EQ(text.status, 0) << text;
        EXPECT_NE(text.out.find(c.counts), std::string::npos) << text;
        // The text must mention --salvage exactly when a salvage run is advised, so its absence is
        // checked too.
        EXPECT_EQ(text.out.find("--salvage") != std::string::npos, c.recommended) << text;
        const RunResult json = RunProgram({"info", "--json", "plate.stl"}, dir.Path().string());
        const Json facts = JsonLines(json.out).at(0);
        EXPECT_EQ(facts["salvage_recommended"].Bool(), c.recommended);
        // All 40 records are sampled, matching the expected counts, which add up to 40.
        EXPECT_EQ(facts["normals"]["sampled"].Number(), 40);
    }
}
