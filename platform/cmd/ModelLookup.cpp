/*
 * Resolves the names a command gives into objects of the open design, and into normalized absolute
 * paths, throwing TModelError before the caller changes anything. The lookups build on one
 * another: gRequireView first runs gRequireCell, which first runs gRequireLibrary, which first
 * demands an open library definitions file. So the error always names the outermost piece that is
 * wrong. Cells and views are also checked against the disk, since the model can outlive their
 * folders. The path helpers check the text, join a relative path to a base folder and normalize it
 * by text alone.
 */
#include "platform/cmd/ModelLookup.h"

#include "platform/core/TAttributes.h"
#include "platform/core/TCore.h"
#include "platform/core/TLibDefs.h"
#include "platform/core/TModelError.h"
#include "platform/core/Utils.h"

#include "foundation/Format.h"
#include "foundation/MessageQuote.h"

#include <tcl.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace qor::cmd {

using qor::core::TModelError;

// Passes cMessageQuoteLimit and the single quote mark to gQuoteForMessage, so every message in
// this file quotes names the same way.
CStringU gQuoted(const CStringU& text) { return gQuoteForMessage(text, cMessageQuoteLimit, "'"); }

std::shared_ptr<qor::core::TLibDefs> gRequireLibDefs()
{
    // The core singleton is asked on each call, so a libdefs file opened or closed since the last
    // command is taken into account.
    auto libDefs = qor::core::TCore::GetInstance().GetLibDefs();
    if (!libDefs)
        throw TModelError(CStringU("no library definitions file is open"));
    return libDefs;
}

// kind takes a qor::core::utils object kind such as eOaLibrary, eOaCell or eOaView; what only
// fills the message, e.g. what "cell" gives "'X' is not a valid cell name: ...". The rules in the
// text are message wording; the decision itself is gIsValidOaObjectName's.
void gRequireValidName(const CStringU& name, int kind, const char* what)
{
    if (!qor::core::utils::gIsValidOaObjectName(name, kind))
        throw TModelError(gFormat("%s is not a valid %s name: names must not be empty, \".\" or \"..\", "
                                  "and must not hold white space or any of / \\ \" { } [ ] $ ;",
                                  gQuoted(name), what));
}

void gRequireOnDisk(const qor::core::TBaseObject& object, const CStringU& what)
{
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts as present even when its target
    // is gone. Only ENOENT refuses the object: success, or any other failure such as denied
    // permission, returns and lets the command go on.
    if (::lstat(object.GetPath().GetNativePath().c_str(), &st) == 0 || errno != ENOENT)
        return;
    throw TModelError(gFormat("%s %s no longer exists on disk (another program removed it); nothing was changed: "
                              "open the library definitions file again (libdefs open) to reload the design",
                              what, gQuoted(gSlashName(object))));
}

qor::core::TContainerPtr gRequireLibrary(const CStringU& library)
{
    // Checked before the name so that, with no file open, the error says so instead of blaming the
    // name.
    gRequireLibDefs();
    gRequireValidName(library, qor::core::utils::eOaLibrary, "library");
    // The name is validated before the lookup, so an invalid name never reaches FindLibrary;
    // unlike cells and views, the library is not checked on disk here.
    auto found = qor::core::TCore::GetInstance().FindLibrary(library);
    if (!found)
        throw TModelError(gFormat("library %s does not exist", gQuoted(library)));
    return found;
}

qor::core::TContainerPtr gRequireCell(const CStringU& library, const CStringU& cell)
{
    // The result is discarded: the call only proves the library exists, so a missing library is
    // reported as such and not as a missing cell.
    gRequireLibrary(library);
    gRequireValidName(cell, qor::core::utils::eOaCell, "cell");
    auto found = qor::core::TCore::GetInstance().FindCell(library, cell);
    if (!found)
        throw TModelError(gFormat("cell %s does not exist", gQuoted(library + "/" + cell)));
    // Runs after the model lookup, because the model can still hold a cell whose folder another
    // program deleted after the design was read.
    gRequireOnDisk(*found, CStringU("cell"));
    return found;
}

qor::core::TContainerPtr gRequireView(const CStringU& library, const CStringU& cell, const CStringU& view)
{
    // Goes through gRequireCell, so the library and cell are validated and found, and the cell is
    // checked on disk, before the view name is looked at.
    gRequireCell(library, cell);
    gRequireValidName(view, qor::core::utils::eOaView, "view");
    auto found = qor::core::TCore::GetInstance().FindView(library, cell, view);
    if (!found)
        throw TModelError(gFormat("view %s does not exist", gQuoted(library + "/" + cell + "/" + view)));
    gRequireOnDisk(*found, CStringU("view"));
    return found;
}

std::vector<CStringU> gSplitElement(const CStringU& element)
{
    int count = 0;
    const char** words = nullptr;
    const std::string bytes = gToStandardUtf8(element);
    // Parses with Tcl's own list rules and no interpreter, so no error text is left anywhere and
    // the throw supplies it; "lib cell {my file}" yields the three words lib, cell and my file.
    if (Tcl_SplitList(nullptr, bytes.c_str(), &count, &words) != TCL_OK)
        throw TModelError(gFormat("%s is not a valid list of names", gQuoted(element)));
    std::vector<CStringU> result;
    for (int i = 0; i < count; ++i)
        result.push_back(gFromStandardUtf8(words[i]));
    // Tcl_SplitList returns the word array as one allocated block; it is released here after every
    // word was copied into a CStringU.
    Tcl_Free(reinterpret_cast<char*>(words));
    return result;
}

std::shared_ptr<qor::core::TDmFile> gRequireDesignFile(const std::vector<CStringU>& words, int depth)
{
    // There must be more words than depth, at least one for the file: at depth 1 the words {lib}
    // are refused with "'lib' does not name a design file: it needs 1 container name(s) and a file
    // name".
    if (static_cast<int>(words.size()) <= depth) {
        CStringU joined;
        for (const CStringU& word : words)
            joined += joined.IsEmpty() ? word : CStringU(" ") + word;
        throw TModelError(gFormat("%s does not name a design file: it needs %d container name(s) and a file name",
                                  gQuoted(joined), depth));
    }
    qor::core::TContainerPtr container;
    // The first depth words are the container names: 1 gives a library, 2 a cell, and 3 (the else
    // branch) a view.
    if (depth == 1)
        container = gRequireLibrary(words[0]);
    else if (depth == 2)
        container = gRequireCell(words[0], words[1]);
    else
        container = gRequireView(words[0], words[1], words[2]);
    CStringU fileName;
    // The remaining words are joined by single blanks, so at depth 2 the element "lib cell my
    // file" names "my file" in lib/cell; a braced {my  file} stays one word and keeps both blanks.
    for (std::size_t i = static_cast<std::size_t>(depth); i < words.size(); ++i)
        fileName += i == static_cast<std::size_t>(depth) ? words[i] : CStringU(" ") + words[i];
    // A file name is a single path piece: it never leads out of its folder.
    const std::string_view content = fileName.GetContent();
    // Compares the raw text, so only a name of exactly "." or ".." is refused, together with any
    // name that holds '/'.
    if (fileName.IsEmpty() || content == "." || content == ".." || content.find('/') != std::string_view::npos)
        throw TModelError(gFormat("%s is not a valid file name", gQuoted(fileName)));
    auto file = container->FindFile(fileName);
    if (!file)
        throw TModelError(gFormat("design file %s does not exist", gQuoted(gSlashName(*container) + "/" + fileName)));
    return file;
}

namespace {

// Refuses what cannot name a file before it reaches the file system.
std::filesystem::path gCheckedPath(const CStringU& path, const char* what)
{
    // Empty text is refused first with its own message, so the UTF-8 check below never sees it.
    if (path.IsEmpty())
        throw TModelError(gFormat("the %s is empty", what));
    if (!qor::core::utils::gIsCleanUtf8(gToStandardUtf8(path)))
        throw TModelError(gFormat("the %s holds a NUL character, a lone surrogate or bytes that are not UTF-8", what));
    return std::filesystem::path(gToStandardUtf8(path));
}

CStringU gNormalText(const std::filesystem::path& native)
{
    // lexically_normal drops "." pieces and folds "x/.." pairs by text alone, without following
    // links on disk. It keeps a trailing separator, which the loop strips while leaving a lone "/"
    // intact: "/a/b/../c/" becomes "/a/c/", then "/a/c".
    std::string text = native.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return gFromStandardUtf8(text);
}

} // namespace

CStringU gDesignPath(const CStringU& path, const char* what)
{
    std::filesystem::path native = gCheckedPath(path, what);
    // A relative design path hangs below the folder of the libdefs file: with /proj/lib.defs open,
    // "libs/../core" becomes /proj/core. With none open, gAbsolutePath takes it from the working
    // folder and checks the text again.
    if (native.is_relative()) {
        const auto libDefs = qor::core::TCore::GetInstance().GetLibDefs();
        if (!libDefs)
            return gAbsolutePath(path, what);
        native = std::filesystem::path(gToStandardUtf8(libDefs->GetPath())).parent_path() / native;
    }
    return gNormalText(native);
}

bool gIsReadOnly(const qor::core::TBaseObject& object)
{
    // Only the exact value "Yes" counts as read-only; any other value of the attribute reads as
    // writable.
    return object.GetAttributes().Get(CStringU(qor::core::attr::kReadOnly))->GetValue() == CStringU("Yes");
}

CStringU gAbsolutePath(const CStringU& path, const char* what)
{
    std::filesystem::path native = gCheckedPath(path, what);
    // An absolute path skips the join and is only normalized, so "/x/./y" returns "/x/y" whatever
    // the working folder is.
    if (native.is_relative()) {
        std::error_code error;
        // The error_code form turns a failure, such as a working folder that was removed, into a
        // TModelError naming the path instead of a filesystem_error.
        const auto current = std::filesystem::current_path(error);
        if (error)
            throw TModelError(gFormat("cannot resolve the %s %s: %s", what, gQuoted(path), error.message()));
        native = current / native;
    }
    return gNormalText(native);
}

} // namespace qor::cmd
