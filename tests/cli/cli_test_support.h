// Fixtures for the end-to-end tests of meshwright: temporary folders, STL bytes,
// running the built program, a file-system snapshot and a small JSON reader.
#pragma once

#include "common/Utf.h"
#include "fixtures/Stl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

#ifndef MESHWRIGHT_PROGRAM
#error "MESHWRIGHT_PROGRAM names the program under test"
#endif

namespace clitest {

namespace fs = std::filesystem;
using Bytes = std::string;  // binary-safe, and easy to compare and print

// Owns a uniquely named folder under the system temporary directory and removes it, with all its
// contents, on destruction.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "meshwright-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why it is given the string's writable
        // buffer. A failure throws instead of leaving an empty path.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        // Every error is swallowed into ec because a destructor must not throw. A folder that
        // cannot be removed is simply left behind.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_path, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    // Gives the full path of a name inside the folder as a string, for example dir / "mixed.stl".
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    // Truncates any existing file. A stream failure, such as a missing parent folder, throws and
    // names the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path)
{
    // A missing or unreadable file yields an empty string rather than an error, because the failed
    // stream produces no characters.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- STL bytes ----

using fixtures::Facet;
using fixtures::Header;
using fixtures::ReadU32;
using fixtures::Record;
using fixtures::SetExactNormal;
using fixtures::U32;

// n records with exact normals and varied attribute words, the same for the same seed.
inline std::vector<Bytes> RandomRecords(std::size_t n, unsigned seed)
{
    std::vector<Bytes> records;
    for (const Facet& f : fixtures::RandomFacets(n, seed, 50.0f))
        records.push_back(Record(f));
    return records;
}

inline Bytes Join(const std::vector<Bytes>& records)
{
    Bytes out;
    for (const Bytes& r : records)
        out += r;
    return out;
}

inline Bytes Stl(const std::vector<Bytes>& records, const std::string& header = "binary test mesh")
{
    // The record count is stored as 32 bits. Every record is appended after the header in the
    // given order.
    return Header(header, static_cast<std::uint32_t>(records.size())) + Join(records);
}

using fixtures::Garbage;

// The records of a repaired file, after checking it is well formed.
inline std::vector<Bytes> RecordsOf(const Bytes& stl)
{
    // 84 bytes is the smallest well-formed file: the 32-bit count is read at offset 80, and
    // 50-byte records follow.
    EXPECT_GE(stl.size(), 84u);
    if (stl.size() < 84)
        return {};
    const std::uint32_t count = ReadU32(stl, 80);
    // Three records must give exactly 84 + 150 = 234 bytes. This is only an EXPECT, so a wrong
    // size still returns every whole record, and a trailing partial record is dropped.
    EXPECT_EQ(stl.size(), 84u + 50u * count) << "the size must agree with the stored count";
    std::vector<Bytes> out;
    for (std::size_t at = 84; at + 50 <= stl.size(); at += 50)
        out.push_back(stl.substr(at, 50));
    return out;
}

// ---- running the program ----

struct RunResult {
    // The child exits with 126 when it cannot change folder and 127 when execv fails. A death by
    // signal 9 is reported as 137.
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Turns a brace list into a vector, so a call site can pass Words({"a", "b"}) as the arguments.
inline std::vector<std::string> Words(std::initializer_list<std::string> words)
{
    return words;
}

// Runs the program with args in folder cwd; env entries NAME=VALUE replace or add.
// inChild runs in the child just before the program starts (limits, signal dispositions).
inline RunResult RunProgram(const std::vector<std::string>& args, const std::string& cwd = {},
                            const std::vector<std::string>& env = {}, const std::function<void()>& inChild = {})
{
    // Uses separate pipes so stdout and stderr are captured apart.
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        // After dup2, all four original pipe ends are closed in the child. Otherwise a spare write
        // end would stay open and the parent would never see end of file.
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        // putenv keeps pointers into env. The child's copy of env stays alive until execv, which
        // copies the environment.
        for (const std::string& entry : env)
            putenv(const_cast<char*>(entry.c_str()));
        if (inChild)
            inChild();
        // argv[0] is the program path itself, followed by args.
        std::vector<char*> argv{const_cast<char*>(MESHWRIGHT_PROGRAM)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MESHWRIGHT_PROGRAM, argv.data());
        // _exit skips atexit handlers and stdio flushing, which in a forked child would act on
        // state copied from the test process.
        _exit(127);
    }
    // The parent closes its write ends, so each read returns 0 once the child and its descendants
    // have closed theirs.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    // Both pipes are polled together. Reading them one after the other could deadlock when the
    // child blocks on a full pipe the parent is not reading.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            // End of file or a read error retires that pipe. A negative fd makes poll ignore the
            // entry, and the loop ends when both are retired.
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // waitpid runs only after both pipes close, so all output has been collected before the status
    // is read.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

inline std::ostream& operator<<(std::ostream& os, const RunResult& r)
{
    return os << "status " << r.status << "\n--- stdout ---\n" << r.out << "--- stderr ---\n" << r.err;
}

// Splits on '\n' only, so a '\r' stays in the line. "a\n\nb" gives "a", "" and "b". A trailing
// newline adds no empty last line, and empty text gives no lines.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// ---- file-system snapshot: every entry below a folder with its type, size and bytes ----

inline std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    // Keys are paths relative to root. Because the map is sorted, two snapshots are equal exactly
    // when the trees match in names, types, sizes and bytes. The iterator is built without an
    // error code, so an unreadable folder throws.
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).string();  // not through links
        // The symlink test comes first because is_directory follows links. By default the iterator
        // does not descend into linked folders.
        if (it->is_symlink())
            entries[name] = "link -> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "folder";
        else
            entries[name] = "file " + std::to_string(it->file_size()) + " " + ReadFile(it->path().string());
    }
    return entries;
}

// ---- a small JSON reader ----

struct JsonMember;

// A parsed JSON value. Every number is held as a double. Each accessor throws
// std::bad_variant_access when the value is of another kind.
struct Json {
    using Array = std::vector<Json>;
    // Not a pair: a pair of an incomplete Json is ill-formed, and clang says so.
    using Object = std::vector<JsonMember>;
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

    bool IsNull() const { return std::holds_alternative<std::nullptr_t>(value); }
    double Number() const { return std::get<double>(value); }
    bool Bool() const { return std::get<bool>(value); }
    const std::string& String() const { return std::get<std::string>(value); }
    const Array& Items() const { return std::get<Array>(value); }
    const Object& Members() const { return std::get<Object>(value); }
    // Searches the members in order, so with duplicate names the first one wins. It throws when
    // the name is missing or the value is not an object.
    const Json& operator[](const std::string& name) const;
    bool Has(const std::string& name) const;
    // Every item must be a string, or String() throws.
    std::vector<std::string> Strings() const
    {
        std::vector<std::string> out;
        for (const Json& item : Items())
            out.push_back(item.String());
        return out;
    }
};

// The names first and second mirror std::pair, so structured bindings and .first read as they
// would for a pair.
struct JsonMember {
    std::string first;
    Json second;
};

inline const Json& Json::operator[](const std::string& name) const
{
    for (const auto& [key, member] : Members())
        if (key == name)
            return member;
    throw std::out_of_range("no member " + name);
}

inline bool Json::Has(const std::string& name) const
{
    for (const auto& member : Members())
        if (member.first == name)
            return true;
    return false;
}

// Holds only a reference to the text. Parse keeps the text alive for the reader's whole life, and
// Parse is the only way in.
class JsonReader {
public:
    // Throws on anything that is not exactly one JSON value.
    static Json Parse(const std::string& text)
    {
        JsonReader reader(text);
        Json value = reader.Value();
        reader.Blank();
        // Only whitespace may follow the value, so "1 2" throws.
        if (reader.m_at != text.size())
            throw std::runtime_error("text after the JSON value");
        return value;
    }

private:
    explicit JsonReader(const std::string& text) : m_text(text) {}

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error("JSON: " + what + " at " + std::to_string(m_at));
    }
    // Returns '\0' at the end of the text. No branch of Value accepts it, so empty input ends in
    // NumberValue with "expected a value".
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    void Blank()
    {
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]))
            ++m_at;
    }
    void Expect(const char* word)
    {
        const std::size_t n = std::strlen(word);
        if (m_text.compare(m_at, n, word) != 0)
            Fail(std::string("expected ") + word);
        m_at += n;
    }

    Json Value()
    {
        Blank();
        const char c = Peek();
        if (c == '{')
            return ObjectValue();
        if (c == '[')
            return ArrayValue();
        if (c == '"')
            return Json{StringValue()};
        if (c == 't') {
            Expect("true");
            return Json{true};
        }
        if (c == 'f') {
            Expect("false");
            return Json{false};
        }
        if (c == 'n') {
            Expect("null");
            return Json{nullptr};
        }
        return NumberValue();
    }

    // Requires an optional minus and then a digit, so a leading '+' or '.' is rejected. It then
    // takes digits and .eE+- greedily, so "-0.5e3" gives -500.
    Json NumberValue()
    {
        const std::size_t start = m_at;
        if (Peek() == '-')
            ++m_at;
        if (!std::isdigit(static_cast<unsigned char>(Peek())))
            Fail("expected a value");
        while (std::isdigit(static_cast<unsigned char>(Peek())) || (Peek() && std::strchr(".eE+-", Peek())))
            ++m_at;
        return Json{std::stod(m_text.substr(start, m_at - start))};
    }

    char32_t Hex4()
    {
        // Exactly four characters are read as hexadecimal. stoul throws if they do not begin with
        // a hex digit.
        if (m_at + 4 > m_text.size())
            Fail("short \\u escape");
        const char32_t value = static_cast<char32_t>(std::stoul(m_text.substr(m_at, 4), nullptr, 16));
        m_at += 4;
        return value;
    }

    std::string StringValue()
    {
        // The caller has already seen the quote at m_at.
        ++m_at;  // the opening quote
        std::string out;
        for (;;) {
            if (m_at >= m_text.size())
                Fail("unterminated string");
            const char c = m_text[m_at++];
            if (c == '"')
                return out;
            // Raw control characters below 0x20 are rejected, as JSON requires them to be escaped.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("raw control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = Peek();
            ++m_at;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t code = Hex4();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    Expect("\\u");
                    const char32_t low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("bad surrogate pair");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                common::AppendUtf8(out, code);
                break;
            }
            default: Fail("bad escape");
            }
        }
    }

    Json ArrayValue()
    {
        ++m_at;
        Json::Array items;
        Blank();
        // An empty array is handled first because Value fails on ']'. For the same reason a
        // trailing comma, as in "[1,]", is rejected.
        if (Peek() == ']') {
            ++m_at;
            return Json{items};
        }
        for (;;) {
            items.push_back(Value());
            Blank();
            if (Peek() == ',') {
                ++m_at;
                continue;
            }
            Expect("]");
            return Json{items};
        }
    }

    Json ObjectValue()
    {
        ++m_at;
        Json::Object members;
        Blank();
        // Members keep their text order and duplicates are all kept. A trailing comma fails with
        // "expected a member name".
        if (Peek() == '}') {
            ++m_at;
            return Json{members};
        }
        for (;;) {
            Blank();
            if (Peek() != '"')
                Fail("expected a member name");
            std::string name = StringValue();
            Blank();
            Expect(":");
            members.push_back(JsonMember{std::move(name), Value()});
            Blank();
            if (Peek() == ',') {
                ++m_at;
                continue;
            }
            Expect("}");
            return Json{members};
        }
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

// Every line of text parsed as one JSON object.
inline std::vector<Json> JsonLines(const std::string& text)
{
    std::vector<Json> out;
    for (const std::string& line : Lines(text))
        out.push_back(JsonReader::Parse(line));
    return out;
}

}  // namespace clitest
