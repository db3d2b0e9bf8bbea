#pragma once
/// @file CommandTable.h
/// @brief The one table of the window's commands: id -> QAction, tooltip
/// (also the status-bar prompt), caption, icon name, handler and update rule.
///
/// The ribbon, its popups, the tables' context menus and the panes' toolbars
/// and menus show the actions of this table; nobody else sets their enabled
/// or checked state. A row without a handler is disabled. One update pass,
/// run when the event loop is about to wait (and on demand), asks every row's
/// update rule for its state.
///
/// The window's own rows are made from the texts given to the constructor;
/// a later part attaches with SetHandler(id, handler, rule) once its window
/// exists, for example
///   table.SetHandler(cmd::cCopy, [this] { OnCopy(); }, [this] { return CopyRule(); });
/// A pane adds its own rows with AddCommand, naming itself as their context:
/// the rows go when the pane goes, and UpdateContext runs the pass over just
/// its rows when its state changed. A handler builds its command text and
/// runs it through the command road.

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QIcon;

namespace qor::gui {

/// @brief What an update rule decides for one command.
struct TCommandUpdate {
    bool enabled = true;
    std::optional<bool> checked; ///< empty: the check mark is left as it is
};

using TCommandHandler = std::function<void()>;
using TCommandUpdateRule = std::function<TCommandUpdate()>;

/// @brief The fixed part of a row: texts and icon.
struct TCommandText {
    unsigned id = 0;
    const char* text = "";     ///< "tooltip\ncaption" (caption only when there is no line break)
    const char* iconName = ""; ///< freedesktop icon name or ":/icons/<file>.svg"; empty: none
    bool checkable = false;
};

/// @brief An icon by name: a resource path as it is, else the desktop's icon
/// theme (Breeze is installed as the fallback theme). Null icon for "".
QIcon gCommandIcon(const char* iconName);

/// @brief Chooses the light or dark variant of the installed fallback icon
/// theme (Breeze), so icons stay visible on a dark look.
void gUseDarkIcons(bool dark);

class TCommandTable : public QObject {
public:
    /// @brief Builds one action per row of texts (the first of a repeated id
    /// counts), all disabled.
    explicit TCommandTable(const std::vector<TCommandText>& texts = {}, QObject* parent = nullptr);
    ~TCommandTable() override;

    /// @brief The action of an id; null for an id without a row.
    QAction* GetAction(unsigned id) const;
    /// @brief Whether the table has a row for id.
    bool HasCommand(unsigned id) const { return GetAction(id) != nullptr; }
    /// @brief Attaches the handler and its update rule to an id; an empty rule
    /// means "always enabled". Replaces an earlier handler. Unknown ids are
    /// ignored (returns false).
    bool SetHandler(unsigned id, TCommandHandler handler, TCommandUpdateRule rule = {});
    /// @brief Adds a row owned by context (a pane) with its handler and rule
    /// and returns its action; the row goes when context is destroyed. An id
    /// that already has a row keeps it (null is returned).
    QAction* AddCommand(const TCommandText& text, const QObject* context, TCommandHandler handler,
                        TCommandUpdateRule rule = {});
    /// @brief Removes the rows that context added (it is going).
    void RemoveCommands(const QObject* context);
    /// @brief Whether a handler is attached to the id.
    bool HasHandler(unsigned id) const;
    /// @brief Runs the handler of id when the row is enabled after an update
    /// of that row. @return whether the handler ran.
    bool Execute(unsigned id);

    /// @brief The update pass: every row's rule decides its state now.
    void UpdateNow();
    /// @brief The update pass over one row (the id's state changed now).
    void UpdateCommand(unsigned id);
    /// @brief The update pass over the rows that context added.
    void UpdateContext(const QObject* context);
    /// @brief Asks for an update pass when the event loop next waits:
    /// something the rules read has changed (a command ended, the selection,
    /// a command state).
    void Invalidate() { m_stale = true; }
    /// @brief Runs the update pass when the event loop is about to wait and
    /// something changed since the last pass: Invalidate was called, the
    /// focus moved, or the user pressed a key or a mouse button. A window
    /// left alone runs none.
    void StartIdleUpdates();
    /// @brief Looks every row's icon up again (after the icon theme changed).
    void RefreshIcons();
    /// @brief Number of update passes run so far (for tests).
    int GetUpdatePassCount() const { return m_passes; }
    /// @brief Number of rules asked so far, by passes and single rows (for tests).
    int GetRuleRunCount() const { return m_ruleRuns; }

    /// @brief The translated caption (with its "&" mnemonic), tooltip and
    /// status prompt of an id; empty for an unknown id.
    QString GetCaption(unsigned id) const;
    QString GetTooltip(unsigned id) const;
    /// @brief The icon name of the row; empty when it has none.
    QString GetIconName(unsigned id) const;
    /// @brief Every id with a row, in table order.
    std::vector<unsigned> GetIds() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TRow;
    QAction* AddRow(const TCommandText& text);
    void UpdateRow(TRow& row);

    std::map<unsigned, std::unique_ptr<TRow>> m_rows;
    std::vector<unsigned> m_order;
    std::set<const QObject*> m_contexts;
    bool m_updating = false;
    bool m_idleConnected = false;
    bool m_stale = true; ///< a pass is due when the loop next waits
    int m_passes = 0;
    int m_ruleRuns = 0;
};

/// @brief One of a pane's own commands: its row and the pane's handler.
template <class TPane>
struct TPaneCommand {
    TCommandText text;
    void (TPane::*handler)();
};

/// @brief Adds a pane's commands to table with the pane as their context:
/// each runs its handler on the pane and takes its state from the pane's
/// rule, asked with the command's id. @return the actions added, in order
/// (an id the table has already is passed over)
template <class TPane, std::size_t N>
std::vector<QAction*> gAddPaneCommands(TCommandTable& table, TPane* pane, const TPaneCommand<TPane> (&commands)[N],
                                       TCommandUpdate (TPane::*rule)(unsigned) const)
{
    std::vector<QAction*> added;
    for (const TPaneCommand<TPane>& command : commands)
        if (QAction* action = table.AddCommand(
                command.text, pane, [pane, handler = command.handler] { (pane->*handler)(); },
                [pane, rule, id = command.text.id] { return (pane->*rule)(id); }))
            added.push_back(action);
    return added;
}

} // namespace qor::gui
