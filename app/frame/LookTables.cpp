/*
 * Holds the lookup tables that map a look id (32905..32916) to its theme resource name, its style
 * pair and its per-control theme numbers, plus the table from version-control object kind to table
 * tab. Each table is a function-local static, built on first use and returned by reference. The
 * gFind functions wrap the lookups so that an unknown key gives a null pointer or an empty
 * optional. gIsKnownLook consults the style table, so an id counts as a look only when it has a
 * style row.
 */
#include "app/frame/LookTables.h"

namespace qor::gui {

namespace {

// The looks of one family share their theme numbers; only the resource differs.
constexpr TLookThemeNumbers cOffice2010{8, 10, 6, 7, 16, 6};
constexpr TLookThemeNumbers cOffice2013{12, 4, 14, 12, 19, 12};
constexpr TLookThemeNumbers cVisualStudio2015{13, 8, 15, 16, 21, 16};
constexpr TLookThemeNumbers cWindows7{1, 10, 6, 6, 8, 6};

// Returns a pointer into the static map, valid for the program's life, or null when the key is
// missing.
template <typename Map>
auto gFindIn(const Map& map, unsigned key) -> const typename Map::mapped_type*
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

const std::map<unsigned, std::u16string>& gLookThemeResources()
{
    static const std::map<unsigned, std::u16string> table{
        {32905, u"OFFICE2010BLUE_INI"},        {32906, u"OFFICE2010SILVER_INI"},
        {32907, u"OFFICE2010BLACK_INI"},       {32908, u"OFFICE2013WORD_INI"},
        {32909, u"OFFICE2013EXCEL_INI"},       {32910, u"OFFICE2013ACCESS_INI"},
        {32911, u"OFFICE2013POWERPOINT_INI"},  {32912, u"OFFICE2013ONENOTE_INI"},
        {32913, u"VISUALSTUDIO2015BLUE_INI"},  {32914, u"VISUALSTUDIO2015DARK_INI"},
        {32915, u"VISUALSTUDIO2015LIGHT_INI"}, {32916, u"WINDOWS7BLUE_INI"},
    };
    return table;
}

const std::map<unsigned, TLookStyle>& gLookStyles()
{
    // The first number groups the looks as the theme-number families do (0 Office 2010 through 3
    // Windows 7); the second counts within the group, and the lone Windows 7 look has -1.
    static const std::map<unsigned, TLookStyle> table{
        {32905, {0, 0}}, {32906, {0, 1}}, {32907, {0, 2}}, {32908, {1, 0}}, {32909, {1, 1}}, {32910, {1, 2}},
        {32911, {1, 3}}, {32912, {1, 4}}, {32913, {2, 0}}, {32914, {2, 1}}, {32915, {2, 2}}, {32916, {3, -1}},
    };
    return table;
}

const std::map<unsigned, TLookThemeNumbers>& gLookThemeNumbers()
{
    static const std::map<unsigned, TLookThemeNumbers> table{
        {32905, cOffice2010},       {32906, cOffice2010},       {32907, cOffice2010},       {32908, cOffice2013},
        {32909, cOffice2013},       {32910, cOffice2013},       {32911, cOffice2013},       {32912, cOffice2013},
        {32913, cVisualStudio2015}, {32914, cVisualStudio2015}, {32915, cVisualStudio2015}, {32916, cWindows7},
    };
    return table;
}

const std::unordered_map<qvcs::TVcsObjectType, TTableTab>& gObjectTypeToTab()
{
    static const std::unordered_map<qvcs::TVcsObjectType, TTableTab> table{
        {qvcs::eVcsLibrary, eLibrariesTab}, {qvcs::eVcsCell, eCellsTab}, {qvcs::eVcsCellView, eViewsTab}};
    return table;
}

bool gIsKnownLook(unsigned look) { return gLookStyles().count(look) != 0; }

const std::u16string* gFindLookThemeResource(unsigned look) { return gFindIn(gLookThemeResources(), look); }

std::optional<TLookStyle> gFindLookStyle(unsigned look)
{
    if (const TLookStyle* style = gFindIn(gLookStyles(), look))
        return *style;
    return std::nullopt;
}

const TLookThemeNumbers* gFindLookThemeNumbers(unsigned look) { return gFindIn(gLookThemeNumbers(), look); }

std::optional<TTableTab> gFindTabOfObjectType(qvcs::TVcsObjectType kind)
{
    const auto& table = gObjectTypeToTab();
    const auto it = table.find(kind);
    // Object kinds other than library, cell and cell view have no tab.
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

} // namespace qor::gui
