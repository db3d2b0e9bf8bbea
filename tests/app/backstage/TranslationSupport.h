#pragma once
// A German translation of a few texts, made in a test with Qt's own tool, for
// the language list and the retranslated pages.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <initializer_list>
#include <utility>

namespace qor::gui::test {

/// Writes the texts as a translation source under `folder` and compiles it into
/// `folder`/lang/cellarium_de.qm. Returns that lang folder; empty when the
/// source could not be written or compiled.
inline QString gMakeGermanTranslation(const QString& folder,
                                      std::initializer_list<std::pair<const char*, const char*>> texts)
{
    const QDir dir(folder);
    const QString lang = dir.filePath(QStringLiteral("lang"));
    const QString ts = dir.filePath(QStringLiteral("cellarium_de.ts"));
    QFile file(ts);
    if (!QDir().mkpath(lang) || !file.open(QIODevice::WriteOnly))
        return QString();
    QString source = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS><TS version=\"2.1\" "
                                    "language=\"de\"><context><name>Cellarium</name>\n");
    for (const auto& [text, translation] : texts)
        source += QStringLiteral("<message><source>%1</source><translation>%2</translation></message>\n")
                      .arg(QString::fromUtf8(text).toHtmlEscaped(), QString::fromUtf8(translation).toHtmlEscaped());
    source += QStringLiteral("</context></TS>\n");
    file.write(source.toUtf8());
    file.close();
    const QString qm = QDir(lang).filePath(QStringLiteral("cellarium_de.qm"));
    if (QProcess::execute(QStringLiteral(CELLARIUM_LRELEASE),
                          {QStringLiteral("-silent"), ts, QStringLiteral("-qm"), qm}) != 0)
        return QString();
    return lang;
}

} // namespace qor::gui::test
