/*
 * Writes a synthetic design of libraries, cells and views to disk from a TDesignShape, together
 * with the lib.defs that names them. gGenerateDesign checks the shape and refuses if lib.defs or
 * any library folder already exists. It then builds each library under a hidden temporary name and
 * renames it into place, and writes lib.defs last in the same way. WriteLibrary fills one library:
 * an optional properties file per cell; per view a master.tag, a master file and, for some views,
 * an instances file from MastersOf; then the category files. On any failure everything recorded so
 * far is removed and the error is thrown as std::runtime_error.
 */
#include "bench/designgen/DesignGenerator.h"

#include "bench/designgen/DesignFormats.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace cellarium::designgen {

namespace {

[[noreturn]] void Fail(const fs::path& path, const std::string& what)
{
    throw std::runtime_error(path.string() + ": " + what);
}

// Plain POSIX calls: the generator writes hundreds of thousands of small files.
void MakeFolder(const fs::path& path)
{
    // mkdir fails on a path that exists, so a folder is never reused.
    if (::mkdir(path.c_str(), 0777) != 0)
        Fail(path, std::strerror(errno));
}

void WriteNewFile(const fs::path& path, const std::string& text)
{
    // O_EXCL makes an existing file an error instead of overwriting it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(path, std::strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
        // write may write fewer bytes than asked, so the loop resumes from done, and an EINTR just
        // retries.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved first because close may change it.
            int err = errno;
            ::close(fd);
            Fail(path, std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    // close can report a deferred write error, so its failure is fatal too.
    if (::close(fd) != 0)
        Fail(path, std::strerror(errno));
}

std::string LibraryName(const TDesignShape& shape, int index) { return shape.libraryPrefix + std::to_string(index); }

std::string CellName(const TDesignShape& shape, int index) { return shape.cellPrefix + std::to_string(index); }

// The masters that view @p viewIndex of cell (lib, cell) places.
std::vector<TMasterRef> MastersOf(const TDesignShape& shape, int lib, int cell, int viewIndex)
{
    std::vector<TMasterRef> masters;
    std::string type = gViewTypeOf(viewIndex);
    std::string placed;
    // Only views 0 and 2 place masters. View 0 places view 1 when the cell has at least two views,
    // else view 0; view 2 places view 2; every other view gets an empty list.
    if (viewIndex == 0)
        placed = shape.viewsPerCell >= 2 ? gViewNameOf(1) : gViewNameOf(0);
    else if (viewIndex == 2)
        placed = gViewNameOf(2);
    else
        return masters;
    for (int k = 0; k < shape.instancesPerView; ++k) {
        // Example with instancesPerView 3, lib 1, cell 5 and cellsPerLibrary 10: cells 6 and 7 of
        // the same library, then cell 5 of library 0. In library 0 the last instance targets cell
        // 8 instead, and targets past the last cell are dropped.
        bool crossLibrary = (k == shape.instancesPerView - 1) && lib > 0;
        if (crossLibrary) {
            masters.push_back({LibraryName(shape, lib - 1), CellName(shape, cell), placed});
        } else if (cell + k + 1 < shape.cellsPerLibrary) {
            masters.push_back({LibraryName(shape, lib), CellName(shape, cell + k + 1), placed});
        }
    }
    return masters;
}

std::vector<TPropertyText> PropertiesOf(const TDesignShape& shape, int cell)
{
    static const TPropertyText kSamples[] = {{"integer", "gen.count", ""},
                                             {"string", "gen.note", "generated"},
                                             {"float", "gen.scale", "1.5"},
                                             {"boolean", "gen.flag", "True"}};
    std::vector<TPropertyText> properties;
    for (int p = 0; p < shape.propertiesPerCell; ++p) {
        // The four samples repeat: p 5 takes the string sample, named gen.note5 with value
        // "generated". Integer samples take the cell index as value, so for cell 7, p 0 gives
        // gen.count0 = "7".
        TPropertyText property = kSamples[p % 4];
        property.name += std::to_string(p);
        if (property.type == "integer")
            property.value = std::to_string(cell);
        properties.push_back(property);
    }
    return properties;
}

void WriteLibrary(const fs::path& folder, const TDesignShape& shape, int lib)
{
    MakeFolder(folder);
    for (int c = 0; c < shape.cellsPerLibrary; ++c) {
        std::string cellName = CellName(shape, c);
        fs::path cellFolder = folder / cellName;
        MakeFolder(cellFolder);
        if (shape.propertiesPerCell > 0)
            WriteNewFile(cellFolder / gPropertiesFileName(), gPropertiesText(PropertiesOf(shape, c)));
        for (int v = 0; v < shape.viewsPerCell; ++v) {
            std::string viewName = gViewNameOf(v);
            std::string viewType = gViewTypeOf(v);
            fs::path viewFolder = cellFolder / viewName;
            MakeFolder(viewFolder);
            WriteNewFile(viewFolder / gMasterTagFileName(), gMasterTagText(gMasterFileName()));
            WriteNewFile(viewFolder / gMasterFileName(), gMasterFileText(viewType));
            std::vector<TMasterRef> masters = MastersOf(shape, lib, c, v);
            if (!masters.empty())
                WriteNewFile(viewFolder / gInstancesFileName(), gInstancesText(masters));
        }
    }
    // Top category c holds the cells j with j % C == c and the sub-category
    // "cat<c>sub", which holds every other one of them.
    int categories = shape.categoriesPerLibrary;
    std::vector<std::string> topCategories;
    for (int k = 0; k < categories; ++k) {
        std::vector<std::string> topCells, subCells;
        for (int c = k; c < shape.cellsPerLibrary; c += categories) {
            topCells.push_back(CellName(shape, c));
            // Example with 3 categories and 10 cells: cat1 holds cells 1, 4 and 7, and cat1sub
            // holds only cell 4, the one at an odd position in that list.
            if (((c - k) / categories) % 2 == 1)
                subCells.push_back(CellName(shape, c));
        }
        std::string top = "cat" + std::to_string(k);
        std::string sub = top + "sub";
        WriteNewFile(folder / gCategoryFileName(top), gCategoryText(topCells, {sub}));
        WriteNewFile(folder / gCategoryFileName(sub), gCategoryText(subCells, {}));
        topCategories.push_back(top);
    }
    // When categoriesPerLibrary is 0 the loop makes no categories, so no category files and no
    // TopCat file are written.
    if (!topCategories.empty())
        WriteNewFile(folder / gTopCategoriesFileName(), gTopCategoriesText(topCategories));
}

// A name such as "lib0" with pid 4242 gives ".lib0.gen-4242": hidden, and specific to this
// process, until the rename gives the library its final name.
std::string TemporaryName(const std::string& name) { return "." + name + ".gen-" + std::to_string(::getpid()); }

} // namespace

TGeneratedDesign gGenerateDesign(const fs::path& outDir, const TDesignShape& shape)
{
    std::string problem = gCheckShape(shape);
    if (!problem.empty())
        Fail(outDir, problem);

    TGeneratedDesign design;
    design.libDefs = outDir / "lib.defs";
    for (int lib = 0; lib < shape.libraries; ++lib)
        design.libraries.push_back(LibraryName(shape, lib));

    std::error_code ec;
    // exists with an error code returns false when the path's state can't be read, so such a path
    // counts as absent.
    if (fs::exists(design.libDefs, ec))
        Fail(design.libDefs, "already exists");
    for (const std::string& name : design.libraries)
        if (fs::exists(outDir / name, ec))
            Fail(outDir / name, "already exists");
    // Recorded before creating, so cleanup removes outDir only when this call made it; fs::remove
    // also leaves it in place if it isn't empty.
    bool createdOutDir = !fs::exists(outDir, ec);
    fs::create_directories(outDir, ec);
    if (ec)
        Fail(outDir, ec.message());

    std::vector<fs::path> written; // temporary or final folders and files to remove on failure
    try {
        for (int lib = 0; lib < shape.libraries; ++lib) {
            const std::string& name = design.libraries[lib];
            fs::path temporary = outDir / TemporaryName(name);
            // The temporary path is recorded before writing, so a partly written library is
            // removed on failure; after the rename the entry becomes the final name.
            written.push_back(temporary);
            WriteLibrary(temporary, shape, lib);
            fs::rename(temporary, outDir / name);
            written.back() = outDir / name;
        }
        std::vector<std::pair<std::string, std::string>> defines;
        for (const std::string& name : design.libraries)
            defines.emplace_back(name, name);
        fs::path temporary = outDir / TemporaryName("lib.defs");
        written.push_back(temporary);
        WriteNewFile(temporary, gLibDefsText(defines));
        fs::rename(temporary, design.libDefs);
        written.back() = design.libDefs;
    } catch (const std::exception& e) {
        for (const fs::path& path : written)
            fs::remove_all(path, ec);
        if (createdOutDir)
            fs::remove(outDir, ec);
        // Errors from Fail and std::filesystem errors, which derive from std::runtime_error, are
        // rethrown unchanged; any other exception is thrown again with outDir named.
        if (dynamic_cast<const std::runtime_error*>(&e))
            throw;
        Fail(outDir, e.what());
    }
    // The cast makes the multiplication 64-bit: 4 libraries x 250 cells x 20 views give 20,000
    // views, and larger shapes cannot overflow int.
    design.cells = static_cast<std::int64_t>(shape.libraries) * shape.cellsPerLibrary;
    design.views = design.cells * shape.viewsPerCell;
    return design;
}

} // namespace cellarium::designgen
