/*
 * Holds the chosen language, the translation folder and at most one installed QTranslator in
 * file-local state. gSetLanguage resolves the chosen name, or the system language, through the
 * languages found in the folder and installs that file's catalogue; gTranslate strips the marker
 * and looks the text up in that catalogue, falling back to the untranslated text.
 */
#include "platform/ctrl/Translate.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <string>

namespace qlang {

namespace {

CStringU gLanguage;
QString gFolder;
bool gFolderSet = false;
std::unique_ptr<QTranslator> gTranslator;

constexpr const char* cContext = "Cellarium";
constexpr const char* cSystemEntryStart = "System (currently ";

bool gLessNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

void gInstall(const QString& file)
{
    // The previous catalogue is always removed first, so an empty path or a file that fails to
    // load leaves no translator installed and texts appear as written.
    if (gTranslator) {
        QCoreApplication::removeTranslator(gTranslator.get());
        gTranslator.reset();
    }
    if (file.isEmpty())
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file))
        return; // an unreadable file leaves the texts as written
    QCoreApplication::installTranslator(translator.get());
    gTranslator = std::move(translator);
}

} // namespace

QString gTranslate(const QString& literal)
{
    const QString marker = QString::fromLatin1(csTranslatableMarker);
    if (!literal.startsWith(marker))
        return literal;
    const QString text = literal.mid(marker.size());
    if (!gTranslator || text.isEmpty())
        return text;
    const QString translated = gTranslator->translate(cContext, text.toUtf8().constData());
    // An empty lookup result means the catalogue lacks the text, so the stripped text is shown.
    return translated.isEmpty() ? text : translated;
}

QString gTranslate(const char* literal) { return literal ? gTranslate(QString::fromUtf8(literal)) : QString(); }

CStringU gTranslateU(const char* literal)
{
    const QString text = gTranslate(literal);
    return CStringU(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

bool gInitializeTranslator()
{
    // A folder given by gSetLanguageFolder is never overwritten; without an application instance
    // the folder stays unset.
    if (!gFolderSet && QCoreApplication::instance() != nullptr)
        gFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lang"));
    return true;
}

QString gGetLanguageFolder()
{
    if (!gFolderSet && gFolder.isEmpty())
        gInitializeTranslator();
    return gFolder;
}

void gSetLanguageFolder(const QString& folder)
{
    gFolder = folder;
    gFolderSet = true;
}

TLanguageMap gEnumerateLanguages(const QString& folder)
{
    TLanguageMap languages(&gLessNoCase);
    if (folder.isEmpty())
        return languages;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("cellarium_*.qm")}, QDir::Files, QDir::Name)) {
        // Strips the ten-character prefix and the three-character suffix: a 15-character name
        // ending in "de.qm" gives mid(10, 2), the code "de".
        const QString code = name.mid(10, name.size() - 10 - 3);
        const QLocale locale(code);
        if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
            continue; // not a locale name
        // emplace keeps the first file per language name, in the listing's name order, when
        // several codes name one language.
        languages.emplace(QLocale::languageToString(locale.language()), dir.filePath(name));
    }
    return languages;
}

QString gGetSystemLanguage()
{
    const QLocale::Language language = QLocale::system().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("English");
    return QLocale::languageToString(language);
}

void gSetLanguage(const CStringU& language)
{
    // The name is stored as given, before the system entry is resolved, so gGetLanguage returns
    // what the caller passed.
    gLanguage = language;
    const std::u16string wide = language.ToWide();
    QString name = QString::fromStdU16String(wide);
    if (name.isEmpty() || name.startsWith(QLatin1String(cSystemEntryStart)))
        name = gGetSystemLanguage();
    const TLanguageMap languages = gEnumerateLanguages(gGetLanguageFolder());
    const auto it = languages.find(name);
    gInstall(it == languages.end() ? QString() : it->second);
}

CStringU gGetLanguage() { return gLanguage; }

bool gIsJapaneseLanguage()
{
    QString language = QString::fromStdU16String(gLanguage.ToWide());
    if (language.isEmpty() || language == QLatin1String("System"))
        language = gGetSystemLanguage();
    return language.toLower().contains(QLatin1String("japanese"));
}

} // namespace qlang
