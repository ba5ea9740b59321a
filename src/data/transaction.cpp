#include "data/transaction.h"

#include "data/connection.h"
#include "data/dberror.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// SQLite ends the transaction itself after some failures ("database or disk is full", an I/O
// error): the rollback that follows then finds none, and nothing is left to undo.
bool noTransactionLeft(const QSqlError &error)
{
    return error.databaseText().contains(u"no transaction is active"_s, Qt::CaseInsensitive);
}

// The transactions open on each connection now: everything runs on one thread, one statement
// at a time, so a plain table serves.
struct OpenTransactions
{
    int reads = 0;         // ReadTransactions, the joined ones too
    bool snapshot = false; // the outermost read began a snapshot of its own
    bool write = false;    // a WriteTransaction is open
};
QHash<const TConnection *, OpenTransactions> &openTransactions()
{
    static QHash<const TConnection *, OpenTransactions> open;
    return open;
}

} // namespace

WriteTransaction::WriteTransaction(TConnection *connection) : m_connection(connection)
{
    m_connection->ensureOpen();
    if (ReadTransaction::reading(m_connection))
        throw m_connection->failure(
            QSqlError(u"A list is being read whole on this connection"_s,
                      u"Nothing can be written while a list is read for a file or a print; "
                      "nothing was written. Try again once it is done."_s,
                      QSqlError::TransactionError));
    if (m_connection->readOnly())
        throw m_connection->failure(m_connection->readOnlyMessage());
    try {
        start();
    } catch (const DbError &) {
        // The connection was found lost (the server restarted since the last statement) before
        // anything was written: the transaction begins on a new one, once.
        if (!m_connection->lost() || m_open || !m_connection->mayRetryAfterLoss(u"select"_s))
            throw;
        m_connection->ensureOpen();
        start();
    }
}

void WriteTransaction::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    openTransactions()[m_connection].write = open;
    if (open)
        m_connection->transactionOpened();
    else
        m_connection->transactionClosed();
}

void WriteTransaction::start()
{
    const TConnection::LockWaitHandler &waiting = m_connection->lockWaitHandler();
    if (!waiting) {
        begin(0);
        return;
    }
    // Tried a quarter of a second at a time, so the window that waits is told and stays
    // painted, and the wait is bounded.
    constexpr int step = 250;
    QElapsedTimer waited;
    waited.start();
    const auto over = qScopeGuard([&waiting] { waiting(-1); });
    for (;;) {
        if (begin(step))
            break;
        const int elapsed = int(waited.elapsed());
        if (elapsed >= m_connection->lockWaitLimitMs() || !waiting(elapsed))
            throw m_connection->failure(QSqlError(
                u"The stock's write lock could not be had"_s,
                u"Another station is recording in the stock; nothing was written. Try again."_s,
                QSqlError::TransactionError));
    }
    if (m_connection->dialect().backend() == Backend::Sqlite)
        // The connection's own wait again for the statements of the transaction.
        QSqlQuery(m_connection->database())
            .exec(u"PRAGMA busy_timeout = %1"_s.arg(
                std::max(m_connection->settings().timeoutSeconds, 1) * 1000));
}

bool WriteTransaction::begin(int waitMs)
{
    // The statements are issued as they stand, not through QSqlDatabase::transaction(): the
    // SQLite driver's own begin is deferred and takes no lock.
    const Dialect &dialect = m_connection->dialect();
    QStringList statements = dialect.beginWriteTransactionStatements(waitMs);
    statements += dialect.afterWriteLockStatements(waitMs);
    QSqlDatabase db = m_connection->database();
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QSqlQuery q(db);
        bool ok = q.exec(statements.at(i));
        QSqlError error = q.lastError();
        bool held = !ok && waitMs > 0 &&
                    dialect.lockStillHeld(error.databaseText(), error.nativeErrorCode());
        // A lock statement that answers with a number reports a refused lock as negative.
        if (ok && q.isSelect() && q.next() && q.value(0).toInt() < 0) {
            ok = false;
            held = waitMs > 0;
            error = QSqlError(u"The stock's write lock could not be had"_s,
                              u"The stock is being changed by another station; try again."_s,
                              QSqlError::TransactionError);
        }
        q.finish();
        if (!ok) {
            if ((m_open || i > 0) && m_connection->connected())
                QSqlQuery(db).exec(dialect.rollbackTransaction());
            setOpen(false);
            if (held)
                return false; // another station still records: the caller may wait on
            throw m_connection->failure(error, statements.at(i));
        }
        if (statements.at(i).startsWith(u"BEGIN"_s, Qt::CaseInsensitive))
            setOpen(true);
    }
    return true;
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
    setOpen(false);
}

void WriteTransaction::rollback()
{
    if (!m_open)
        return;
    setOpen(false);
    if (!m_connection->connected())
        return; // closing the connection already ended the transaction
    QSqlQuery q(m_connection->database());
    if (!q.exec(m_connection->dialect().rollbackTransaction()) && !noTransactionLeft(q.lastError()))
        qWarning("Rolling back a write transaction failed: %s", qPrintable(q.lastError().text()));
}

ReadSnapshot::ReadSnapshot(TConnection *connection) : m_connection(connection)
{
    if (!m_connection->connected())
        throw m_connection->failure(u"The database connection is not open."_s);
    const QStringList statements = m_connection->dialect().beginReadSnapshotStatements();
    for (const QString &statement : statements) {
        QSqlQuery q(m_connection->database());
        if (!q.exec(statement)) {
            const QSqlError error = q.lastError();
            q = QSqlQuery();
            if (m_open)
                QSqlQuery(m_connection->database())
                    .exec(m_connection->dialect().rollbackTransaction());
            throw m_connection->failure(error, statement);
        }
        m_open = true;
    }
    // A connection lost meanwhile is not opened again under the read: its rows would come from
    // another state.
    if (m_open)
        m_connection->transactionOpened();
}

ReadSnapshot::ReadSnapshot(TConnection *connection, const QString &shared)
    : m_connection(connection)
{
    if (!m_connection->connected())
        throw m_connection->failure(u"The database connection is not open."_s);
    // A name the server gave, made of digits, letters and dashes only.
    static const QRegularExpression name(u"^[0-9A-Za-z-]+$"_s);
    if (shared.isEmpty() || !name.match(shared).hasMatch())
        throw m_connection->failure(u"No snapshot to read in."_s);
    for (const QString &statement : m_connection->dialect().joinSnapshotStatements(shared)) {
        QSqlQuery q(m_connection->database());
        if (!q.exec(statement)) {
            const QSqlError error = q.lastError();
            q = QSqlQuery();
            if (m_open)
                QSqlQuery(m_connection->database())
                    .exec(m_connection->dialect().rollbackTransaction());
            m_open = false;
            throw m_connection->failure(error, statement);
        }
        m_open = true;
    }
    if (m_open)
        m_connection->transactionOpened();
}

QString ReadSnapshot::shared()
{
    const QString statement = m_connection->dialect().exportSnapshotStatement();
    if (!m_open || statement.isEmpty())
        return {};
    QSqlQuery q(m_connection->database());
    if (!q.exec(statement) || !q.next())
        throw m_connection->failure(q.lastError(), statement);
    return q.value(0).toString();
}

ReadSnapshot::~ReadSnapshot()
{
    if (!m_open)
        return;
    m_connection->transactionClosed();
    if (m_connection->connected())
        QSqlQuery(m_connection->database()).exec(m_connection->dialect().rollbackTransaction());
}

void ReadSnapshot::readWholeTables()
{
    run(m_connection->dialect().wholeTableReadStatements());
}

void ReadSnapshot::planWithoutCompiling()
{
    run(m_connection->dialect().uncompiledStatements());
}

void ReadSnapshot::run(const QStringList &statements)
{
    if (!m_open)
        return;
    for (const QString &statement : statements) {
        QSqlQuery q(m_connection->database());
        if (!q.exec(statement))
            throw m_connection->failure(q.lastError(), statement);
    }
}

ReadTransaction::ReadTransaction(TConnection *connection, Need need) : m_connection(connection)
{
    m_connection->ensureOpen();
    const Dialect &dialect = m_connection->dialect();
    const QString available = dialect.snapshotAvailableQuery();
    OpenTransactions &open = openTransactions()[m_connection];
    if (open.reads > 0 || open.write) {
        m_joined = true;
        ++open.reads;
        return;
    }
    if (need == Need::WhereOffered && !available.isEmpty()) {
        m_idle = true;
        return;
    }
    QSqlDatabase db = m_connection->database();
    if (!available.isEmpty()) {
        QSqlQuery q(db);
        if (!q.exec(available))
            throw m_connection->failure(q.lastError(), available);
        if (!q.next() || q.value(0).toInt() == 0)
            throw m_connection->failure(QSqlError(
                u"The database does not allow snapshot isolation"_s,
                u"A list cannot be read whole while other stations write to it: the database "
                "does not allow snapshot isolation (ALTER DATABASE ... SET "
                "ALLOW_SNAPSHOT_ISOLATION ON). Nothing was read."_s,
                QSqlError::TransactionError));
    }
    const QStringList statements = dialect.beginSnapshotStatements();
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QSqlQuery q(db);
        if (!q.exec(statements.at(i))) {
            const QSqlError error = q.lastError();
            q.finish();
            if (i > 0)
                QSqlQuery(db).exec(dialect.rollbackTransaction());
            openTransactions().remove(m_connection);
            throw m_connection->failure(error, statements.at(i));
        }
    }
    OpenTransactions &begun = openTransactions()[m_connection];
    begun.reads = 1;
    begun.snapshot = true;
    // A connection lost meanwhile is not opened again under the read: its rows would come from
    // another state.
    m_connection->transactionOpened();
}

ReadTransaction::~ReadTransaction()
{
    if (m_idle)
        return;
    auto &all = openTransactions();
    const auto it = all.find(m_connection);
    if (it == all.end())
        return;
    if (--it->reads > 0 || m_joined) {
        if (it->reads <= 0 && !it->write)
            all.erase(it);
        return;
    }
    all.erase(it);
    m_connection->transactionClosed();
    if (!m_connection->connected())
        return; // closing the connection ended the read
    QSqlDatabase db = m_connection->database();
    for (const QString &statement : m_connection->dialect().endSnapshotStatements()) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            qWarning("Ending a read failed: %s", qPrintable(q.lastError().text()));
            q.finish();
            QSqlQuery(db).exec(m_connection->dialect().rollbackTransaction());
        }
    }
}

bool ReadTransaction::reading(const TConnection *connection)
{
    const auto it = openTransactions().constFind(connection);
    return it != openTransactions().cend() && it->reads > 0 && it->snapshot;
}
