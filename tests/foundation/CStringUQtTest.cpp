/*
 * Checks that QString to CStringU and back is lossless for empty, plain, multibyte and four-byte
 * text, and that the UTF-8 it yields matches Qt's own.
 */
#include "foundation/CStringUQt.h"

#include <gtest/gtest.h>

TEST(CStringUQt, RoundTripsEveryCharacter)
{
    const QString texts[] = {QString(), QStringLiteral("plain"), QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC"),
                             QString::fromUtf8("\xF0\x9F\x98\x80 smile")};
    for (const QString& q : texts) {
        const CStringU s = gFromQString(q);
        EXPECT_EQ(gToQString(s), q);
        EXPECT_EQ(gToStandardUtf8(s), q.toUtf8().toStdString());
    }
    EXPECT_EQ(gFromQString(QStringLiteral("ab")).GetStored(), "ab");
}
