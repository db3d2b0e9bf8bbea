#include "platform/log/LogView.h"

#include "platform/log/LineBreaks.h"
#include "platform/log/Log.h"
#include "platform/log/LogLink.h"
#include "platform/log/LogMessage.h"
#include "platform/log/PaneCut.h"
#include "platform/log/TclQuotingHook.h"

#include "foundation/MessageQuote.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace qlog {

namespace {

// Enough history for a long session; the oldest lines go first.
constexpr int cMaxDisplayedBlocks = 200000;
// What one message shows (see gCutForPane): a message of megabytes is
// unreadable here anyway, and its layout would cost more than its command.
constexpr int cMaxShownCharacters = 64 * 1024;

QString gToQString(const CStringU& text) { return QString::fromStdU16String(text.ToWide()); }

// The colours of the enabled view, whatever its state when a line comes in:
// a line keeps the colour it was given, also once the view is enabled again.
bool gIsDark(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Base).lightness() < 128; }

// Colours that stay readable on the palette's base colour.
QTextCharFormat gFormatOf(TLogMessageType type, const QPalette& palette)
{
    const bool dark = gIsDark(palette);
    QTextCharFormat format;
    switch (type) {
    case eLogWarning:
        format.setForeground(dark ? QColor(0xff, 0xc6, 0x6d) : QColor(0xa0, 0x5a, 0x00));
        break;
    case eLogError:
        format.setForeground(dark ? QColor(0xff, 0x80, 0x80) : QColor(0xc0, 0x00, 0x00));
        break;
    case eLogAction:
        format.setForeground(dark ? QColor(0x8c, 0xc8, 0xff) : QColor(0x00, 0x40, 0x99));
        format.setFontWeight(QFont::DemiBold);
        break;
    default:
        format.setForeground(palette.color(QPalette::Active, QPalette::Text));
        break;
    }
    return format;
}

// A run without blanks longer than cLongRun gets a place to break every
// cBreakEvery characters: the layout then finds one near the pane's edge, and
// a line still fills the pane within that many characters. Shorter runs are
// words: they move to the next line whole, as before.
constexpr int cLongRun = 200;
constexpr int cBreakEvery = 16;

// The pane's text as it is copied out: without the places to break it added.
class TLogDisplay : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        QMimeData* data = QTextBrowser::createMimeDataFromSelection();
        if (data != nullptr && data->hasText()) {
            const QString text = gWithoutBreakPlaces(data->text());
            if (data->hasHtml())
                data->setHtml(gWithoutBreakPlaces(data->html()));
            data->setText(text);
        }
        return data;
    }
};

// Only targets the desktop can open safely leave the program.
} // namespace

bool gIsOpenableLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

/// The command line: Enter submits, Up and Down walk the history.
class TLogView::TCommandLineEdit : public QLineEdit {
public:
    explicit TCommandLineEdit(TLogView* view) : QLineEdit(view), m_view(view) {}

    void ResetHistoryPosition() { m_position = -1; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QStringList& history = m_view->GetHistory();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const QString command = text();
            clear();
            // The field shows it took the command before the command runs,
            // which may take long.
            repaint();
            ResetHistoryPosition();
            m_view->SubmitCommand(command);
            return;
        }
        case Qt::Key_Up:
            if (history.isEmpty())
                return;
            if (m_position == -1) {
                m_draft = text();
                m_position = static_cast<int>(history.size()) - 1;
            } else if (m_position > 0) {
                --m_position;
            }
            setText(history.at(m_position));
            return;
        case Qt::Key_Down:
            if (m_position == -1)
                return;
            if (m_position + 1 < history.size()) {
                ++m_position;
                setText(history.at(m_position));
            } else {
                m_position = -1;
                setText(m_draft);
            }
            return;
        case Qt::Key_Escape:
            ResetHistoryPosition();
            clear();
            return;
        default:
            QLineEdit::keyPressEvent(event);
        }
    }

private:
    TLogView* m_view;
    int m_position = -1; // index into the history while walking it; -1: not walking
    QString m_draft;     // what was typed before walking the history
};

TLogView::TLogView(TLog* log, QWidget* parent) : QWidget(parent), m_log(log)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_display = new TLogDisplay(this);
    m_display->setObjectName(QStringLiteral("logDisplay"));
    m_display->setOpenLinks(false);
    m_display->setUndoRedoEnabled(false);
    m_display->document()->setMaximumBlockCount(cMaxDisplayedBlocks);
    // Lines break between words; a run without blanks wider than the pane
    // breaks near its edge, at one of the places added in long runs (see
    // cLongRun), which keeps its layout as cheap as that of words.
    m_display->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_display->setFocusPolicy(Qt::ClickFocus);
    connect(m_display, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (gIsOpenableLink(url))
            QDesktopServices::openUrl(url);
    });
    layout->addWidget(m_display, 1);

    m_input = new TCommandLineEdit(this);
    m_input->setObjectName(QStringLiteral("commandLine"));
    m_input->setPlaceholderText(QStringLiteral("Tcl command"));
    layout->addWidget(m_input);
    setFocusProxy(m_input);
    setAcceptDrops(true);

    // Help texts and command output line up their columns with blanks.
    // The request says so itself, whatever the platform's theme fills in.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    m_display->setFont(fixed);
    m_input->setFont(fixed);

    ShowFromStart();
}

TLogView::~TLogView() = default;

void TLogView::ShowFromStart()
{
    m_display->clear();
    m_shown = 0;
    m_restyle = false;
    UpdateRightNow();
}

bool TLogView::AppendNew()
{
    if (m_restyle) {
        m_display->clear();
        m_shown = 0;
        m_restyle = false;
    }
    if (m_log == nullptr)
        return false;
    const std::size_t count = m_log->GetMessageCount();
    if (m_shown == count)
        return false;
    QScrollBar* bar = m_display->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    // Many lines at once are laid out once, not once per line.
    QTextCursor edit(m_display->document());
    edit.beginEditBlock();
    for (; m_shown < count; ++m_shown)
        AppendMessage(m_log->GetMessage(m_shown));
    edit.endEditBlock();
    if (atEnd)
        bar->setValue(bar->maximum());
    return true;
}

void TLogView::UpdateRightNow()
{
    if (!AppendNew() || !isVisible())
        return;
    // Painted now, and only what changed: the new lines and what scrolled.
    // A whole repaint of the view for every line of a long output costs
    // more than the command that writes it.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void TLogView::AppendMessage(const TLogMessage& message)
{
    const TLogMessageType type = message.GetType();
    if (type == eLogAction && message.GetText().IsEmpty())
        return; // the refresh request of a look change: nothing to show

    QTextCursor cursor(m_display->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_display->document()->isEmpty())
        cursor.insertBlock();

    const QTextCharFormat format = gFormatOf(type, m_display->palette());
    if (type == eLogAction)
        cursor.insertText(QStringLiteral("> "), format);
    // A text cut short may have lost part of a link: it is all plain then.
    const CStringU shown = gCutForPane(message.GetText(), cMaxShownCharacters);
    const std::vector<TLogTextPiece> pieces =
        shown == message.GetText() ? message.SplitLinks() : std::vector<TLogTextPiece>{{shown, CStringU()}};
    for (const TLogTextPiece& piece : pieces) {
        const QString text = gWithBreakPlaces(gToQString(piece.text), cLongRun, cBreakEvery);
        if (piece.target.IsEmpty()) {
            cursor.insertText(text, format);
            continue;
        }
        QTextCharFormat link = format;
        link.setAnchor(true);
        link.setAnchorHref(gToQString(piece.target));
        link.setForeground(m_display->palette().color(QPalette::Active, QPalette::Link));
        link.setFontUnderline(true);
        cursor.insertText(text, link);
    }
}

void TLogView::SubmitCommand(const QString& command)
{
    if (command.trimmed().isEmpty())
        return;
    if (m_history.isEmpty() || m_history.back() != command)
        m_history.push_back(command);
    if (m_log == nullptr)
        return;
    const CStringU text(command.toStdU16String());
    m_log->Add(TLogMessage(CStringU(), text, 1, eLogAction, CStringU(), 0, false));
}

QLineEdit* TLogView::GetCommandLine() const { return m_input; }

QString TLogView::GetDisplayedText() const { return gWithoutBreakPlaces(m_display->toPlainText()); }

void TLogView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        m_restyle = true; // colours were chosen for the old palette
    QWidget::changeEvent(event);
}

void TLogView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TLogView::dropEvent(QDropEvent* event)
{
    if (InsertDroppedFiles(event->mimeData()->urls()))
        event->acceptProposedAction();
}

bool TLogView::InsertDroppedFiles(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const CStringU path(url.toLocalFile().toStdU16String());
        paths.push_back(gToQString(gQuoteTclWord(path)));
    }
    if (paths.isEmpty())
        return false;
    m_input->insert(paths.join(u' '));
    m_input->setFocus();
    return true;
}

} // namespace qlog
