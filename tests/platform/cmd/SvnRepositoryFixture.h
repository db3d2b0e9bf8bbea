#pragma once
// The object commands with the version-control verbs over a real Subversion
// repository made for each test with svnadmin and reached through a file://
// URL: "wc" is a checkout of trunk holding lib.defs with library lib1 (cell
// top, views schematic and layout), opened.

#include "ObjectCommandFixture.h"

#include <QStringList>

#include <map>
#include <string>

namespace qor::cmd::test {

class TSvnRepositoryFixture : public TObjectCommandFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    void RegisterFamilies() override;

    /// @brief Runs the real svn and expects success; returns its output.
    std::string Svn(const QStringList& arguments);
    /// @brief Puts lib.defs and lib1 with everything in it under version control.
    void ManageAll();
    /// @brief A second checkout of trunk at "other" (a colleague's).
    QString CheckoutOther();
    /// @brief Writes a file in "other" and commits it there.
    void CommitInOther(const std::string& relative, const std::string& text);
    /// @brief What the repository holds below trunk, one path a line.
    std::string Listing();
    /// @brief What `svn status` says of a path below the temporary folder.
    std::string Status(const std::string& relative);
    /// @brief The texts of the log's warnings from index @p since on, a line each.
    std::string Warnings(std::size_t since) const;
    /// @brief Every file of the working copy "wc" (not svn's own) with its text.
    std::map<std::string, std::string> WorkingCopyFiles() const;
    /// @brief From here on the program runs a stand-in client that passes
    /// status, info and --version to the real one and does nothing else,
    /// exiting 0; UseRealSvn goes back.
    void UseIdleSvn();
    void UseRealSvn();

    std::string m_url;
};

} // namespace qor::cmd::test
