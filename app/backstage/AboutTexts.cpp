/*
 * Formats the About page's version and build texts and picks the file name of a help document.
 */
#include "app/backstage/AboutTexts.h"

namespace qor::gui {

QString gFormatProductVersion(const QString& version)
{
    const qsizetype first = version.indexOf(u'.');
    if (first < 0)
        return version;
    const qsizetype second = version.indexOf(u'.', first + 1);
    if (second < 0)
        return version;
    const QString head = version.left(second);
    // Only the character right after the second dot is tested. "4.5.05" has a 0 there and shows
    // "4.5", while "4.5.2" becomes "4.5 Update 2".
    if (second + 1 < version.size() && version[second + 1] == u'0')
        return head;
    return head + QStringLiteral(" Update ") + version.mid(second + 1);
}

QString gBuiltOnText(const QString& builtOn, const QString& compileDate)
{
    return builtOn.isEmpty() ? compileDate + QStringLiteral(" (qor)") : builtOn;
}

QString gHelpDocumentName(const QString& baseName, bool japanese)
{
    return baseName + (japanese ? QStringLiteral("_Japanese.html") : QStringLiteral(".html"));
}

} // namespace qor::gui
