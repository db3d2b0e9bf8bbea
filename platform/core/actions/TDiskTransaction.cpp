#include "platform/core/actions/TDiskTransaction.h"

#include "platform/core/FileFaults.h"
#include "platform/core/FileIo.h"
#include "platform/core/FolderLock.h"
#include "platform/core/TCore.h"
#include "platform/core/TModelError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace qor::core::actions {

namespace {

[[noreturn]] void ThrowErrno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

void WriteWholeFile(const fs::path& path, const std::string& bytes)
{
    int fd = detail::FaultHere() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowErrno("cannot create the file", path);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = detail::FaultHere() ? -1 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int saved = errno;
            ::close(fd);
            ::unlink(path.c_str());
            errno = saved;
            ThrowErrno("cannot write the file", path);
        }
        done += static_cast<size_t>(n);
    }
    // The reason is the flush's or the close's, whatever the clean-up meets.
    int failure = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(path.c_str());
        errno = failure;
        ThrowErrno("cannot write the file", path);
    }
}

bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

void Rename(const fs::path& from, const fs::path& to)
{
    if (detail::FaultHere() || ::rename(from.c_str(), to.c_str()) != 0)
        throw fs::filesystem_error("cannot rename", from, to, std::error_code(errno, std::generic_category()));
}

// Copies one regular file; the reason of a failure is that of the read or
// write that failed (a library's own copy would say "input/output error"
// for a full disk).
void CopyFile(const fs::path& from, const fs::path& to, mode_t mode)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        ThrowErrno("cannot read", from);
    const int out = detail::FaultHere() ? -1 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        ThrowErrno("cannot create the file", to);
    }
    const auto fail = [&](const char* what, const fs::path& path) {
        const int saved = errno;
        ::close(in);
        ::close(out);
        errno = saved;
        ThrowErrno(what, path);
    };
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("cannot read", from);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = detail::FaultHere() ? -1 : ::write(out, buffer.data() + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                fail("cannot copy", from);
            }
            done += w;
        }
    }
    if (::fchmod(out, mode) != 0)
        fail("cannot set the permissions of", to);
    ::close(in);
    if (::close(out) != 0)
        ThrowErrno("cannot copy", from);
}

// Swaps two names in one step. @return false when the file system cannot
// (then nothing happened).
bool Exchange(const fs::path& a, const fs::path& b)
{
#ifdef RENAME_EXCHANGE
    if (detail::FaultHere())
        throw fs::filesystem_error("cannot rename", a, b, std::error_code(errno, std::generic_category()));
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw fs::filesystem_error("cannot rename", a, b, std::error_code(errno, std::generic_category()));
#endif
    return false;
}

// The identity of a name itself (a link is not followed); none when it does not exist.
detail::TFileId IdOf(const fs::path& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// The text of a file now; false when it does not exist or cannot be read.
bool CurrentText(const fs::path& path, std::string& text)
{
    std::string error;
    return detail::ReadRegularFile(path.string(), text, error);
}

[[noreturn]] void ThrowChanged(const fs::path& path)
{
    throw TModelError(gFromStandardUtf8("'" + path.string() +
                                        "' was changed on disk by another program since it was read; "
                                        "that change is kept and this one was not made"));
}

} // namespace

void TDiskTransaction::CopyTree(const fs::path& from, const fs::path& to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        ThrowErrno("cannot read", from);
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path link = fs::read_symlink(from, ec);
        if (ec)
            throw fs::filesystem_error("cannot read the link", from, ec);
        if (detail::FaultHere() || ::symlink(link.c_str(), to.c_str()) != 0)
            ThrowErrno("cannot copy the link", from);
        return;
    }
    if (S_ISREG(st.st_mode))
        return CopyFile(from, to, st.st_mode & 07777);
    if (!S_ISDIR(st.st_mode))
        throw fs::filesystem_error("cannot copy what is not a file, folder or link", from,
                                   std::make_error_code(std::errc::not_supported));
    // Writable for us while it is filled; its own bits once it is complete.
    if (detail::FaultHere() || ::mkdir(to.c_str(), 0700) != 0)
        ThrowErrno("cannot create the folder", to);
    std::vector<detail::TDirEntry> entries;
    if (!detail::ListDir(from.string(), entries))
        ThrowErrno("cannot read the folder", from);
    for (const detail::TDirEntry& entry : entries)
        if (!detail::IsTemporaryName(entry.name)) // another change's leftovers never travel along
            CopyTree(from / entry.name, to / entry.name);
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0)
        ThrowErrno("cannot set the permissions of", to);
}

TDiskTransaction::TStep TDiskTransaction::MakeStep(EKind kind, fs::path from, fs::path to, bool replace)
{
    TStep step;
    step.kind = kind;
    step.from = std::move(from);
    step.to = std::move(to);
    step.replace = replace;
    return step;
}

fs::path TDiskTransaction::HiddenSibling(const fs::path& path, const char* purpose)
{
    return detail::TemporarySibling(path.string(), purpose);
}

TDiskTransaction::~TDiskTransaction()
{
    std::error_code ec;
    if (!m_committed)
        for (TStep& step : m_steps)
            if (step.kind == EKind::PlaceCopy || step.kind == EKind::PlaceFile)
                fs::remove_all(step.from, ec);
}

fs::path TDiskTransaction::StageFolderCopy(const fs::path& from, const fs::path& to, bool replace)
{
    fs::path temporary = HiddenSibling(to, "copy");
    try {
        if (detail::FaultHere())
            ThrowErrno("cannot copy", from);
        CopyTree(from, temporary);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(temporary, ec);
        throw;
    }
    m_steps.push_back(MakeStep(EKind::PlaceCopy, temporary, to, replace));
    return temporary;
}

fs::path TDiskTransaction::StageNewFolder(const fs::path& to)
{
    fs::path temporary = HiddenSibling(to, "new");
    if (detail::FaultHere() || ::mkdir(temporary.c_str(), 0777) != 0)
        ThrowErrno("cannot create the folder", temporary);
    m_steps.push_back(MakeStep(EKind::PlaceCopy, temporary, to, false));
    return temporary;
}

void TDiskTransaction::StageFile(const fs::path& given, const std::string& bytes,
                                 const std::function<bool(const std::string&)>& asRead)
{
    // A link is written through to its file, so the link stays.
    const fs::path path = detail::WriteTarget(given.string());
    if (detail::Exists(path.string()) && !detail::IsWritableByBits(path.string()))
        throw fs::filesystem_error("the file is read-only", given, std::make_error_code(std::errc::permission_denied));
    std::string current;
    const bool existed = CurrentText(path, current);
    if (asRead && !(existed && asRead(current)))
        ThrowChanged(given);
    fs::path temporary = HiddenSibling(path, "write");
    WriteWholeFile(temporary, bytes);
    std::error_code ec;
    // Keep the permission bits of the file it replaces.
    auto status = fs::status(path, ec);
    if (!ec && fs::exists(status))
        fs::permissions(temporary, status.permissions(), ec);
    TStep step = MakeStep(EKind::PlaceFile, temporary, path, true);
    step.existed = existed;
    step.expected = std::move(current);
    m_steps.push_back(std::move(step));
}

void TDiskTransaction::StageFolderCreate(const fs::path& path)
{
    m_steps.push_back(MakeStep(EKind::CreateFolder, {}, path, false));
}

void TDiskTransaction::StageMove(const fs::path& from, const fs::path& to, bool replace)
{
    m_steps.push_back(MakeStep(EKind::Move, from, to, replace));
}

void TDiskTransaction::StageRemove(const fs::path& path)
{
    m_steps.push_back(MakeStep(EKind::Remove, {}, path, false));
}

void TDiskTransaction::Take(TStep& step)
{
    switch (step.kind) {
    case EKind::CreateFolder:
        if (Exists(step.to))
            return; // nothing to undo
        if (detail::FaultHere() || ::mkdir(step.to.c_str(), 0777) != 0)
            ThrowErrno("cannot create the folder", step.to);
        step.done = true;
        return;
    case EKind::Remove:
        if (!Exists(step.to))
            return;
        Rename(step.to, step.aside);
        step.done = true;
        return;
    case EKind::PlaceFile:
        // One rename over the file: its name never goes missing. The old
        // file stays reachable through a link for the undo, and shows
        // afterwards whether a write of another program slipped in.
        if (step.existed) {
            if (detail::FaultHere() || ::link(step.to.c_str(), step.aside.c_str()) != 0)
                WriteWholeFile(step.aside, step.expected);
        }
        try {
            Rename(step.from, step.to);
        } catch (...) {
            std::error_code ec;
            if (step.existed)
                fs::remove(step.aside, ec);
            throw;
        }
        step.done = true;
        if (step.existed) {
            std::string after;
            if (!CurrentText(step.aside, after) || after != step.expected)
                ThrowChanged(step.to);
        }
        return;
    case EKind::PlaceCopy:
    case EKind::Move:
        if (Exists(step.to)) {
            if (!step.replace)
                throw fs::filesystem_error("already exists", step.to, std::make_error_code(std::errc::file_exists));
            // Swapped in one step where the file system can: the old one
            // then stands at the staged name until the end.
            if (Exchange(step.from, step.to)) {
                step.exchanged = true;
                step.done = true;
                return;
            }
            Rename(step.to, step.aside);
            step.movedAside = true;
        }
        try {
            Rename(step.from, step.to);
        } catch (...) {
            if (step.movedAside) {
                std::error_code ec;
                fs::rename(step.aside, step.to, ec);
                step.movedAside = false;
            }
            throw;
        }
        step.done = true;
        return;
    }
}

void TDiskTransaction::Undo(TStep& step) noexcept
{
    if (!step.done)
        return;
    std::error_code ec;
    switch (step.kind) {
    case EKind::CreateFolder:
        fs::remove(step.to, ec);
        break;
    case EKind::Remove:
        fs::rename(step.aside, step.to, ec);
        break;
    case EKind::PlaceFile:
        if (step.existed)
            fs::rename(step.aside, step.to, ec);
        else
            fs::remove(step.to, ec);
        break;
    case EKind::PlaceCopy:
    case EKind::Move:
        if (step.exchanged) {
#ifdef RENAME_EXCHANGE
            ::renameat2(AT_FDCWD, step.from.c_str(), AT_FDCWD, step.to.c_str(), RENAME_EXCHANGE);
#endif
            break;
        }
        fs::rename(step.to, step.from, ec);
        if (step.movedAside)
            fs::rename(step.aside, step.to, ec);
        break;
    }
    step.done = false;
    step.exchanged = false;
    step.movedAside = false;
}

std::string TDiskTransaction::JournalFolder()
{
    if (auto libDefs = TCore::GetInstance().GetLibDefs())
        return detail::DirName(detail::Native(libDefs->GetPath()));
    return {};
}

namespace {

bool HasJournal(const std::string& folder)
{
    std::vector<detail::TDirEntry> entries;
    if (folder.empty() || !detail::ListDir(folder, entries))
        return false;
    return std::any_of(entries.begin(), entries.end(),
                       [](const detail::TDirEntry& e) { return detail::IsJournalName(e.name); });
}

} // namespace

bool TDiskTransaction::UpdateSharedFile(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::string& current, bool exists)>& change,
    std::string& error)
{
    const std::string journalFolder = JournalFolder();
    const std::string fileFolder = detail::LockFolderOf(path);
    {
        // A change that holds this folder is seen once its lock is ours.
        detail::TFolderLock lock(fileFolder);
        if (!HasJournal(journalFolder))
            return detail::UpdateSharedFile(path, change, error);
    }
    // Both locks in one go, in their fixed order: never one after the other.
    detail::TFolderLock lock(std::vector<std::string>{fileFolder, journalFolder});
    RecoverJournals(journalFolder);
    return detail::UpdateSharedFile(path, change, error);
}

void TDiskTransaction::Commit()
{
    // The journal stands beside the open library definitions file, under its
    // folder's lock, so every program of ours on the design sees it.
    const std::string journalFolder = JournalFolder();
    std::vector<std::string> folders{journalFolder};
    for (const TStep& step : m_steps) {
        folders.push_back(step.to.parent_path().string());
        if (!step.from.empty())
            folders.push_back(step.from.parent_path().string());
    }
    detail::TFolderLock lock(folders);
    if (!journalFolder.empty())
        RecoverJournals(journalFolder);
    for (const TStep& step : m_steps) {
        if (step.kind != EKind::PlaceFile)
            continue;
        std::string now;
        const bool exists = CurrentText(step.to, now);
        if (exists != step.existed || (exists && now != step.expected))
            ThrowChanged(step.to);
    }
    // Every name a step will use is fixed before the first step, so that
    // the journal can name it.
    for (TStep& step : m_steps) {
        if (!step.from.empty())
            step.fromId = IdOf(step.from);
        if (step.kind == EKind::CreateFolder)
            step.existed = Exists(step.to);
        if (step.kind == EKind::PlaceFile && step.existed)
            step.aside = HiddenSibling(step.to, "old");
        else if (step.kind == EKind::Remove)
            step.aside = HiddenSibling(step.to, "removed");
        else if (step.kind != EKind::PlaceFile && step.kind != EKind::CreateFolder && step.replace)
            step.aside = HiddenSibling(step.to, "replaced");
    }
    std::string journal;
    if (m_steps.size() > 1 && !journalFolder.empty()) {
        journal = detail::TemporarySibling(detail::Join(journalFolder, "x"), detail::kJournalPurpose);
        std::string error;
        if (!detail::WriteFileAtomic(journal, JournalText(), error))
            throw fs::filesystem_error(error, fs::path(journal), std::error_code(errno, std::generic_category()));
    }
    size_t taken = 0;
    try {
        for (; taken < m_steps.size(); ++taken)
            Take(m_steps[taken]);
        for (const std::string& folder : folders)
            if (!folder.empty())
                detail::SyncFolderOf(detail::Join(folder, "x"));
    } catch (...) {
        // The failing step may be half taken (a file placed, then found
        // raced): Undo looks at what was done.
        for (size_t i = std::min(taken + 1, m_steps.size()); i-- > 0;)
            Undo(m_steps[i]);
        if (!journal.empty())
            ::unlink(journal.c_str());
        throw;
    }
    // Done once the journal is gone; what stays aside is only leftovers now.
    if (!journal.empty()) {
        ::unlink(journal.c_str());
        detail::SyncFolderOf(journal);
    }
    m_committed = true;
    std::error_code ec;
    for (TStep& step : m_steps) {
        if (step.done && !step.aside.empty())
            fs::remove_all(step.aside, ec);
        if (step.exchanged)
            fs::remove_all(step.from, ec);
    }
}

// ---- the journal ----------------------------------------------------------------------

namespace {

std::string EscapeField(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return out;
}

std::string UnescapeField(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = line.find('\t', i);
        fields.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos)
            return fields;
        i = j + 1;
    }
}

} // namespace

std::string TDiskTransaction::JournalText() const
{
    // One line per step in the order taken: what it does and every name its
    // undo needs. Steps are found done or not from the disk itself.
    std::string text = "# cellarium change journal 1\n";
    for (const TStep& step : m_steps)
        text += std::to_string(static_cast<int>(step.kind)) + "\t" + (step.replace ? "1" : "0") + "\t" +
                (step.existed ? "1" : "0") + "\t" + std::to_string(step.fromId.device) + ":" +
                std::to_string(step.fromId.inode) + "\t" + EscapeField(step.from.string()) + "\t" +
                EscapeField(step.to.string()) + "\t" + EscapeField(step.aside.string()) + "\n";
    return text;
}

std::vector<std::string> TDiskTransaction::RecoverJournals(const std::string& folder)
{
    std::vector<std::string> report;
    detail::TFolderLock lock(folder);
    std::vector<detail::TDirEntry> entries;
    if (!detail::ListDir(folder, entries))
        return report;
    for (const auto& entry : entries) {
        long pid = 0;
        if (!detail::IsJournalName(entry.name) || !detail::IsTemporaryName(entry.name, &pid))
            continue;
        const std::string path = detail::Join(folder, entry.name);
        std::string text;
        if (!detail::ReadFile(path, text))
            continue;
        std::vector<TStep> steps;
        bool whole = true;
        for (const std::string& line : detail::SplitLines(text)) {
            if (line.empty() || line[0] == '#')
                continue;
            const auto f = SplitTabs(line);
            if (f.size() != 7) {
                whole = false;
                break;
            }
            TStep step;
            step.kind = static_cast<EKind>(std::stoi(f[0]));
            step.replace = f[1] == "1";
            step.existed = f[2] == "1";
            const auto colon = f[3].find(':');
            step.fromId = {std::stoull(f[3].substr(0, colon)), std::stoull(f[3].substr(colon + 1))};
            step.from = UnescapeField(f[4]);
            step.to = UnescapeField(f[5]);
            step.aside = UnescapeField(f[6]);
            steps.push_back(std::move(step));
        }
        if (!whole)
            continue; // written whole or not at all: a torn one cannot be ours
        auto isDone = [](const TStep& step) {
            switch (step.kind) {
            case EKind::CreateFolder:
                return !step.existed && Exists(step.to);
            case EKind::Remove:
                return Exists(step.aside);
            default:
                return IdOf(step.to) == step.fromId;
            }
        };
        std::size_t done = 0;
        for (const TStep& step : steps)
            done += isDone(step) ? 1 : 0;
        std::error_code ec;
        if (done == steps.size()) {
            // Every step was taken: finish by dropping what was kept for the undo.
            for (const TStep& step : steps) {
                if (!step.aside.empty())
                    fs::remove_all(step.aside, ec);
                if (step.kind != EKind::PlaceFile && step.kind != EKind::CreateFolder && step.kind != EKind::Remove &&
                    Exists(step.from))
                    fs::remove_all(step.from, ec); // the old target after a swap
            }
            report.push_back("a change interrupted after all of its " + std::to_string(steps.size()) +
                             " steps (process " + std::to_string(pid) + ") was completed");
        } else {
            // Put back every step taken, newest first; the old state is whole
            // because nothing kept aside is removed before the journal is.
            for (std::size_t i = steps.size(); i-- > 0;) {
                TStep& step = steps[i];
                const bool taken = isDone(step);
                switch (step.kind) {
                case EKind::CreateFolder:
                    if (taken)
                        fs::remove(step.to, ec);
                    break;
                case EKind::Remove:
                    if (taken)
                        fs::rename(step.aside, step.to, ec);
                    break;
                case EKind::PlaceFile:
                    if (taken && step.existed)
                        fs::rename(step.aside, step.to, ec);
                    else if (taken)
                        fs::remove(step.to, ec);
                    else if (step.existed && IdOf(step.aside) == IdOf(step.to))
                        fs::remove(step.aside, ec); // only linked
                    else if (step.existed && Exists(step.aside) && !Exists(step.to))
                        fs::rename(step.aside, step.to, ec);
                    fs::remove(step.from, ec);
                    break;
                case EKind::PlaceCopy:
                case EKind::Move:
                    if (taken && Exists(step.from)) {
#ifdef RENAME_EXCHANGE
                        ::renameat2(AT_FDCWD, step.from.c_str(), AT_FDCWD, step.to.c_str(), RENAME_EXCHANGE);
#endif
                    } else if (taken) {
                        fs::rename(step.to, step.from, ec);
                    }
                    if (!step.aside.empty() && Exists(step.aside) && !Exists(step.to))
                        fs::rename(step.aside, step.to, ec);
                    if (step.kind == EKind::PlaceCopy)
                        fs::remove_all(step.from, ec);
                    break;
                }
            }
            report.push_back("a change interrupted after " + std::to_string(done) + " of its " +
                             std::to_string(steps.size()) + " steps (process " + std::to_string(pid) +
                             ") was rolled back");
        }
        ::unlink(path.c_str());
        detail::SyncFolderOf(path);
    }
    return report;
}

} // namespace qor::core::actions
