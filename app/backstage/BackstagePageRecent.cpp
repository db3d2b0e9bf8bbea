/*
 * Shows a recent list kept in the profile as a list widget: pinned rows first, then a separator
 * row, then the rest, each row holding its slot in the profile list under cSlotRole. The base
 * class reads, rebuilds and writes the list and runs the context menu for pin, unpin and remove.
 * The files and folders subclasses differ in profile section, in what they add when a new library
 * definition file is announced, and in what a click does. The list is reread on every show, and
 * each change writes the profile before rebuilding.
 */
#include "app/backstage/BackstagePageRecent.h"

#include "app/backstage/LibDefsOpenDialog.h"
#include "command/LibDefsCommandTexts.h"
#include "foundation/CStringUQt.h"
#include "foundation/Format.h"
#include "platform/ctrl/Translate.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

namespace qor::gui {

namespace {

// Rows store their profile slot under this role; the separator row stores -1.
constexpr int cSlotRole = Qt::UserRole;

// Any command other than pin or unpin gets the Remove text.
const char* gMenuText(unsigned command)
{
    switch (command) {
    case TBackstagePageRecent::cCmdPin:
        return "__$$Translatable$$_&Pin";
    case TBackstagePageRecent::cCmdUnpin:
        return "__$$Translatable$$_&Unpin";
    default:
        return "__$$Translatable$$_&Remove";
    }
}

} // namespace

// Only '/' splits: "/x/y/lib.defs" gives {"lib.defs", "/x/y"}, while a text with no '/' gives
// itself and an empty folder.
std::pair<QString, QString> gSplitRecentCaption(const QString& caption)
{
    const qsizetype slash = caption.lastIndexOf(u'/');
    if (slash < 0)
        return {caption, QString()};
    return {caption.mid(slash + 1), caption.left(slash)};
}

TBackstagePageRecent::TBackstagePageRecent(const TBackstageContext& context, const QString& section,
                                           const QString& entryName, const char* caption, QWidget* parent)
    : TBackstagePage(cId, parent), m_context(context), m_recent(*context.profile, section, entryName)
{
    // The caption is plain text in a title font, above a horizontal separator and the list, which
    // takes all remaining height.
    auto* label = gTranslatable(new QLabel(this), caption);
    gNamed(label, cLabelId);
    label->setTextFormat(Qt::PlainText);
    label->setFont(gMakeTitleFont(25, 20));
    auto* separator = new QFrame(this);
    gNamed(separator, cSeparatorId);
    separator->setFrameShape(QFrame::HLine);
    m_list = new QListWidget(this);
    gNamed(m_list, cListId);
    m_list->setIconSize(QSize(32, 32));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(separator);
    layout->addWidget(m_list, 1);

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The separator row has no flags, so clicking it runs nothing.
        if (item->flags() & Qt::ItemIsSelectable)
            OnItemClick();
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ShowItemMenu(position); });
    // The filter lets Return and Enter on the list open the current row.
    m_list->installEventFilter(this);
    OnSetActive();
}

bool TBackstagePageRecent::eventFilter(QObject* watched, QEvent* event)
{
    // Only a selectable current row reacts, so Enter on the separator falls through to the base
    // filter like any other key.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QListWidgetItem* item = m_list->currentItem();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && item != nullptr &&
            (item->flags() & Qt::ItemIsSelectable)) {
            m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
            OnItemClick();
            // Returning true consumes the key, so the list does not handle it as well.
            return true;
        }
    }
    return TBackstagePage::eventFilter(watched, event);
}

void TBackstagePageRecent::showEvent(QShowEvent* event)
{
    // Rereading the profile on every show makes changes made outside this page appear.
    OnSetActive(); // another window of the program may have changed the profile
    TBackstagePage::showEvent(event);
}

void TBackstagePageRecent::OnSetActive()
{
    m_recent.ReadList();
    RebuildList();
}

void TBackstagePageRecent::AddToList(const QString& path) { m_recent.Add(path); }

void TBackstagePageRecent::AddRow(int slot)
{
    // Example of the two-line text: a missing "/x/y/lib.defs" that is pinned shows "lib.defs
    // (pinned)" over "/x/y (missing)"; a missing file with no folder shows "(missing)" alone.
    const TRecentFileListItem* entry = m_recent.GetItem(slot);
    const QString path = m_recent.GetName(slot);
    const auto [name, folder] = gSplitRecentCaption(path);
    const QFileInfo info(path);
    const bool missing = !info.exists();
    QString second = folder;
    if (missing)
        second = folder.isEmpty()
                     ? qlang::gTranslate("__$$Translatable$$_(missing)")
                     : gToQString(gFormat(qlang::gTranslateU("__$$Translatable$$_%s (missing)"), gFromQString(folder)));
    QString first = name;
    if (entry->pinned)
        first += QStringLiteral("  ") + qlang::gTranslate("__$$Translatable$$_(pinned)");
    auto* item = new QListWidgetItem(first + u'\n' + second, m_list);
    item->setData(cSlotRole, slot);
    item->setToolTip(path);
    // One icon provider serves every row; missing files get the generic file icon, since their own
    // icon cannot be looked up.
    static const QFileIconProvider icons;
    item->setIcon(missing ? icons.icon(QFileIconProvider::File) : icons.icon(info));
    // Missing rows use the palette's disabled text brush, which is why a theme change rebuilds the
    // list.
    if (missing)
        item->setForeground(m_list->palette().brush(QPalette::Disabled, QPalette::Text));
}

void TBackstagePageRecent::RebuildList()
{
    // The selection is remembered by path, not by row, because pinning or removing moves rows
    // around.
    const QListWidgetItem* selected = m_list->currentItem();
    const QString remembered = selected && (selected->flags() & Qt::ItemIsSelectable)
                                   ? m_recent.GetName(selected->data(cSlotRole).toInt())
                                   : QString();
    m_list->clear();

    // Both passes stop at the first empty slot, as a hand-edited profile with
    // a gap shows only what comes before it.
    bool unpinnedMet = false;
    // The first pass adds the pinned rows and notes whether any unpinned entry exists.
    for (int slot = 0; slot < TRecentFileList::cSize && m_recent.GetItem(slot); ++slot) {
        if (m_recent.GetItem(slot)->pinned)
            AddRow(slot);
        else
            unpinnedMet = true;
    }
    // A separator appears only when both groups have rows: count above 0 means a pinned row was
    // added.
    if (m_list->count() > 0 && unpinnedMet) {
        auto* separator = new QListWidgetItem(m_list);
        separator->setFlags(Qt::NoItemFlags);
        separator->setData(cSlotRole, -1);
        separator->setSizeHint(QSize(1, 9));
        auto* line = new QFrame(m_list);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        m_list->setItemWidget(separator, line);
    }
    for (int slot = 0; slot < TRecentFileList::cSize && m_recent.GetItem(slot); ++slot)
        if (!m_recent.GetItem(slot)->pinned)
            AddRow(slot);

    // Every row whose path matches is made current, so the last match stays selected.
    if (!remembered.isEmpty())
        for (int row = 0; row < m_list->count(); ++row)
            if (GetSlot(row) >= 0 && m_recent.GetName(GetSlot(row)) == remembered)
                m_list->setCurrentRow(row);
    m_list->update();
}

int TBackstagePageRecent::GetSlot(int row) const
{
    // A row outside the list gives -1, the same as the separator.
    const QListWidgetItem* item = m_list->item(row);
    return item ? item->data(cSlotRole).toInt() : -1;
}

std::vector<unsigned> TBackstagePageRecent::GetItemMenu(int row) const
{
    const int slot = GetSlot(row);
    const TRecentFileListItem* entry = m_recent.GetItem(slot);
    if (slot < 0 || entry == nullptr)
        return {};
    // Example: a pinned entry offers Unpin and Remove, an unpinned one Pin and Remove.
    return {entry->pinned ? cCmdUnpin : cCmdPin, cCmdRemove};
}

void TBackstagePageRecent::OnItemMenuCommand(int row, unsigned command)
{
    const int slot = GetSlot(row);
    TRecentFileListItem* entry = m_recent.GetItem(slot);
    if (slot < 0 || entry == nullptr)
        return;
    if (command == cCmdPin || command == cCmdUnpin) {
        const bool pin = command == cCmdPin;
        // Pinning a pinned entry, or unpinning an unpinned one, returns before the profile is
        // written.
        if (entry->pinned == pin)
            return;
        entry->pinned = pin;
    } else if (command == cCmdRemove) {
        // The pin flag is cleared before the entry is removed from the list.
        entry->pinned = false;
        m_recent.Remove(slot);
    } else {
        return;
    }
    // The profile is written only after a change, then rows are rebuilt from the changed list.
    m_recent.WriteList();
    RebuildList();
}

void TBackstagePageRecent::ShowItemMenu(const QPoint& position)
{
    // The request position is in viewport coordinates, so the row is looked up there and the menu
    // is mapped from the viewport.
    const QListWidgetItem* item = m_list->itemAt(position);
    if (item == nullptr)
        return;
    const int row = m_list->row(item);
    const std::vector<unsigned> commands = GetItemMenu(row);
    if (commands.empty())
        return; // the separator has no menu
    QMenu menu(this);
    for (unsigned command : commands)
        menu.addAction(qlang::gTranslate(gMenuText(command)))->setData(command);
    if (const QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(position)))
        OnItemMenuCommand(row, chosen->data().toUInt());
}

void TBackstagePageRecent::SetTheme(unsigned theme)
{
    TBackstagePage::SetTheme(theme);
    RebuildList(); // missing entries take the new look's grey
}

void TBackstagePageRecent::Retranslate()
{
    // Rows hold translated words such as "(pinned)" and "(missing)", so they are rebuilt in the
    // new language.
    TBackstagePage::Retranslate();
    RebuildList();
}

// ---- recent files -------------------------------------------------------------

TBackstagePageRecentFiles::TBackstagePageRecentFiles(const TBackstageContext& context, QWidget* parent)
    : TBackstagePageRecent(context, QStringLiteral("Recent File List"), QStringLiteral("File"),
                           "__$$Translatable$$_Recent Library Definitions", parent)
{}

void TBackstagePageRecentFiles::OnMessage(const TRecentLibDefsAddedMsg& message)
{
    // The announced file goes into the files list, and the profile is written before the rows are
    // rebuilt.
    AddToList(gToQString(message.path));
    m_recent.WriteList();
    RebuildList();
}

void TBackstagePageRecentFiles::OnItemClick()
{
    // The backstage closes before the row is checked, so even a click on a row without an entry
    // closes it.
    if (m_context.closeBackstage)
        m_context.closeBackstage();
    const QListWidgetItem* item = m_list->currentItem();
    const int slot = item ? item->data(cSlotRole).toInt() : -1;
    if (slot < 0 || m_recent.GetItem(slot) == nullptr)
        return;
    const QString path = m_recent.GetName(slot);
    // The open command runs with its result shown; the path is then passed to Add again and the
    // list written and rebuilt.
    m_context.run(gBuildLibDefsOpenCommand(gFromQString(path)), eResultShown);
    m_recent.Add(path);
    m_recent.WriteList();
    RebuildList();
}

// ---- recent folders -----------------------------------------------------------

TBackstagePageRecentFolders::TBackstagePageRecentFolders(const TBackstageContext& context, QWidget* parent)
    : TBackstagePageRecent(context, QStringLiteral("Recent Folder List"), QStringLiteral("Folder"),
                           "__$$Translatable$$_Recent Folders", parent)
{}

void TBackstagePageRecentFolders::OnMessage(const TRecentLibDefsAddedMsg& message)
{
    // The folder recorded is the file's absolute parent, e.g. "/x/y/lib.defs" gives "/x/y".
    AddToList(QFileInfo(gToQString(message.path)).absolutePath());
    m_recent.WriteList();
    RebuildList();
}

void TBackstagePageRecentFolders::OnItemClick()
{
    const QListWidgetItem* item = m_list->currentItem();
    const int slot = item ? item->data(cSlotRole).toInt() : -1;
    // A valid row opens the browse dialog in that folder, and a false return keeps the backstage
    // open; with no valid row the backstage closes without a dialog.
    if (slot >= 0 && m_recent.GetItem(slot) != nullptr &&
        !gBrowseLibDefsFile(m_recent.GetName(slot), this, m_context.run))
        return; // cancelled: the backstage stays open
    if (m_context.closeBackstage)
        m_context.closeBackstage();
}

} // namespace qor::gui
