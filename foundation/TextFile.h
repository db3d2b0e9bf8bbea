#pragma once
// TTextFile: a text file read and written line by line in one of seven
// encodings, with byte-order marks recognised and skipped.
//
// Positions and lengths that callers see exclude the byte-order mark. Lines
// are exchanged as CStringU values; a character beyond U+FFFF read from the
// file compares equal to the same character set from UTF-16 text.
//
// Writing is all or nothing: a file opened for writing is written into a
// temporary file in the same folder, which Close renames over the target only
// when every write succeeded; after any failure the target stays as it was.
// The deny-write sharing flag takes no lock (the rename already keeps readers
// from seeing a half-written file).
//
// Errors are never thrown: the first open or write error is kept as a message
// (GetErrorMessage); later ones are dropped, except that a failed folder
// creation always sets its own message.

#include "foundation/CStringU.h"

#include <cstdint>
#include <string>
#include <vector>

class TTextFile {
public:
    /// Open flags (combine with |).
    enum EOpenFlags : unsigned {
        kModeRead = 0x0000,
        kModeWrite = 0x0001,
        kModeReadWrite = 0x0002,
        kShareDenyWrite = 0x0020, ///< accepted; takes no lock (see above)
        kModeCreate = 0x1000,     ///< create (and truncate) the file; its folder is created first
        kModeNoTruncate = 0x2000, ///< with kModeCreate: keep an existing file's content
        kTypeBinary = 0x8000,     ///< write every character as it is (no line-end handling)
        kLineEndsCrLf = 0x10000,  ///< write line feeds as CR LF (default: LF)
    };
    /// Encoding codes; any other code reads and writes as kAnsi.
    enum EEncoding : int {
        kAnsi = 0,       ///< the ANSI code page (UTF-8 here), no mark
        kUtf8 = 1,       ///< no mark
        kUtf16Le = 2,    ///< no mark
        kUtf16Be = 3,    ///< no mark
        kUtf8Bom = 4,    ///< EF BB BF
        kUtf16LeBom = 5, ///< FF FE
        kUtf16BeBom = 6, ///< FE FF
    };
    enum ESeekFrom { kBegin, kCurrent, kEnd };

    static constexpr std::int64_t kBufferSize = 0x100000;

    TTextFile();
    /// @brief Opens at once (see Open); the object stays usable when that fails.
    TTextFile(const CStringU& path, unsigned flags);
    /// @brief Closes (committing a written file, see Close). A failed commit
    /// has no caller to tell here: it goes to the unreported-error hook.
    /// Callers that care call Close() themselves.
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    /// @brief Opens path with flags; detects the encoding (default kAnsi) and
    /// places the position after the mark. An object that is open is closed
    /// first; when that close fails (a written file was not committed), Open
    /// stops there and returns false with the close's error message.
    /// Results: true on success; false with the error message set.
    /// Side effects: with kModeCreate the file's folder is created; a write
    /// mode makes a temporary file beside the target.
    bool Open(const CStringU& path, unsigned flags);
    bool IsOpen() const { return m_fd >= 0; }
    /// @brief Flushes and closes. A file opened for writing replaces the target
    /// only when every write succeeded.
    /// @return false when a write, the flush or the replacement failed (the
    /// message says why); true otherwise, also when the file was not open.
    bool Close();

    /// @brief Reads one line (CR dropped, LF ends it) into line.
    /// @return false at the end of the file or when it is not open.
    bool ReadString(CStringU& line);
    /// @brief Writes text in the file's encoding. Line feeds become the chosen
    /// line end and carriage returns are dropped, unless kTypeBinary; writing
    /// stops at a 0 character.
    /// @return false, writing nothing, when a character cannot be held by the
    /// encoding (a lone surrogate in UTF-8); false after a write error.
    bool WriteString(const CStringU& text);
    /// @brief Sets the encoding. Read-only files take the detected encoding
    /// instead (with code as default); an empty writable file gets the mark.
    bool SetEncoding(int code);
    int GetEncoding() const { return m_encoding; }
    /// @brief The encoding told by the first bytes, else defaultCode.
    int DetectEncoding(int defaultCode);

    std::int64_t GetPosition() const;
    /// @return the new position, or -1 (nothing changed) for a target before the start.
    std::int64_t Seek(std::int64_t offset, ESeekFrom from);
    std::int64_t GetLength() const;
    /// @brief Sets the length of the content (after the mark).
    bool SetLength(std::int64_t length);
    /// @return the number of bytes delivered.
    std::int64_t Read(void* destination, std::int64_t count);
    /// @return false after a write error.
    bool Write(const void* source, std::int64_t count);
    /// @brief Writes buffered bytes to the file. @return false after a write error.
    bool FlushBuffer();
    bool Flush() { return FlushBuffer(); }
    /// @brief Takes an advisory record lock (fcntl, exclusive for a writable
    /// file, shared otherwise) on count content bytes from position; the lock
    /// binds only other processes that ask for locks too. Never waits. A
    /// written file is locked on the file that Close replaces (the one other
    /// processes open), until Close.
    /// @return false (error message set) when the range is locked by another
    /// process, the file is not open, or a written file does not exist yet.
    bool LockRange(std::int64_t position, std::int64_t count);
    /// @brief Releases a range taken by LockRange. @return false on error.
    bool UnlockRange(std::int64_t position, std::int64_t count);

    const CStringU& GetErrorMessage() const { return m_error; }

    /// @brief Receives the message of an error that no caller can be told of
    /// (a failed commit in the destructor).
    using TUnreportedErrorHook = void (*)(const CStringU& message);
    /// @brief Sets the hook (the application logs the message); null: the
    /// message goes to standard error.
    static void SetUnreportedErrorHook(TUnreportedErrorHook hook);
    const CStringU& GetPath() const { return m_path; }
    std::int64_t GetLineCount() const { return m_lineCount; }

private:
    int MarkSize() const;
    bool Writable() const { return (m_flags & (kModeWrite | kModeReadWrite)) != 0; }
    bool CreateDirectoryFor();
    void SetError(const CStringU& message);
    void ReportWriteError(int error);
    bool WriteRaw(const char* data, std::int64_t count, std::int64_t offset, int* error);
    bool AppendEncoded(const CStringU& text, std::string& out);
    void Discard();

    int m_fd = -1;
    int m_lockFd = -1; // the replaced file, held open for range locks (write modes)
    unsigned m_flags = 0;
    int m_encoding = kAnsi;
    CStringU m_path;
    CStringU m_error;
    std::string m_target;    // native path of the file replaced on Close (write modes)
    std::string m_temporary; // native path of the temporary file (write modes)
    bool m_writeFailed = false;
    std::vector<char> m_buffer;
    std::int64_t m_valid = 0;
    std::int64_t m_bufferStart = 0;
    std::int64_t m_bufferPosition = 0;
    bool m_dirty = false;
    std::string m_line;
    std::int64_t m_lineCount = 0;
};
