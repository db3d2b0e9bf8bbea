#pragma once
// Message boxes through one service that tests can answer, so no test ever
// blocks. Without a screen (Qt's offscreen or minimal platform, or no
// QApplication) a box is written to the application log and takes its
// default answer, so scripted runs never hang.

#include "foundation/CStringU.h"

#include <functional>

namespace qctrl {

// Style bits (buttons, icon, default button), with the values callers know.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

/// @brief One box as asked for.
struct TMessageBoxRequest {
    CStringU text;
    CStringU title;
    unsigned style = MB_OK;
    /// The answer of the default button (the first button unless
    /// MB_DEFBUTTON2 or MB_DEFBUTTON3 chooses another).
    int defaultAnswer = IDOK;
};

/// @brief Something that answers boxes instead of the user (tests).
using TMessageBoxAnswer = std::function<int(const TMessageBoxRequest&)>;

/// @brief Shows a box and waits for the answer.
/// @param text the message, already translated
/// @param style buttons, icon and default button (MB_ values above)
/// @param title window title; empty: the application's name
/// @return IDOK, IDCANCEL, IDYES or IDNO. With an answerer installed, its
///         answer. Without a screen: the default answer, after writing the
///         text to the application log (type 3 for MB_ICONERROR, 2 for
///         MB_ICONWARNING, 1 otherwise; source "QOR").
int gMessageBox(const CStringU& text, unsigned style = MB_OK, const CStringU& title = CStringU());

/// @brief Whether gMessageBox reaches someone: a screen to show the box on,
/// or an installed answerer. False where it would only write the text to the
/// log, so a caller that logs the same text itself can leave the box out.
bool gMessageBoxReachesUser();

/// @brief The answer of the default button of a style.
int gDefaultAnswer(unsigned style);

/// @brief Installs an answerer for its lifetime (the previous one comes back
/// when it ends). For tests and scripted runs.
class TMessageBoxAnswerer {
public:
    explicit TMessageBoxAnswerer(TMessageBoxAnswer answer);
    ~TMessageBoxAnswerer();
    TMessageBoxAnswerer(const TMessageBoxAnswerer&) = delete;
    TMessageBoxAnswerer& operator=(const TMessageBoxAnswerer&) = delete;

private:
    TMessageBoxAnswer m_previous;
};

} // namespace qctrl
