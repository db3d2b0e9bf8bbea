/*
 * Builds the backstage overlay of the main window from five pages it owns. CreateView may run
 * again, for example after a language change. The old view then gives its pages back before it is
 * deleted, the new view receives the same page objects, and the active tab and shown state carry
 * over. Show, Retranslate and SetTheme pass through to the view or to every page.
 */
#include "app/backstage/Backstage.h"

#include "app/backstage/BackstagePageEdit.h"
#include "app/backstage/BackstagePageHelp.h"
#include "app/backstage/BackstagePageNew.h"
#include "app/backstage/BackstagePageOpen.h"
#include "app/backstage/BackstagePageOptions.h"
#include "platform/ctrl/Translate.h"
#include "platform/kit/BackstageView.h"

#include <QPointer>

namespace qor::gui {

namespace {

// A tab's string is "tooltip\ncaption".
std::pair<QString, QString> gTabTexts(const char* resource)
{
    // The text before the first line break is the tooltip; the rest is the caption.
    const QString text = qlang::gTranslate(resource);
    const qsizetype cut = text.indexOf(u'\n');
    return {text.left(cut), text.mid(cut + 1)};
}

} // namespace

TBackstage::TBackstage(TBackstageContext context)
    : m_context(std::move(context)), m_new(std::make_unique<TBackstagePageNewLibDefs>(m_context.run)),
      m_open(std::make_unique<TBackstagePageOpenLibDefs>(m_context)),
      m_edit(std::make_unique<TBackstagePageEditLibDefs>(m_context.run)),
      m_options(std::make_unique<TBackstagePageOptions>(m_context)), m_help(std::make_unique<TBackstagePageHelp>())
{}

TBackstage::~TBackstage() { DestroyView(); }

void TBackstage::DestroyView()
{
    if (m_view == nullptr)
        return;
    // Pages are detached first, so deleting the view leaves alone the pages this object still
    // holds in unique_ptrs.
    m_view->DetachPages(); // the pages go with this object, not with the view
    delete m_view;
    m_view = nullptr;
}

kit::TBackstageView* TBackstage::CreateView(QWidget* window, std::function<void()> onExit)
{
    // This state is read before DestroyView discards the view. It is restored at the end by
    // SetActiveTab and Show(wasShown).
    const bool wasShown = IsShown();
    // Open is the page a new view shows; a rebuilt view shows the page it showed.
    const unsigned active = m_view ? m_view->GetActiveTab() : cmd::cBackstageOpen;
    DestroyView();
    m_view = new kit::TBackstageView(window);
    m_view->hide();
    m_view->SetOverlayOn(window);

    const struct {
        unsigned id;
        const char* text;
        QWidget* page;
    } tabs[] = {
        {cmd::cBackstageNew, "__$$Translatable$$_Create new *.defs file.\n&New *.defs ...", m_new.get()},
        {cmd::cBackstageOpen, "__$$Translatable$$_Browse and open *.defs file.\n&Open *.defs ...", m_open.get()},
        {cmd::cBackstageEdit, "__$$Translatable$$_Edit *.defs file.\n&Edit *.defs ...", m_edit.get()},
        {cmd::cBackstageOptions, "__$$Translatable$$_View and modify application options.\nOptions...",
         m_options.get()},
        {cmd::cBackstageHelp, "__$$Translatable$$_Show application information.\nHelp...", m_help.get()},
    };
    for (const auto& tab : tabs) {
        // Options starts a second group, so a separator goes before it; the separator after the
        // loop sets Exit apart.
        if (tab.id == cmd::cBackstageOptions)
            m_view->AddSeparator();
        const auto [toolTip, caption] = gTabTexts(tab.text);
        m_view->AddTab(tab.id, caption, toolTip, tab.page);
    }
    m_view->AddSeparator();
    // onExit is moved into the view, so each rebuild needs its own handler from the caller.
    m_view->AddCommand(cmd::cAppExit, qlang::gTranslate("__$$Translatable$$_Exit"), std::move(onExit));
    m_view->SetCancelHandler(m_context.closeBackstage);
    // An active id of 0 falls back to the Open tab.
    m_view->SetActiveTab(active != 0 ? active : cmd::cBackstageOpen);
    Show(wasShown);
    return m_view;
}

void TBackstage::Show(bool show)
{
    if (m_view == nullptr)
        return;
    if (show) {
        m_view->FollowOverlayHost();
        // Shown after the view has been put into place, and raised so it covers the window's other
        // children.
        m_view->show(); // the view takes the keys (Escape closes it)
        m_view->raise();
    } else {
        m_view->hide();
    }
}

bool TBackstage::IsShown() const { return m_view != nullptr && !m_view->isHidden(); }

void TBackstage::Retranslate()
{
    m_new->Retranslate();
    m_open->Retranslate();
    m_edit->Retranslate();
    m_options->Retranslate();
    m_help->Retranslate();
}

void TBackstage::SetTheme(unsigned theme)
{
    m_new->SetTheme(theme);
    m_open->SetTheme(theme);
    m_edit->SetTheme(theme);
    m_options->SetTheme(theme);
    m_help->SetTheme(theme);
}

} // namespace qor::gui
