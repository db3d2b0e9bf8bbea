#pragma once
// Renames and copies of objects under version control: svn records them as
// moves and copies, so that their history goes with them and a commit takes
// them.

#include "foundation/CStringU.h"

#include <vector>

namespace qor::cmd {

/// @brief An object's folder and where a rename or copy puts it.
struct TVcsMove {
    CStringU from;
    CStringU to;
    /// For a copy: how many folder levels below it are objects of their own
    /// (a library 2, a cell 1, a view 0).
    int objectLevels = 0;
};

/// @brief Of the candidates, those whose source is under version control and
/// whose destination does not exist yet; asked before anything moves.
/// Outside a working copy none, without running svn. For a rename (copy
/// false) the repository is asked as well.
/// @throws qor::core::TModelError when a colleague changed something inside
/// a source to be moved: moving it without an update would delete that from
/// the head.
std::vector<TVcsMove> gVersionedMoves(const std::vector<TVcsMove>& candidates, bool copy);

/// @brief After the program renamed (copy false) or copied the folders:
/// svn records each move or copy that took place. @return empty, or what svn
/// could not record (those objects stay where the program put them, unknown
/// to svn). A copy leaves out the objects that hold a conflict at the source:
/// their paths in the copy are added to leftOut.
CStringU gRecordVcsMoves(const std::vector<TVcsMove>& moves, bool copy, std::vector<CStringU>* leftOut = nullptr);

/// @brief After the program deleted the objects at @p paths: svn forgets
/// those it held as added (see TSvnClient::ForgetDeletedAdditions). A failure
/// is left to the next commit, which schedules a missing addition the same way.
void gForgetDeletedAdditions(const std::vector<CStringU>& paths);

} // namespace qor::cmd
