/*
 * Turns svn's XML answers into entry vectors. Status goes through the streaming scanner. Info,
 * property and log answers are each read in one pass with QXmlStreamReader: one entry is filled
 * per element, and for info and log it is appended when its end tag arrives. All reader-based
 * parsers report through gFinish, so entries appended before an error stay in the vector. A helper
 * also derives a branch from a repository-relative URL.
 */
#include "platform/vcs/SvnXml.h"

#include "platform/vcs/SvnStatusScanner.h"

#include <QXmlStreamReader>

#include <utility>

namespace qvcs::svn {

namespace {

// The result comes only from the reader's final state: true when it ended without error, else
// error carries the reader's message and the result is false.
bool gFinish(const QXmlStreamReader& reader, QString& error)
{
    if (!reader.hasError())
        return true;
    error = QStringLiteral("unreadable answer of the Subversion client: %1").arg(reader.errorString());
    return false;
}

} // namespace

bool gParseStatus(const QByteArray& xml, std::vector<TSvnStatusEntry>& entries, QString& error)
{
    TSvnStatusScanner scanner;
    // The whole answer is a single piece. Finish appends only on success, so a failed status
    // leaves entries untouched, unlike the parsers below.
    scanner.Append(xml);
    return scanner.Finish(entries, error);
}

bool gParseInfo(const QByteArray& xml, std::vector<TSvnInfoEntry>& entries, QString& error)
{
    QXmlStreamReader reader(xml);
    TSvnInfoEntry entry;
    bool inEntry = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        if (reader.isStartElement()) {
            if (name == QLatin1String("entry")) {
                entry = TSvnInfoEntry();
                // A missing attribute gives an empty string, not a failure.
                entry.path = reader.attributes().value("path").toString();
                entry.kind = reader.attributes().value("kind").toString();
                entry.revision = reader.attributes().value("revision").toString();
                inEntry = true;
            } else if (inEntry && name == QLatin1String("url")) {
                // readElementText consumes the text up to this element's end tag, so the loop
                // resumes after it.
                entry.url = reader.readElementText();
            } else if (inEntry && name == QLatin1String("relative-url")) {
                entry.relativeUrl = reader.readElementText();
            } else if (inEntry && name == QLatin1String("root")) {
                entry.root = reader.readElementText();
            } else if (inEntry && name == QLatin1String("wcroot-abspath")) {
                entry.wcRoot = reader.readElementText();
            }
        } else if (reader.isEndElement() && name == QLatin1String("entry") && inEntry) {
            entries.push_back(entry);
            inEntry = false;
        }
    }
    return gFinish(reader, error);
}

bool gParseProperties(const QByteArray& xml, std::vector<TSvnPropertyEntry>& entries, QString& error)
{
    QXmlStreamReader reader(xml);
    QString target;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("target")) {
            // The target's path is carried to every following property until the next target; a
            // property seen before any target gets an empty path.
            target = reader.attributes().value("path").toString();
        } else if (reader.name() == QLatin1String("property")) {
            TSvnPropertyEntry entry;
            entry.path = target;
            entry.name = reader.attributes().value("name").toString();
            entry.value = reader.readElementText();
            entries.push_back(std::move(entry));
        }
    }
    return gFinish(reader, error);
}

bool gParseLog(const QByteArray& xml, std::vector<TSvnLogEntry>& entries, QString& error)
{
    QXmlStreamReader reader(xml);
    TSvnLogEntry entry;
    bool inEntry = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        if (reader.isStartElement()) {
            if (name == QLatin1String("logentry")) {
                entry = TSvnLogEntry();
                entry.revision = reader.attributes().value("revision").toString();
                inEntry = true;
            } else if (inEntry && name == QLatin1String("author")) {
                entry.author = reader.readElementText();
            } else if (inEntry && name == QLatin1String("date")) {
                entry.date = reader.readElementText();
            } else if (inEntry && name == QLatin1String("msg")) {
                entry.message = reader.readElementText();
            }
        } else if (reader.isEndElement() && name == QLatin1String("logentry") && inEntry) {
            entries.push_back(entry);
            inEntry = false;
        }
    }
    return gFinish(reader, error);
}

QString gBranchOf(const QString& relativeUrl)
{
    QString path = relativeUrl;
    // Example: "^/branches/x/lib" becomes "branches/x/lib", which splits into branches, x, lib and
    // yields "branches/x". "^/trunk/lib" yields "trunk".
    if (path.startsWith(QLatin1String("^/")))
        path = path.mid(2);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    if (parts[0] == QLatin1String("trunk"))
        return parts[0];
    // A lone "branches" or "tags" has no name after it, so the result is empty.
    if ((parts[0] == QLatin1String("branches") || parts[0] == QLatin1String("tags")) && parts.size() > 1)
        return parts[0] + QLatin1Char('/') + parts[1];
    return QString();
}

} // namespace qvcs::svn
