#pragma once
/// @file LookTables.h
/// @brief The static tables that say what each application look is.
///
/// A look is a command id from 32905 to 32916. The tables are built on first
/// use, never change afterwards and live until the program ends. Readers that
/// may meet an id without a row use the gFind... functions, which answer
/// "not found" instead of throwing; the map accessors are for code that
/// iterates the tables.

#include "panes/TableTab.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace qor::gui {

constexpr unsigned cLookFirst = 32905;   ///< Office 2010 Blue
constexpr unsigned cLookLast = 32916;    ///< Windows 7 Scenic
constexpr unsigned cDefaultLook = 32913; ///< Visual Studio 2015 Blue
constexpr unsigned cDarkLook = 32914;    ///< Visual Studio 2015 Dark

/// @brief Style family and variant of a look as the ribbon's style choice shows them.
/// Families: 0 Office 2010, 1 Office 2013, 2 Visual Studio 2015, 3 Windows 7;
/// variant -1 means the family has no variant list (Windows 7).
struct TLookStyle {
    int family = 0;
    int variant = 0;
    bool operator==(const TLookStyle&) const = default;
};

/// @brief The six theme numbers of a look, one per group of controls.
struct TLookThemeNumbers {
    unsigned propertyGrid = 0;  ///< Properties pane grid
    unsigned table = 0;         ///< the three object tables
    unsigned tabAppearance = 0; ///< tab strip of the tables
    unsigned control = 0;       ///< category tree, backstage pages and their controls
    unsigned dockingPane = 0;   ///< docking panes
    unsigned commandBars = 0;   ///< command bars, ribbon, backstage view
    bool operator==(const TLookThemeNumbers&) const = default;
};

/// @brief Look id -> name of the look's theme resource (twelve rows).
const std::map<unsigned, std::u16string>& gLookThemeResources();
/// @brief Look id -> style family and variant (twelve rows).
const std::map<unsigned, TLookStyle>& gLookStyles();
/// @brief Look id -> six theme numbers (twelve rows).
const std::map<unsigned, TLookThemeNumbers>& gLookThemeNumbers();
/// @brief Version-control object kind (library, cell, view) -> its table's tab.
/// A file has no entry.
const std::unordered_map<qvcs::TVcsObjectType, TTableTab>& gObjectTypeToTab();

/// @brief True when the id has a row in the look tables (32905..32916).
bool gIsKnownLook(unsigned look);
/// @brief Theme resource name of a look; null when the id has no row.
const std::u16string* gFindLookThemeResource(unsigned look);
/// @brief Family and variant of a look; empty when the id has no row.
std::optional<TLookStyle> gFindLookStyle(unsigned look);
/// @brief Theme numbers of a look; null when the id has no row.
const TLookThemeNumbers* gFindLookThemeNumbers(unsigned look);
/// @brief Table tab of an object kind; empty for a kind without an entry.
std::optional<TTableTab> gFindTabOfObjectType(qvcs::TVcsObjectType kind);

} // namespace qor::gui
