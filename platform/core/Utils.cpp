/*
 * Model helpers that work on bytes, names, file times and version-control status. gIsCleanUtf8 is
 * the base check: name validation calls it before decoding characters one by one. Times come from
 * statx and are formatted in local time. The three extract functions share one filter that reads
 * each object's "VC Status" attribute.
 */
#include "platform/core/Utils.h"

#include "platform/core/FileIo.h"
#include "platform/core/ModelInternals.h"
#include "platform/core/TBaseObject.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace qor::core::utils {

long long gConflictMarkerLine(std::string_view content)
{
    long long line = 1;
    // line advances once per segment between line feeds, so a marker on the third line returns 3.
    for (std::size_t start = 0; start < content.size(); ++line) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos)
            end = content.size();
        std::string_view text = content.substr(start, end - start);
        // A CR before the LF is dropped so CR LF files match like LF files.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // A marker counts only when it stands alone or is followed by a blank: "=======" and
        // "<<<<<<< .mine" match, "========" does not.
        for (const std::string_view marker : {"<<<<<<<", "|||||||", "=======", ">>>>>>>"})
            if (text.starts_with(marker) && (text.size() == marker.size() || text[marker.size()] == ' '))
                return line;
        start = end + 1;
    }
    return 0;
}

bool gIsCleanUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned min;
        // Lead bytes C0 and C1 are refused outright because they could only start an overlong
        // encoding, such as C0 80 for NUL.
        if (c >= 0xC2 && c <= 0xDF)
            length = 2, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, min = 0x10000;
        else
            return false; // stray continuation byte, C0/C1 (Tcl's NUL), or out of range
        // A sequence cut off by the end of the text is refused.
        if (i + length > n)
            return false;
        // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
        unsigned value = c & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i + k] & 0x3F);
        }
        // min rejects overlong forms: E0 80 80 decodes to 0, below 0x800. The range D800..DFFF
        // rejects encoded surrogates.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool gIsValidOaObjectName(const CStringU& name, int kind)
{
    if (kind < eOaLibrary || kind > eOaView)
        return false;
    if (!gIsCleanUtf8(gToStandardUtf8(name)))
        return false;
    const std::string_view text = name.GetContent();
    if (text.empty() || text == "." || text == "..")
        return false;
    // pos and next are byte offsets into the UTF-8 text. The decoder returns one character and the
    // offset after it.
    for (std::int64_t pos = 0; pos < static_cast<std::int64_t>(text.size());) {
        std::int64_t next = pos;
        const char16_t c = gDecodeUtf8Char(text, pos, &next);
        // Refuses control characters, space, DEL, and the Unicode space, separator and
        // byte-order-mark characters.
        if (c < 0x21 || c == 0x7F || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
            c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF)
            return false;
        switch (c) {
        case '/':
        case '\\':
        case '"':
        case '{':
        case '}':
        case '[':
        case ']':
        case '$':
        case ';':
            return false;
        default:
            break;
        }
        // The index always moves forward, even when the decoder reports no progress, so the loop
        // ends.
        pos = next > pos ? next : pos + 1;
    }
    return true;
}

CStringU gFormatTime(std::int64_t seconds, long nanoseconds, bool precise)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    std::string text = buffer;
    if (precise) {
        char frac[16];
        // Nanoseconds are zero-padded to nine digits: 5000 becomes ".000005000".
        std::snprintf(frac, sizeof frac, ".%09ld", nanoseconds);
        text += frac;
    }
    return CStringU(text);
}

CStringU gGetTime(const CStringU& path, int timeType)
{
    struct statx sx;
    if (::statx(AT_FDCWD, detail::Native(path).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return CStringU();
    switch (timeType) {
    case eTimeCreated:
        // Birth time is used where the file system reports it. Otherwise the status-change time
        // stands in, which is not a creation time.
        if (sx.stx_mask & STATX_BTIME)
            return gFormatTime(sx.stx_btime.tv_sec, 0, false);
        return gFormatTime(sx.stx_ctime.tv_sec, 0, false);
    case eTimeModified:
        return gFormatTime(sx.stx_mtime.tv_sec, 0, false);
    case eTimeModifiedPrecise:
        return gFormatTime(sx.stx_mtime.tv_sec, static_cast<long>(sx.stx_mtime.tv_nsec), true);
    default:
        return CStringU();
    }
}

CStringU gConvert2WindowsPath(const CStringU& path) { return path; }

bool gDeleteDirectory(const CStringU& path, CStringU* message)
{
    std::string error;
    if (detail::RemoveTree(detail::Native(path), error))
        return true;
    if (message)
        *message = detail::FromNative(error);
    return false;
}

namespace {

CStringU VcStatus(const std::shared_ptr<TBaseObject>& object)
{
    return object ? object->GetAttributes().Get(CStringU(attr::kVcStatus))->GetValue() : CStringU();
}

bool IsUnmanagedStatus(const CStringU& status) { return status.IsEmpty() || status == CStringU("unmanaged"); }

template <class Pred>
std::vector<std::shared_ptr<TBaseObject>> Filter(const std::vector<std::shared_ptr<TBaseObject>>& objects, Pred pred)
{
    std::vector<std::shared_ptr<TBaseObject>> out;
    for (const auto& object : objects)
        if (object && pred(VcStatus(object)))
            out.push_back(object);
    return out;
}

} // namespace

std::vector<std::shared_ptr<TBaseObject>>
gExtractManagedObjects(const std::vector<std::shared_ptr<TBaseObject>>& objects)
{
    return Filter(objects, [](const CStringU& s) { return !IsUnmanagedStatus(s); });
}

std::vector<std::shared_ptr<TBaseObject>>
gExtractUnmanagedObjects(const std::vector<std::shared_ptr<TBaseObject>>& objects)
{
    return Filter(objects, [](const CStringU& s) { return IsUnmanagedStatus(s); });
}

std::vector<std::shared_ptr<TBaseObject>>
gExtractUncommittedObjects(const std::vector<std::shared_ptr<TBaseObject>>& objects)
{
    return Filter(objects, [](const CStringU& s) {
        // Only these five statuses count as uncommitted; the comparison is exact and
        // case-sensitive.
        return s == CStringU("modified") || s == CStringU("added") || s == CStringU("deleted") ||
               s == CStringU("replaced") || s == CStringU("conflicted");
    });
}

} // namespace qor::core::utils
