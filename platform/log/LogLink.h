#pragma once
// Links inside log text. A message text may hold
//   <shell>caption[[target]]</shell>
// (tag and marks are the constants below); the log view shows the caption as
// a link that opens the target.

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

/// @brief Splits message text into plain pieces and links, in order. A link
/// that is not complete (missing marks or closing tag) stays plain text.
std::vector<TLogTextPiece> gSplitLogLinks(const CStringU& text);

} // namespace qlog
