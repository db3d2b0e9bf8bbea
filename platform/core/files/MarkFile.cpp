/*
 * Finds where an object's reserved or locked mark lives and reads who holds it. A container keeps
 * its mark inside its own folder. Any other object gets a hidden file beside it: a path "d/x.oa"
 * with kLocked gives "d/.x.oa.cellarium-locked". ReadHolder turns one mark file into a THolder.
 */
#include "platform/core/files/MarkFile.h"

#include "platform/core/FileIo.h"
#include "platform/core/FolderLock.h"
#include "platform/core/TBaseObject.h"

namespace qor::core::files::marks {

std::string PathOf(const TBaseObject& object, const char* mark)
{
    const std::string path = detail::Native(object.GetPath());
    if (object.GetType() == eContainerObject)
        return detail::Join(path, mark);
    return detail::Join(detail::DirName(path), "." + detail::BaseName(path) + mark);
}

bool IsMarkName(const std::string& fileName) { return fileName.ends_with(kReserved) || fileName.ends_with(kLocked); }

THolder ReadHolder(const std::string& path)
{
    THolder holder;
    std::string text;
    bool missing = false;
    if (!ReadText(kKind, path, text, holder.problem, &missing)) {
        // A mark that cannot be read still counts as standing, and its problem is kept. Only a
        // missing file means there is no mark.
        holder.marked = !missing;
        if (missing)
            holder.problem.clear();
        return holder;
    }
    holder.marked = true;
    const auto lines = detail::SplitLines(text);
    // Another user's text: shown as a lock's holder is, never raw.
    if (!lines.empty())
        holder.user = detail::PrintableHolder(lines.front());
    return holder;
}

} // namespace qor::core::files::marks
