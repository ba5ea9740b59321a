// Report templates: any file either loads or is refused with a ReportError naming it; a loaded
// template gives its title and named objects and fills without a fault.
#include "printing/report.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTextDocument>

#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchFile()
{
    static const QString name =
        QDir::tempPath() + QStringLiteral("/quillon-fuzz-report-%1.html").arg(getpid());
    return name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Filling lays text out, which needs the fonts of a GUI application (no screen).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = scratchFile();
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TReport report;
    try {
        report.LoadFromFile(file);
    } catch (const ReportError &e) {
        if (!e.message().contains(QDir::toNativeSeparators(file)))
            std::abort();
        return 0;
    }
    (void)report.title();
    ReportObject memo = report.FindObject(QStringLiteral("memo"));
    memo.setText(QStringLiteral("سطر یک\nسطر دو"));
    try {
        (void)report.prepare();
    } catch (const ReportError &) {
        // A band over a dataset that is not offered: refused with a message.
    }
    return 0;
}
