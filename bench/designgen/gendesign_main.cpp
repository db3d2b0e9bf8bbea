// cellarium-gendesign OUTDIR [options]: writes a generated design (a lib.defs
// and its libraries) into OUTDIR, for trying the program on a large design.

#include "bench/designgen/DesignGenerator.h"

#include <cstdio>
#include <exception>

namespace {

void PrintUsage()
{
    std::fprintf(stderr, "usage: cellarium-gendesign OUTDIR [--libraries N] [--cells N] [--views N]\n"
                         "       [--instances N] [--categories N] [--properties N]\n"
                         "       [--library-prefix P] [--cell-prefix P]\n");
}

} // namespace

int main(int argc, char** argv)
{
    using namespace cellarium::designgen;
    // A first argument that starts with '-' is taken to mean OUTDIR is missing. This prints the
    // usage and exits with 2, the same code as an option error.
    if (argc < 2 || argv[1][0] == '-') {
        PrintUsage();
        return 2;
    }
    TDesignShape shape;
    // Every argument after OUTDIR goes to the option parser. On failure the shape keeps its
    // defaults and the message names the bad option.
    std::string problem = gParseShapeOptions(std::vector<std::string>(argv + 2, argv + argc), shape);
    if (!problem.empty()) {
        std::fprintf(stderr, "cellarium-gendesign: %s\n", problem.c_str());
        PrintUsage();
        return 2;
    }
    try {
        // Errors during writing arrive as exceptions and exit with 1, which keeps them apart from
        // usage errors (2).
        TGeneratedDesign design = gGenerateDesign(argv[1], shape);
        // The int64_t counts are cast so they always match %lld.
        std::printf("%s: %zu libraries, %lld cells, %lld views\n", design.libDefs.c_str(), design.libraries.size(),
                    static_cast<long long>(design.cells), static_cast<long long>(design.views));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cellarium-gendesign: %s\n", e.what());
        return 1;
    }
    return 0;
}
