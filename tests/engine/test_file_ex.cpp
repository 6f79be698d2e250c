// The source reader: window refill choice, sector-split error-tolerant reads.
#include "FileEx.h"
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace enginetest;
using kalvo::CFile;
using kalvo::CFileEx;

namespace {

// Byte i is (i * 131 + i / 251) & 0xFF, so byte 1 is 131 and byte 251 is 114. The i / 251 term
// breaks the plain 256-byte period of i * 131, so a window loaded at a wrong offset shows up as a
// mismatch.
Bytes Pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * 131 + i / 251) & 0xFF);
    return b;
}

// Members are built in declaration order and destroyed in reverse. The CFileEx therefore goes
// before the temporary folder and before the FaultScope that spans the whole test.
class FileExTest : public ::testing::Test {
protected:
    FaultScope faults;
    TempDir dir;
    // dir is declared above path, so the folder exists before File() is asked for a name in it.
    std::string path = dir.File("source.bin");
    Bytes content;
    std::unique_ptr<CFileEx> owned = std::make_unique<CFileEx>();
    // This is a plain alias of owned, so a test can replace owned with a fresh object and point fp
    // at it again.
    CFileEx* fp = owned.get();

    // Writes the pattern file and aims FaultyOs at it with the given sector size before opening
    // for reading. readSizes is cleared afterwards, so a test sees only the reads its own calls
    // cause.
    void OpenWith(std::size_t size, unsigned sectorSize = 512)
    {
        content = Pattern(size);
        WriteFile(path, content);
        FaultyOs::watchedPath = path;
        FaultyOs::sectorSize = sectorSize;
        ASSERT_TRUE(fp->Open(U16(path).c_str(), CFile::modeRead | CFile::shareDenyWrite));
        FaultyOs::readSizes.clear();
    }
    // The result is cut to the count Read returns, so a short read gives a shorter vector: 12
    // bytes asked at 995 of 1000 gives 5.
    Bytes ReadAt(std::uint64_t pos, unsigned n)
    {
        fp->Seek(static_cast<std::int64_t>(pos), CFile::begin);
        Bytes out(n);
        out.resize(fp->Read(out.data(), n));
        return out;
    }
    // This is the expected bytes, clipped at the end of the file: Slice(995, 5) and Slice(995, 12)
    // are equal on 1000 bytes. pos must not pass content.size().
    Bytes Slice(std::uint64_t pos, std::size_t n) const
    {
        const std::size_t end = std::min<std::size_t>(content.size(), pos + n);
        return Bytes(content.begin() + static_cast<std::ptrdiff_t>(pos),
                     content.begin() + static_cast<std::ptrdiff_t>(end));
    }
};

TEST_F(FileExTest, ReadAtTheEndIsShortUntilTheNextPositionChange)
{
    OpenWith(1000);
    EXPECT_EQ(ReadAt(1000, 12).size(), 0u);
    EXPECT_TRUE(fp->IsShortRead());
    fp->Seek(1000, CFile::begin);  // same position: still short
    EXPECT_TRUE(fp->IsShortRead());
    fp->Seek(10, CFile::begin);
    EXPECT_FALSE(fp->IsShortRead());
    // Only 5 bytes remain after 995. The read sets the short flag again and leaves the position at
    // the file's end.
    EXPECT_EQ(ReadAt(995, 12), Slice(995, 5));
    EXPECT_TRUE(fp->IsShortRead());
    EXPECT_EQ(fp->GetPosition(), 1000u);
}

TEST_F(FileExTest, RefillChoiceFollowsThePositionRules)
{
    OpenWith(400000);
    // Fresh object: A loads at P.
    EXPECT_EQ(ReadAt(65530, 12), Slice(65530, 12));
    EXPECT_EQ(fp->WindowA().offset, 65530u);
    // The full 65536-byte window is held because 65530 + 65536 stays below the 400000-byte file.
    EXPECT_EQ(fp->WindowA().valid, 65536u);
    // Back before A: B is still empty, so B loads there.
    EXPECT_EQ(ReadAt(65500, 12), Slice(65500, 12));
    EXPECT_EQ(fp->WindowB().offset, 65500u);
    // Both usable, both below P, neither holds it: the lower offset (B) is replaced.
    EXPECT_EQ(ReadAt(300000, 12), Slice(300000, 12));
    EXPECT_EQ(fp->WindowB().offset, 300000u);
    EXPECT_EQ(fp->WindowA().offset, 65530u);
    // Both above P: B is replaced.
    EXPECT_EQ(ReadAt(100, 12), Slice(100, 12));
    EXPECT_EQ(fp->WindowB().offset, 100u);
    EXPECT_EQ(fp->WindowA().offset, 65530u);
}

TEST_F(FileExTest, WindowAboveThePositionIsReplacedWhenTheOtherLiesBelow)
{
    OpenWith(400000);
    // A holds 300000 onward, above the coming position 70000. B holds 100..65635, below it and not
    // reaching it, so A is the one reloaded.
    ReadAt(300000, 12);  // A
    ReadAt(100, 12);     // B, holding 100..65635
    EXPECT_EQ(ReadAt(70000, 12), Slice(70000, 12));
    EXPECT_EQ(fp->WindowA().offset, 70000u);
    EXPECT_EQ(fp->WindowB().offset, 100u);
}

TEST_F(FileExTest, ReadAcrossBothWindowsTouchesNoFile)
{
    OpenWith(200000);
    // A covers 65536..131071 and B covers 0..65535, adjacent. The 40 bytes at 65530 take 6 from B
    // and 34 from A, and no read reaches the OS.
    ReadAt(65536, 1);  // A at 65536
    ReadAt(0, 1);      // B at 0, ends where A begins
    FaultyOs::readSizes.clear();
    EXPECT_EQ(ReadAt(65530, 40), Slice(65530, 40));
    EXPECT_TRUE(FaultyOs::readSizes.empty());
}

TEST_F(FileExTest, RefillIsOneReadWhenTheWholeWindowCanBeRead)
{
    OpenWith(200000, 512);
    EXPECT_EQ(ReadAt(1000, 12), Slice(1000, 12));
    EXPECT_EQ(FaultyOs::readSizes, std::vector<std::size_t>{65536});
    EXPECT_EQ(fp->WindowA().valid, 65536u);
}

TEST_F(FileExTest, RefillThatMeetsAnErrorIsSplitOnSectorBoundaries)
{
    OpenWith(200000, 512);
    // The failing byte 40000 lies in the 512-byte sector 39936..40447.
    FaultyOs::badRanges = {{40000, 40001}};
    EXPECT_EQ(ReadAt(1000, 12), Slice(1000, 12));
    // The 65536-byte attempt fails, then the refill is split. A 24-byte head runs from 1000 to the
    // boundary 1024, then 127 whole sectors, then 488 bytes to the window end 66536 (65512 = 127 *
    // 512 + 488).
    std::vector<std::size_t> expected{65536, 24};
    expected.insert(expected.end(), 127, 512);
    expected.push_back(488);
    EXPECT_EQ(FaultyOs::readSizes, expected);
    // Only the sector that failed reads as zeros.
    Bytes window = Slice(1000, 65536);
    // The zeroed sector sits at window offsets 38936..39447, that is, the sector's file offsets
    // minus 1000.
    std::fill(window.begin() + (39936 - 1000), window.begin() + (40448 - 1000), 0);
    EXPECT_EQ(ReadAt(1000, 65536), window);
}

TEST_F(FileExTest, LargeRequestsBypassTheWindows)
{
    OpenWith(300000, 4096);
    // With 4096-byte sectors, 196608 bytes (three windows' worth) go straight to the caller. The
    // last 3392 come through one refill at 197608.
    EXPECT_EQ(ReadAt(1000, 200000), Slice(1000, 200000));
    // 196608 bytes straight into the destination, then one window refill.
    std::size_t direct = 0, i = 0;
    // The sum stops once 196608 is reached, so the refill's read that follows is not counted as
    // direct.
    for (; direct < 196608 && i < FaultyOs::readSizes.size(); ++i)
        direct += FaultyOs::readSizes[i];
    EXPECT_EQ(direct, 196608u);
    EXPECT_EQ(fp->WindowA().offset, 1000u + 196608u);
    EXPECT_EQ(fp->WindowA().valid, 65536u);
}

TEST_F(FileExTest, UnreadableSectorReadsAsExactlyOneSectorOfZeros)
{
    struct Case {
        unsigned sector;
        std::uint64_t badBegin, badEnd;
        std::uint64_t readAt;
    } cases[] = {
        {512, 4096, 4608, 1000},     // one sector in the middle of a refill
        {512, 1000, 1001, 1000},     // inside the head chunk: the head's 24 bytes
        {4096, 8192, 12288, 0},      // a 4 KiB sector
        {512, 65536, 66048, 65000},  // inside the last chunks of a refill
    };
    // Each case opens a fresh object so windows left from the previous case cannot serve its
    // reads.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badBegin);
        owned = std::make_unique<CFileEx>();
        fp = owned.get();
        OpenWith(200000, c.sector);
        FaultyOs::badRanges = {{c.badBegin, c.badEnd}};
        Bytes expected = Slice(c.readAt, 65536);
        // The zeros cover the whole chunks the bad range touches.
        for (std::uint64_t pos = c.readAt; pos < c.readAt + 65536; ++pos) {
            // The first chunk starts at the read position itself, the head chunk. The others start
            // at the sector boundary below pos, but never before readAt.
            const std::uint64_t chunkStart = pos == c.readAt ? pos : std::max(c.readAt, pos - pos % c.sector);
            // A chunk ends at the next sector boundary, capped at the window end. For sector 512,
            // a read at 1000 and a bad range of 1000..1001, the chunk is 1000..1023, so 24 zeros.
            const std::uint64_t chunkEnd = std::min(c.readAt + 65536, (pos / c.sector + 1) * c.sector);
            if (chunkStart < c.badEnd && chunkEnd > c.badBegin)
                expected[pos - c.readAt] = 0;
        }
        EXPECT_EQ(ReadAt(c.readAt, 65536), expected);
        // The bytes just past the window come back intact, so the zeros stay within the chunks the
        // bad range touches.
        EXPECT_EQ(ReadAt(c.readAt + 65536, 100), Slice(c.readAt + 65536, 100));
    }
}

TEST_F(FileExTest, ShortOperatingSystemReadsAreCountedAndTheNextChunkFollows)
{
    OpenWith(10000, 512);
    FaultyOs::readCap = 100;  // every read delivers at most 100 bytes
    const Bytes got = ReadAt(0, 12);
    EXPECT_EQ(got, Slice(0, 12));
    // Each 512-byte chunk delivers 100 bytes and the next chunk goes on from
    // there, so the refill still gets the whole file rather than its first 100 bytes.
    EXPECT_EQ(fp->WindowA().valid, 10000u);
    EXPECT_EQ(ReadAt(0, 2000), Slice(0, 2000));
}

TEST_F(FileExTest, FailedSeekReadsNothing)
{
    OpenWith(1000);
    // With seeks failing, the read gets no bytes and the short flag is set.
    FaultyOs::failSeeks = true;
    EXPECT_EQ(ReadAt(0, 12).size(), 0u);
    EXPECT_TRUE(fp->IsShortRead());
}

TEST_F(FileExTest, UnsupportedOperationsRaiseTheFrameworkError)
{
    OpenWith(100);
    EXPECT_THROW(fp->Duplicate(), kalvo::CNotSupportedException);
    EXPECT_THROW(fp->LockRange(0, 1), kalvo::CNotSupportedException);
    EXPECT_THROW(fp->UnlockRange(0, 1), kalvo::CNotSupportedException);
}

TEST_F(FileExTest, AllocationFailureEndsTheJobWithoutAWord)
{
    const Bytes source = RandomMesh(3, 1).File();
    WriteFile(path, source);
    // The file is written but watchedPath is not set. The job returns 0, sends no message at all
    // and creates no target.
    FaultyOs::failAllocation = true;
    Recorder rec;
    EXPECT_EQ(RunJob(U16(path), U16(dir.File("out.stl")), &rec), 0);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.stl")));
}

TEST_F(FileExTest, WriteFailureThroughTheSeamNamesTheTarget)
{
    const Bytes source = RandomMesh(3000, 1).File();
    WriteFile(path, source);
    FaultyOs::watchedPath = path;
    // The target may take the 84-byte head and 1500 records before writes fail with EIO.
    FaultyOs::writeBudget = 84 + 50 * 1500;
    FaultyOs::writeErrno = EIO;
    Recorder rec;
    const std::string out = dir.File("out.stl");
    EXPECT_EQ(RunJob(U16(path), U16(out), &rec), 0);
    // This is the exact error text the test expects for this write failure, naming the target
    // path.
    EXPECT_EQ(rec.Texts(EM_ERROR),
              std::vector<std::u16string>{
                  u"Error 1: Cannot open the file to be repaired. Encountered a hardware I/O error while accessing "
                  + U16(out) + u"."});
    EXPECT_EQ(rec.Of(EM_FACET_COUNT).at(0).number, 0u);
    Bytes expected(source.begin(), source.begin() + 84 + 50 * 1500);
    // The count field, bytes 80..83, stays zero in what reached the disk, while the header and the
    // 1500 records match the source.
    std::fill(expected.begin() + 80, expected.begin() + 84, 0);
    EXPECT_EQ(ReadFile(out), expected);
}

}  // namespace
