/*
 * Routes each message box to an installed answer function, to the application log when there is no
 * screen, or else to a QMessageBox, in that order. The style is split into nibbles: the low one
 * picks the buttons, the next the icon, the third the default button, and answers are mapped to Qt
 * buttons and back. TMessageBoxAnswerer swaps the shared answer function in for its lifetime.
 */
#include "platform/ctrl/MessageBox.h"

#include "platform/log/Log.h"

#include "foundation/CStringUQt.h"
#include "foundation/ModalDialog.h"
#include "foundation/UrlMask.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace qctrl {

namespace {

TMessageBoxAnswer gAnswerer;

// The buttons of a style, first button first, as answers.
std::vector<int> gButtons(unsigned style)
{
    // Any button value other than the three listed, MB_OK included, gives a single OK button.
    switch (style & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    default:
        return {IDOK};
    }
}

QMessageBox::StandardButton gStandardButton(int answer)
{
    switch (answer) {
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

int gAnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    // Any other button value reads as IDOK.
    default:
        return IDOK;
    }
}

int gShowBox(const TMessageBoxRequest& request)
{
    QMessageBox box;
    box.setText(gToQString(request.text));
    box.setWindowTitle(request.title.IsEmpty() ? QCoreApplication::applicationName() : gToQString(request.title));
    // The icon is the second nibble; any other value leaves the box without an icon.
    switch (request.style & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (int answer : gButtons(request.style))
        buttons |= gStandardButton(answer);
    box.setStandardButtons(buttons);
    box.setDefaultButton(gStandardButton(request.defaultAnswer));
    // Closing the box by its frame gives Cancel when there is one, else the default.
    const std::vector<int> all = gButtons(request.style);
    const bool hasCancel = std::find(all.begin(), all.end(), IDCANCEL) != all.end();
    box.setEscapeButton(gStandardButton(hasCancel ? IDCANCEL : request.defaultAnswer));
    const qor::gui::TModalScope modal;
    return gAnswerOf(box.exec());
}

void gLogBox(const TMessageBoxRequest& request)
{
    qlog::TLog* log = qlog::TLog::GetApplicationLog();
    if (!log)
        return;
    int type = qlog::eLogInfo;
    // Question and information icons, and no icon, are logged as info.
    if ((request.style & 0xF0) == MB_ICONERROR)
        type = qlog::eLogError;
    else if ((request.style & 0xF0) == MB_ICONWARNING)
        type = qlog::eLogWarning;
    log->Add(qlog::TLogMessage("QOR", request.text, 1, type, CStringU(), 0, false));
}

} // namespace

int gDefaultAnswer(unsigned style)
{
    const std::vector<int> buttons = gButtons(style);
    std::size_t index = 0;
    // For example MB_YESNOCANCEL | MB_DEFBUTTON2 (0x103) gives buttons Yes, No, Cancel and index
    // 1, so IDNO; MB_OKCANCEL | MB_DEFBUTTON3 points past its two buttons and falls back to the
    // first, IDOK.
    if ((style & 0xF00) == MB_DEFBUTTON2)
        index = 1;
    else if ((style & 0xF00) == MB_DEFBUTTON3)
        index = 2;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

bool gMessageBoxReachesUser() { return gAnswerer || qor::gui::gHasScreen(); }

int gMessageBox(const CStringU& text, unsigned style, const CStringU& title)
{
    // A box shows no password of a URL, whatever produced its text.
    TMessageBoxRequest request{gMaskUrlUserInfo(text), gMaskUrlUserInfo(title), style, gDefaultAnswer(style)};
    // Masking happens before this branch, so answerers and the log see the masked text too.
    if (gAnswerer) {
        const qor::gui::TModalScope modal;
        return gAnswerer(request);
    }
    if (!qor::gui::gHasScreen()) {
        gLogBox(request);
        return request.defaultAnswer;
    }
    return gShowBox(request);
}

// std::exchange installs the new answer and keeps the old one in one step; answerers restore
// correctly only when they end in reverse order of creation, as scoped objects do.
TMessageBoxAnswerer::TMessageBoxAnswerer(TMessageBoxAnswer answer)
    : m_previous(std::exchange(gAnswerer, std::move(answer)))
{}

TMessageBoxAnswerer::~TMessageBoxAnswerer() { gAnswerer = std::move(m_previous); }

} // namespace qctrl
