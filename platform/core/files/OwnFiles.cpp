/*
 * Sorts the file names in design folders by role: which entries stay behind when a folder is
 * copied, which patterns keep our own files out of version control, and which files are model data
 * rather than the user's design files. The names come from the mark, lock-file, property, category
 * and top-categories constants, so these rules follow those definitions.
 */
#include "platform/core/files/OwnFiles.h"

#include "platform/core/FileIo.h"
#include "platform/core/FolderLock.h"
#include "platform/core/files/CategoryFile.h"
#include "platform/core/files/MarkFile.h"
#include "platform/core/files/PropertiesFile.h"
#include "platform/core/files/TopCategoriesFile.h"

namespace qor::core::files {

bool StaysBehindOnCopy(const std::string& name)
{
    // Temporaries are recognised by detail::IsTemporaryName, the same family that the last two
    // patterns below describe.
    return marks::IsMarkName(name) || name == detail::kLockFileName || detail::IsTemporaryName(name);
}

const std::vector<std::string>& UnversionedPatterns()
{
    // The temporaries of whole-or-nothing writes and copies
    // (".cellarium-<purpose>-<host>-<pid>-<n>") and of written text and
    // output files (".cellarium-<pid>-<n>").
    static const std::vector<std::string> patterns{std::string("*") + marks::kReserved,
                                                   std::string("*") + marks::kLocked, detail::kLockFileName,
                                                   ".cellarium-*-[0-9]*-[0-9]*", ".cellarium-[0-9]*-[0-9]*"};
    return patterns;
}

bool IsModelDataFile(const std::string& fileName, bool inLibraryFolder)
{
    if (fileName == properties::kName)
        return true;
    // Outside a library folder, only the property file counts as model data.
    if (!inLibraryFolder)
        return false;
    // Uses the same case-sensitive suffix test as category::IsFileName, but does not check that
    // the stem is a valid name.
    const std::size_t suffix = std::string(category::kSuffix).size();
    return fileName == top_categories::kName ||
           (fileName.size() > suffix && fileName.compare(fileName.size() - suffix, suffix, category::kSuffix) == 0);
}

} // namespace qor::core::files
