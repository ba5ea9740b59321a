#include "data/transaction.h"

#include "data/connection.h"
#include "data/dberror.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// SQLite ends the transaction itself after some failures ("database or disk is full", an I/O
// error): the rollback that follows then finds none, and nothing is left to undo.
bool noTransactionLeft(const QSqlError &error)
{
    return error.databaseText().contains(u"no transaction is active"_s, Qt::CaseInsensitive);
}

} // namespace

WriteTransaction::WriteTransaction(TConnection *connection) : m_connection(connection)
{
    if (!m_connection->connected())
        throw m_connection->failure(u"The database connection is not open."_s);
    if (m_connection->readOnly())
        throw m_connection->failure(m_connection->readOnlyMessage());
    // The statements are issued as they stand, not through QSqlDatabase::transaction(): the
    // SQLite driver's own begin is deferred and takes no lock.
    const QStringList statements = m_connection->dialect().beginWriteTransactionStatements();
    QSqlDatabase db = m_connection->database();
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QSqlQuery q(db);
        bool ok = q.exec(statements.at(i));
        QSqlError error = q.lastError();
        // A lock statement that answers with a number reports a refused lock as negative.
        if (ok && q.isSelect() && q.next() && q.value(0).toInt() < 0) {
            ok = false;
            error = QSqlError(u"The stock's write lock could not be had"_s,
                              u"The stock is being changed by another station; try again."_s,
                              QSqlError::TransactionError);
        }
        q.finish();
        if (!ok) {
            if (i > 0)
                QSqlQuery(db).exec(m_connection->dialect().rollbackTransaction());
            throw m_connection->failure(error, statements.at(i));
        }
        m_open = true;
    }
}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

void WriteTransaction::commit()
{
    if (!m_open)
        throw m_connection->failure(u"No transaction is open to commit."_s);
    QSqlQuery q(m_connection->database());
    const QString statement = m_connection->dialect().commitTransaction();
    if (!q.exec(statement)) {
        const QSqlError error = q.lastError();
        q.finish();
        rollback();
        throw m_connection->failure(error, statement);
    }
    m_open = false;
}

void WriteTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    if (!m_connection->connected())
        return; // closing the connection already ended the transaction
    QSqlQuery q(m_connection->database());
    if (!q.exec(m_connection->dialect().rollbackTransaction()) && !noTransactionLeft(q.lastError()))
        qWarning("Rolling back a write transaction failed: %s", qPrintable(q.lastError().text()));
}
