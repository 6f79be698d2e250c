// The census after a strict repair, begun during the job as soon as the job's
// own messages prove that it keeps fewer records than its source has room for.
#include "cli_test_support.h"

#include "CensusAhead.h"
#include "StlCensus.h"

using namespace clitest;
using meshwright::CensusAhead;

namespace {

// Only a sure shortfall starts the census early: the scan's position is at
// least what the percent says, the records kept so far fewer than a thousand
// past the last count line, and at most one more record per 50 bytes is left.
TEST(CensusAhead, StartsOnlyOnceTheRepairCannotKeepEveryRecord)
{
    constexpr std::uint64_t kHundredMb = 100'000'000;
    constexpr std::uint64_t kTenThousand = 84 + 50 * 10'000;
    struct Case {
        unsigned percent;
        std::uint64_t countLines, bytes;
        bool sure;
    } const cases[] = {
        {1, 0, kHundredMb, true},      // zeros: nothing kept in the first megabyte
        {50, 999, kHundredMb, false},  // an intact mesh keeps pace
        {99, 1979, kHundredMb, false},
        {99, 1900, kHundredMb, true},   // 80,000 records short at the end
        {50, 3, kTenThousand, true},    // at most 3,999 + 5,001 of 10,000
        {50, 4, kTenThousand, false},   // 4,999 + 5,001: every record may still come
        {99, 0, 84 + 50 * 300, false},  // too small to be sure of anything
        {0, 0, kHundredMb, false},      // nothing scanned yet
        {100, 0, kHundredMb, false},    // the job is over: the census follows as ever
        {50, 0, 84, false},             // no room at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(CensusAhead::KeepsFewerThanRoom(c.percent, c.countLines, c.bytes), c.sure)
            << c.percent << "% " << c.countLines << " lines " << c.bytes << " bytes";
}

// Everything the job says reaches the reporter unchanged and in order.
class Transcript : public meshwright::JobObserver {
public:
    void OnProgress(unsigned percent) override { lines.push_back("progress " + std::to_string(percent)); }
    void OnLog(const std::string& line) override { lines.push_back("log " + line); }
    void OnError(const std::string& text) override { lines.push_back("error " + text); }
    void OnMessage(const std::string& text) override { lines.push_back("message " + text); }
    void OnTick() override { lines.push_back("tick"); }
    std::vector<std::string> lines;
};

void ExpectSameCensus(const meshwright::FileFacts& a, const meshwright::FileFacts& b)
{
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.readError, b.readError);
    EXPECT_EQ(a.normals.sampled, b.normals.sampled);
    EXPECT_EQ(a.normals.exact, b.normals.exact);
    EXPECT_EQ(a.normals.imprecise, b.normals.imprecise);
    EXPECT_EQ(a.normals.reversed, b.normals.reversed);
    EXPECT_EQ(a.normals.zero, b.normals.zero);
    EXPECT_EQ(a.normals.other, b.normals.other);
    EXPECT_EQ(a.normals.wholeFile, b.normals.wholeFile);
}

// The census read beside the job is the one read after it: whole, the same counts.
TEST(CensusAhead, GivesTheCensusOfTheWholeSourceWhenBegunEarlyOrLate)
{
    TempDir dir;
    std::vector<Bytes> records = RandomRecords(6000, 31);
    for (std::size_t i = 1000; i < records.size(); ++i)
        std::memset(records[i].data(), 0, 12);  // zero normals: strict mode drops them
    const std::string path = dir / "zeroed.stl";
    const Bytes file = Stl(records);
    WriteFile(path, file);
    meshwright::InspectOptions whole;
    whole.censusRecords = meshwright::kAllRecords;
    const meshwright::FileFacts expected = meshwright::InspectFile(path, whole);
    ASSERT_EQ(expected.normals.zero, 5000u);
    ASSERT_TRUE(expected.normals.wholeFile);

    for (const bool watch : {true, false}) {
        Transcript transcript;
        std::vector<std::string> said;
        unsigned startedAt = 0;
        {
            CensusAhead census(transcript, path, file.size(), watch);
            // What a strict job on this file says: a count line for the first
            // thousand records, then nothing but percents.
            for (unsigned percent = 1; percent < 100; ++percent) {
                if (percent == 17) {
                    census.OnLog("Total count of processed facets: 1000.");
                    said.push_back("log Total count of processed facets: 1000.");
                }
                census.OnProgress(percent);
                census.OnTick();
                said.push_back("progress " + std::to_string(percent));
                said.push_back("tick");
                if (census.Started() && startedAt == 0)
                    startedAt = percent;
            }
            ExpectSameCensus(census.Census(), expected);
        }
        EXPECT_EQ(transcript.lines, said);
        if (watch) {
            // 1,000 kept in the first 17 %, at most 1,999 then: sure once the
            // rest cannot make up the difference.
            EXPECT_GE(startedAt, 17u);
            EXPECT_LE(startedAt, 40u);
        } else {
            EXPECT_EQ(startedAt, 0u);
        }
    }
}

// A census begun and not wanted (the job failed or was stopped) is stopped
// and waited for when the job's observer goes.
TEST(CensusAhead, AnUnwantedCensusIsStoppedWithTheJob)
{
    TempDir dir;
    const std::string path = dir / "zeros.bin";
    WriteFile(path, Bytes(20'000'000, 0));
    Transcript transcript;
    {
        CensusAhead census(transcript, path, 20'000'000, true);
        census.OnProgress(1);
        EXPECT_TRUE(census.Started());
    }
    EXPECT_EQ(transcript.lines, std::vector<std::string>{"progress 1"});
}

}  // namespace
