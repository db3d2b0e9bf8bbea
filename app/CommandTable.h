#pragma once
/// @file CommandTable.h
/// @brief The one table of the window's commands: id -> QAction, tooltip
/// (also the status-bar prompt), caption, icon name, handler and update rule.
///
/// The ribbon, its popups and the tables' context menus show the actions of
/// this table; nobody else sets their enabled or checked state. A row without
/// a handler is disabled. One update pass, run when the event loop is about
/// to wait (and on demand), asks every row's update rule for its state.
///
/// How a later part attaches: it calls SetHandler(id, handler, rule) once its
/// window exists, for example
///   table.SetHandler(cmd::cCopy, [this] { OnCopy(); }, [this] { return CopyRule(); });
/// A handler builds its command text and runs it through ExecuteCommand.
/// The texts and icon names come from CommandTexts.cpp (one row per id).

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

/// @brief The texts of every command id of the window, in id order of their rows.
const std::vector<TCommandText>& gCommandTexts();

/// @brief An icon by name: a resource path as it is, else the desktop's icon
/// theme (Breeze is installed as the fallback theme). Null icon for "".
QIcon gCommandIcon(const char* iconName);

/// @brief Chooses the light or dark variant of the installed fallback icon
/// theme (Breeze), so icons stay visible on a dark look.
void gUseDarkIcons(bool dark);

class TCommandTable : public QObject {
public:
    /// @brief Builds one action per row of gCommandTexts, all disabled.
    explicit TCommandTable(QObject* parent = nullptr);
    ~TCommandTable() override;

    /// @brief The action of an id; null for an id without a row.
    QAction* GetAction(unsigned id) const;
    /// @brief Whether the table has a row for id.
    bool HasCommand(unsigned id) const { return GetAction(id) != nullptr; }
    /// @brief Attaches the handler and its update rule to an id; an empty rule
    /// means "always enabled". Replaces an earlier handler. Unknown ids are
    /// ignored (returns false).
    bool SetHandler(unsigned id, TCommandHandler handler, TCommandUpdateRule rule = {});
    /// @brief Whether a handler is attached to the id.
    bool HasHandler(unsigned id) const;
    /// @brief Runs the handler of id when the row is enabled after an update
    /// of that row. @return whether the handler ran.
    bool Execute(unsigned id);

    /// @brief The update pass: every row's rule decides its state now.
    void UpdateNow();
    /// @brief Runs the update pass whenever the event loop is about to wait.
    void StartIdleUpdates();
    /// @brief Looks every row's icon up again (after the icon theme changed).
    void RefreshIcons();
    /// @brief Number of update passes run so far (for tests).
    int GetUpdatePassCount() const { return m_passes; }

    /// @brief The translated caption (with its "&" mnemonic), tooltip and
    /// status prompt of an id; empty for an unknown id.
    QString GetCaption(unsigned id) const;
    QString GetTooltip(unsigned id) const;
    /// @brief The icon name of the row; empty when it has none.
    QString GetIconName(unsigned id) const;
    /// @brief Every id with a row, in table order.
    std::vector<unsigned> GetIds() const;

private:
    struct TRow;
    void UpdateRow(TRow& row);

    std::map<unsigned, std::unique_ptr<TRow>> m_rows;
    std::vector<unsigned> m_order;
    bool m_updating = false;
    bool m_idleConnected = false;
    int m_passes = 0;
};

} // namespace qor::gui
