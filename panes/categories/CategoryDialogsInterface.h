#pragma once
// What the Categories pane asks of its dialogs. The dialogs only gather
// names and options; the pane turns them into command texts.

#include "foundation/CStringU.h"

#include <memory>
#include <vector>

class QWidget;

namespace qor::core {
class TCategory;
class TContainerDmObject;
} // namespace qor::core

namespace qor::gui {

struct TCategoryNewResult {
    CStringU name;
    std::vector<CStringU> cells;      ///< cell names, in list order
    std::vector<CStringU> categories; ///< category names, in list order
    bool manage = false;
};

struct TCategoryEditResult {
    std::vector<CStringU> cellsToAdd, cellsToRemove;
    std::vector<CStringU> categoriesToAdd, categoriesToRemove;
};

struct TCategoryCopyResult {
    CStringU library; ///< the destination as chosen or typed
    CStringU newName;
    bool overwrite = false;
    bool manage = false;
};

struct TCategoryRenameResult {
    CStringU newName;
    bool overwrite = false;
};

/// @brief The four category dialogs; each returns true on OK.
class TCategoryDialogs {
public:
    virtual ~TCategoryDialogs() = default;
    virtual bool RunNew(QWidget* parent, const std::shared_ptr<qor::core::TContainerDmObject>& library,
                        TCategoryNewResult& result) = 0;
    virtual bool RunEdit(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                         TCategoryEditResult& result) = 0;
    virtual bool RunCopy(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                         TCategoryCopyResult& result) = 0;
    virtual bool RunRename(QWidget* parent, const std::shared_ptr<qor::core::TCategory>& category,
                           TCategoryRenameResult& result) = 0;
};

} // namespace qor::gui
