#include "StlCensus.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace meshwright {
namespace {

constexpr std::size_t kHeaderSize = 80;
constexpr std::uint64_t kRecordSize = 50;
constexpr std::size_t kSampleSize = 64 * 1024;  // enough to judge text against binary
constexpr std::size_t kTailSize = 1024;

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

// Text has no NUL and hardly a control character other than white space: real
// exporters' text files carry the odd stray byte, while binary STL has zeros and
// control bytes all through its first records.
bool LooksLikeText(std::string_view bytes)
{
    std::size_t stray = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            return false;
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') || c == 0x7F)
            ++stray;
    }
    return stray <= 1 + bytes.size() / 1000;
}

std::string_view SkipBomAndBlanks(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    while (!text.empty() && (text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r')))
        text.remove_prefix(1);
    return text;
}

bool LooksLikeHtml(std::string_view sample)
{
    const std::string start = Lowered(SkipBomAndBlanks(sample).substr(0, 1024));
    if (start.rfind("<!doctype html", 0) == 0 || start.rfind("<html", 0) == 0)
        return true;
    return start.rfind("<", 0) == 0
        && (start.find("<html") != std::string::npos || start.find("<head") != std::string::npos
            || start.find("<body") != std::string::npos);
}

std::string PrintableHeader(const unsigned char* bytes, std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size && bytes[i] != 0; ++i)
        out += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Counts "facet normal" over the whole file, a block at a time; a keyword may
// straddle two blocks, so each block keeps the end of the one before.
std::uint64_t CountTextFacets(int fd, int& error)
{
    static constexpr std::string_view kKeyword = "facet normal";
    std::vector<char> block(1 << 20);
    std::string carry;
    std::uint64_t count = 0;
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        offset += got;
        std::string text = carry + Lowered(std::string_view(block.data(), static_cast<std::size_t>(got)));
        for (std::size_t at = text.find(kKeyword); at != std::string::npos; at = text.find(kKeyword, at + 1))
            ++count;
        const std::size_t keep = std::min(text.size(), kKeyword.size() - 1);
        carry = text.substr(text.size() - keep);
    }
    return count;
}

// Reads up to size bytes into to; a failing read ends it with its errno in
// error (the end of the file is no error). Returns the bytes read.
std::size_t ReadInto(int fd, std::uint64_t offset, char* to, std::size_t size, int& error)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::string ReadAt(int fd, std::uint64_t offset, std::size_t size, int& error)
{
    std::string out(size, '\0');
    out.resize(ReadInto(fd, offset, out.data(), size, error));
    return out;
}

// Each record classified by its stored normal against the unit normal of its
// vertices, computed in double: close enough to the engine's own test to tell
// exact normals from imprecise, reversed and zero ones.
void CountRecord(const char* record, NormalCensus& census)
{
    ++census.sampled;
    // Three equal vertices (zeroed sectors) make no facet, whatever the normal.
    if (std::memcmp(record + 12, record + 24, 12) == 0 && std::memcmp(record + 12, record + 36, 12) == 0) {
        ++census.other;
        return;
    }
    float f[12];
    std::memcpy(f, record, sizeof f);
    // A stored normal that is neither zero nor within 1e-2 of unit length
    // squared can be none of exact, reversed or imprecise (those lie within
    // 4e-3 of it): the common case in junk, decided without the vertices.
    const bool zeroNormal = f[0] == 0 && f[1] == 0 && f[2] == 0;
    const double stored = double(f[0]) * f[0] + double(f[1]) * f[1] + double(f[2]) * f[2];
    if (std::fabs(stored - 1.0) > 1e-2 && !zeroNormal) {
        ++census.other;
        return;
    }
    bool finite = true;
    for (float x : f)
        finite = finite && std::isfinite(x);
    const double e1[3] = {double(f[6]) - f[3], double(f[7]) - f[4], double(f[8]) - f[5]};
    const double e2[3] = {double(f[9]) - f[3], double(f[10]) - f[4], double(f[11]) - f[5]};
    const double c[3] = {e1[1] * e2[2] - e2[1] * e1[2], e2[0] * e1[2] - e1[0] * e2[2], e1[0] * e2[1] - e2[0] * e1[1]};
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!finite || !(length > 0) || !std::isfinite(length)) {
        ++census.other;
        return;
    }
    if (zeroNormal) {
        ++census.zero;
        return;
    }
    double same = 0, opposite = 0;
    for (int i = 0; i < 3; ++i) {
        const double u = c[i] / length;
        same = std::max(same, std::fabs(f[i] - u));
        opposite = std::max(opposite, std::fabs(f[i] + u));
    }
    // Here the stored normal is of unit length within 1e-2 (see above).
    if (same <= 1e-6)
        ++census.exact;
    else if (opposite <= 1e-3)
        ++census.reversed;
    else if (same <= 0.5)
        ++census.imprecise;
    else
        ++census.other;
}

constexpr std::uint64_t kBlockRecords = 20000;  // 1 MB a read

NormalCensus CountNormals(int fd, std::uint64_t size, const InspectOptions& options, int& error)
{
    NormalCensus census;
    if (size < kHeaderSize + 4 + kRecordSize)
        return census;
    const std::uint64_t onGrid = (size - kHeaderSize - 4) / kRecordSize;
    const std::uint64_t records = std::min(options.censusRecords, onGrid);
    // One buffer for every block: a fresh megabyte a block costs as much as
    // the counting (zero-filled, and new pages each time).
    std::vector<char> bytes(static_cast<std::size_t>(std::min(kBlockRecords, records) * kRecordSize));
    std::uint64_t done = 0;
    while (done < records) {
        if (done != 0 && options.stop && options.stop())
            return census;
        const std::uint64_t count = std::min(kBlockRecords, records - done);
        const std::uint64_t got = ReadInto(fd, kHeaderSize + 4 + done * kRecordSize, bytes.data(),
                                           static_cast<std::size_t>(count * kRecordSize), error)
            / kRecordSize;
        for (std::uint64_t r = 0; r < got; ++r)
            CountRecord(bytes.data() + r * kRecordSize, census);
        if (got < count)
            return census;  // the file shrank meanwhile, or a read failed
        done += got;
    }
    census.wholeFile = records == onGrid;
    return census;
}

}  // namespace

const char* FormatName(FileFormat format)
{
    switch (format) {
    case FileFormat::Binary: return "binary";
    case FileFormat::TextStl: return "text_stl";
    case FileFormat::Html: return "html";
    case FileFormat::OtherText: return "text";
    case FileFormat::Empty: return "empty";
    case FileFormat::HeaderOnly: return "header_only";
    }
    return "binary";
}

FileFacts InspectFile(const std::string& path, const InspectOptions& options)
{
    FileFacts facts;
    facts.path = path;
    // Non-blocking, so that a named pipe cannot hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        facts.readError = std::strerror(errno);
        return facts;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        facts.readError = std::strerror(errno);
        ::close(fd);
        return facts;
    }
    if (!S_ISREG(st.st_mode)) {
        facts.readError = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "not a regular file";
        ::close(fd);
        return facts;
    }
    facts.size = static_cast<std::uint64_t>(st.st_size);
    int error = 0;
    const std::string sample
        = ReadAt(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(facts.size, kSampleSize)), error);
    // What cannot be read is reported, not judged: a failing medium is no text file.
    const auto failed = [&] {
        if (error == 0)
            return false;
        facts.readError = std::strerror(error);
        ::close(fd);
        return true;
    };
    if (failed())
        return facts;

    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
    facts.header = PrintableHeader(bytes, std::min(sample.size(), kHeaderSize));
    if (sample.size() >= kHeaderSize + 4) {
        facts.storedCount = static_cast<std::uint32_t>(bytes[80] | bytes[81] << 8 | bytes[82] << 16
                                                       | static_cast<std::uint32_t>(bytes[83]) << 24);
        facts.expectedSize = kHeaderSize + 4 + kRecordSize * *facts.storedCount;
    }

    // The first five bytes decide nothing: binary headers often begin with "solid".
    const std::string_view start = SkipBomAndBlanks(sample);
    const std::string lowered = Lowered(sample);
    const bool text = LooksLikeText(sample);
    if (facts.size == 0) {
        facts.format = FileFormat::Empty;
    } else if (facts.size > kHeaderSize + 4 && facts.SizeAgrees()) {
        facts.format = FileFormat::Binary;
    } else if (text && Lowered(start.substr(0, 5)) == "solid"
               && ((lowered.find("facet normal") != std::string::npos && lowered.find("vertex") != std::string::npos)
                   || lowered.find("endsolid") != std::string::npos)) {
        facts.format = FileFormat::TextStl;
        const std::string_view rest = start.substr(5);
        const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos)
            facts.solidName = std::string(line.substr(first, line.find_last_not_of(" \t") - first + 1));
        facts.textFacets = CountTextFacets(fd, error);
        const std::uint64_t tailFrom = facts.size > kTailSize ? facts.size - kTailSize : 0;
        facts.textEnds = Lowered(ReadAt(fd, tailFrom, kTailSize, error)).find("endsolid") != std::string::npos;
        if (failed())
            return facts;
    } else if (text && LooksLikeHtml(sample)) {
        facts.format = FileFormat::Html;
    } else if (facts.size <= kHeaderSize + 4) {
        facts.format = FileFormat::HeaderOnly;
    } else if (text) {
        facts.format = FileFormat::OtherText;
    } else {
        facts.format = FileFormat::Binary;
    }
    if (facts.format == FileFormat::Binary)
        facts.normals = CountNormals(fd, facts.size, options, error);
    if (failed())
        return facts;
    ::close(fd);
    return facts;
}

std::optional<std::uint64_t> SalvageWouldRecover(std::uint64_t strictFacets, const FileFacts& facts)
{
    if (facts.format != FileFormat::Binary || !facts.readError.empty())
        return std::nullopt;
    // Records off the grid are not counted, so this is what salvage keeps at
    // the least, and never less than the strict repair found.
    const std::uint64_t likely = facts.normals.Aligned();
    if (likely <= strictFacets || (likely - strictFacets) * 20 < likely)
        return std::nullopt;
    return likely;
}

bool SalvageMayRecoverMore(std::uint64_t strictFacets, std::uint64_t sourceBytes)
{
    const std::uint64_t room = sourceBytes > kHeaderSize + 4 ? (sourceBytes - kHeaderSize - 4) / kRecordSize : 0;
    return strictFacets < room;
}

}  // namespace meshwright
