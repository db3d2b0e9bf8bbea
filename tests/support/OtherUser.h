#pragma once
// Two-account tests: part of a test runs as another user (a member of the
// design's team, an outsider) in a child process. Every test with a second
// user goes through this header.
//
//     if (const std::string why = qor::test::gWhyNoOtherUser(folder); !why.empty())
//         QOR_SKIP_WITHOUT_OTHER_USER(why);
//     EXPECT_EQ(qor::test::gRunAs(qor::test::kNobody, [&] { ...; return 0; }), 0);
//
// The folder the other user works in is the test's own: a fixture's folder
// made below TMPDIR, or a TOtherUserFolder. A test sets the modes of its own
// folder only, never of TMPDIR or a folder above it. Only root can become
// another user, and only a TMPDIR that other users may pass through lets them
// reach the test's folder (tests/run-in-own-room.sh gives root such a TMPDIR
// wherever the build lies). Not as root, the test skips and says so
// (scripts/test names every skip at its end); as root, a test whose second
// user still cannot take part fails with the reason.

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

/// @brief Ends a test whose second user cannot take part, saying why: a skip
/// when not run as root, a failure as root, where every two-account test runs.
/// One return statement, as GTEST_SKIP and FAIL are, so it may follow an if.
#define QOR_SKIP_WITHOUT_OTHER_USER(why)                                                                               \
    return GTEST_MESSAGE_("", ::geteuid() == 0 ? ::testing::TestPartResult::kFatalFailure                              \
                                               : ::testing::TestPartResult::kSkip)                                     \
           << (why)

namespace qor::test {

/// @brief Who a child becomes: user, primary group and supplementary groups.
struct TAccount {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

/// @brief The outsider every system has: no group shared with the test.
inline const TAccount kNobody{65534, 65534, {}};

/// @brief Exit code of a child that could not become the account.
inline constexpr int kCouldNotBecomeAccount = 3;

namespace detail {
template <class TBody>
pid_t gStartChild(const TAccount* who, TBody& body)
{
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    int code = kCouldNotBecomeAccount;
    if (!who || (::setgroups(who->groups.size(), who->groups.data()) == 0 && ::setgid(who->gid) == 0 &&
                 ::setuid(who->uid) == 0 && ::getuid() == who->uid)) {
        code = 1;
        try {
            code = body();
        } catch (...) {
        }
    }
    ::_exit(code);
}
} // namespace detail

/// @brief Starts @p body in a child process that became @p who and ends with
/// body's result (1 when body throws, kCouldNotBecomeAccount when the switch
/// failed). The child must use no gtest assertion: it reports through its
/// result or a pipe. @return the child's id (see gExitCode).
template <class TBody>
pid_t gStartAs(const TAccount& who, TBody body)
{
    return detail::gStartChild(&who, body);
}

/// @brief As gStartAs, for a test that runs as root only sometimes: as @p who
/// when @p switchAccount, else as this process's own user.
template <class TBody>
pid_t gStartAsIf(bool switchAccount, const TAccount& who, TBody body)
{
    return detail::gStartChild(switchAccount ? &who : nullptr, body);
}

/// @brief Waits for a child. @return its exit code, or 128 + the signal that ended it.
inline int gExitCode(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// @brief Runs @p body as @p who in a child and waits for it. @return its exit code.
template <class TBody>
int gRunAs(const TAccount& who, TBody body)
{
    return gExitCode(gStartAs(who, std::move(body)));
}

/// @brief Why @p who cannot take part in a test whose own folder is
/// @p folder: "" when it can. It can when this process runs as root and
/// @p who may pass through every folder above @p folder (the folder's own
/// mode is the test's to set).
inline std::string gWhyNoOtherUser(const std::filesystem::path& folder, const TAccount& who = kNobody)
{
    if (::geteuid() != 0)
        return "needs a second user: run as root";
    const std::filesystem::path above = folder.parent_path();
    const int code = gRunAs(who, [&] { return ::access(above.c_str(), X_OK) == 0 ? 0 : 1; });
    if (code == 0)
        return "";
    if (code == kCouldNotBecomeAccount)
        return "needs a second user: could not become uid " + std::to_string(who.uid);
    return "needs a second user: uid " + std::to_string(who.uid) + " cannot reach " + above.string() +
           " (give TMPDIR a folder other users may pass through)";
}

/// @brief A folder of the test's own below TMPDIR, made fresh with mode 0711
/// so another user can reach what the test shares below it; removed with
/// everything inside when it goes.
class TOtherUserFolder {
public:
    explicit TOtherUserFolder(const TAccount& who = kNobody)
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "cellarium-two-XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data()) != nullptr && ::chmod(pattern.c_str(), 0711) == 0) {
            m_path = pattern;
            m_why = gWhyNoOtherUser(m_path, who);
        } else {
            m_why = "no folder could be made below TMPDIR";
        }
    }
    ~TOtherUserFolder()
    {
        if (m_path.empty())
            return;
        // Tests leave read-only folders and other users' files: root removes them all.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                ::chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(m_path, ignored);
    }
    TOtherUserFolder(const TOtherUserFolder&) = delete;
    TOtherUserFolder& operator=(const TOtherUserFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    /// @brief "" when the other user can take part; else why not, for GTEST_SKIP.
    const std::string& WhyNot() const { return m_why; }

private:
    std::filesystem::path m_path;
    std::string m_why;
};

} // namespace qor::test
