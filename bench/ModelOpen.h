#pragma once
// Opening a design through the model, for the benchmarks.

#include <cstdint>
#include <string>

namespace cellarium::designgen {

/// @brief Opens @p libDefs in a fresh model and counts the views it loaded.
/// @return the number of views; -1 when the file could not be opened.
/// With @p readViewTypes every view's type is asked for too (the model reads
/// view types when first asked; the bare scan reads every master.tag).
std::int64_t gOpenDesignThroughModel(const std::string& libDefs, bool readViewTypes = false);

/// @brief Drops the model and everything it holds.
void gCloseDesignOfModel();

} // namespace cellarium::designgen
