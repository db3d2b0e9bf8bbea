#include "foundation/CStringU.h"
#include "foundation/Format.h"

#include <gtest/gtest.h>

TEST(CStringU, Smoke)
{
    CStringU s("a\xC3\xA9");
    EXPECT_EQ(s.GetStored(), "\x80" "a\xC3\xA9");
    EXPECT_EQ(gFormat("%s-%s", "a", "\xC3\xA9").GetStored(), "\x80" "a-\xC3\xA9");
}
