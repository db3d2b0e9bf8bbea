#pragma once
/// @file Backstage.h
/// @brief The backstage of the main window: its pages (New, Open, Edit,
/// Options, Help) and the view that shows them over the whole window.
///
/// The pages live as long as this object; the view can be rebuilt (a
/// language change retranslates its buttons) and takes the same pages again.

#include "app/backstage/BackstagePage.h"
#include "app/commands/CommandIds.h"

#include <functional>
#include <memory>

namespace kit {
class TBackstageView;
}

namespace qor::gui {

class TBackstagePageEditLibDefs;
class TBackstagePageHelp;
class TBackstagePageNewLibDefs;
class TBackstagePageOpenLibDefs;
class TBackstagePageOptions;

class TBackstage {
public:
    /// @param context what the pages ask of the program; kept by this object
    explicit TBackstage(TBackstageContext context);
    ~TBackstage();
    TBackstage(const TBackstage&) = delete;
    TBackstage& operator=(const TBackstage&) = delete;

    /// @brief Builds (or rebuilds) the view as a hidden child of window,
    /// covering it, with the tabs in order New, Open, Edit, then Options and
    /// Help, then Exit. The pages keep their state across a rebuild.
    /// @param onExit what Exit does
    kit::TBackstageView* CreateView(QWidget* window, std::function<void()> onExit);
    /// @brief The view; null before CreateView.
    kit::TBackstageView* GetView() const { return m_view; }

    /// @brief Shows or hides the view; shown, it covers its window and has the focus.
    void Show(bool show);
    bool IsShown() const;

    /// @brief Shows every page's texts in the language now chosen.
    void Retranslate();
    /// @brief Gives every page the control theme of the look.
    void SetTheme(unsigned theme);

    TBackstagePageNewLibDefs* GetNewPage() const { return m_new.get(); }
    TBackstagePageOpenLibDefs* GetOpenPage() const { return m_open.get(); }
    TBackstagePageEditLibDefs* GetEditPage() const { return m_edit.get(); }
    TBackstagePageOptions* GetOptionsPage() const { return m_options.get(); }
    TBackstagePageHelp* GetHelpPage() const { return m_help.get(); }
    const TBackstageContext& GetContext() const { return m_context; }

private:
    void DestroyView();

    TBackstageContext m_context;
    // Held here, not by the view: a rebuilt view takes them again.
    std::unique_ptr<TBackstagePageNewLibDefs> m_new;
    std::unique_ptr<TBackstagePageOpenLibDefs> m_open;
    std::unique_ptr<TBackstagePageEditLibDefs> m_edit;
    std::unique_ptr<TBackstagePageOptions> m_options;
    std::unique_ptr<TBackstagePageHelp> m_help;
    kit::TBackstageView* m_view = nullptr; ///< owned by its window
};

} // namespace qor::gui
