#pragma once
// A small design on disk for the action tests: libraries, cells and views in
// a private temporary folder, opened through the model, and a recorder of
// the change messages the model sends.

#include "platform/core/TChangeMessages.h"
#include "platform/core/TCore.h"
#include "platform/core/TMessageBroadcaster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cellarium::test {

namespace fs = std::filesystem;

/// @brief Writes design folders and files in the documented formats.
class TDesignWriter {
public:
    explicit TDesignWriter(fs::path root) : m_root(std::move(root)) {}
    const fs::path& Root() const { return m_root; }

    /// @brief A view with its master files and, when given, the masters it places
    /// ("lib cell view" each).
    void View(const std::string& lib, const std::string& cell, const std::string& view, const std::string& type,
              const std::vector<std::string>& masters = {});
    void Category(const std::string& lib, const std::string& name, const std::vector<std::string>& cells);
    /// @brief lib.defs defining each library by its relative folder name.
    fs::path LibDefs(const std::vector<std::string>& libraries, const std::string& extra = {});
    static void Write(const fs::path& path, const std::string& text);
    static std::string Read(const fs::path& path);

private:
    fs::path m_root;
};

/// @brief Every file and folder below a root, with file contents, to show
/// that a failed action left the disk as it was.
std::map<std::string, std::string> gSnapshot(const fs::path& root);

/// @brief Records the model's object, library definitions and category
/// messages in arrival order as "kind name" texts ("create lib/cell",
/// "destroy lib/cell", "modify1 lib/cell/view", "libdefs0 lib", "prelibdefs2 lib").
class TMessageLog
    : qor::core::TMessageListener<qor::core::TPostCreateMessage<qor::core::TDmObject>>,
      qor::core::TMessageListener<qor::core::TPreDestroyMessage<qor::core::TDmObject>>,
      qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>>,
      qor::core::TMessageListener<qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>>,
      qor::core::TMessageListener<qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>>,
      qor::core::TMessageListener<
          qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>> {
public:
    std::vector<std::string> entries;

private:
    void OnMessage(const qor::core::TPostCreateMessage<qor::core::TDmObject>& m) override;
    void OnMessage(const qor::core::TPreDestroyMessage<qor::core::TDmObject>& m) override;
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TDmObject, qor::core::eObjectContentsChanged>& m) override;
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryAdded>& m) override;
    void
    OnMessage(const qor::core::TPreModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>& m) override;
    void
    OnMessage(const qor::core::TPostModifyMessage<qor::core::TLibDefs, qor::core::eLibDefsLibraryRemoved>& m) override;
};

/// @brief "lib", "lib/cell" or "lib/cell/view" of a model object.
std::string gSlashName(const qor::core::TDmObject& object);

/// @brief A fresh model over a private folder, removed afterwards.
///
/// The design: libraries "base" and "top".
///   base/inv: symbol, schematic (places base/nand symbol), layout
///   base/nand: symbol, layout
///   top/chip: schematic (places base/inv symbol, base/nand symbol), layout
///   top/pad: symbol
///   category top/logic.Cat holds chip and pad.
class TActionsTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    /// @brief Opens the design written so far (again).
    void Open();
    qor::core::TContainerPtr Cell(const char* lib, const char* cell);
    qor::core::TContainerPtr View(const char* lib, const char* cell, const char* view);
    qor::core::TContainerPtr Library(const char* lib);
    /// @brief The masters a view places on disk, as "lib cell view" lines.
    std::vector<std::string> Masters(const char* lib, const char* cell, const char* view);

    fs::path m_root;
    std::unique_ptr<TDesignWriter> m_design;
};

} // namespace cellarium::test
