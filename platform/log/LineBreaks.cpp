/*
 * Inserts zero-width spaces into long runs of text without white space, and removes them again.
 */
#include "platform/log/LineBreaks.h"

namespace qlog {

namespace {

// An added break also ends a run, so text that already has breaks is measured piece by piece.
bool gEndsRun(QChar c) { return c.isSpace() || c == QChar(cAddedBreak); }

} // namespace

QString gWithBreakPlaces(const QString& text, int longRun, int every)
{
    // With longRun 200, text of 200 characters or fewer comes back unchanged.
    if (every <= 0 || text.size() <= longRun)
        return text;
    QString out;
    qsizetype copied = 0; // text before this is in out
    qsizetype start = 0;
    while (start < text.size()) {
        if (gEndsRun(text.at(start))) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !gEndsRun(text.at(end)))
            ++end;
        if (end - start > longRun) {
            if (out.isEmpty())
                out.reserve(text.size() + text.size() / every + 1);
            int length = 0;
            for (qsizetype i = start; i < end; ++i) {
                const QChar c = text.at(i);
                // Example with every 16: a run of 40 letters gets breaks before its 17th and 33rd
                // characters. A surrogate's second half or a mark delays the break by one unit.
                if (length >= every && !c.isLowSurrogate() && !c.isMark()) {
                    out.append(QStringView(text).mid(copied, i - copied));
                    out.append(QChar(cAddedBreak));
                    copied = i;
                    length = 0;
                }
                ++length;
            }
        }
        start = end;
    }
    // No break can fall at index 0, so copied stays 0 only when nothing was inserted.
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

QString gWithoutBreakPlaces(QString text) { return text.remove(QChar(cAddedBreak)); }

} // namespace qlog
