/*
 * Reads and writes text files through one descriptor and a single buffer, handling a leading
 * byte-order mark and UTF-8, UTF-16 or code-page text. Reading works on the file itself, while
 * writing works on a temporary beside the target, filled with the target's old content when that
 * is kept. Close syncs that temporary and renames it over the target, so the target changes whole
 * or not at all. m_bufferStart is a raw file offset, m_bufferPosition and m_valid index the
 * buffer, and positions callers see leave out the mark.
 */
#include "foundation/TextFile.h"

#include "foundation/FileSystem.h"
#include "foundation/Format.h"
#include "foundation/OutputFile.h"
#include "foundation/Paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part of a native path: "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" gives
// ".".
std::string DirectoryOf(const std::string& native)
{
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// Copies from the current offset of from to the end in 64 KiB chunks, retrying calls a signal
// interrupted and continuing short writes; a write of zero bytes counts as failure so the loop
// cannot spin. True only at end of input.
bool CopyAll(int from, int to)
{
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const ssize_t n = ::read(from, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(to, chunk.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// The UTF-16 encodings, with or without a mark; ReadString and AppendEncoded work in two-byte
// units for these.
bool IsUtf16(int code)
{
    return code == TTextFile::kUtf16Le || code == TTextFile::kUtf16Be || code == TTextFile::kUtf16LeBom ||
           code == TTextFile::kUtf16BeBom;
}

// Only these two put the high byte first; every other UTF-16 code is little-endian.
bool IsBigEndian(int code) { return code == TTextFile::kUtf16Be || code == TTextFile::kUtf16BeBom; }

} // namespace

TTextFile::TTextFile() = default;

TTextFile::TTextFile(const CStringU& path, unsigned flags) { Open(path, flags); }

namespace {
// One hook for every TTextFile in the process; null means the destructor prints to stderr instead.
TTextFile::TUnreportedErrorHook gUnreportedErrorHook = nullptr;
}

void TTextFile::SetUnreportedErrorHook(TUnreportedErrorHook hook) { gUnreportedErrorHook = hook; }

TTextFile::~TTextFile()
{
    // Close writes back and renames; false means the write was lost and m_error says why.
    if (Close())
        return;
    // A lost write must not pass unnoticed, even when nobody asked.
    if (gUnreportedErrorHook)
        gUnreportedErrorHook(m_error);
    else
        std::fprintf(stderr, "%s\n", gToStandardUtf8(m_error).c_str());
}

// Bytes the mark takes at the start of the file in the current encoding. Every position callers
// give or get is shifted by this, so in a UTF-8 file with a mark, content position 0 is raw offset
// 3.
int TTextFile::MarkSize() const
{
    switch (m_encoding) {
    case kUtf8Bom:
        return 3;
    case kUtf16LeBom:
    case kUtf16BeBom:
        return 2;
    default:
        return 0;
    }
}

// Only the first message is kept, so a later failure such as the rename in Close does not hide the
// write error that caused it.
void TTextFile::SetError(const CStringU& message)
{
    if (m_error.IsEmpty())
        m_error = message;
}

// m_writeFailed keeps Close from renaming a temporary whose content is incomplete over the target.
void TTextFile::ReportWriteError(int error)
{
    m_writeFailed = true;
    SetError(gFormat("Error writing to file \"%s\": %s", gToNativePath(m_path), gGetErrorText(error)));
}

// Makes the target's folders only when the file may be created; a path whose directory part is
// empty needs none.
bool TTextFile::CreateDirectoryFor()
{
    if (!(m_flags & kModeCreate))
        return true;
    const CStringU directory = gGetDirectory(m_path);
    if (directory.IsEmpty())
        return true;
    CStringU errorText;
    if (gCreateDirectories(directory, &errorText))
        return true;
    m_error = gFormat("Can't create directory \"%s\". %s", directory, errorText);
    return false;
}

bool TTextFile::Open(const CStringU& path, unsigned flags)
{
    // The close's error belongs to the caller too: the file open so far may
    // not have been written.
    if (IsOpen() && !Close())
        return false;
    // Every field is reset, so a reopened object keeps nothing of the file before, not even its
    // first error.
    m_error.Empty();
    m_path = path;
    m_flags = flags;
    m_encoding = kAnsi;
    m_writeFailed = false;
    m_lineCount = 0;
    m_valid = m_bufferStart = m_bufferPosition = 0;
    m_dirty = false;
    if (!CreateDirectoryFor())
        return false;

    const std::string native = path.GetNativePath();
    const auto openFailed = [&](int error) {
        SetError(gFormat("Can't open file \"%s\": %s", gToNativePath(path), gGetErrorText(error)));
        return false;
    };
    // An empty native path is refused as a missing file.
    if (native.empty())
        return openFailed(ENOENT);

    // Opening a folder read-only succeeds, so fstat is needed to refuse it with EISDIR.
    if (!Writable()) {
        const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return openFailed(errno);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            return openFailed(EISDIR);
        }
        m_fd = fd;
    } else {
        // The file is replaced whole where that keeps what the user has
        // (see OutputFile.h): a link is written through to its file, a file
        // of someone else, a pipe or a device is refused.
        TOutputTarget resolved;
        CStringU refusal;
        int code = 0;
        // A nonzero code is a system error; otherwise the refusal text says why the target can't
        // be replaced.
        if (!gResolveOutputTarget(path, resolved, refusal, &code)) {
            if (code)
                return openFailed(code);
            SetError(gFormat("Can't open file \"%s\": %s", gToNativePath(path), refusal));
            return false;
        }
        const std::string& target = resolved.path;
        const bool exists = resolved.exists;
        if (!exists && !(flags & kModeCreate))
            return openFailed(ENOENT);
        // Without kModeCreate existing content is always kept; with kModeCreate only when
        // kModeNoTruncate is set too, so kModeCreate alone replaces an existing file by an empty
        // one.
        const bool keepContent = exists && (!(flags & kModeCreate) || (flags & kModeNoTruncate));

        std::string temporary;
        // The temporary sits in the target's folder, so the rename in Close stays on one file
        // system and replaces the target in one step.
        const int fd = gCreateTemporaryIn(DirectoryOf(target), temporary);
        if (fd < 0)
            return openFailed(errno);
        // The temporary gets the target's mode, so the replaced file keeps its permissions.
        bool ok = ::fchmod(fd, resolved.mode) == 0;
        int error = errno;
        if (ok && keepContent) {
            const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            ok = in >= 0 && CopyAll(in, fd);
            error = errno;
            if (in >= 0)
                ::close(in);
        }
        // On any failure the temporary is removed and the target has not been touched.
        if (!ok) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return openFailed(error);
        }
        m_fd = fd;
        m_target = target;
        m_temporary = temporary;
    }
    m_buffer.resize(static_cast<std::size_t>(kBufferSize));
    // In write mode this looks at the temporary, so copied content decides the encoding; a new
    // empty file stays kAnsi until SetEncoding.
    m_encoding = DetectEncoding(kAnsi);
    // Places the buffer's start just after any mark, so the first read or write is at content
    // position 0.
    Seek(0, kBegin);
    return true;
}

// Closes without writing back the buffer. A temporary that Close did not rename is removed here,
// so an abandoned or failed write leaves the target as it was.
void TTextFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_lockFd >= 0)
        ::close(m_lockFd); // ends this process's range locks on the file
    m_lockFd = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_target.clear();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_valid = m_bufferStart = m_bufferPosition = 0;
    m_dirty = false;
}

bool TTextFile::Close()
{
    if (!IsOpen())
        return true;
    // Read mode has no dirty buffer and no temporary, so for it only Discard below does anything.
    bool ok = FlushBuffer() && !m_writeFailed;
    if (ok && !m_temporary.empty()) {
        // The content must be on disk and the descriptor closed before the rename gives it the
        // target's name. m_fd is cleared on both paths so Discard does not close it twice.
        if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
            m_fd = -1;
            ReportWriteError(errno);
            ok = false;
        } else {
            m_fd = -1;
            if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
                ReportWriteError(errno);
                ok = false;
            } else {
                // Clearing the name keeps Discard from unlinking the file that now stands at the
                // target.
                m_temporary.clear();
            }
        }
    }
    Discard();
    return ok;
}

// Reads the first three bytes with pread, which leaves the buffer state alone; a mark wins.
// Without one, a zero in exactly one of the first two bytes guesses UTF-16 from ASCII text: 00 41
// gives kUtf16Be, 41 00 gives kUtf16Le. Shorter files or a failed read give defaultCode.
int TTextFile::DetectEncoding(int defaultCode)
{
    if (!IsOpen())
        return defaultCode;
    unsigned char b[3] = {0, 0, 0};
    const ssize_t n = ::pread(m_fd, b, 3, 0);
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return kUtf8Bom;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return kUtf16LeBom;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return kUtf16BeBom;
    if (n >= 2 && b[0] == 0 && b[1] != 0)
        return kUtf16Be;
    if (n >= 2 && b[0] != 0 && b[1] == 0)
        return kUtf16Le;
    return defaultCode;
}

bool TTextFile::SetEncoding(int code)
{
    m_encoding = code;
    if (!IsOpen())
        return true;
    // For reading, code is only a fallback: a mark or zero pattern in the file still decides. The
    // content position survives the change, since GetPosition subtracts the old mark size and Seek
    // adds the new one.
    if (!Writable()) {
        const std::int64_t position = GetPosition();
        m_encoding = DetectEncoding(code);
        Seek(position, kBegin);
        return true;
    }
    struct stat st {};
    if (!FlushBuffer())
        return false;
    if (::fstat(m_fd, &st) != 0 || st.st_size > 0 || m_bufferStart > 0)
        return true; // only an empty file gets a mark; content is never overwritten
    static const char kUtf8Mark[] = "\xEF\xBB\xBF";
    static const char kLeMark[] = "\xFF\xFE";
    static const char kBeMark[] = "\xFE\xFF";
    const char* mark = code == kUtf8Bom      ? kUtf8Mark
                       : code == kUtf16LeBom ? kLeMark
                       : code == kUtf16BeBom ? kBeMark
                                             : nullptr;
    if (mark) {
        int error = 0;
        if (!WriteRaw(mark, MarkSize(), 0, &error)) {
            ReportWriteError(error);
            return false;
        }
    }
    // After a mark is written directly at offset 0, the buffer begins right after it, so the next
    // Write lands past the mark; a code without a mark begins at 0.
    m_bufferStart = MarkSize();
    m_bufferPosition = m_valid = 0;
    return true;
}

// Writes at an explicit offset, leaving the descriptor's own offset alone; each call is capped at
// INT_MAX bytes and short writes are continued. A write of zero bytes is reported as ENOSPC.
bool TTextFile::WriteRaw(const char* data, std::int64_t count, std::int64_t offset, int* error)
{
    while (count > 0) {
        const ssize_t w =
            ::pwrite(m_fd, data, static_cast<std::size_t>(std::min<std::int64_t>(count, INT_MAX)), offset);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            *error = w < 0 ? errno : ENOSPC;
            return false;
        }
        data += w;
        count -= w;
        offset += w;
    }
    return true;
}

std::int64_t TTextFile::GetPosition() const
{
    if (!IsOpen())
        return -1;
    // With a UTF-8 mark, m_bufferStart 3 and m_bufferPosition 10 give position 10.
    return m_bufferStart + m_bufferPosition - MarkSize();
}

std::int64_t TTextFile::GetLength() const
{
    if (!IsOpen())
        return 0;
    struct stat st {};
    const std::int64_t fileLength = ::fstat(m_fd, &st) == 0 ? st.st_size : 0;
    // Buffered bytes may reach past the file's size: a file of 3 bytes (its UTF-8 mark) with 5
    // unflushed bytes at offset 3 gives max(3, 8) - 3 = 5.
    return std::max(fileLength, m_bufferStart + m_valid) - MarkSize();
}

std::int64_t TTextFile::Seek(std::int64_t offset, ESeekFrom from)
{
    if (!IsOpen())
        return -1;
    // Works in raw offsets: kBegin adds the mark, kCurrent starts from the raw cursor, kEnd from
    // GetLength plus the mark. A target inside the mark is refused and nothing moves.
    std::int64_t target = offset + MarkSize();
    if (from == kCurrent)
        target = offset + m_bufferStart + m_bufferPosition;
    else if (from == kEnd)
        target = offset + GetLength() + MarkSize();
    if (target < MarkSize())
        return -1;
    // A target within the buffered bytes, or just past them, only moves the cursor and keeps dirty
    // bytes; elsewhere the buffer is flushed and restarts empty at the target, which may lie past
    // the end of the file. A flush failure here shows only in m_error and at Close.
    if (target >= m_bufferStart && target <= m_bufferStart + m_valid) {
        m_bufferPosition = target - m_bufferStart;
    } else {
        FlushBuffer();
        m_bufferStart = target;
        m_bufferPosition = m_valid = 0;
    }
    return target - MarkSize();
}

bool TTextFile::SetLength(std::int64_t length)
{
    if (!IsOpen() || !Writable() || length < 0)
        return false;
    if (!FlushBuffer())
        return false;
    // Length 0 removes the mark too; SetEncoding then finds the file empty and writes it again.
    // For UTF-16LE with a mark: truncate to 0, m_bufferStart 0, FF FE rewritten, m_bufferStart 2.
    // A content length of 10 with a UTF-8 mark truncates to 13.
    const std::int64_t raw = length == 0 ? 0 : length + MarkSize();
    if (::ftruncate(m_fd, raw) != 0) {
        ReportWriteError(errno);
        return false;
    }
    // Keeps the buffer from starting past the new end.
    if (m_bufferStart > raw)
        m_bufferStart = raw;
    return SetEncoding(m_encoding);
}

bool TTextFile::FlushBuffer()
{
    if (!IsOpen())
        return false;
    // Writes all m_valid bytes when dirty, even those past the cursor, then starts an empty window
    // at the cursor: start 100, 50 valid, cursor 20 writes 50 bytes at 100 and the next window
    // starts at 120. m_dirty is cleared even on failure; m_writeFailed keeps Close from renaming.
    if (m_valid == 0 && m_bufferPosition == 0)
        return true;
    bool ok = true;
    if (m_dirty) {
        int error = 0;
        if (!WriteRaw(m_buffer.data(), m_valid, m_bufferStart, &error)) {
            ReportWriteError(error);
            ok = false;
        }
        m_dirty = false;
    }
    m_bufferStart += m_bufferPosition;
    m_valid = m_bufferPosition = 0;
    return ok;
}

std::int64_t TTextFile::Read(void* destination, std::int64_t count)
{
    if (!IsOpen() || count <= 0)
        return 0;
    char* out = static_cast<char*>(destination);
    // Bytes already buffered after the cursor come first.
    std::int64_t delivered = std::min(count, m_valid - m_bufferPosition);
    if (delivered > 0) {
        std::memcpy(out, m_buffer.data() + m_bufferPosition, static_cast<std::size_t>(delivered));
        m_bufferPosition += delivered;
    } else {
        delivered = 0;
    }
    if (delivered == count)
        return delivered;
    // Pending writes reach the file before it is read again, and the window now starts at the
    // cursor.
    if (!FlushBuffer())
        return delivered;
    std::int64_t rest = count - delivered;
    // For a large rest, all but the last buffer's worth is read straight into the destination and
    // the last part refills the buffer for the reads that follow. A short read there means end of
    // file or an error, and what was read is returned.
    if (rest >= kBufferSize) {
        // All but the last buffer's worth goes straight to the destination.
        const std::int64_t direct = rest - kBufferSize;
        std::int64_t got = 0;
        while (got < direct) {
            const ssize_t n =
                ::pread(m_fd, out + delivered + got, static_cast<std::size_t>(direct - got), m_bufferStart + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        delivered += got;
        m_bufferStart += got;
        if (got < direct)
            return delivered;
        rest = count - delivered;
    }
    // Fills the buffer from m_bufferStart and hands over what was asked for, leaving the cursor
    // after it. Read errors are never reported: fewer bytes than asked means end of file or
    // failure.
    ssize_t n;
    do {
        n = ::pread(m_fd, m_buffer.data(), static_cast<std::size_t>(kBufferSize), m_bufferStart);
    } while (n < 0 && errno == EINTR);
    m_valid = n > 0 ? n : 0;
    m_bufferPosition = std::min(rest, m_valid);
    std::memcpy(out + delivered, m_buffer.data(), static_cast<std::size_t>(m_bufferPosition));
    return delivered + m_bufferPosition;
}

bool TTextFile::Write(const void* source, std::int64_t count)
{
    // Writing to a file opened for reading records EBADF.
    if (!IsOpen() || !Writable()) {
        if (IsOpen())
            ReportWriteError(EBADF);
        return false;
    }
    if (count <= 0)
        return true;
    const char* in = static_cast<const char*>(source);
    // Fills the buffer from the cursor as far as it goes and flushes it when full, so whatever
    // does not fit is written directly at the new m_bufferStart, which then moves past it while
    // the buffer stays empty.
    const std::int64_t take = std::min(count, kBufferSize - m_bufferPosition);
    std::memcpy(m_buffer.data() + m_bufferPosition, in, static_cast<std::size_t>(take));
    m_bufferPosition += take;
    m_valid = std::max(m_valid, m_bufferPosition);
    m_dirty = true;
    if (m_bufferPosition == kBufferSize && !FlushBuffer())
        return false;
    const std::int64_t rest = count - take;
    if (rest > 0) {
        int error = 0;
        if (!WriteRaw(in + take, rest, m_bufferStart, &error)) {
            ReportWriteError(error);
            return false;
        }
        m_bufferStart += rest;
    }
    return true;
}

bool TTextFile::ReadString(CStringU& line)
{
    line.Empty();
    if (!IsOpen())
        return false;
    // Counts each call, even one that finds end of file.
    ++m_lineCount;
    // Every CR unit is dropped, not only one before LF, and an odd last byte is ignored. A blank
    // line gives true with an empty line; end of file gives false.
    if (IsUtf16(m_encoding)) {
        std::u16string units;
        bool any = false;
        unsigned char b[2];
        while (Read(b, 2) == 2) {
            any = true;
            const char16_t unit = IsBigEndian(m_encoding) ? static_cast<char16_t>((b[0] << 8) | b[1])
                                                          : static_cast<char16_t>((b[1] << 8) | b[0]);
            if (unit == u'\r')
                continue;
            if (unit == u'\n')
                break;
            units.push_back(unit);
        }
        line.SetWide(units.data(), static_cast<int>(units.size()));
        return any;
    }
    m_line.clear();
    bool any = false;
    bool high = false;
    char c;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\r')
            continue;
        if (c == '\n')
            break;
        high = high || static_cast<unsigned char>(c) >= 0x80;
        m_line.push_back(c);
    }
    // Pure ASCII needs no conversion; otherwise the bytes are UTF-8 for the UTF-8 encodings and
    // the ANSI code page for any other.
    if (!high)
        line.AssignPlain(m_line.data(), static_cast<int>(m_line.size()));
    else if (m_encoding == kUtf8 || m_encoding == kUtf8Bom)
        line.SetUtf8(m_line.data(), static_cast<int>(m_line.size()));
    else
        line.SetCodePage(m_line.data(), gAnsiCodePage(), static_cast<int>(m_line.size()));
    return any;
}

bool TTextFile::AppendEncoded(const CStringU& text, std::string& out)
{
    // In text mode every CR is dropped and each LF is written as LF, or CR LF with kLineEndsCrLf,
    // and counted as a line; binary mode passes both through. Output stops at the first zero unit.
    const bool binary = (m_flags & kTypeBinary) != 0;
    const bool crlf = (m_flags & kLineEndsCrLf) != 0;
    if (m_lineCount == 0)
        m_lineCount = 1;
    const auto put = [&](char16_t unit) {
        // In UTF-16 each unit becomes two bytes in the encoding's order; otherwise the unit is one
        // byte.
        if (IsUtf16(m_encoding)) {
            const char hi = static_cast<char>(unit >> 8);
            const char lo = static_cast<char>(unit & 0xFF);
            out.push_back(IsBigEndian(m_encoding) ? hi : lo);
            out.push_back(IsBigEndian(m_encoding) ? lo : hi);
        } else {
            out.push_back(static_cast<char>(unit));
        }
    };
    const auto emit = [&](char16_t unit) {
        if (!binary && unit == u'\r')
            return;
        if (!binary && unit == u'\n') {
            if (crlf)
                put(u'\r');
            put(u'\n');
            ++m_lineCount;
            return;
        }
        put(unit);
    };
    if (IsUtf16(m_encoding)) {
        for (char16_t unit : text.ToWide()) {
            if (unit == 0)
                break;
            emit(unit);
        }
        return true;
    }
    // Every encoding other than UTF-16, kAnsi included, is written as UTF-8 bytes; text that
    // converts with loss fails before anything is emitted.
    bool lossless = true;
    const std::string bytes = text.ToCodePage(kCodePageUtf8, &lossless);
    if (!lossless)
        return false;
    for (char c : bytes) {
        if (c == 0)
            break;
        emit(static_cast<unsigned char>(c));
    }
    return true;
}

bool TTextFile::WriteString(const CStringU& text)
{
    if (!IsOpen())
        return false;
    std::string out;
    const std::int64_t lines = m_lineCount;
    // "a\nb" in kUtf16Le with kLineEndsCrLf gives 61 00 0D 00 0A 00 62 00 and raises m_lineCount
    // by one. On failure the count is put back and m_writeFailed set, so nothing is written and
    // Close keeps the old target.
    if (!AppendEncoded(text, out)) {
        m_lineCount = lines;
        m_writeFailed = true;
        SetError(gFormat("Error writing to file \"%s\": the text holds a character that UTF-8 cannot represent",
                         gToNativePath(m_path)));
        return false;
    }
    return Write(out.data(), static_cast<std::int64_t>(out.size()));
}

namespace {

// One fcntl record-lock request on content bytes (the mark is not content).
bool gSetRecordLock(int fd, short type, std::int64_t start, std::int64_t count, int* error)
{
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(start);
    request.l_len = static_cast<off_t>(count);
    // F_SETLK does not wait: a range another process holds in a conflicting way fails at once with
    // the system's error.
    if (::fcntl(fd, F_SETLK, &request) == 0)
        return true;
    *error = errno;
    return false;
}

} // namespace

bool TTextFile::LockRange(std::int64_t position, std::int64_t count)
{
    // Writable files take a write lock on the target through m_lockFd, opened on the first lock
    // and closed by Discard; read-only files take a read lock on their own descriptor. Positions
    // are content positions, shifted past the mark, and a failure replaces m_error rather than
    // keeping the first message.
    if (m_fd < 0 || position < 0 || count <= 0)
        return false;
    int error = 0;
    int fd = m_fd;
    if (Writable()) {
        // Writes go to a temporary file that no one else opens: the lock
        // belongs on the file it replaces.
        if (m_lockFd < 0)
            m_lockFd = ::open(m_target.c_str(), O_RDWR | O_CLOEXEC);
        if (m_lockFd < 0) {
            m_error = gFormat("Can't lock a range of file \"%s\": %s", gToNativePath(m_path), gGetErrorText(errno));
            return false;
        }
        fd = m_lockFd;
    }
    const short type = Writable() ? F_WRLCK : F_RDLCK;
    if (gSetRecordLock(fd, type, position + MarkSize(), count, &error))
        return true;
    m_error = gFormat("Can't lock a range of file \"%s\": %s", gToNativePath(m_path), gGetErrorText(error));
    return false;
}

bool TTextFile::UnlockRange(std::int64_t position, std::int64_t count)
{
    if (m_fd < 0 || position < 0 || count <= 0)
        return false;
    int error = 0;
    const int fd = Writable() ? m_lockFd : m_fd;
    // A writable file without m_lockFd never took a lock, so there is nothing to release.
    if (fd < 0)
        return true; // nothing was locked
    if (gSetRecordLock(fd, F_UNLCK, position + MarkSize(), count, &error))
        return true;
    m_error = gFormat("Can't unlock a range of file \"%s\": %s", gToNativePath(m_path), gGetErrorText(error));
    return false;
}
