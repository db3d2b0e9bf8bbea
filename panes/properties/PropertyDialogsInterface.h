#pragma once
// What the Properties pane asks of its dialogs. The dialogs only gather the
// input; the pane builds and runs the command texts.

#include "foundation/CStringU.h"

class QWidget;

namespace qor::gui {

struct TPropertyNewResult {
    CStringU name;
    CStringU typeName; ///< a name of the property type table
    CStringU value;
    bool overwrite = false;
};

/// @brief Modes of the new-name dialog.
enum TPropertyNameMode : int { ePropertyNameDuplicate = 0, ePropertyNamePasteAs = 1, ePropertyNameRename = 2 };

struct TPropertyNameResult {
    CStringU newName;
    bool overwrite = false;
};

class TPropertyDialogs {
public:
    virtual ~TPropertyDialogs() = default;
    /// @brief The New Property dialog under the title; true on OK.
    virtual bool RunNew(QWidget* parent, const CStringU& title, TPropertyNewResult& result) = 0;
    /// @brief The new-name dialog in a mode, proposing a name made from name.
    virtual bool RunNewName(QWidget* parent, const CStringU& name, TPropertyNameMode mode,
                            TPropertyNameResult& result) = 0;
};

} // namespace qor::gui
