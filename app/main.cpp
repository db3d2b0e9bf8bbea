// cellarium: browses and manages the design libraries named by a library
// definition file. Usage: cellarium [-t script.tcl]... [file.defs]
#include "app/startup/CellariumApp.h"
#include "app/startup/CrashHandler.h"
#include "foundation/FileVersion.h"

#include <QApplication>

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A change holds the lock file of every folder it changes until it ends, so a
// command over thousands of cells needs as many descriptors: the usual soft
// limit (1024) would refuse it where the hard limit allows it.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    RaiseOpenFileLimit();
    QApplication application(argc, argv); // without a usable screen Qt says why and ends here
    qor::gui::gInstallCrashHandler();
    QApplication::setApplicationName(QStringLiteral("Cellarium"));
    QApplication::setOrganizationName(QStringLiteral("Zantrel EDA"));
    QApplication::setApplicationVersion(QLatin1String(gProgramVersionText()));

    std::vector<std::u16string> args;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(arguments.at(i).toStdU16String());

    qor::gui::TCellariumApp app;
    if (!app.InitInstance(args)) {
        app.ExitInstance();
        if (app.IsRegistrationRun() || app.IsHandedOver())
            return app.GetExitCode();
        std::fprintf(stderr, "cellarium: start-up failed: %s\n", qUtf8Printable(app.GetFailureReason()));
        return 1;
    }
    app.Run();
    return app.ExitInstance();
}
