#pragma once
// Online help: documents in the documentation folder (the "docs" folder
// beside the program), opened with the desktop's handler. Tests install an
// opener of their own, so no test starts a browser.

#include <QString>
#include <QUrl>

#include <functional>

namespace olh {

/// @brief Sets the folder the documents are taken from.
void OlhSetDocPath(const QString& folder);
QString OlhGetDocPath();

/// @brief Opens a document of the documentation folder by file name.
/// @return 0 when it was handed to the desktop; non-zero when it is missing
///         or could not be opened.
int OlhHelpCall(const QString& documentName);

/// @brief Opens the documentation hub: the hub's start page
/// "<documentation folder>/<hub>.html".
/// @return 0 on success, non-zero otherwise.
int OlhOpenHub(const QString& hubId);

/// @brief Opens a web address with the desktop's handler; false on failure.
bool OlhOpenUrl(const QUrl& url);

/// @brief Something that opens addresses instead of the desktop (tests);
/// returns whether it succeeded.
using TUrlOpener = std::function<bool(const QUrl&)>;
/// @brief Installs an opener for its lifetime (the previous one comes back).
class TUrlOpenerOverride {
public:
    explicit TUrlOpenerOverride(TUrlOpener opener);
    ~TUrlOpenerOverride();
    TUrlOpenerOverride(const TUrlOpenerOverride&) = delete;
    TUrlOpenerOverride& operator=(const TUrlOpenerOverride&) = delete;

private:
    TUrlOpener m_previous;
};

} // namespace olh
