#pragma once
// Clean absolute paths as folders of one another: which folder holds which
// path, and the nearest folder holding many (what svn is asked about in
// place of thousands of names).

#include <QString>
#include <QStringList>

namespace qvcs::svn {

/// @brief Whether the clean path @p path is @p folder or lies below it.
bool gIsUnder(const QString& path, const QString& folder);

/// @brief The folder holding @p path; empty above "/".
QString gParentOf(const QString& path);

/// @brief The nearest folder holding all the clean, absolute paths (not empty).
QString gCommonFolder(const QStringList& paths);

} // namespace qvcs::svn
