#include "panes/CommandTable.h"

#include "panes/GuiContext.h"

#include "platform/ctrl/Translate.h"
#include "resources/ResourceInit.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <map>

namespace qor::gui {

struct TCommandTable::TRow {
    QAction* action = nullptr;
    QString caption;
    QString tooltip;
    QString iconName;
    TCommandHandler handler;
    TCommandUpdateRule rule;
    const QObject* context = nullptr; ///< the pane that added the row; null: the window's own
};

namespace {

// "tooltip\ncaption": the caption follows the line break; a text without one
// is a caption only.
void gSplitText(const char* text, QString& tooltip, QString& caption)
{
    const QString whole = QString::fromUtf8(text);
    const qsizetype lineBreak = whole.indexOf(u'\n');
    if (lineBreak < 0) {
        caption = qlang::gTranslate(whole);
        return;
    }
    tooltip = qlang::gTranslate(whole.left(lineBreak));
    caption = qlang::gTranslate(whole.mid(lineBreak + 1));
}

QString gWithoutMnemonic(QString caption) { return caption.remove(QRegularExpression(QStringLiteral("&(?!&)"))); }

} // namespace

QIcon gCommandIcon(const char* iconName)
{
    if (iconName == nullptr || *iconName == '\0')
        return QIcon();
    const QString name = QString::fromUtf8(iconName);
    if (name.startsWith(u':'))
        return QIcon(name);
    // Looked up once per icon theme: a theme's look-up searches its folders,
    // and a button that shows the icon again (Open, at each change of the
    // selection) would pay it each time.
    static QString theme;
    static std::map<QString, QIcon> icons;
    const QString current = QIcon::themeName() + u'\n' + QIcon::fallbackThemeName();
    if (current != theme) {
        icons.clear();
        theme = current;
    }
    const auto it = icons.find(name);
    if (it != icons.end())
        return it->second;
    return icons.emplace(name, QIcon::fromTheme(name)).first->second;
}

namespace {

// Platforms without a desktop (the offscreen one) search no icon folders at
// all: add the standard ones so the installed themes are found.
void gAddStandardIconFolders()
{
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList standard = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                           QStandardPaths::LocateDirectory);
    bool added = false;
    for (const QString& folder : standard) {
        if (!paths.contains(folder)) {
            paths.append(folder);
            added = true;
        }
    }
    if (added)
        QIcon::setThemeSearchPaths(paths);
}

} // namespace

void gUseDarkIcons(bool dark)
{
    static const bool searched = (gAddStandardIconFolders(), true);
    (void)searched;
    const QString breeze = dark ? QStringLiteral("breeze-dark") : QStringLiteral("breeze");
    // A desktop without an icon theme of its own (or a bare X server, or no
    // screen) gets the installed one; a theme the user chose stays.
    static const bool desktopHasNone = QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor";
    if (desktopHasNone)
        QIcon::setThemeName(breeze);
    QIcon::setFallbackThemeName(breeze);
}

TCommandTable::TCommandTable(const std::vector<TCommandText>& texts, QObject* parent) : QObject(parent)
{
    gInitResources();
    if (QIcon::fallbackThemeName() != u"breeze-dark")
        gUseDarkIcons(false);
    for (const TCommandText& text : texts)
        AddRow(text);
}

QAction* TCommandTable::AddRow(const TCommandText& text)
{
    if (m_rows.count(text.id) != 0)
        return nullptr;
    auto row = std::make_unique<TRow>();
    gSplitText(text.text, row->tooltip, row->caption);
    row->iconName = QString::fromUtf8(text.iconName);
    row->action = new QAction(row->caption, this);
    // A button shows the icon text, which drops the '&' of an access key:
    // a caption that gives one keeps it on its buttons too.
    const QString plain = gWithoutMnemonic(row->caption);
    if (plain != row->caption)
        row->action->setIconText(row->caption);
    row->action->setObjectName(QString::number(text.id));
    row->action->setCheckable(text.checkable);
    row->action->setIcon(gCommandIcon(text.iconName));
    row->action->setStatusTip(row->tooltip);
    const QString title = plain.toHtmlEscaped();
    row->action->setToolTip(
        row->tooltip.isEmpty() ? title : QStringLiteral("<b>%1</b><br>%2").arg(title, row->tooltip.toHtmlEscaped()));
    row->action->setEnabled(false);
    const unsigned id = text.id;
    connect(row->action, &QAction::triggered, this, [this, id] {
        const auto it = m_rows.find(id);
        if (it != m_rows.end() && it->second->handler)
            it->second->handler();
    });
    QAction* action = row->action;
    m_order.push_back(id);
    m_rows.emplace(id, std::move(row));
    return action;
}

QAction* TCommandTable::AddCommand(const TCommandText& text, const QObject* context, TCommandHandler handler,
                                   TCommandUpdateRule rule)
{
    QAction* action = AddRow(text);
    if (action == nullptr)
        return nullptr;
    TRow& row = *m_rows[text.id];
    row.context = context;
    if (context != nullptr && !m_contexts.contains(context)) {
        m_contexts.insert(context);
        connect(context, &QObject::destroyed, this, [this, context] { RemoveCommands(context); });
    }
    SetHandler(text.id, std::move(handler), std::move(rule));
    return action;
}

void TCommandTable::RemoveCommands(const QObject* context)
{
    m_contexts.erase(context);
    for (auto it = m_order.begin(); it != m_order.end();) {
        auto row = m_rows.find(*it);
        if (row->second->context != context) {
            ++it;
            continue;
        }
        delete row->second->action;
        m_rows.erase(row);
        it = m_order.erase(it);
    }
}

TCommandTable::~TCommandTable() = default;

QAction* TCommandTable::GetAction(unsigned id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second->action;
}

bool TCommandTable::SetHandler(unsigned id, TCommandHandler handler, TCommandUpdateRule rule)
{
    const auto it = m_rows.find(id);
    if (it == m_rows.end())
        return false;
    it->second->handler = std::move(handler);
    it->second->rule = std::move(rule);
    UpdateRow(*it->second);
    return true;
}

bool TCommandTable::HasHandler(unsigned id) const
{
    const auto it = m_rows.find(id);
    return it != m_rows.end() && static_cast<bool>(it->second->handler);
}

bool TCommandTable::Execute(unsigned id)
{
    const auto it = m_rows.find(id);
    if (it == m_rows.end())
        return false;
    UpdateRow(*it->second);
    if (!it->second->handler || !it->second->action->isEnabled())
        return false;
    if (it->second->action->isCheckable())
        it->second->action->toggle(); // as a click would, before the handler reads it
    it->second->handler();
    return true;
}

void TCommandTable::UpdateRow(TRow& row)
{
    if (!row.handler) {
        row.action->setEnabled(false);
        return;
    }
    TCommandUpdate state;
    if (row.rule) {
        ++m_ruleRuns;
        state = row.rule();
    }
    row.action->setEnabled(state.enabled);
    if (state.checked && row.action->isCheckable() && row.action->isChecked() != *state.checked) {
        {
            const QSignalBlocker quiet(row.action); // a state, not a click: no toggled()
            row.action->setChecked(*state.checked);
        }
        // Outside the blocker: the widgets that show the action (check boxes,
        // buttons, menu items) must hear of the new state.
        emit row.action->changed();
    }
}

void TCommandTable::UpdateNow()
{
    if (m_updating)
        return; // a rule that pumps events must not start a second pass inside the first
    m_updating = true;
    m_stale = false;
    ++m_passes;
    {
        const TSelectionPass pass; // the rules read one selection
        for (unsigned id : m_order)
            UpdateRow(*m_rows[id]);
    }
    m_updating = false;
}

void TCommandTable::UpdateCommand(unsigned id)
{
    const auto it = m_rows.find(id);
    if (it != m_rows.end())
        UpdateRow(*it->second);
}

void TCommandTable::UpdateContext(const QObject* context)
{
    const TSelectionPass pass;
    for (unsigned id : m_order)
        if (m_rows[id]->context == context)
            UpdateRow(*m_rows[id]);
}

void TCommandTable::StartIdleUpdates()
{
    if (m_idleConnected)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr)
        return;
    // Qt has no idle handlers: the moment the loop is about to wait is the idle
    // moment. A pass runs only after a change: a loop that wakes for a timer or
    // a repaint asks no rule, and a window left alone asks none at all.
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (m_stale)
            UpdateNow();
    });
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(application, &QApplication::focusChanged, this, [this] { m_stale = true; });
        // What the user does with keys and buttons may change what a rule reads
        // without telling (a pane's own selection, a closed pane).
        application->installEventFilter(this);
    }
    m_idleConnected = true;
}

bool TCommandTable::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        m_stale = true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TCommandTable::RefreshIcons()
{
    for (auto& [id, row] : m_rows)
        row->action->setIcon(gCommandIcon(row->iconName.toUtf8().constData()));
}

QString TCommandTable::GetCaption(unsigned id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? QString() : it->second->caption;
}

QString TCommandTable::GetTooltip(unsigned id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? QString() : it->second->tooltip;
}

QString TCommandTable::GetIconName(unsigned id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? QString() : it->second->iconName;
}

std::vector<unsigned> TCommandTable::GetIds() const { return m_order; }

} // namespace qor::gui
