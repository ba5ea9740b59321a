#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

class QSqlError;

// A failed database statement or connection. Carries the provider's error texts, one per
// error the driver reported, as the error window lists them. Never carries a password.
class DbError : public std::runtime_error
{
public:
    explicit DbError(QStringList providerErrors);
    // context (which step failed, a statement) goes into what() only, for logs and tests.
    DbError(QStringList providerErrors, const QString &context);
    DbError(const QSqlError &error, const QString &context = {});

    const QStringList &providerErrors() const { return m_providerErrors; }
    QString text() const { return m_providerErrors.join(QLatin1Char('\n')); }

    // Splits a driver error into the separate provider errors it holds.
    static QStringList providerErrorsOf(const QSqlError &error);

private:
    QStringList m_providerErrors;
};
