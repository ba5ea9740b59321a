#pragma once

#include <QStringList>

class TConnection;

// One movement's writes: begins a transaction that first takes the stock's write lock, so the
// range checks, the new movement id and the writes are consistent when several stations work
// at once. Rolls back unless commit() was called. Throws DbError when the lock cannot be had
// (after waiting as the connection's lock-wait handler allows) and when the connection may
// only read (a read-only SQLite file).
class WriteTransaction
{
public:
    explicit WriteTransaction(TConnection *connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit(); // throws DbError
    void rollback();

private:
    void start();
    void setOpen(bool open);
    // Begins and takes the lock, waiting at most waitMs for it (0: as long as the connection's
    // time-out); false when another station still holds it after that short wait.
    bool begin(int waitMs);

    TConnection *m_connection;
    bool m_open = false;
};

// A read of the stock in several statements that sees one state of it: a read-only
// transaction at snapshot isolation where the backend keeps one (Dialect), rolled back when it
// goes (it wrote nothing). Where the backend has none the reads go as they come. Throws DbError
// when the transaction cannot begin.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(TConnection *connection);
    // Another connection's read of the same state of the stock: a snapshot another
    // ReadSnapshot shared (shared()). Throws DbError.
    ReadSnapshot(TConnection *connection, const QString &shared);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    // Tells the planner the next statements read whole tables (Dialect::wholeTableReadStatements),
    // for the rest of the transaction. Throws DbError.
    void readWholeTables();
    // Tells the planner not to compile the next statements (Dialect::uncompiledStatements).
    void planWithoutCompiling();
    // The snapshot's name for another connection of the same database to read in, while this
    // one lives; empty where the backend shares none (the other connection then reads as it
    // goes). Throws DbError.
    QString shared();

private:
    void run(const QStringList &statements);

    TConnection *m_connection;
    bool m_open = false;
};
