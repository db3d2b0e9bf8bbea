#include "platform/vcs/UrlCredentials.h"

#include <QUrl>

namespace qvcs::svn {

TUrlCredentials gSplitUrlCredentials(const QString& url)
{
    TUrlCredentials split;
    split.url = url;
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme <= 0)
        return split;
    const qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?') &&
           url[end] != QLatin1Char('#'))
        ++end;
    const QString authority = url.mid(start, end - start);
    // The user information ends at the last "@": a password may hold one.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return split;
    const QString userInfo = authority.left(at);
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    split.userName = QUrl::fromPercentEncoding(userInfo.left(colon < 0 ? userInfo.size() : colon).toUtf8());
    if (colon < 0)
        return split;
    split.password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
    split.hasPassword = true;
    split.url = url.left(start) + userInfo.left(colon) + url.mid(start + at);
    return split;
}

} // namespace qvcs::svn
