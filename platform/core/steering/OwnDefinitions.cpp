#include "platform/core/steering/OwnDefinitions.h"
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

// A field of a record line: a tab and a line end cannot stand in it as they are.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '\t' || c == '\n')
            out += '\\', out += c == '\t' ? 't' : c == '\n' ? 'n' : '\\';
        else
            out += c;
    }
    return out;
}

std::string Unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

// The store folder, opened; -1 when there is no safe one.
int OpenStore(bool create, std::string& store)
{
    std::string error;
    store = actions::journal::StoreFolder(create, error);
    if (store.empty())
        return -1;
    return ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

TRecord ReadRecord(int storeFd)
{
    TRecord record;
    std::string text, reason;
    if (storeFd < 0 || !actions::journal::ReadOwnJournal(storeFd, kRecordName, text, reason))
        return record;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break; // a line cut short is no record
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            record.emplace(Unescaped(line.substr(0, tab)), Unescaped(line.substr(tab + 1)));
    }
    return record;
}

// Writes @p record whole into the store @p storeFd: a temporary of the
// user's alone, flushed, renamed over the record.
void WriteRecord(int storeFd, const TRecord& record)
{
    std::string text;
    for (const auto& [file, path] : record)
        text += Escaped(file) + "\t" + Escaped(path) + "\n";
    const std::string temporary = std::string(".") + kRecordName + "." + std::to_string(::getpid());
    ::unlinkat(storeFd, temporary.c_str(), 0);
    const int fd = ::openat(storeFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    bool written = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::renameat(storeFd, temporary.c_str(), storeFd, kRecordName) != 0) {
        ::unlinkat(storeFd, temporary.c_str(), 0);
        return;
    }
    ::fsync(storeFd);
}

// Reads the record, lets @p change change it and writes it back whole.
void Change(const std::function<bool(TRecord&)>& change)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    std::string store;
    const TFd storeFd(OpenStore(true, store));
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
            std::string store;
            const TFd storeFd(OpenStore(false, store));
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
        std::string store;
        const TFd storeFd(OpenStore(false, store));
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
