// Sources and targets that are not plain files, and media whose every read
// fails: a job must end, quickly, and never write where it should not.
#include "engine_test_support.h"
#include "framework/File.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace enginetest;

namespace {

enum class Mode { Strict, Salvage };

struct Outcome {
    bool finished = false;
    int result = -1;
    std::uint32_t facets = 0xFFFFFFFFu;
    std::uint32_t lastPercent = 0;
    std::size_t errors = 0;
};

std::int32_t RunInMode(Mode mode, const std::string& source, const std::string& target, Recorder& recorder)
{
    if (mode == Mode::Strict)
        return RunJob(U16(source), U16(target), &recorder);
    return fixtures::JobEx(U16(source), U16(target), KALVO_MODE_SALVAGE, &Recorder::Callback, &recorder).Run();
}

// Runs the job in a child process, so that a job that blocks or never ends
// fails the test instead of hanging it.
Outcome RunBounded(Mode mode, const std::string& source, const std::string& target,
                   std::chrono::seconds limit = std::chrono::seconds(30))
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Recorder recorder;
        Outcome o;
        o.finished = true;
        o.result = RunInMode(mode, source, target, recorder);
        const auto counts = recorder.Of(EM_FACET_COUNT);
        o.facets = counts.empty() ? 0xFFFFFFFFu : counts.back().number;
        const auto percents = recorder.Percents();
        o.lastPercent = percents.empty() ? 0 : percents.back();
        o.errors = recorder.Of(EM_ERROR).size();
        const ssize_t written = write(fds[1], &o, sizeof o);
        _exit(written == static_cast<ssize_t>(sizeof o) ? 0 : 1);
    }
    close(fds[1]);
    Outcome o;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(fds[0]);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (read(fds[0], &o, sizeof o) != static_cast<ssize_t>(sizeof o))
        o = {};
    close(fds[0]);
    return o;
}

class HostileSourceTest : public ::testing::TestWithParam<Mode> {
protected:
    TempDir dir;
    std::string src = dir.File("source.stl");
    std::string dst = dir.File("fixed.stl");
};

INSTANTIATE_TEST_SUITE_P(Modes, HostileSourceTest, ::testing::Values(Mode::Strict, Mode::Salvage),
                         [](const auto& info) { return info.param == Mode::Strict ? "Strict" : "Salvage"; });

// A medium whose back end is gone fails every read, at and past its end too.
TEST_P(HostileSourceTest, ReadsThatFailEverywhereEndAtTheLengthTakenAtOpen)
{
    const Bytes source = RandomMesh(400, 3).File();
    WriteFile(src, source);
    FaultScope faults;
    FaultyOs::watchedPath = src;
    FaultyOs::badRanges = {{0, ~std::uint64_t{0}}};
    const Outcome o = RunBounded(GetParam(), src, dst);
    ASSERT_TRUE(o.finished) << "the job did not end";
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.facets, 0u);
    EXPECT_EQ(o.lastPercent, 100u);
    // Header read as zeros and a count of 0: a well-formed empty fixed file.
    EXPECT_EQ(ReadFile(dst), Bytes(84, 0));
}

struct OddFile {
    const char* name;
    // Makes the odd file at path; returns false when this machine cannot.
    bool (*make)(const std::string& path);
    bool asSource;  // else as target
};

void PrintTo(const OddFile& odd, std::ostream* os)
{
    *os << odd.name;
}
void PrintTo(Mode mode, std::ostream* os)
{
    *os << (mode == Mode::Strict ? "strict" : "salvage");
}

bool MakeFifo(const std::string& path)
{
    return mkfifo(path.c_str(), 0600) == 0;
}
bool LinkNull(const std::string& path)
{
    return symlink("/dev/null", path.c_str()) == 0;
}
bool LinkZero(const std::string& path)
{
    return symlink("/dev/zero", path.c_str()) == 0;
}
bool LinkFull(const std::string& path)
{
    return access("/dev/full", W_OK) == 0 && symlink("/dev/full", path.c_str()) == 0;
}

class OddFileTest : public ::testing::TestWithParam<std::tuple<OddFile, Mode>> {
protected:
    TempDir dir;
};

// Neither blocks (a FIFO without a peer), nor reads for ever (/dev/zero), nor
// writes into a device: the job is refused as a failing open is, without a word.
TEST_P(OddFileTest, IsRefusedWithoutBlocking)
{
    const auto& [odd, mode] = GetParam();
    const std::string plain = dir.File("plain.stl");
    const std::string other = dir.File("odd.stl");
    ASSERT_TRUE(odd.make(other)) << "cannot make " << odd.name;
    const Bytes mesh = RandomMesh(20, 5).File();
    WriteFile(plain, mesh);
    const std::string source = odd.asSource ? other : plain;
    const std::string target = odd.asSource ? plain : other;
    const Outcome o = RunBounded(mode, source, target);
    ASSERT_TRUE(o.finished) << "the job blocked";
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.errors, 0u);
    // The plain file, source or would-be target, keeps its bytes.
    EXPECT_EQ(ReadFile(plain), mesh);
}

const OddFile kOddFiles[] = {
    {"FifoAsSource", MakeFifo, true},        {"FifoAsTarget", MakeFifo, false},
    {"ZeroDeviceAsSource", LinkZero, true},  {"NullDeviceAsTarget", LinkNull, false},
    {"FullDeviceAsTarget", LinkFull, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, OddFileTest,
                         ::testing::Combine(::testing::ValuesIn(kOddFiles),
                                            ::testing::Values(Mode::Strict, Mode::Salvage)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) == Mode::Strict ? "Strict" : "Salvage");
                         });

// A FIFO that has a reader would take the open: it is still no file.
TEST(OddFileWithPeerTest, FifoTargetWithAReaderIsRefused)
{
    TempDir dir;
    const std::string plain = dir.File("plain.stl"), fifo = dir.File("fifo.stl");
    ASSERT_TRUE(MakeFifo(fifo));
    WriteFile(plain, RandomMesh(20, 5).File());
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome o = RunBounded(Mode::Strict, plain, fifo);
    char byte;
    const ssize_t got = read(reader, &byte, 1);
    close(reader);
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.result, 0);
    EXPECT_LE(got, 0) << "bytes reached the FIFO";
}

// A file that is kept is blocking again: the open's O_NONBLOCK is cleared through
// the seam. Where that fails, the file is not kept: the open fails with the
// system's error, closes what it opened, and an existing target keeps its bytes.
class KeptFileTest : public ::testing::TestWithParam<unsigned> {
protected:
    struct File : kalvo::CFile {
        int Descriptor() const { return m_hFile; }
    };
    TempDir dir;
    std::string path = dir.File("kept.stl");
    Bytes bytes = RandomMesh(3, 1).File();
};

TEST_P(KeptFileTest, IsBlockingAgain)
{
    WriteFile(path, bytes);
    FaultScope faults;
    File file;
    ASSERT_TRUE(file.Open(U16(path).c_str(), GetParam()));
    const int flags = fcntl(file.Descriptor(), F_GETFL);
    ASSERT_GE(flags, 0);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
}

TEST_P(KeptFileTest, IsNotKeptWhenItCannotBeMadeBlocking)
{
    for (const int command : {F_GETFL, F_SETFL}) {
        WriteFile(path, bytes);
        FaultScope faults;
        FaultyOs::watchedPath = path;
        FaultyOs::failStatusCommand = command;
        File file;
        kalvo::CFileException error;
        EXPECT_FALSE(file.Open(U16(path).c_str(), GetParam(), &error)) << command;
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(error.m_lOsError, EIO);
        ASSERT_GE(FaultyOs::watchedFd, 0);
        EXPECT_EQ(fcntl(FaultyOs::watchedFd, F_GETFD), -1) << "the descriptor was left open";
        EXPECT_EQ(ReadFile(path), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KeptFileTest,
    ::testing::Values(unsigned{kalvo::CFile::modeRead | kalvo::CFile::shareDenyWrite},
                      unsigned{kalvo::CFile::modeWrite | kalvo::CFile::modeCreate | kalvo::CFile::shareDenyWrite}),
    [](const auto& info) { return std::string(info.param & kalvo::CFile::modeCreate ? "Target" : "Source"); });

}  // namespace
