#pragma once
// Lets GoogleTest print CStringU values as their text in failure messages.

#include "foundation/CStringU.h"

#include <ostream>

inline void PrintTo(const CStringU& s, std::ostream* os)
{
    *os << '"' << gToStandardUtf8(s) << '"' << (s.IsMarked() ? " (marked)" : "");
}
