// How failures inside a job reach the host: the file-error causes and their
// texts, and the mapping of each kind of error to EM_ERROR and EM_SHOW_MESSAGE.
#include "EngineStrings.h"
#include "common/JobBlock.h"
#include "engine_test_support.h"
#include "framework/Exceptions.h"
#include "framework/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

using namespace enginetest;
using kalvo::CFileException;

namespace {

TEST(FileErrorTexts, EveryCauseNamesTheFile)
{
    const std::u16string name = u"/data/part.stl";
    const std::pair<int, std::u16string> cases[] = {
        {0, u"No error occurred."},
        {1, u"An unknown error occurred while accessing /data/part.stl."},
        {2, u"/data/part.stl was not found."},
        {3, u"/data/part.stl contains an incorrect path."},
        {4, u"Could not open /data/part.stl because there are too many open files."},
        {5, u"Access to /data/part.stl was denied."},
        {6, u"An incorrect file handle was associated with /data/part.stl."},
        {7, u"Could not remove /data/part.stl because it is the current directory."},
        {8, u"Could not create /data/part.stl because the directory is full."},
        {9, u"Seek failed on /data/part.stl"},
        {10, u"Encountered a hardware I/O error while accessing /data/part.stl."},
        {11, u"Encountered a sharing violation while accessing /data/part.stl."},
        {12, u"Encountered a locking violation while accessing /data/part.stl."},
        {13, u"Disk full while accessing /data/part.stl."},
        {14, u"Attempted to access /data/part.stl past its end."},
    };
    for (const auto& [cause, text] : cases) {
        std::u16string message;
        EXPECT_TRUE(CFileException(cause, 0, name).GetErrorMessage(message));
        EXPECT_EQ(message, text) << cause;
    }
    std::u16string unnamed;
    CFileException(13).GetErrorMessage(unnamed);
    EXPECT_EQ(unnamed, u"Disk full while accessing an unnamed file.");
}

TEST(FileErrorTexts, OperatingSystemCodesMapToCauses)
{
    const std::pair<int, int> cases[] = {
        {ENOENT, CFileException::fileNotFound},     {ENAMETOOLONG, CFileException::badPath},
        {EMFILE, CFileException::tooManyOpenFiles}, {ENFILE, CFileException::tooManyOpenFiles},
        {EACCES, CFileException::accessDenied},     {EPERM, CFileException::accessDenied},
        {EBADF, CFileException::invalidFile},       {EIO, CFileException::hardIO},
        {ENOSPC, CFileException::diskFull},         {EDQUOT, CFileException::diskFull},
        {EFBIG, CFileException::diskFull},          {EAGAIN, CFileException::sharingViolation},
        {ENOLCK, CFileException::lockViolation},    {ESPIPE, CFileException::badSeek},
        {EPROTO, CFileException::genericException},
    };
    for (const auto& [err, cause] : cases)
        EXPECT_EQ(CFileException::OsErrorToCause(err), cause) << err;
}

class ErrorReportTest : public ::testing::Test {
protected:
    FaultScope faults;
    TempDir dir;
    std::string src = dir.File("in.stl"), dst = dir.File("out.stl");
    void SetUp() override { WriteFile(src, RandomMesh(3000, 5).File()); }
};

TEST_F(ErrorReportTest, SharingViolationShowsTheCloseOtherProgramsText)
{
    // Writes fail with EAGAIN, which OsErrorToCause maps to sharingViolation. The job still
    // returns 0 and reports exactly one EM_ERROR: format 1 with the sharing-violation description,
    // naming the target path rather than the watched source.
    FaultyOs::watchedPath = src;
    // The budget equals an 84-byte header plus 100 records of 50 bytes, the sizes the target file
    // is built from.
    FaultyOs::writeBudget = 84 + 50 * 100;
    FaultyOs::writeErrno = EAGAIN;
    Recorder rec;
    EXPECT_EQ(RunJob(U16(src), U16(dst), &rec), 0);
    EXPECT_EQ(rec.Texts(EM_ERROR),
              std::vector<std::u16string>{
                  u"Error 1: Cannot open the file to be repaired. Encountered a sharing violation while accessing "
                  + U16(dst) + u"."});
    // The message shown to the host is not the error line. It is the separate share-violation text
    // from the 1033 table, with the target path as its only argument.
    EXPECT_EQ(rec.Texts(EM_SHOW_MESSAGE),
              std::vector<std::u16string>{kalvo::FormatText(kalvo::FindEngineText(1033, kalvo::IDS_SHARE_VIOLATION),
                                                            {std::u16string_view(U16(dst))})});
}

// A host callback that throws once, at the first abort question.
template <typename Thrown> struct ThrowingHost {
    // These are static so the plain function pointer in Callback can reach them. Each Thrown type
    // gets its own pair, and ErrorsWhenTheHostThrows resets them before every job.
    static inline bool thrown = false;
    static inline Recorder recorder;
    static std::int32_t Callback(std::uint32_t message, std::uintptr_t param, void* context)
    {
        // Only the first EM_QUERY_ABORT throws. Later questions and all other messages go to the
        // recorder, so whatever the engine sends after catching the exception is captured.
        if (message == EM_QUERY_ABORT && !thrown) {
            thrown = true;
            throw Thrown{};
        }
        return Recorder::Callback(message, param, context);
    }
};

template <typename Thrown>
std::vector<std::u16string> ErrorsWhenTheHostThrows(const std::string& src, const std::string& dst)
{
    using Host = ThrowingHost<Thrown>;
    Host::thrown = false;
    Host::recorder = Recorder{};
    const std::u16string s = U16(src), t = U16(dst), eps = u"1e-6";
    // The precision is passed as text. eps outlives the run, so the pointer taken from it stays
    // valid while the job reads the options.
    TOptionsStruct options{0, 1033, nullptr, eps.c_str()};
    RepairJob job{s.c_str(), &options, 0, t.c_str(), &Host::Callback, &Host::recorder};
    // The job block is scrambled with RepairJobKey before RunRepairJob receives it. The run must
    // still return 0 even though the host threw.
    EXPECT_EQ(RunRepairJob(common::ScrambleJobBlock(job, RepairJobKey).data()), 0);
    // For these errors the shown message must equal the error line.
    EXPECT_EQ(Host::recorder.Texts(EM_SHOW_MESSAGE), Host::recorder.Texts(EM_ERROR));
    // at(0) also requires that at least one EM_FACET_COUNT was sent, and the first one must report
    // 0 facets.
    EXPECT_EQ(Host::recorder.Of(EM_FACET_COUNT).at(0).number, 0u);
    return Host::recorder.Texts(EM_ERROR);
}

// It is not derived from std::exception, so it takes the path that yields format 3.
struct NotAnException {};

TEST_F(ErrorReportTest, OtherErrorsUseFormatTwoOrThree)
{
    // std::bad_alloc yields format 2 with the out-of-memory text.
    EXPECT_EQ(ErrorsWhenTheHostThrows<std::bad_alloc>(src, dst),
              std::vector<std::u16string>{u"Error 2: General error. Out of memory."});
    EXPECT_EQ(ErrorsWhenTheHostThrows<NotAnException>(src, dst),
              std::vector<std::u16string>{u"Error 3: Unknown error in whole recovery process."});
}

// Formats 1 and 2 follow the operating system's language, not the job's.
TEST_F(ErrorReportTest, FileErrorFormatFollowsTheSystemLanguage)
{
    // The old value is copied now, because later setenv calls may change what getenv returned. It
    // is restored right after the first run, before any ASSERT can leave the test with the German
    // locale still set.
    const char* saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    FaultyOs::watchedPath = src;
    // With a zero budget, the expected error description is the disk-full one for the target.
    FaultyOs::writeBudget = 0;
    Recorder rec;
    RunJob(U16(src), U16(dst), &rec, u"1e-6", 1036 /* French job */);
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
    // The error line is looked up in the 1031 table, the id this test pairs with de_DE, even
    // though the job asked for 1036.
    const std::u16string description = u"Disk full while accessing " + U16(dst) + u".";
    EXPECT_EQ(rec.Texts(EM_ERROR),
              std::vector<std::u16string>{kalvo::FormatText(kalvo::FindEngineText(1031, kalvo::IDS_ERROR_FILE),
                                                            {std::u16string_view(description)})});
    // The log lines follow the job's language.
    FaultyOs::writeBudget = -1;
    Recorder french;
    RunJob(U16(src), U16(dst), &french, u"1e-6", 1036);
    // ASSERT rather than EXPECT, so back() is never called on an empty list.
    ASSERT_FALSE(french.Texts(EM_LOG).empty());
    EXPECT_EQ(french.Texts(EM_LOG).back(), kalvo::FindEngineText(1036, kalvo::IDS_FINAL_PROCESSING));
}

}  // namespace
