#include "platform/kit/BackstageView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

namespace kit {

namespace {

// The column takes the look's accent colour, as the File tab does; the checked
// tab is drawn in the page colour so it reads as the front of the page.
const char* const cNavigationStyle = R"(
#BackstageNavigation { background: palette(highlight); }
#BackstageNavigation QPushButton {
  color: palette(highlighted-text); background: transparent; border: none;
  padding: 9px 22px; text-align: left; font-size: 11pt; }
#BackstageNavigation QPushButton:hover { background: rgba(0, 0, 0, 40); }
#BackstageNavigation QPushButton:checked { background: palette(window); color: palette(window-text); }
#BackstageNavigation QFrame#BackstageSeparator { background: rgba(255, 255, 255, 90); max-height: 1px; border: none; }
)";

} // namespace

TBackstageView::TBackstageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TBackstageView"));
    setAutoFillBackground(true);

    auto* navigation = new QWidget(this);
    navigation->setObjectName(QStringLiteral("BackstageNavigation"));
    navigation->setAttribute(Qt::WA_StyledBackground, true);
    navigation->setStyleSheet(QString::fromLatin1(cNavigationStyle));
    navigation->setMinimumWidth(170);
    m_buttons = new QVBoxLayout(navigation);
    m_buttons->setContentsMargins(0, 8, 0, 8);
    m_buttons->setSpacing(0);

    auto* back = new QPushButton(navigation);
    back->setObjectName(QStringLiteral("BackstageBack"));
    back->setText(QString::fromUtf8("\u2190"));
    back->setToolTip(QStringLiteral("Back"));
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QPushButton::clicked, this, [this] { OnCancel(); });
    m_buttons->addWidget(back);
    m_buttons->addSpacing(8);
    m_buttons->addStretch(1); // buttons go in above the stretch

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("BackstagePages"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(navigation);
    layout->addWidget(m_pages, 1);

    // While the view covers its window, the keys stay in it: a focused control
    // that goes away or is disabled (a page resets after a failed step) must
    // not hand the focus to a control hidden under the view, or Escape would
    // no longer close it.
    // Taken back once the change is over: a window that is closing or being
    // destroyed must not get the focus again in the middle of it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old == nullptr || (old != this && !isAncestorOf(old)))
            return;
        QTimer::singleShot(0, this, [this] {
            const QWidget* now = QApplication::focusWidget();
            if (!isHidden() && isVisible() && window()->isVisible() &&
                (now == nullptr || (now->window() == window() && now != this && !isAncestorOf(now))))
                setFocus(Qt::OtherFocusReason);
        });
    });
}

TBackstageView::~TBackstageView() { CoverHost(false); }

void TBackstageView::setVisible(bool visible)
{
    const bool covered = m_covering;
    QWidget::setVisible(visible);
    CoverHost(!isHidden());
    // Back where the user left the window; not while it closes.
    if (covered && !m_covering && m_focusBefore && m_focusBefore->isEnabled() && !m_focusBefore->isHidden() &&
        m_focusBefore->window() == window())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
}

void TBackstageView::CoverHost(bool cover)
{
    if (cover == m_covering || (cover && m_host == nullptr))
        return;
    m_covering = cover;
    if (cover) {
        m_focusBefore = window()->focusWidget();
        for (QWidget* child : m_host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child == this || child->isWindow() || child->testAttribute(Qt::WA_ForceDisabled))
                continue;
            child->setEnabled(false);
            m_covered.emplace_back(child);
        }
        // Also when the window is not yet active: it gets the focus here when it is.
        setFocus(Qt::OtherFocusReason);
        return;
    }
    for (const QPointer<QWidget>& child : m_covered)
        if (child)
            child->setEnabled(true);
    m_covered.clear();
}

QPushButton* TBackstageView::MakeButton(unsigned id, const QString& caption)
{
    auto* button = new QPushButton(m_buttons->parentWidget());
    button->setObjectName(QString::number(id));
    button->setText(caption);
    button->setFocusPolicy(Qt::NoFocus); // the view keeps the keys (Escape)
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    m_buttonById[id] = button;
    return button;
}

void TBackstageView::AddTab(unsigned id, const QString& caption, const QString& toolTip, QWidget* page)
{
    QPushButton* button = MakeButton(id, caption);
    button->setCheckable(true);
    button->setToolTip(toolTip);
    button->setStatusTip(toolTip);
    m_pages->addWidget(page);
    m_pageById[id] = page;
    connect(button, &QPushButton::clicked, this, [this, id] { SetActiveTab(id); });
    if (m_active == 0)
        SetActiveTab(id);
}

void TBackstageView::AddCommand(unsigned id, const QString& caption, std::function<void()> handler)
{
    QPushButton* button = MakeButton(id, caption);
    connect(button, &QPushButton::clicked, this, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
}

void TBackstageView::AddSeparator()
{
    auto* line = new QFrame(m_buttons->parentWidget());
    line->setObjectName(QStringLiteral("BackstageSeparator"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    m_buttons->insertSpacing(m_buttons->count() - 1, 6);
    m_buttons->insertWidget(m_buttons->count() - 1, line);
    m_buttons->insertSpacing(m_buttons->count() - 1, 6);
}

void TBackstageView::SetActiveTab(unsigned id)
{
    const auto page = m_pageById.find(id);
    if (page == m_pageById.end())
        return;
    for (const auto& [tabId, tabPage] : m_pageById)
        m_buttonById[tabId]->setChecked(tabId == id);
    m_active = id;
    m_pages->setCurrentWidget(page->second);
}

QWidget* TBackstageView::GetPage(unsigned id) const
{
    const auto it = m_pageById.find(id);
    return it == m_pageById.end() ? nullptr : it->second;
}

QAbstractButton* TBackstageView::GetButton(unsigned id) const
{
    const auto it = m_buttonById.find(id);
    return it == m_buttonById.end() ? nullptr : it->second;
}

void TBackstageView::OnCancel()
{
    if (m_cancel)
        m_cancel();
}

std::vector<QWidget*> TBackstageView::DetachPages()
{
    std::vector<QWidget*> pages;
    for (const auto& [id, page] : m_pageById) {
        m_pages->removeWidget(page);
        page->hide();
        page->setParent(nullptr);
        pages.push_back(page);
    }
    m_pageById.clear();
    m_active = 0;
    return pages;
}

void TBackstageView::SetOverlayOn(QWidget* host)
{
    if (m_host != nullptr)
        m_host->removeEventFilter(this);
    m_host = host;
    if (m_host != nullptr) {
        m_host->installEventFilter(this);
        FollowOverlayHost();
    }
}

void TBackstageView::FollowOverlayHost()
{
    if (m_host != nullptr)
        setGeometry(m_host->rect());
}

bool TBackstageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        FollowOverlayHost();
    return QWidget::eventFilter(watched, event);
}

void TBackstageView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    // A button of a page passes Enter on (only a dialog's default button
    // takes it): here Enter clicks the focused button, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (button != nullptr && button->isEnabled() && isAncestorOf(button)) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TBackstageView::paintEvent(QPaintEvent* event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

} // namespace kit
