#pragma once
// Reading the answer of "svn status --xml [-v] [-u]" while svn still writes
// it. A status of a large working copy is tens of megabytes; a general XML
// reader spends longer on it than svn takes to walk the working copy, so
// this scanner knows the few elements and attributes svn writes and skips
// the rest, still checking that the text is well-formed XML.

#include "platform/vcs/SvnXml.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace qvcs::svn {

/// @brief Reads status entries from the answer given piece by piece, each
/// element as soon as it is complete. An entry is taken from <entry path>,
/// <wc-status item props revision tree-conflicted>, its <commit revision>
/// and <lock><owner> and <token>, and <repos-status item> with its
/// <lock><owner> and <token>.
class TSvnStatusScanner {
public:
    /// @brief The next piece of the answer, cut anywhere (inside a tag, a
    /// name or a character reference too).
    void Append(QByteArrayView piece);

    /// @brief The answer has ended.
    /// @return true with the entries appended to entries; false with error
    /// set and entries unchanged when the text is not a whole, well-formed
    /// status answer (cut short, mismatched tags, an unknown entity...)
    bool Finish(std::vector<TSvnStatusEntry>& entries, QString& error);

private:
    enum class TStep { Read, NeedMore, Failed };
    struct TAttribute {
        std::string_view name;
        std::string_view value; ///< raw, entities not yet replaced
    };

    TStep Step();
    TStep ReadText(const char* from, const char* end);
    TStep ReadTag(const char* from, const char* end);
    /// Keeps the first error; false.
    bool Fail(const QString& why);
    TStep Stop(const QString& why);
    bool StartElement(std::string_view name, const std::vector<TAttribute>& attributes);
    bool EndElement(std::string_view name);
    bool Value(const std::vector<TAttribute>& attributes, std::string_view name, QString& out);

    QByteArray m_buffer;
    qsizetype m_position = 0; ///< first byte not yet read
    qsizetype m_dropped = 0;  ///< bytes read and dropped from the buffer
    QString m_error;
    bool m_rootSeen = false;
    std::vector<std::string> m_open; ///< names of the open elements, outermost first
    std::vector<TAttribute> m_attributes;

    std::vector<TSvnStatusEntry> m_entries;
    size_t m_targetStart = 0; ///< first entry of the target being read
    TSvnStatusEntry m_entry;
    bool m_inEntry = false, m_inWc = false, m_inRepos = false, m_inLock = false, m_inOwner = false, m_inToken = false;
    QString m_owner; ///< the text of the lock's owner or token being read
};

} // namespace qvcs::svn
