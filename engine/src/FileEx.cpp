#include "FileEx.h"

#include "framework/OsApi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace kalvo {

CFileEx::CFileEx()
{
    m_pBuffer = static_cast<unsigned char*>(os::Current().allocate(2 * kHalfSize));
    if (!m_pBuffer)
        throw CMemoryException();
    m_pWindowA = &m_windows[0];
    m_pWindowB = &m_windows[1];
    *m_pWindowA = ReadWindow{m_pBuffer, kHalfSize, 0, 0};
    *m_pWindowB = ReadWindow{m_pBuffer + kHalfSize, kHalfSize, 0, 0};
}

CFileEx::~CFileEx()
{
    os::Current().release(m_pBuffer);
}

bool CFileEx::Open(const char16_t* fileName, unsigned openFlags, CFileException* error)
{
    m_bShortRead = false;
    m_nPosition = 0;
    if (!CFile::Open(fileName, openFlags, error))
        return false;
    // The scan ends at the length the source had now: a medium whose reads fail
    // everywhere, past its end too, would otherwise deliver zeros for ever.
    const off_t end = os::Current().lseek(m_hFile, 0, SEEK_END);
    if (end < 0 || os::Current().lseek(m_hFile, 0, SEEK_SET) < 0) {
        const int osError = errno;
        CFile::Abort();
        if (error) {
            error->m_cause = CFileException::OsErrorToCause(osError);
            error->m_lOsError = osError;
            error->m_strFileName = m_strFileName;
        }
        return false;
    }
    m_nLength = static_cast<std::uint64_t>(end);
    const unsigned size = os::Current().sectorSize(m_hFile);
    m_nSectorSize = size != 0 ? size : 512;
    return true;
}

std::uint64_t CFileEx::Seek(std::int64_t offset, unsigned from)
{
    std::uint64_t next = m_nPosition;
    if (from == begin)
        next = static_cast<std::uint64_t>(offset);
    else if (from == current)
        next = m_nPosition + static_cast<std::uint64_t>(offset);
    else if (from == end)
        next = m_nLength + static_cast<std::uint64_t>(offset);
    if (next != m_nPosition)
        m_bShortRead = false;
    m_nPosition = next;
    return m_nPosition;
}

void CFileEx::SetLength(std::uint64_t length)
{
    CFile::SetLength(length);
    m_nLength = length;
    m_nPosition = 0;
    m_bShortRead = false;
}

unsigned CFileEx::Read(void* buffer, unsigned count)
{
    if (count == 0)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned remaining = count;
    while (remaining > 0) {
        const ReadWindow* hit = m_pWindowA->Holds(m_nPosition) ? m_pWindowA
            : m_pWindowB->Holds(m_nPosition)                   ? m_pWindowB
                                                               : nullptr;
        if (hit) {
            const std::uint64_t inWindow = m_nPosition - hit->offset;
            const unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(remaining, hit->valid - inWindow));
            std::memcpy(out, hit->base + inWindow, n);
            m_nPosition += n;
            out += n;
            remaining -= n;
        } else if (remaining > m_nHalfSize) {
            const std::uint32_t asked = remaining - remaining % m_nHalfSize;
            const std::uint32_t got = ReadAt(asked, out);
            m_nPosition += got;
            out += got;
            remaining -= got;
            if (got < asked)
                break;
        } else if (RefillWindow().valid == 0) {
            break;
        }
    }
    m_bShortRead = remaining > 0;
    return count - remaining;
}

const ReadWindow& CFileEx::RefillWindow()
{
    ReadWindow* w;
    if (!m_pWindowA->Usable())
        w = m_pWindowA;
    else if (!m_pWindowB->Usable())
        w = m_pWindowB;
    else if (m_pWindowB->offset >= m_nPosition)
        w = m_pWindowB;
    else if (m_pWindowA->offset >= m_nPosition)
        w = m_pWindowA;
    else
        w = m_pWindowA->offset < m_pWindowB->offset ? m_pWindowA : m_pWindowB;
    w->offset = m_nPosition;
    w->valid = ReadAt(w->capacity, w->base);
    return *w;
}

bool CFileEx::SeamRun(std::uint64_t q, unsigned char (&seam)[kSeamSize], const unsigned char*& at,
                      std::uint64_t& runEnd)
{
    constexpr std::uint64_t kBytes = 48;
    ReadWindow* const first = m_pWindowA->Holds(q) ? m_pWindowA : m_pWindowB->Holds(q) ? m_pWindowB : nullptr;
    if (!first)
        return false;
    const std::uint64_t edge = first->offset + first->valid;
    // Another window that serves part of [q, edge) makes the reads' own order matter.
    if (q + kBytes <= edge || ServedUpTo(q) != edge)
        return false;
    ReadWindow* const second = first == m_pWindowA ? m_pWindowB : m_pWindowA;
    if (!second->Usable() || second->offset != edge) {
        // The first read past the edge refills the window RefillWindow picks
        // there; only where that is the other one is the seam known.
        const bool picksSecond = !second->Usable() || second->offset >= edge || second->offset < first->offset;
        if (!picksSecond || second->Holds(edge))
            return false;
        Seek(static_cast<std::int64_t>(edge), begin);
        if (&RefillWindow() != second || second->offset != edge)
            return false;
    }
    const std::uint64_t secondEnd = edge + second->valid;
    if (q + kBytes > secondEnd)
        return false;  // the data ends in the seam: Read sees the short reads
    const std::uint32_t fromFirst = static_cast<std::uint32_t>(edge - q);
    const std::uint32_t fromSecond
        = static_cast<std::uint32_t>(std::min<std::uint64_t>(kSeamSize - fromFirst, second->valid));
    std::memcpy(seam, first->base + (q - first->offset), fromFirst);
    std::memcpy(seam + fromFirst, second->base, fromSecond);
    std::memset(seam + fromFirst + fromSecond, 0, kSeamSize - fromFirst - fromSecond);
    at = seam;
    runEnd = std::min(edge, secondEnd - kBytes + 1);
    return true;
}

std::uint32_t CFileEx::ReadAt(std::uint32_t count, unsigned char* destination)
{
    if (count == 0 || m_nPosition >= m_nLength)
        return 0;
    // Nothing past the length the file had at open is delivered.
    const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_nLength - m_nPosition));
    const os::Api& api = os::Current();
    if (m_nPosition > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())
        || api.lseek(m_hFile, static_cast<off_t>(m_nPosition), SEEK_SET) < 0)
        return 0;

    // Sound media deliver the whole request in one call; the sector split below
    // then reads the same bytes with a hundred calls more. Anything short of the
    // whole request (an error, the end of the file) is read again the split way,
    // so every byte the caller gets is what the split reads give.
    ssize_t whole;
    do {
        whole = api.read(m_hFile, destination, limit);
    } while (whole < 0 && errno == EINTR);
    if (whole == static_cast<ssize_t>(limit))
        return limit;
    if (api.lseek(m_hFile, static_cast<off_t>(m_nPosition), SEEK_SET) < 0)
        return 0;

    const std::uint32_t sector = m_nSectorSize;
    const std::uint32_t misalign = static_cast<std::uint32_t>(m_nPosition % sector);
    const std::uint32_t head = misalign != 0 ? std::min(sector - misalign, count) : 0;

    // The chunks are fixed by the request: a head up to the next sector boundary,
    // whole sectors, a tail. A short chunk does not shift the ones after it.
    const std::uint32_t sectors = (count - head) / sector;
    const std::uint32_t tail = (count - head) % sector;
    const std::uint32_t chunks = (head != 0) + sectors + (tail != 0);
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < chunks && total < limit; ++i) {
        std::uint32_t chunk = (i == 0 && head != 0) ? head : (i == chunks - 1 && tail != 0) ? tail : sector;
        chunk = std::min(chunk, limit - total);
        ssize_t n;
        do {
            n = api.read(m_hFile, destination + total, chunk);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            // An unreadable chunk costs exactly its own bytes: zeros, and on past it.
            std::memset(destination + total, 0, chunk);
            total += chunk;
            api.lseek(m_hFile, static_cast<off_t>(chunk), SEEK_CUR);
        } else if (n == 0) {
            break;
        } else {
            total += static_cast<std::uint32_t>(n);
        }
    }
    return total;
}

void CFileEx::Write(const void* buffer, unsigned count)
{
    if (count == 0)
        return;
    const os::Api& api = os::Current();
    if (api.lseek(m_hFile, static_cast<off_t>(m_nPosition), SEEK_SET) < 0)
        return;
    const std::uint64_t before = m_nPosition;
    const auto settle = [&] {
        const off_t now = api.lseek(m_hFile, 0, SEEK_CUR);
        if (now >= 0)
            m_nPosition = static_cast<std::uint64_t>(now);
        if (m_nPosition != before)
            m_bShortRead = false;
        m_nLength = std::max(m_nLength, m_nPosition);
    };
    try {
        CFile::Write(buffer, count);
    } catch (...) {
        settle();
        throw;
    }
    settle();
}

void CFileEx::Flush()
{
    os::Current().lseek(m_hFile, static_cast<off_t>(m_nPosition), SEEK_SET);
    CFile::Flush();
}

void CFileEx::Close()
{
    CFile::Close();
    m_bShortRead = false;
}

void CFileEx::Abort()
{
    CFile::Abort();
    m_bShortRead = false;
}

void CFileEx::Duplicate() const
{
    throw CNotSupportedException();
}
void CFileEx::LockRange(std::uint64_t, std::uint64_t)
{
    throw CNotSupportedException();
}
void CFileEx::UnlockRange(std::uint64_t, std::uint64_t)
{
    throw CNotSupportedException();
}

}  // namespace kalvo
