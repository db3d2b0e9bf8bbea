#include "platform/core/steering/OwnDefinitions.h"
#include "platform/core/steering/StateRecords.h"
#include "platform/core/steering/WorkingCopyFinder.h"

#include "platform/core/FileIo.h"
#include "platform/core/OwnedFd.h"
#include "platform/core/actions/JournalStore.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qor::core::detail {

namespace {

constexpr const char* kRecordName = "own-definitions";

using TRecord = std::set<std::pair<std::string, std::string>>; ///< file, path as written

std::mutex gMutex;
std::optional<TRecord> gRead; ///< none: not read since the last open

// Lines "file TAB path as written".
TRecord ReadRecord(int storeFd)
{
    TRecord record;
    for (const std::string& line : ReadRecordLines(storeFd, kRecordName)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            record.emplace(UnescapedRecordField(line.substr(0, tab)), UnescapedRecordField(line.substr(tab + 1)));
    }
    return record;
}

// Writes @p record whole into the store @p storeFd.
void WriteRecord(int storeFd, const TRecord& record)
{
    std::string text;
    for (const auto& [file, path] : record)
        text += EscapedRecordField(file) + "\t" + EscapedRecordField(path) + "\n";
    WriteRecordText(storeFd, kRecordName, text);
}

// Reads the record, lets @p change change it and writes it back whole.
void Change(const std::function<bool(TRecord&)>& change)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    const TFd storeFd(OpenRecordStore(true));
    // Read afresh: another program of the user's may have noted lines since.
    TRecord record = ReadRecord(storeFd.Get());
    if (change(record) && storeFd.Get() >= 0)
        WriteRecord(storeFd.Get(), record);
    gRead = std::move(record);
}

} // namespace

void NoteOwnDefinition(const std::string& file, const std::string& pathText)
{
    // Only a file in a working copy may take a line from a merge or a patch.
    if (TWorkingCopyFinder().RootOf(DirName(file)).empty())
        return;
    Change([&](TRecord& record) { return record.emplace(file, pathText).second; });
}

void ForgetOwnDefinition(const std::string& file, const std::string& pathText)
{
    if (TWorkingCopyFinder().RootOf(DirName(file)).empty())
        return;
    Change([&](TRecord& record) { return record.erase({file, pathText}) != 0; });
}

void KeepOwnDefinitionsStanding(const std::string& file, const std::set<std::string>& pathTexts)
{
    const auto stale = [&](const TRecord& record) {
        for (auto it = record.lower_bound({file, ""}); it != record.end() && it->first == file; ++it)
            if (pathTexts.count(it->second) == 0)
                return true;
        return false;
    };
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (!gRead) {
            const TFd storeFd(OpenRecordStore(false));
            gRead = ReadRecord(storeFd.Get());
        }
        if (!stale(*gRead))
            return;
    }
    Change([&](TRecord& record) {
        if (!stale(record))
            return false;
        for (auto it = record.lower_bound({file, ""}); it != record.end() && it->first == file;)
            it = pathTexts.count(it->second) == 0 ? record.erase(it) : std::next(it);
        return true;
    });
}

bool IsOwnDefinition(const std::string& file, const std::string& pathText)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (!gRead) {
        const TFd storeFd(OpenRecordStore(false));
        gRead = ReadRecord(storeFd.Get());
    }
    return gRead->count({file, pathText}) != 0;
}

void gForgetOwnDefinitionsRead()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    gRead.reset();
}

} // namespace qor::core::detail
