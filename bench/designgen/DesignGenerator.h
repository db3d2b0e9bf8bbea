#pragma once
// Writes whole designs to disk in the model's formats: libraries, cells,
// views with master files, instances, properties and categories, and a
// lib.defs naming the libraries. Used by tests, benchmarks and the demo.

#include "bench/designgen/DesignShape.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cellarium::designgen {

/// @brief What gGenerateDesign wrote.
struct TGeneratedDesign {
    std::filesystem::path libDefs;      ///< the written lib.defs
    std::vector<std::string> libraries; ///< library names, in lib.defs order
    std::int64_t cells = 0;
    std::int64_t views = 0;
};

/// @brief Writes the design @p shape describes into @p outDir (created when missing).
///
/// Library i is the folder outDir/<libraryPrefix>i, named in outDir/lib.defs by a
/// relative DEFINE line. Each cell's schematic places the symbols, and each
/// layout the layouts, of the next cells of its library and of the same cell of
/// the previous library, so the hierarchy is deep, crosses libraries and has no
/// cycle.
///
/// Results: the description of the written design.
/// Side effects: each library is written into a temporary sibling folder and
/// renamed into place, lib.defs last through a temporary file. On failure
/// everything written is removed again and std::runtime_error is thrown with the
/// path and the reason; an @p outDir that already holds lib.defs or one of the
/// library folders is refused before anything is written.
TGeneratedDesign gGenerateDesign(const std::filesystem::path& outDir, const TDesignShape& shape);

} // namespace cellarium::designgen
