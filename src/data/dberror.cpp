#include "data/dberror.h"

#include <QRegularExpression>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace {

QString firstLine(const QStringList &errors)
{
    return errors.isEmpty() ? u"Database error"_s : errors.constFirst();
}

// The ODBC driver manager and its drivers start every diagnostic record with the tags of
// the components that produced it, "[vendor][component]message". Qt joins the records of one
// failure with a blank, so a new record starts wherever a blank is followed by two such tags.
const QRegularExpression &odbcRecordStart()
{
    static const QRegularExpression re(u"\\s+(?=\\[[^\\[\\]\\r\\n]+\\]\\[)"_s);
    return re;
}

void appendRecords(QStringList &out, const QString &text)
{
    const QStringList lines = text.split(QRegularExpression(u"[\\r\\n]+"_s), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList records = line.split(odbcRecordStart(), Qt::SkipEmptyParts);
        for (const QString &record : records) {
            const QString trimmed = record.trimmed();
            if (!trimmed.isEmpty() && !out.contains(trimmed))
                out.append(trimmed);
        }
    }
}

} // namespace

DbError::DbError(QStringList providerErrors)
    : std::runtime_error(firstLine(providerErrors).toStdString()),
      m_providerErrors(std::move(providerErrors))
{
    if (m_providerErrors.isEmpty())
        m_providerErrors.append(u"Database error"_s);
}

DbError::DbError(QStringList providerErrors, const QString &context)
    : std::runtime_error((context.isEmpty()
                              ? firstLine(providerErrors)
                              : firstLine(providerErrors) + u" [in: "_s + context + u"]"_s)
                             .toStdString()),
      m_providerErrors(std::move(providerErrors))
{
    if (m_providerErrors.isEmpty())
        m_providerErrors.append(u"Database error"_s);
}

DbError::DbError(const QSqlError &error, const QString &context)
    : DbError(providerErrorsOf(error), context)
{}

QStringList DbError::providerErrorsOf(const QSqlError &error)
{
    QStringList errors;
    // The database's own texts are what the provider reported; the driver's text only says
    // which step failed ("QPSQL: Unable to connect"), so it is listed when nothing else is.
    appendRecords(errors, error.databaseText());
    if (errors.isEmpty())
        appendRecords(errors, error.driverText());
    if (errors.isEmpty() && error.type() != QSqlError::NoError)
        errors.append(u"Database error"_s);
    return errors;
}
