#include "platform/vcs/SvnProcess.h"

#include "foundation/CStringUQt.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace qvcs::svn {

const QStringList& gOwnFilePatterns()
{
    // The marks beside files and in folders, and ".<name>.tmp-XXXXXX" of
    // the whole-or-nothing writes.
    static const QStringList patterns{"*.cellarium-reserved", "*.cellarium-locked", ".*.tmp-??????"};
    return patterns;
}

bool gIsOwnFile(const QString& fileName)
{
    for (const QString& pattern : gOwnFilePatterns()) {
        const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern));
        if (expression.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QString gTarget(const QString& pathOrUrl) { return pathOrUrl + QLatin1Char('@'); }

QString gMaskUrlUserInfo(const QString& text)
{
    // scheme://userinfo@host: everything between "//" and the last "@"
    // before the host's end is user information.
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/@\\s]*@"));
    QString masked = text;
    masked.replace(userInfo, QStringLiteral("\\1***@"));
    return masked;
}

CStringU gMaskUrlUserInfo(const CStringU& text) { return gFromQString(gMaskUrlUserInfo(gToQString(text))); }

QString gSvnProgram()
{
    const QString configured = qEnvironmentVariable("CELLARIUM_SVN");
    return configured.isEmpty() ? QStringLiteral("svn") : configured;
}

bool gIsSvnAvailable()
{
    const TSvnOutput output = gRunSvn({QStringLiteral("--version"), QStringLiteral("--quiet")}, 60 * 1000);
    return output.Succeeded();
}

TSvnOutput gRunSvn(const QStringList& arguments, int timeoutMs)
{
    QStringList words;
    if (!arguments.isEmpty())
        words << arguments.front();
    words << QStringLiteral("--non-interactive");
    // Our marks and temporaries are never added and never reported as new.
    words << QStringLiteral("--config-option")
          << QStringLiteral("config:miscellany:global-ignores=") + gOwnFilePatterns().join(QLatin1Char(' '));
    words << arguments.mid(1);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Messages in one language, so what we read from them is stable; file
    // names stay UTF-8.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(environment);
    process.setProgram(gSvnProgram());
    process.setArguments(words);
    process.setStandardInputFile(QProcess::nullDevice());

    TSvnOutput output;
    process.start();
    if (!process.waitForStarted(60 * 1000)) {
        output.started = false;
        return output;
    }
    output.started = true;
    if (!process.waitForFinished(timeoutMs > 0 ? timeoutMs : cDefaultTimeoutMs)) {
        output.timedOut = true;
        process.kill();
        process.waitForFinished(10 * 1000);
    }
    output.out = process.readAllStandardOutput();
    output.err = process.readAllStandardError();
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return output;
}

CStringU gFailureText(const TSvnOutput& output, const QStringList& arguments)
{
    const QString command = arguments.isEmpty() ? QStringLiteral("svn") : QStringLiteral("svn ") + arguments.front();
    if (!output.started)
        return gFromQString(
            QStringLiteral("the Subversion client (%1) cannot be started; is it installed?").arg(gSvnProgram()));
    if (output.timedOut)
        return gFromQString(QStringLiteral("%1 took longer than the time limit and was stopped").arg(command));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(output.err).split(QLatin1Char('\n'))) {
        QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("svn: ")))
            trimmed = trimmed.mid(5);
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    QString text = lines.isEmpty() ? QStringLiteral("%1 failed (exit status %2)").arg(command).arg(output.exitCode)
                                   : lines.join(QStringLiteral("; "));
    return gFromQString(gMaskUrlUserInfo(text));
}

} // namespace qvcs::svn
