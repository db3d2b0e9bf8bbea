/*
 * Helpers for records kept in the journal store folder. Fields are escaped so that tab and newline
 * can act as separators. Reading splits a record into its lines. Writing replaces a record whole:
 * the text goes to a temporary file named for the host and process, is synced, and is then renamed
 * over the record.
 */
#include "platform/core/steering/StateRecords.h"

#include "platform/core/actions/JournalStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::core::detail {

std::string EscapedRecordField(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // Backslash, tab and newline each become a backslash and a letter: a tab becomes "\t", so
        // the escaped text holds no raw tab or newline.
        if (c == '\\' || c == '\t' || c == '\n')
            out += '\\', out += c == '\t' ? 't' : c == '\n' ? 'n' : '\\';
        else
            out += c;
    }
    return out;
}

std::string UnescapedRecordField(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone trailing backslash is kept as it is. Any other escaped character stands for
        // itself, so "\\" gives one backslash.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

int OpenRecordStore(bool create)
{
    std::string error;
    const std::string store = actions::journal::StoreFolder(create, error);
    // -1 when the store folder cannot be found or made. O_NOFOLLOW refuses a link standing in the
    // store's place.
    return store.empty() ? -1 : ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::vector<std::string> ReadRecordLines(int storeFd, const char* name)
{
    std::vector<std::string> lines;
    std::string text, reason;
    if (storeFd < 0 || !actions::journal::ReadOwnJournal(storeFd, name, text, reason))
        return lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // Text after the last newline is not returned as a line.
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void WriteRecordText(int storeFd, const char* name, const std::string& text)
{
    // The last byte stays zero even if the host name is cut short. Host and pid keep temporary
    // names apart among the programs sharing the store.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string temporary = std::string(".") + name + "." + host + "." + std::to_string(::getpid());
    ::unlinkat(storeFd, temporary.c_str(), 0);
    const int fd = ::openat(storeFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // fchmod sets 0600 exactly, whatever the umask left.
    bool written = ::fchmod(fd, 0600) == 0;
    // Loops over short writes. A write of zero or less ends the loop with written false.
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    // The rename comes only after a full write and fsync, so the record is either the old whole
    // text or the new one. On failure the temporary file is removed and the old record stays.
    if (!written || ::renameat(storeFd, temporary.c_str(), storeFd, name) != 0) {
        ::unlinkat(storeFd, temporary.c_str(), 0);
        return;
    }
    ::fsync(storeFd);
}

} // namespace qor::core::detail
