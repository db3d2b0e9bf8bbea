#pragma once
// Links inside log text. A message text may hold
//   <shell>caption[[target]]</shell>
// (tag and marks are the constants below); the log view shows the caption as
// a link that opens the target, but only for a link the program itself put
// into the message (TLogMessage << TLogMsgLink): the same markup in a value
// from a file, a result, `puts`, a lock file or svn stays text.

#include "foundation/CStringU.h"

#include <vector>

namespace qlog {

/// @brief Tag that encloses a link opened by the desktop ("shell").
inline constexpr const char* cszShell = "shell";
/// @brief Marks around the target of a link, after its caption.
inline constexpr const char* csLogBeginTargetMark = "[[";
inline constexpr const char* csLogEndTargetMark = "]]";

/// @brief Message text that the view shows as a link; built from the full
/// link text "<shell>caption[[target]]</shell>".
class TLogMsgLink {
public:
    explicit TLogMsgLink(const CStringU& content) : m_content(content) {}
    const CStringU& GetText() const { return m_content; }
    operator const CStringU&() const { return m_content; }

private:
    CStringU m_content;
};

/// @brief A piece of log text: plain text (empty target) or a link caption
/// with its target.
struct TLogTextPiece {
    CStringU text;
    CStringU target;
};

/// @brief Splits text into plain pieces and every complete link markup in
/// it, in order. A link that is not complete (missing marks or closing tag)
/// stays plain text. Text of unknown origin goes through the overload below.
std::vector<TLogTextPiece> gSplitLogLinks(const CStringU& text);

/// @brief The same, where only a link whose whole markup is one of
/// @p ownLinks becomes a link; any other markup stays plain text.
std::vector<TLogTextPiece> gSplitLogLinks(const CStringU& text, const std::vector<CStringU>& ownLinks);

} // namespace qlog
