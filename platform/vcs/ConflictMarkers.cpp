/*
 * Finds the first complete set of svn's conflict markers in text or in a file, in one pass over
 * its lines, fed in pieces of any size. TSvnMarkerScan keeps up to nine leading bytes of a line,
 * and only when the line starts with a marker character. At each line end it moves from seeking an
 * opener, to a separator, to a closer. The file reader feeds it up to one mebibyte at a time and
 * stops once a set is complete. Finish must come last, so that a final line without a newline is
 * still judged.
 */
#include "platform/vcs/ConflictMarkers.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <string>
#include <vector>

namespace qvcs::svn {

namespace {

/// Reads content in pieces: a line is judged by its first bytes only, so a
/// line split between two pieces keeps no more than those.
class TSvnMarkerScan {
public:
    // A line may span two pieces: m_atLineStart and m_head carry its state into the next call. The
    // loop stops as soon as a set is complete, so no piece after that is looked at.
    void Feed(std::string_view piece)
    {
        const char* const data = piece.data();
        for (std::size_t start = 0; start < piece.size() && m_found == 0;) {
            const void* newline = std::memchr(data + start, '\n', piece.size() - start);
            const std::size_t end =
                newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - data) : piece.size();
            if (m_atLineStart) {
                m_atLineStart = false;
                const char first = data[start];
                // Most lines start with none of the marker characters: one look.
                m_plain = first != '<' && first != '=' && first != '|' && first != '>';
            }
            if (!m_plain) {
                const std::size_t room = cHead - m_head.size();
                const std::size_t length = end - start;
                m_head.append(data + start, std::min(room, length));
                // m_longer records bytes past the nine kept, so a separator must be exactly
                // "=======" (or "=======\r") and not merely begin with it.
                m_longer = m_longer || length > room;
            }
            if (!newline)
                return;
            EndLine();
            start = end + 1;
        }
    }
    bool Found() const { return m_found != 0; }
    /// The opening line of the first full set; 0 when none.
    long long Finish()
    {
        // The last line may lack a newline; without this step a set closed on that line would be
        // missed.
        if (!m_atLineStart && m_found == 0)
            EndLine();
        return m_found;
    }

private:
    static constexpr std::size_t cHead = 9; // "<<<<<<< " and one more, or "=======\r"

    bool HeadStartsWith(std::string_view marker) const
    {
        return std::string_view(m_head).substr(0, marker.size()) == marker;
    }
    void EndLine()
    {
        if (!m_plain) {
            const bool separator =
                (!m_longer && (m_head == "=======" || m_head == "=======\r")) || HeadStartsWith("||||||| ");
            if (HeadStartsWith("<<<<<<< ")) {
                m_seeking = TSeeking::Separator;
                m_opener = m_line;
            } else if (m_seeking == TSeeking::Separator && separator) {
                m_seeking = TSeeking::Closer;
            } else if (m_seeking == TSeeking::Closer && HeadStartsWith(">>>>>>> ")) {
                m_found = m_opener;
            }
        }
        m_head.clear();
        m_longer = false;
        m_plain = true;
        m_atLineStart = true;
        ++m_line;
    }

    enum class TSeeking { Opener, Separator, Closer };
    TSeeking m_seeking = TSeeking::Opener;
    long long m_line = 1;
    long long m_opener = 0;
    long long m_found = 0;
    bool m_atLineStart = true;
    bool m_plain = true;
    bool m_longer = false;
    std::string m_head;
};

} // namespace

long long gSvnConflictLine(std::string_view content)
{
    TSvnMarkerScan scan;
    scan.Feed(content);
    return scan.Finish();
}

long long gSvnConflictLineOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Read, not mapped: a file that a tool shortens meanwhile must not stop
    // the program.
    std::vector<char> buffer(std::min<qint64>(info.size(), 1 << 20));
    TSvnMarkerScan scan;
    for (;;) {
        const qint64 got = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (got <= 0)
            break;
        scan.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        if (scan.Found())
            break;
    }
    return scan.Finish();
}

QString gSvnMarkersDescription()
{
    return QStringLiteral("a line beginning '<<<<<<< ', a later one that is '=======' or begins '||||||| ', and a "
                          "later one beginning '>>>>>>> '");
}

} // namespace qvcs::svn
