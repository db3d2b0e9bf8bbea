#include "platform/vcs/UrlCredentials.h"

#include "foundation/UrlMask.h"

#include <QRegularExpression>
#include <QUrl>

namespace qvcs::svn {

TUrlCredentials gSplitUrlCredentials(const QString& url)
{
    TUrlCredentials split;
    split.url = url;
    if (!url.contains(QLatin1String("://")))
        return split;
    const QByteArray bytes = url.toUtf8();
    const TUrlSecrets secrets = gFindUrlSecrets(std::string_view(bytes.constData(), bytes.size()));
    split.hasQuery = secrets.queryBegin != std::string_view::npos;
    split.ambiguous = secrets.ambiguous;
    if (split.ambiguous)
        return split;
    if (secrets.userInfoEnd == std::string_view::npos)
        return split;
    const qsizetype begin = static_cast<qsizetype>(secrets.userInfoBegin);
    const qsizetype end = static_cast<qsizetype>(secrets.userInfoEnd);
    const QByteArray userInfo = bytes.mid(begin, end - begin);
    const qsizetype colon = userInfo.indexOf(':');
    const QByteArray user = colon < 0 ? userInfo : userInfo.left(colon);
    split.userName = QUrl::fromPercentEncoding(user);
    if (colon < 0)
        return split;
    split.password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1));
    split.hasPassword = true;
    split.url = QString::fromUtf8(bytes.left(begin) + user + bytes.mid(end));
    return split;
}

TUrlCredentials gSplitReportedUrlCredentials(const QString& url)
{
    TUrlCredentials split;
    split.url = url;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QRegularExpressionMatch match = scheme.match(url);
    if (!match.hasMatch())
        return split;
    const qsizetype begin = match.capturedEnd();
    qsizetype end = begin;
    while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?') &&
           url[end] != QLatin1Char('#'))
        ++end;
    const qsizetype at = url.left(end).lastIndexOf(QLatin1Char('@'));
    if (at < begin)
        return split;
    const QString userInfo = url.mid(begin, at - begin);
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    const QString user = colon < 0 ? userInfo : userInfo.left(colon);
    split.userName = QUrl::fromPercentEncoding(user.toUtf8());
    if (colon < 0)
        return split;
    split.password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
    split.hasPassword = true;
    split.url = url.left(begin) + user + url.mid(at);
    return split;
}

QString gAmbiguousUrlRefusal()
{
    return QStringLiteral("the user name and password of the URL cannot be read one way only (svn would read a "
                          "host and port inside them): write the password percent-encoded, \"/\" as %2F, \"#\" as "
                          "%23, \"?\" as %3F, \"@\" as %40, \":\" as %3A and a blank as %20, or give it to "
                          "Subversion's credential store, not in the URL");
}

QString gRepositoryUrlRefusal(const QString& url)
{
    const TUrlCredentials split = gSplitUrlCredentials(url);
    if (split.ambiguous)
        return gAmbiguousUrlRefusal();
    if (!split.hasQuery)
        return QString();
    return QStringLiteral("a repository URL holds no query (\"?...\", or \"%3F...\" as svn writes it), and one may "
                          "hold a password that svn would show on its command line: write the URL without it, and "
                          "give a password to Subversion's credential store, not in the URL");
}

} // namespace qvcs::svn
