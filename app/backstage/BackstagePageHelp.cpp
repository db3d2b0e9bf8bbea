#include "app/backstage/BackstagePageHelp.h"

#include "app/backstage/AboutTexts.h"
#include "foundation/CStringUQt.h"
#include "foundation/Clipboard.h"
#include "foundation/FileVersion.h"
#include "foundation/Format.h"
#include "platform/appbase/OnlineHelp.h"
#include "platform/ctrl/Translate.h"
#include "platform/log/Log.h"
#include "platform/log/LogMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#ifndef CELLARIUM_SUPPORT_URL
// Each address is used only when the build does not define its macro itself.
#define CELLARIUM_SUPPORT_URL "https://zantrel-eda.example/support"
#endif
#ifndef CELLARIUM_PRODUCT_URL
#define CELLARIUM_PRODUCT_URL "https://zantrel-eda.example/cellarium"
#endif
#ifndef CELLARIUM_SUPPORT_URL_JAPANESE
#define CELLARIUM_SUPPORT_URL_JAPANESE "https://zantrel-eda.example/support/login_jp?"
#endif
#ifndef CELLARIUM_PRODUCT_URL_JAPANESE
#define CELLARIUM_PRODUCT_URL_JAPANESE "https://zantrel-eda.example/jp/cellarium"
#endif

namespace qor::gui {

namespace {

// Writes to the application log when one exists; without one the message is dropped.
void gLogError(const CStringU& text)
{
    if (qlog::TLog* log = qlog::TLog::GetApplicationLog())
        log->Add(qlog::TLogMessage(CStringU("QOR"), text, 3, qlog::eLogInfo, CStringU(), 0, false));
}

// Side buttons are at least 200 by 44, with text aligned left, and are shaded with the palette's
// midlight colour while checked.
QPushButton* gSideButton(unsigned id, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    gNamed(button, id);
    button->setMinimumSize(200, 44);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 12px; }"
                                         "QPushButton:checked { background: palette(midlight); }"));
    return button;
}

} // namespace

// ---- Support ------------------------------------------------------------------

TBackstagePageSupport::TBackstagePageSupport(QWidget* parent) : TBackstagePage(cId, parent)
{
    // One table entry per button: id, untranslated caption, theme icon name and the member
    // function its click calls.
    struct TButton {
        unsigned id;
        const char* caption;
        const char* icon;
        void (TBackstagePageSupport::*handler)();
    };
    const TButton buttons[] = {
        {cHelpAndManualsId, "__$$Translatable$$_Help and Manuals", "help-contents",
         &TBackstagePageSupport::OnHelpAndManuals},
        {cReleaseNotesId, "__$$Translatable$$_Release notes", "text-html", &TBackstagePageSupport::OnReleaseNotes},
        {cReleaseHighlightsId, "__$$Translatable$$_Release highlights", "text-html",
         &TBackstagePageSupport::OnReleaseHighlights},
        {cSupportWebId, "__$$Translatable$$_Support on the Web", "help-browser",
         &TBackstagePageSupport::OnSupportOnTheWeb},
        {cProductWebId, "__$$Translatable$$_Zantrel on the Web", "applications-internet",
         &TBackstagePageSupport::OnProductOnTheWeb},
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The caption starts empty and is set translated by gTranslatable. The width of 260 raises the
    // 200 set by gSideButton, and each lambda keeps its own copy of the handler pointer.
    for (const TButton& b : buttons) {
        auto* button = gTranslatable(gSideButton(b.id, QString(), this), b.caption);
        button->setFlat(true);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(b.icon)));
        button->setIconSize(QSize(32, 32));
        button->setMinimumWidth(260);
        layout->addWidget(button, 0, Qt::AlignLeft);
        connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { (this->*handler)(); });
    }
    layout->addStretch(1);
}

void TBackstagePageSupport::OnHelpAndManuals()
{
    // A nonzero result from the hub counts as failure and is logged in the current language.
    if (olh::OlhOpenHub(QStringLiteral("user-guide")) != 0)
        gLogError(qlang::gTranslateU("__$$Translatable$$_Error opening Velmira"));
}

void TBackstagePageSupport::OpenDocument(const char* baseName)
{
    const QString base = QString::fromLatin1(baseName);
    // gHelpDocumentName gives the Japanese document name when the language is Japanese.
    QString name = gHelpDocumentName(base, qlang::gIsJapaneseLanguage());
    // A Japanese user interface falls back to the document as written when its
    // translation is not installed.
    if (!QFileInfo(QDir(olh::OlhGetDocPath()).filePath(name)).isFile())
        name = gHelpDocumentName(base, false);
    // The logged error names the document that was finally tried, after any fallback.
    if (olh::OlhHelpCall(name) != 0)
        gLogError(gFormat(qlang::gTranslateU("__$$Translatable$$_Error opening document %s"), gFromQString(name)));
}

void TBackstagePageSupport::OnReleaseNotes() { OpenDocument("release-notes"); }

void TBackstagePageSupport::OnReleaseHighlights() { OpenDocument("release-highlights"); }

void TBackstagePageSupport::OnSupportOnTheWeb()
{
    // The language is checked at each click, so a change of language takes effect without
    // rebuilding the page.
    olh::OlhOpenUrl(
        QUrl(QString::fromUtf8(qlang::gIsJapaneseLanguage() ? CELLARIUM_SUPPORT_URL_JAPANESE : CELLARIUM_SUPPORT_URL)));
}

void TBackstagePageSupport::OnProductOnTheWeb()
{
    olh::OlhOpenUrl(
        QUrl(QString::fromUtf8(qlang::gIsJapaneseLanguage() ? CELLARIUM_PRODUCT_URL_JAPANESE : CELLARIUM_PRODUCT_URL)));
}

// ---- About --------------------------------------------------------------------

TBackstagePageAbout::TBackstagePageAbout(QWidget* parent) : TBackstagePage(cId, parent)
{
    auto* product = new QLabel(QStringLiteral("Zantrel Cellarium"), this);
    gNamed(product, cProductId);
    QFont bold = product->font();
    bold.setBold(true);
    // The name is shown bold at 1.4 times the label's point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    product->setFont(bold);
    auto* rights = new TBackstageLabel(this);
    gNamed(rights, cRightsId);
    rights->SetText(QStringLiteral("Copyright \u00A9 2019 Zantrel EDA.\r\nAll rights reserved."));
    auto* line = new QLabel(gToQString(gFormat(CStringU("Cellarium %s"), CStringU("64-bit   "))), this);
    gNamed(line, cLineId);

    const TFileVersion version = gProgramVersion();
    // Version reads major.minor.build; the revision is shown apart as the build number.
    const QString versionText = QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.build);
    auto* versionValue = new QLabel(gFormatProductVersion(versionText), this);
    gNamed(versionValue, cVersionId);
    auto* buildValue = new QLabel(QString::number(version.revision), this);
    gNamed(buildValue, cBuildId);
    auto* dateValue = new QLabel(gBuiltOnText(QString(), QString::fromLatin1(gProgramCompileDate())), this);
    gNamed(dateValue, cDateId);
    // These labels can be selected with the mouse, so their text can be copied by hand as well.
    for (QLabel* label : {versionValue, buildValue, dateValue, line})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The suffix is appended untranslated and marks the button as opening a menu.
    auto* copy =
        gTranslatable(new QPushButton(this), "__$$Translatable$$_Version Information", QStringLiteral("  \u25BE"));
    gNamed(copy, cVersionButtonId);
    // The menu is built at each click and opens under the button's bottom-left corner; the copy
    // runs only when its action is the one chosen.
    connect(copy, &QPushButton::clicked, this, [this, copy] {
        QMenu menu(this);
        QAction* action = menu.addAction(qlang::gTranslate("__$$Translatable$$_Copy to clipboard"));
        action->setStatusTip(qlang::gTranslate("__$$Translatable$$_Copy version information to the clipboard."));
        if (menu.exec(copy->mapToGlobal(QPoint(0, copy->height()))) == action)
            OnCopyToClipboard();
    });

    auto* icon = new QLabel(this);
    gNamed(icon, cIconId);
    icon->setPixmap(QIcon::fromTheme(QStringLiteral("folder-documents")).pixmap(32, 32));
    auto* title = new QHBoxLayout;
    title->addWidget(icon);
    title->addWidget(product);
    title->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    const std::pair<unsigned, const char*> names[] = {{cVersionLabelId, "__$$Translatable$$_Version:"},
                                                      {cBuildLabelId, "__$$Translatable$$_Build:"},
                                                      {cDateLabelId, "__$$Translatable$$_Build Date:"}};
    QLabel* values[] = {versionValue, buildValue, dateValue};
    // Each row pairs a translated caption in column 0 with its value label in column 1.
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(gNamed(gTranslatable(new QLabel(this), names[row].second), names[row].first), row, 0);
        grid->addWidget(values[row], row, 1);
    }
    // Column 2 takes all spare width, which keeps the caption and value columns narrow.
    grid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(title);
    layout->addWidget(rights);
    layout->addSpacing(16);
    layout->addWidget(copy, 0, Qt::AlignLeft);
    layout->addWidget(line);
    layout->addLayout(grid);
    layout->addStretch(1);
}

QString TBackstagePageAbout::GetVersionInformation() const
{
    // Finds each label by its object name, the id in decimal given by gNamed; the four texts are
    // joined by single spaces in the order line, version, build, date.
    auto text = [this](unsigned id) { return findChild<QLabel*>(QString::number(id))->text(); };
    return QStringLiteral("%1 %2 %3 %4").arg(text(cLineId), text(cVersionId), text(cBuildId), text(cDateId));
}

void TBackstagePageAbout::OnCopyToClipboard() { gCopyToClipboard(gFromQString(GetVersionInformation())); }

// ---- Help ---------------------------------------------------------------------

TBackstagePageHelp::TBackstagePageHelp(QWidget* parent)
    : TBackstagePageWithCaption(cId, cCaptionId, cSeparatorId, "__$$Translatable$$_Help", parent)
{
    // The button shows "Help & Manuals"; the doubled '&' of the resource text
    // was its escape.
    m_helpButton =
        gTranslatable(gSideButton(cHelpButtonId, QString(), GetBody()), "__$$Translatable$$_Help && Manuals");
    // Both side buttons go on the body under the caption, not on the page.
    m_aboutButton = gTranslatable(gSideButton(cAboutButtonId, QString(), GetBody()), "__$$Translatable$$_About");
    for (QPushButton* button : {m_helpButton, m_aboutButton}) {
        // Checkable buttons show which sub-page is open; OnSubPageButton sets the checks, not the
        // click alone.
        button->setCheckable(true);
        button->setFlat(true);
    }
    auto* line = new QFrame(GetBody());
    gNamed(line, cLineId);
    line->setFrameShape(QFrame::VLine);
    auto* stack = new QStackedWidget(GetBody());
    gNamed(stack, cSubPagesId);
    // Both sub-pages are built at once, and the stack shows one at a time.
    m_support = new TBackstagePageSupport(stack);
    m_about = new TBackstagePageAbout(stack);
    stack->addWidget(m_support);
    stack->addWidget(m_about);
    stack->setCurrentWidget(m_support);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addWidget(m_aboutButton);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(GetBody());
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(buttons);
    layout->addWidget(line);
    layout->addWidget(stack, 1);

    connect(m_helpButton, &QPushButton::clicked, this, [this] { OnSubPageButton(cHelpButtonId); });
    connect(m_aboutButton, &QPushButton::clicked, this, [this] { OnSubPageButton(cAboutButtonId); });
    // Starts on Support, with the Help button checked.
    OnSubPageButton(cHelpButtonId);
}

// An id other than the two buttons' is ignored. The checks are set again on every call, because
// clicking the checked button would otherwise uncheck it. The page changes only when the id
// differs from m_current.
void TBackstagePageHelp::OnSubPageButton(unsigned buttonId)
{
    QPushButton* button = buttonId == cHelpButtonId    ? m_helpButton
                          : buttonId == cAboutButtonId ? m_aboutButton
                                                       : nullptr;
    if (button == nullptr)
        return;
    m_helpButton->setChecked(button == m_helpButton);
    m_aboutButton->setChecked(button == m_aboutButton);
    if (buttonId == m_current)
        return;
    m_current = buttonId;
    // Adding the sub-pages to the stack made it their parent, so the stack is reached here through
    // m_support.
    static_cast<QStackedWidget*>(m_support->parentWidget())
        ->setCurrentWidget(buttonId == cHelpButtonId ? static_cast<QWidget*>(m_support) : m_about);
}

} // namespace qor::gui
