// The settings files: any bytes (UTF-8, UTF-16 with a byte-order mark, code page 1256, or none
// of them) are read without a fault, and a key written into such a file reads back as written.
#include "base/inifile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchFile()
{
    static const QString name =
        QDir::tempPath() + QStringLiteral("/quillon-fuzz-inifile-%1.ini").arg(getpid());
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(16);
    const std::string key = input.ConsumeRandomLengthString(16);
    const std::string value = input.ConsumeRandomLengthString(64);
    const std::string content = input.ConsumeRemainingBytesAsString();

    const QString file = scratchFile();
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(content.data(), qint64(content.size()));
    }
    TIniFile ini(file);
    const QString s = QString::fromStdString(section);
    const QString k = QString::fromStdString(key);
    const QString v = QString::fromStdString(value);
    (void)ini.ReadString(QStringLiteral("Last"), QStringLiteral("Dbname"), {});
    (void)ini.ReadString(s, k, {});
    (void)ini.ReadInteger(s, k, 0);
    (void)ini.ReadBool(s, k, false);

    // Values are read trimmed; a write the file accepts must read back.
    if (ini.WriteString(s, k, v) &&
        ini.ReadString(s, k, QStringLiteral("<missing>")) != v.trimmed())
        std::abort();
    return 0;
}
