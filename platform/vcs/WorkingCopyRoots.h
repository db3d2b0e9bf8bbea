#pragma once
// Finding the working copy that holds a path on disk, without running svn,
// in the version-control layer's terms: the model's one finder
// (WorkingCopyFinder.h) with paths as Qt names them.

#include "platform/core/steering/WorkingCopyFinder.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qvcs::svn {

class TWorkingCopyRoots {
public:
    /// @brief The root of the working copy holding the absolute, clean path
    /// (a folder or a file); empty when it lies in none.
    QString RootOf(const QString& path);

private:
    qor::core::detail::TWorkingCopyFinder m_finder;
};

/// @brief The paths (absolute; folders, or files in one) by the working
/// copy holding each, in the order the copies first appear, each path kept
/// as given: svn commits and locks within one copy per run. Paths in no
/// working copy come under an empty root.
std::vector<std::pair<QString, QStringList>> gByWorkingCopy(const QStringList& paths);

} // namespace qvcs::svn
