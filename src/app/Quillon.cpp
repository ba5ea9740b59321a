#include "app/Errors.h"
#include "app/auditmode.h"
#include "app/logou.h"
#include "app/programwindows.h"
#include "base/datau.h"
#include "data/datamodu.h"
#include "locale/qttranslation.h"
#include "printing/report.h"
#include "widgets/lockwaitnotice.h"
#include "widgets/statustext.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

int main(int argc, char **argv)
{
    // For scripts: the stock audit and the rebuild of the reports' running sums on the program
    // folder's database, with no host and no window; an option the program does not know is
    // refused with how to call it.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (readCommandLine(arguments)) {
    case CommandLine::Windows:
        break;
    case CommandLine::Audit: {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return runAuditCommand(workingFolderPath(), out, err);
    }
    case CommandLine::RebuildSums: {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return runRebuildSumsCommand(workingFolderPath(), out, err);
    }
    case CommandLine::Usage: {
        QTextStream err(stderr);
        err << commandLineUsage() << Qt::endl;
        return 2;
    }
    }
    QApplication app(argc, argv);
    // The file, print and page-setup dialogs speak Persian with the rest of the program.
    installQtTranslation();
    // The run ends when the splash closes, not when the last visible window does: the splash
    // is hidden while the main window is open.
    QApplication::setQuitOnLastWindowClosed(false);
    // Database errors caught anywhere are shown in the error window from here on.
    installErrorWindow();

    auto dataModule = std::make_unique<TDataMod>();
    DataMod = dataModule.get();
    attachReports(*dataModule);
    // A write waiting for another station says so and keeps the windows painted.
    installLockWaitNotice(dataModule->MainConnection);
    // A connection lost and opened again is told in the status line.
    installReopenNotice(dataModule->MainConnection);

    // Every window is handed what it works with, starting from here: the data module, the
    // session the splash fills, the message dialogs and the program's windows (with the two
    // pickers, hidden for the whole run and reused by every code box).
    auto windows = std::make_unique<TProgramWindows>(*dataModule, cur);
    auto splash = std::make_unique<Tlogoform>(windows->context());
    QObject::connect(splash.get(), &Tlogoform::ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    splash->show();
    const int result = QApplication::exec();

    splash.reset();
    windows.reset();
    DataMod = nullptr;
    return result;
}
