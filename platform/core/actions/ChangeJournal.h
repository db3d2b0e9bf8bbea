#pragma once
// The transaction's journal as the transaction itself keeps it open, and
// whether a design has a journal of the user's own pending.

#include "platform/core/actions/TDiskTransaction.h"

#include <string>
#include <vector>

namespace qor::core::actions {

struct TDiskTransaction::TJournal {
    int fd = -1;
    std::string designFolder; ///< absolute and clean
    std::string store, storeName, marker;
    std::vector<std::string> folders;
    long long bytes = 0;     ///< written so far
    bool stepsNamed = false; ///< the steps are written: only the end's few lines follow
};

namespace journal {

/// @brief Whether the user's own store holds a journal of the design whose
/// definitions are in @p folder.
bool HasOwnJournal(const std::string& folder);

} // namespace journal

} // namespace qor::core::actions
