#pragma once
// The open-file dialog through one service that tests can answer, so no
// test ever blocks. Without a screen and without an answerer the dialog is
// taken as cancelled, so scripted runs never hang.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace qctrl {

/// @brief One open-file dialog as asked for.
struct TOpenFileRequest {
    QString title;
    /// Qt filters, first the default one ("Library definition files (lib.defs)").
    QStringList filters;
    /// Folder the dialog starts in; empty: the system's default folder.
    QString initialFolder;
    /// Appended to a typed name without suffix ("defs").
    QString defaultSuffix;
    /// When false, a typed name of a file that does not exist is accepted.
    bool fileMustExist = false;
};

/// @brief Something that answers the dialog instead of the user (tests):
/// the chosen path, or nothing for Cancel.
using TOpenFileAnswer = std::function<std::optional<QString>(const TOpenFileRequest&)>;

/// @brief Shows Qt's file dialog (the desktop's own where it offers one) as a
/// modal child of parent and waits.
/// @return the chosen absolute path; nothing when cancelled, or without a
///         screen and answerer.
std::optional<QString> gGetOpenFileName(const TOpenFileRequest& request, QWidget* parent);

/// @brief Installs an answerer for its lifetime (the previous one comes back
/// when it ends).
class TOpenFileAnswerer {
public:
    explicit TOpenFileAnswerer(TOpenFileAnswer answer);
    ~TOpenFileAnswerer();
    TOpenFileAnswerer(const TOpenFileAnswerer&) = delete;
    TOpenFileAnswerer& operator=(const TOpenFileAnswerer&) = delete;

private:
    TOpenFileAnswer m_previous;
};

} // namespace qctrl
