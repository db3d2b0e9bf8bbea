#include "platform/ctrl/Translate.h"

#include <string>

namespace qlang {

namespace {
CStringU gLanguage;
}

QString gTranslate(const QString& literal)
{
    const QString marker = QString::fromLatin1(csTranslatableMarker);
    if (literal.startsWith(marker))
        return literal.mid(marker.size());
    return literal;
}

QString gTranslate(const char* literal) { return literal ? gTranslate(QString::fromUtf8(literal)) : QString(); }

CStringU gTranslateU(const char* literal)
{
    const QString text = gTranslate(literal);
    return CStringU(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

bool gInitializeTranslator() { return true; }

void gSetLanguage(const CStringU& language) { gLanguage = language; }

CStringU gGetLanguage() { return gLanguage; }

} // namespace qlang
