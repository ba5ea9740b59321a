/*
 * Turns the provider's error texts into numbered English and Persian lines, hands them to an
 * installed handler and can save them to a log file. A failure enters at reportDatabaseError,
 * which has buildErrorReport read the two lists and match each text against them, then passes the
 * result on. Unreadable files travel as std::runtime_error: reportDatabaseError catches those from
 * the lists, while saveErrorLogEntry lets its own reach the caller. The two handlers are
 * process-wide state, so they must be installed before the first error they are to show.
 */
#include "base/errorreport.h"

#include "base/datau.h"
#include "base/strtools.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QtDebug>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The static is built on first use, so a handler can be set at any point of start-up. Until then
// it is an empty std::function, which tests false.
ErrorReportHandler &reportHandler()
{
    static ErrorReportHandler handler;
    return handler;
}

ErrorListFailureHandler &failureHandler()
{
    static ErrorListFailureHandler handler;
    return handler;
}

// An empty folder gives the bare name, since a "/" in front would point at the root directory.
QString inFolder(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'/' + name;
}

// [[noreturn]] lets callers carry on after a check without a return of their own. The message is
// stored as UTF-8, which reportDatabaseError relies on when it reads what().
[[noreturn]] void fileError(const QString &what, const QString &fileName, const QString &reason)
{
    throw std::runtime_error(
        QString(what + u" \""_s + fileName + u"\": "_s + reason).toStdString());
}

// One entry per line, as the lists are edited by hand: a final line break adds no empty entry,
// and CR LF line ends are accepted.
QStringList readListFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fileError(u"Cannot read the error list"_s, fileName, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll hands back whatever it got before a failure, so a short read shows only in error().
    if (file.error() != QFileDevice::NoError)
        fileError(u"Cannot read the error list"_s, fileName, file.errorString());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    // Splitting an empty text would give one empty entry instead of none.
    if (text.isEmpty())
        return {};
    // Only one break is dropped. Blank lines elsewhere stay as entries, because the two lists are
    // paired by position and a lost line would shift every translation after it.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

QByteArray lineEnd()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

// A Persian line may name what the English one names: its "%1" takes the first text in double
// quotes of the description (a server, a file), kept left to right inside the Persian line.
// Without such a text the place is left out.
QString filledIn(const QString &persian, const QString &description)
{
    if (!persian.contains(u"%1"_s))
        return persian;
    const qsizetype open = description.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : description.indexOf(u'"', open + 1);
    // Taking the place out can leave two blanks side by side; simplified() closes that gap.
    if (close < 0)
        return QString(persian).replace(u"%1"_s, QString()).simplified();
    // With server "SRV1" down, open is 7 and close is 12, so mid(8, 4) yields SRV1 without its
    // quotes.
    const QString name = description.mid(open + 1, close - open - 1);
    return QString(persian).replace(u"%1"_s, u"«"_s + ltrIsolated(name) + u"»"_s);
}

} // namespace

ErrorReport buildErrorReport(const QStringList &providerErrors, const QString &apppath)
{
    const QStringList persianList = readListFile(inFolder(apppath, u"FErrorList.txt"_s));
    const QStringList englishList = readListFile(inFolder(apppath, u"EErrorList.txt"_s));

    ErrorReport report;
    for (qsizetype i = 0; i < providerErrors.size(); ++i) {
        const QString &description = providerErrors.at(i);
        const QString number = QString::number(i + 1) + u" - "_s;
        report.english.append(number + description);
        QString persian = number + u"خطاي ناشناخته"_s;
        // The first fragment found in the description wins; a fragment beyond the end of the
        // Persian list has no translation and the scan goes on.
        for (qsizetype j = 0; j < englishList.size(); ++j) {
            // Entry j of the Persian list translates entry j of the English one. The size test
            // comes first so that at(j) stays in range when the Persian list is shorter.
            if (j < persianList.size() && FindString(englishList.at(j), description)) {
                persian = number + filledIn(persianList.at(j), description);
                break;
            }
        }
        report.persian.append(persian);
    }
    return report;
}

void saveErrorLogEntry(const QString &fileName, const ErrorReport &report)
{
    // Earlier entries are kept byte for byte behind the new one.
    QByteArray previous;
    QFile old(fileName);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            fileError(u"Cannot read the error log"_s, fileName, old.errorString());
        previous = old.readAll();
        if (old.error() != QFileDevice::NoError)
            fileError(u"Cannot read the error log"_s, fileName, old.errorString());
        old.close();
        // The old content moves behind the new entry, where a byte-order mark would end up in the
        // middle of the file.
        if (previous.startsWith("\xEF\xBB\xBF"))
            previous.remove(0, 3);
    }

    const QByteArray eol = lineEnd();
    QByteArray entry;
    entry += "English Errors:" + eol;
    for (const QString &line : report.english)
        entry += line.toUtf8() + eol;
    entry += "Persian Errors:" + eol;
    for (const QString &line : report.persian)
        entry += line.toUtf8() + eol;
    entry += QByteArray(100, '-') + eol;

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        fileError(u"Cannot write the error log"_s, fileName, file.errorString());
    // The new entry goes first, so the log reads newest to oldest. The reason is fetched before
    // cancelWriting, and the existing log stays as it was.
    if (file.write(entry) != entry.size() || file.write(previous) != previous.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fileError(u"Cannot write the error log"_s, fileName, reason);
    }
    if (!file.commit())
        fileError(u"Cannot write the error log"_s, fileName, file.errorString());
}

void setErrorReportHandler(ErrorReportHandler handler)
{
    reportHandler() = std::move(handler);
}

void setErrorListFailureHandler(ErrorListFailureHandler handler)
{
    failureHandler() = std::move(handler);
}

void reportDatabaseError(const QStringList &providerErrors)
{
    ErrorReport report;
    try {
        report = buildErrorReport(providerErrors, cur.apppath);
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        if (failureHandler())
            failureHandler()(message);
        else
            qWarning().noquote() << message << "\nDatabase error:" << providerErrors.join(u'\n');
        return;
    }
    if (reportHandler()) {
        reportHandler()(report);
        return;
    }
    qWarning().noquote() << u"Database error:\n"_s + report.english.join(u'\n') + u'\n' +
                                report.persian.join(u'\n');
}
