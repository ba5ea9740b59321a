#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The lines the error window shows for one failure: numbered English lines as the provider
// wrote them and numbered Persian lines translated through "EErrorList.txt" / "FErrorList.txt".
struct ErrorReport
{
    QStringList english;
    QStringList persian;
};

// Builds the report, reading both translation lists afresh from apppath. Throws
// std::runtime_error naming the file when a list cannot be read.
ErrorReport buildErrorReport(const QStringList &providerErrors, const QString &apppath);

// Puts one log entry in front of the file's previous content, replacing the file atomically
// so that a crash while saving never loses earlier entries. Throws std::runtime_error on failure.
void saveErrorLogEntry(const QString &fileName, const ErrorReport &report);

// The window layer installs the handler that shows a report (the error window); without one
// the report goes to the debug log.
using ErrorReportHandler = std::function<void(const ErrorReport &)>;
void setErrorReportHandler(ErrorReportHandler handler);
// Shows a translation list that cannot be read (the message names the file) as an ordinary
// error message; the database error itself is then not shown. Without one it goes to the log.
using ErrorListFailureHandler = std::function<void(const QString &message)>;
void setErrorListFailureHandler(ErrorListFailureHandler handler);
// Builds the report from cur.apppath and hands it to the handler. Never throws.
void reportDatabaseError(const QStringList &providerErrors);
