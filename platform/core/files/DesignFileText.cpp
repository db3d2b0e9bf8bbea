/*
 * Holds the read and write rules shared by every design-file kind. A TFileKind carries the word
 * used in messages and a size bound. ReadText reads within that bound, and ReadForChange adds the
 * refusals needed before a rewrite. The messages build on each other: ConflictRefusal extends
 * ConflictText, and Bounded states its limit through BoundText. Every refusal of a change is
 * thrown as TModelError and ends with "nothing was changed".
 */
#include "platform/core/files/DesignFileText.h"

#include "foundation/MessageQuote.h"
#include "platform/core/FileIo.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"

namespace qor::core::files {

bool ReadText(const TFileKind& kind, const std::string& path, std::string& text, std::string& problem, bool* missing)
{
    return detail::ReadDesignFile(path, kind.maxSize, text, problem, missing);
}

long long ConflictLine(std::string_view text) { return utils::gConflictMarkerLine(text); }

std::string ConflictText(const std::string& path, long long line)
{
    return gQuotePathForMessage(path) + " holds the conflict markers of an unresolved update (line " +
           std::to_string(line) + ")";
}

std::string ConflictRefusal(const std::string& path, long long line)
{
    return ConflictText(path, line) + ": nothing was changed; resolve the conflict in the file first";
}

std::string ReadForChange(const TFileKind& kind, const std::string& path, bool* missing)
{
    std::string text, problem;
    bool absent = false;
    // A missing file is not an error here: the text stays empty and the caller learns of it
    // through @p missing. Any other read failure aborts the change.
    if (!ReadText(kind, path, text, problem, &absent) && !absent)
        throw TModelError(detail::FromNative(gQuotePathForMessage(path) + " " + problem + "; nothing was changed"));
    if (missing)
        *missing = absent;
    // ConflictLine returns 0 when there is no marker, so any nonzero line number refuses the
    // change.
    if (const long long line = ConflictLine(text))
        throw TModelError(detail::FromNative(ConflictRefusal(path, line)));
    return text;
}

std::string BoundText(const TFileKind& kind)
{
    const long long bytes = kind.maxSize;
    // Picks the largest unit that divides the bound exactly. 4194304 gives "4 MiB", 4096 gives "4
    // KiB", and 1536 gives "1536 bytes" because 1536 % 1024 is 512.
    return bytes >= (1LL << 20) && bytes % (1LL << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
           : bytes >= 1024 && bytes % 1024 == 0             ? std::to_string(bytes >> 10) + " KiB"
                                                            : std::to_string(bytes) + " bytes";
}

std::string Bounded(const TFileKind& kind, const std::string& path, std::string text)
{
    // A text of exactly maxSize bytes is still accepted.
    if (static_cast<long long>(text.size()) > kind.maxSize)
        throw TModelError(detail::FromNative(std::string(kind.what) + " " + gQuotePathForMessage(path) +
                                             " would grow past " + BoundText(kind) + "; nothing was changed"));
    return text;
}

std::string WritePath(const std::string& path) { return detail::WriteTarget(path); }

} // namespace qor::core::files
