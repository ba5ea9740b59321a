#include "data/statement.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/dialect.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Bit-like columns are smallint on some backends: a Boolean goes in as the number 0 or 1.
QVariant bindable(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return QVariant(value.toBool() ? 1 : 0);
    return value;
}

} // namespace

// Prepares the statement in the connection's dialect and binds every placeholder it names.
// A statement without placeholders runs as plain text: SQL Server drops a temporary table
// created inside a prepared statement when the statement ends.

namespace {

void runOnce(TConnection *connection, QSqlQuery &q, const QString &sql, const ParamLookup &lookup)
{
    const QString text = connection->translate(sql);
    const QStringList names = Dialect::placeholders(text);
    if (names.isEmpty()) {
        if (!q.exec(text))
            throw connection->failure(q.lastError(), sql);
        return;
    }
    if (!q.prepare(text))
        throw connection->failure(q.lastError(), sql);
    for (const QString &name : names) {
        QVariant value;
        if (!lookup(name, &value))
            throw connection->failure(u"The parameter :%1 has no value."_s.arg(name));
        q.bindValue(u':' + name, bindable(value));
    }
    if (!q.exec())
        throw connection->failure(q.lastError(), sql);
}

} // namespace

void runStatement(TConnection *connection, QSqlQuery &q, const QString &sql,
                  const ParamLookup &lookup)
{
    connection->ensureOpen();
    try {
        runOnce(connection, q, sql, lookup);
    } catch (const DbError &) {
        // A read that found the connection lost (a server restarted since the last statement)
        // runs once more on a new one; anything else is reported as it failed.
        if (!connection->mayRetryAfterLoss(sql))
            throw;
        connection->ensureOpen();
        const bool forwardOnly = q.isForwardOnly();
        q = QSqlQuery(connection->database());
        q.setForwardOnly(forwardOnly);
        runOnce(connection, q, sql, lookup);
    }
}

// PostgreSQL's numeric (a sum of bigint) comes back as text to keep its precision; a number
// without a fraction is read as qint64, anything else as double.
// A 64-bit column is always qint64; PostgreSQL's driver hands positive bigints over unsigned.
QVariant normalisedValue(const QVariant &v, const QSqlField &field)
{
    if (v.typeId() == QMetaType::ULongLong && !v.isNull() &&
        v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
        return QVariant(qint64(v.toULongLong()));
    if (v.typeId() != QMetaType::QString || v.isNull())
        return v;
    const int type = field.metaType().id();
    if (type != QMetaType::Double && type != QMetaType::Float)
        return v;
    const QString s = v.toString();
    bool ok = false;
    if (!s.contains(u'.') && !s.contains(u'e', Qt::CaseInsensitive)) {
        const qlonglong n = s.toLongLong(&ok);
        if (ok)
            return QVariant(n);
    }
    const double d = s.toDouble(&ok);
    return ok ? QVariant(d) : v;
}

void normaliseValue(QVariant &v, const QSqlField &field)
{
    // Most values are as the program reads them already: only these two kinds change.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::QString)
        v = normalisedValue(v, field);
}

bool isNumericValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}
