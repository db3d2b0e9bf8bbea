#pragma once
// Conversions between CStringU and QString (both UTF-16 based, so nothing is
// lost). Header only; users link Qt6::Core.

#include "foundation/CStringU.h"

#include <QString>

/// @brief The text of s as a QString.
inline QString gToQString(const CStringU& s)
{
    const std::u16string wide = s.ToWide();
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

/// @brief A QString as a CStringU.
inline CStringU gFromQString(const QString& s)
{
    return CStringU(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}
