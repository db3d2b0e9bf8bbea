/*
 * Adapts the Available Libraries, Categories and Properties panes to the `window` command target
 * face, so each can be brought forward, have items selected by name, or be dumped as CSV-escaped
 * lines. TPaneWindowTargets owns the three adapters and registers them with the TWindowTargets
 * singleton when constructed. Its destructor unregisters only the slots that still hold its own
 * adapters. The adapters hold their panes through QPointer, so after a pane is destroyed every
 * call on its adapter does nothing or dumps nothing.
 */
#include "panes/PaneWindowTargets.h"

#include "command/WindowCommands.h"
#include "panes/categories/CategoriesWnd.h"
#include "panes/categories/CategoryTreeCtrl.h"
#include "panes/libraries/LibrariesWnd.h"
#include "panes/properties/PropertiesWnd.h"

#include <QDockWidget>
#include <QListWidget>
#include <QPointer>

namespace qor::gui {

namespace {

// No texts give no dump at all rather than an empty string. Otherwise each text is CSV-escaped and
// the texts are joined by line feeds with none after the last, so two texts give "A\nB", where A
// and B are the escaped texts.
std::optional<CStringU> JoinLines(const std::vector<CStringU>& texts)
{
    if (texts.empty())
        return std::nullopt;
    CStringU text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0)
            text += "\n";
        text += gCsvEscape(texts[i]);
    }
    return text;
}

/// Brings the dock holding the pane to the front; a closed dock stays closed.
void ActivatePane(QWidget* pane, QWidget* focus)
{
    if (pane == nullptr)
        return;
    // Only the nearest enclosing dock counts. A hidden dock returns before focus is set, so a
    // closed pane is neither reopened nor focused.
    for (QWidget* up = pane->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(up)) {
            if (dock->isHidden())
                return;
            dock->raise();
            break;
        }
    }
    if (focus != nullptr)
        focus->setFocus(Qt::OtherFocusReason);
}

// Each item is a path of names and only its first name is used; empty items are dropped, so
// {{"a","x"},{},{"b"}} gives {"a","b"}.
std::vector<CStringU> FirstOfEach(const std::vector<std::vector<CStringU>>& items)
{
    std::vector<CStringU> names;
    for (const auto& item : items)
        if (!item.empty())
            names.push_back(item.front());
    return names;
}

class TLibrariesTarget final : public TWindowPaneTarget {
public:
    explicit TLibrariesTarget(TLibrariesWnd& pane) : m_pane(&pane) {}
    void Activate() override
    {
        if (m_pane)
            ActivatePane(m_pane, m_pane->GetList());
    }
    void Select(const std::vector<std::vector<CStringU>>& items) override
    {
        if (m_pane)
            m_pane->SelectByNames(FirstOfEach(items));
    }
    std::optional<CStringU> Dump() override { return m_pane ? gDumpAvailableLibraries(*m_pane) : std::nullopt; }

private:
    // The QPointer becomes null when the pane is destroyed, and every method tests it before
    // touching the pane.
    QPointer<TLibrariesWnd> m_pane;
};

class TCategoriesTarget final : public TWindowPaneTarget {
public:
    explicit TCategoriesTarget(TCategoriesWnd& pane) : m_pane(&pane) {}
    void Activate() override
    {
        if (m_pane)
            ActivatePane(m_pane, m_pane->GetTree());
    }
    void Select(const std::vector<std::vector<CStringU>>& items) override
    {
        if (!m_pane)
            return;
        // Categories are chosen by (category, member) pairs, so only items of exactly two names
        // are used and the rest are ignored.
        std::vector<TCategoryName> pairs;
        for (const auto& item : items)
            if (item.size() == 2)
                pairs.emplace_back(item[0], item[1]);
        m_pane->SelectPairs(pairs);
    }
    std::optional<CStringU> Dump() override { return m_pane ? gDumpCategories(*m_pane) : std::nullopt; }

private:
    QPointer<TCategoriesWnd> m_pane;
};

class TPropertiesTarget final : public TWindowPaneTarget {
public:
    explicit TPropertiesTarget(TPropertiesWnd& pane) : m_pane(&pane) {}
    void Activate() override
    {
        // The pane itself takes focus, since no inner list of it is asked for here.
        if (m_pane)
            ActivatePane(m_pane, m_pane);
    }
    void Select(const std::vector<std::vector<CStringU>>& items) override
    {
        if (m_pane)
            m_pane->SelectByCaptions(FirstOfEach(items));
    }
    std::optional<CStringU> Dump() override { return m_pane ? gDumpProperties(*m_pane) : std::nullopt; }

private:
    QPointer<TPropertiesWnd> m_pane;
};

} // namespace

std::optional<CStringU> gDumpAvailableLibraries(const TLibrariesWnd& pane) { return JoinLines(pane.GetItemTexts()); }

std::optional<CStringU> gDumpCategories(const TCategoriesWnd& pane) { return JoinLines(pane.GetItemTexts()); }

// This dump is empty only when the pane reports no dump rows. Its first line is the caption, then
// one "name,value" line per row, with name and value escaped separately so a comma inside either
// stays inside its field.
std::optional<CStringU> gDumpProperties(const TPropertiesWnd& pane)
{
    CStringU caption;
    std::vector<std::pair<CStringU, CStringU>> rows;
    if (!pane.GetDumpRows(caption, rows))
        return std::nullopt;
    CStringU text = gCsvEscape(caption);
    for (const auto& [name, value] : rows) {
        text += "\n";
        text += gCsvEscape(name);
        text += ",";
        text += gCsvEscape(value);
    }
    return text;
}

TPaneWindowTargets::TPaneWindowTargets(TLibrariesWnd& libraries, TCategoriesWnd& categories, TPropertiesWnd& properties)
    : m_libraries(std::make_unique<TLibrariesTarget>(libraries)),
      m_categories(std::make_unique<TCategoriesTarget>(categories)),
      m_properties(std::make_unique<TPropertiesTarget>(properties))
{
    // The adapters are handed over as raw pointers; the unique_ptr members keep them alive until
    // the destructor takes them out again.
    auto& targets = TWindowTargets::GetInstance();
    targets.SetPane(TWindowPaneId::AvailableLibraries, m_libraries.get());
    targets.SetPane(TWindowPaneId::Categories, m_categories.get());
    targets.SetPane(TWindowPaneId::Properties, m_properties.get());
}

TPaneWindowTargets::~TPaneWindowTargets()
{
    auto& targets = TWindowTargets::GetInstance();
    // A slot is cleared only while it still points at this instance's adapter, so a registration
    // made later by another instance is left in place.
    for (auto [id, target] : {std::pair{TWindowPaneId::AvailableLibraries, m_libraries.get()},
                              std::pair{TWindowPaneId::Categories, m_categories.get()},
                              std::pair{TWindowPaneId::Properties, m_properties.get()}})
        if (targets.GetPane(id) == target)
            targets.SetPane(id, nullptr);
}

} // namespace qor::gui
