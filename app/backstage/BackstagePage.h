#pragma once
/// @file BackstagePage.h
/// @brief Bases of the backstage pages: a page with the backstage's title
/// font, a page with a large caption and a line under it, and a label that
/// shows its text as typed (line breaks kept, '&' shown).
///
/// Each control's object name is its id in decimal, so tests and scripts
/// find it. Pages run their commands through a TRunCommand (the command road
/// of the application, or a recorder in tests).

#include "foundation/CStringU.h"
#include "panes/GuiContext.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

class QFrame;
class QVBoxLayout;
class TProfile;

namespace qor::gui {

/// @brief The command road of the GUI, with its failure contract (see
/// TCommandRunner): the Tcl code; TCL_ERROR when nothing was evaluated.
using TRunCommand = TCommandRunner;

/// @brief What the pages ask of the program.
struct TBackstageContext {
    /// Runs a command text through the command road.
    TRunCommand run;
    /// Closes the backstage and shows the work area again.
    std::function<void()> closeBackstage;
    /// Re-applies the current look to the whole window after a language change.
    std::function<void()> reapplyLook;
    /// Where the recent lists live; must outlive the pages.
    TProfile* profile = nullptr;
};

/// @brief Face and pixel size of a backstage title font.
struct TTitleFontChoice {
    QString face;
    int pixelSize = 0;
    bool operator==(const TTitleFontChoice&) const = default;
};

/// @brief The title font's face and size: "Segoe UI" when installed, else
/// "Tahoma", each at `size`; else the system's own face at `fallbackSize`.
TTitleFontChoice gChooseTitleFont(bool hasSegoe, bool hasTahoma, const QString& systemFace, int size, int fallbackSize);
/// @brief The same choice made on the installed fonts.
QFont gMakeTitleFont(int size, int fallbackSize);

/// @brief Shows a text in a label, button or group box translated, and
/// remembers its source so gRetranslate can translate it again after a
/// language change. suffix is appended untranslated. Returns the widget.
template <class TWidget>
TWidget* gTranslatable(TWidget* widget, const char* source, const QString& suffix = QString());
QWidget* gMarkTranslatable(QWidget* widget, const char* source, const QString& suffix);
/// @brief Translates every text marked by gTranslatable under root again.
void gRetranslate(QWidget* root);

template <class TWidget>
TWidget* gTranslatable(TWidget* widget, const char* source, const QString& suffix)
{
    gMarkTranslatable(widget, source, suffix);
    return widget;
}

/// @brief Enter in the field presses the button, when the button is on.
void gPressOnEnter(QLineEdit* field, QPushButton* button);

/// @brief A typed path as the commands take it: a relative one from the open
/// file's folder. A path they refuse comes back as typed; the command itself
/// says what is wrong with it.
CStringU gPathAsCommandsTakeIt(const CStringU& typed);

/// @brief A label that shows its text as typed: CR LF breaks the line and an
/// ampersand is shown, never taken as a mnemonic.
class TBackstageLabel : public QLabel {
public:
    explicit TBackstageLabel(QWidget* parent = nullptr);
    void SetText(const QString& text);
};

/// @brief A backstage page: the title font (30, or 25 without Segoe UI and
/// Tahoma) and the application's UI font on the page and its controls.
class TBackstagePage : public QWidget {
public:
    /// @param id the page's template id, also its object name
    explicit TBackstagePage(unsigned id, QWidget* parent = nullptr);

    const QFont& GetTitleFont() const { return m_titleFont; }
    /// @brief Shows every text of the page in the language now chosen.
    virtual void Retranslate() { gRetranslate(this); }
    /// @brief The control theme of the application look (its fourth theme number).
    virtual void SetTheme(unsigned theme) { m_theme = theme; }
    unsigned GetTheme() const { return m_theme; }

protected:
    /// @brief Each time the page shows: Tab follows the reading order.
    void showEvent(QShowEvent* event) override;

    QFont m_titleFont;
    unsigned m_theme = 0;
};

/// @brief A page with a caption at the top left in the title font and a line
/// under it; the derived page fills GetBody().
class TBackstagePageWithCaption : public TBackstagePage {
public:
    /// @param caption the untranslated caption (shown translated)
    TBackstagePageWithCaption(unsigned id, unsigned captionId, unsigned separatorId, const char* caption,
                              QWidget* parent = nullptr);

    QLabel* GetCaption() const { return m_caption; }
    /// @brief The area under the line, for the page's own controls.
    QWidget* GetBody() const { return m_body; }

private:
    QLabel* m_caption = nullptr;
    QFrame* m_separator = nullptr;
    QWidget* m_body = nullptr;
};

/// @brief Gives a widget its id as object name; returns it.
QWidget* gNamed(QWidget* widget, unsigned id);

} // namespace qor::gui
