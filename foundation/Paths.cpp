/*
 * Turns paths held as CStringU into normal form, joins, splits and relativises them, and expands
 * environment references. gNormalizePath drops empty and "." pieces, folds "..", then hands the
 * rebuilt text to gExpandEnvironmentVariables; gIsAbsolutePath, gCombinePath and gMakeRelativePath
 * all go through it. Expansion asks gIsAbsolutePath about each value, which normalises and so
 * expands again; a per-thread set of the variable names being tested keeps a value that names
 * itself from recursing. The find helpers walk the UTF-8 content one decoded character at a time
 * and give byte offsets, with the content length standing for none found.
 */
#include "foundation/Paths.h"

#include "foundation/PathPolicy.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// ASCII letters, digits and '_' only: the characters a bare $NAME reference may hold.
bool IsNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Names of the variables whose values are being tested for absoluteness. A
// reference met again during its own test is left as it is, so a value that
// refers back to itself cannot recurse without end.
thread_local std::set<std::u16string> tVariablesUnderTest;

bool LookUp(const std::u16string& name, std::u16string& value)
{
    // A name under test reads as unset, so a reference to it inside its own value stays literal.
    if (tVariablesUnderTest.count(name))
        return false;
    // getenv wants the name as UTF-8 bytes; the value comes back through gFromNativePath as a path
    // would.
    const std::string native = gToStandardUtf8(CStringU(std::u16string_view(name)));
    const char* raw = std::getenv(native.c_str());
    if (!raw)
        return false;
    value = gFromNativePath(raw).ToWide();
    return true;
}

bool ValueIsAbsolute(const std::u16string& name, const std::u16string& value)
{
    // The name is marked only while its value is tested: gIsAbsolutePath normalises and so expands
    // the value, and a reference to this same name inside it is left alone.
    tVariablesUnderTest.insert(name);
    const bool absolute = gIsAbsolutePath(CStringU(std::u16string_view(value)));
    tVariablesUnderTest.erase(name);
    return absolute;
}

// Decodes from the clamped byte offset one character at a time and returns the offset of the first
// one match accepts; a decoded 0 ends the search at the end position. data reaches match
// untouched.
TUtf8Position FindNext(const CStringU& path, std::int64_t from, bool (*match)(char16_t, const void*), const void* data)
{
    const std::string_view c = path.GetContent();
    std::int64_t pos = std::clamp<std::int64_t>(from, 0, static_cast<std::int64_t>(c.size()));
    for (;;) {
        std::int64_t next = pos;
        const char16_t ch = gDecodeUtf8Char(c, pos, &next);
        if (ch == 0)
            return gMakeEndPosition(path);
        if (match(ch, data))
            return TUtf8Position{pos, &path};
        pos = next;
    }
}

} // namespace

std::u16string gExpandEnvironmentVariables(std::u16string_view input)
{
    std::u16string text(input);
    std::size_t e = 0;
    // A reference needs a character after its first one, so the scan stops one short of the end
    // and a lone trailing '$' or '%' stays as text.
    while (text.size() > 1 && e < text.size() - 1) {
        std::size_t nameStart = 0;
        std::size_t nameEnd = 0; // one past the name
        std::size_t refEnd = 0;  // one past the reference
        bool found = false;
        // "${NAME}" needs a closing '}' somewhere after it; without one the '$' is passed over as
        // text.
        if (text[e] == u'$' && text[e + 1] == u'{') {
            const std::size_t close = text.find(u'}', e + 2);
            if (close != std::u16string::npos) {
                nameStart = e + 2;
                nameEnd = close;
                refEnd = close + 1;
                found = true;
            }
        } else if (text[e] == u'$' && IsNameChar(text[e + 1])) {
            nameStart = e + 1;
            nameEnd = nameStart;
            while (nameEnd < text.size() && IsNameChar(text[nameEnd]))
                ++nameEnd;
            refEnd = nameEnd;
            found = true;
        } else if (text[e] == u'%') {
            const std::size_t close = text.find(u'%', e + 1);
            // close > e + 1 rejects "%%", which is no reference; the second '%' is then tested as
            // a start of its own.
            if (close != std::u16string::npos && close > e + 1) {
                nameStart = e + 1;
                nameEnd = close;
                refEnd = close + 1;
                found = true;
            }
        }
        std::u16string value;
        if (!found || nameEnd == nameStart || !LookUp(text.substr(nameStart, nameEnd - nameStart), value)) {
            // Empty ("${}") or unset references are skipped whole, so their text is not scanned
            // again; anything that is no reference moves on by one character.
            e = found ? refEnd : e + 1;
            continue;
        }
        // An absolute value drops everything before it: with HOME=/home/u, "a/$HOME/x" becomes
        // "/home/u/x" and scanning resumes at 7, right after the value, so the value is never
        // expanded itself.
        if (ValueIsAbsolute(text.substr(nameStart, nameEnd - nameStart), value)) {
            text.replace(0, refEnd, value);
            e = value.size();
        } else {
            // A relative value replaces only the reference: with D=sub, "a/$D/b" becomes
            // "a/sub/b", e moving from 2 to 5.
            text.replace(e, refEnd - e, value);
            e += value.size();
        }
    }
    return text;
}

CStringU gNormalizePath(const CStringU& path)
{
    std::u16string text = path.ToWide();
    const bool rooted = !text.empty() && text[0] == u'/';

    std::vector<std::u16string> parts;
    // names counts the real names in parts, so a ".." kept at the front of a relative path is
    // never popped by a later "..".
    int names = 0;
    std::size_t i = 0;
    // i <= size lets a path ending in '/' yield one last, empty piece, which is dropped;
    // "/a/./b/../c/" gives the pieces a and c and so "/a/c".
    while (i <= text.size()) {
        std::size_t j = text.find(u'/', i);
        if (j == std::u16string::npos)
            j = text.size();
        const std::u16string piece = text.substr(i, j - i);
        i = j + 1;
        if (piece.empty() || piece == u".")
            continue;
        if (piece == u"..") {
            if (names > 0) {
                parts.pop_back();
                --names;
            } else if (!rooted) {
                parts.push_back(piece);
            }
            continue;
        }
        parts.push_back(piece);
        ++names;
    }
    std::u16string rebuilt = rooted ? u"/" : u"";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k)
            rebuilt += u'/';
        rebuilt += parts[k];
    }
    // Expansion runs on the rebuilt text, so the pieces a value brings in are not normalised
    // themselves.
    rebuilt = gExpandEnvironmentVariables(rebuilt);
    return CStringU(std::u16string_view(rebuilt));
}

bool gIsAbsolutePath(const CStringU& path)
{
    // Normalising first means "$HOME/x" counts as absolute when HOME holds an absolute path.
    const CStringU normal = gNormalizePath(path);
    const std::string_view c = normal.GetContent();
    return !c.empty() && c[0] == '/';
}

CStringU gCombinePath(const CStringU& directory, const CStringU& relative)
{
    // An absolute relative path wins over the directory: "/a" and "/b" give "/b".
    if (directory.IsEmpty() || gIsAbsolutePath(relative))
        return gNormalizePath(relative);
    if (relative.IsEmpty())
        return gNormalizePath(directory);
    CStringU joined = directory;
    const std::string_view d = directory.GetContent();
    // A '/' is added only when the directory lacks one: "/a" and "b" give "/a/b", as do "/a/" and
    // "b".
    if (!d.empty() && !gIsPathSeparator(static_cast<char16_t>(d.back())))
        joined.AppendChar(kPathSeparator);
    joined.Append(relative);
    return gNormalizePath(joined);
}

CStringU gMakeRelativePath(const CStringU& baseText, const CStringU& pathText)
{
    // A path that starts at the root stays absolute whatever normalising
    // does to it, which costs more than the rest here.
    if (baseText.IsEmpty() || !(pathText.GetContent().starts_with('/') || gIsAbsolutePath(pathText)))
        return pathText;
    const std::u16string base = baseText.ToWide();
    const std::u16string path = pathText.ToWide();

    // k ends at the first differing character; j is the last separator within the common part, -1
    // when there is none.
    std::size_t k = 0;
    long j = -1;
    while (k < base.size() && k < path.size() && base[k] == path[k]) {
        if (gIsPathSeparator(base[k]))
            j = static_cast<long>(k);
        ++k;
    }
    // The base is a whole folder prefix of the path: "/a/b" or "/a/b/" against "/a/b/c" gives "c".
    if (k == base.size()) {
        if (gIsPathSeparator(base.back()))
            return CStringU(std::u16string_view(path).substr(k));
        if (k < path.size() && gIsPathSeparator(path[k]))
            return CStringU(std::u16string_view(path).substr(k + 1));
    }
    // Quotes around the base are looked through when telling its form.
    std::u16string_view look(base);
    if (look.size() >= 2 && (look.front() == u'"' || look.front() == u'\'') && look.back() == look.front())
        look = look.substr(1, look.size() - 2);
    const bool unixBase = look.starts_with(u"/") || look.starts_with(u"./") || look.starts_with(u"../");
    // j > 1 asks for a common separator past the root, so "/x/a" against "/y/b" (j == 0) stays as
    // given.
    if (!(j > 1 && unixBase))
        return pathText;

    // Each separator after j in the base, plus a last name without a trailing '/', is one level
    // up: base "/a/b/c" and path "/a/b/d/e" have j == 4 and one level, giving "../d/e".
    int levels = 0;
    for (std::size_t m = static_cast<std::size_t>(j) + 1; m < base.size(); ++m) {
        if (gIsPathSeparator(base[m]))
            ++levels;
    }
    if (!gIsPathSeparator(base.back()) && base.size() > static_cast<std::size_t>(j) + 1)
        ++levels;
    std::u16string result;
    for (int l = 0; l < levels; ++l)
        result += u"../";
    result += path.substr(static_cast<std::size_t>(j) + 1);
    return CStringU(std::u16string_view(result));
}

TUtf8Position gFindLastSeparator(const CStringU& path)
{
    const std::string_view c = path.GetContent();
    const std::int64_t found = gFindOneOfFrom(c, "/", static_cast<std::int64_t>(c.size()));
    // A negative result means no '/' in the content, which maps to the end position.
    return found < 0 ? gMakeEndPosition(path) : TUtf8Position{found, &path};
}

TUtf8Position gFindNextSeparator(const CStringU& path, const TUtf8Position& pos)
{
    return FindNext(
        path, pos.offset, [](char16_t c, const void*) { return gIsPathSeparator(c); }, nullptr);
}

TUtf8Position gFindNextOf(const CStringU& path, std::u16string_view set, const TUtf8Position& pos)
{
    return FindNext(
        path, pos.offset,
        [](char16_t c, const void* data) {
            const auto* s = static_cast<const std::u16string_view*>(data);
            return s->find(c) != std::u16string_view::npos;
        },
        &set);
}

CStringU gLeftAtPosition(const CStringU& path, const TUtf8Position& pos) { return gLeftBytes(path, pos.offset); }

CStringU gLeftBytes(const CStringU& path, std::int64_t count)
{
    const std::string_view c = path.GetContent();
    // count is clamped to the content, so a negative count gives an empty piece and a too large
    // one the whole content.
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(c.size()));
    return gPieceOf(path, c.substr(0, static_cast<std::size_t>(n)));
}

CStringU gGetFileName(const CStringU& path)
{
    const TUtf8Position sep = gFindLastSeparator(path);
    const std::string_view c = path.GetContent();
    // No separator: the whole path is the name; "a/" gives an empty name.
    if (sep.offset >= static_cast<std::int64_t>(c.size()))
        return path;
    return gPieceOf(path, c.substr(static_cast<std::size_t>(sep.offset) + 1));
}

CStringU gGetDirectory(const CStringU& path)
{
    const TUtf8Position sep = gFindLastSeparator(path);
    const std::string_view c = path.GetContent();
    if (sep.offset >= static_cast<std::int64_t>(c.size()))
        return CStringU();
    // A separator at offset 0 is the root itself: "/file" gives "/" and not an empty directory.
    if (sep.offset == 0)
        return CStringU("/"); // the root keeps its separator
    return gLeftBytes(path, sep.offset);
}

CStringU gGetExtension(const CStringU& path)
{
    const TUtf8Position dot = gFindLastDot(path);
    const std::string_view c = path.GetContent();
    if (dot.offset >= static_cast<std::int64_t>(c.size()))
        return CStringU();
    const TUtf8Position sep = gFindNextSeparator(path, dot);
    // A separator after the last dot means the dot belongs to a folder: "dir.d/file" has no
    // extension, while "a.tar.gz" gives "gz".
    if (sep.offset < static_cast<std::int64_t>(c.size()))
        return CStringU();
    return gPieceOf(path, c.substr(static_cast<std::size_t>(dot.offset) + 1));
}

CStringU gToBackslashes(const CStringU& path) { return path; }

std::string CStringU::GetNativePath() const { return gToStandardUtf8(*this); }

// A round trip through the file system's bytes: standard UTF-8 out, back into a CStringU.
CStringU gToNativePath(const CStringU& path) { return gFromNativePath(path.GetNativePath()); }

CStringU gFromNativePath(std::string_view bytes) { return gFromStandardUtf8(bytes); }
