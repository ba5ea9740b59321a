#pragma once

#include <QStringList>

class TConnection;

// One movement's writes: begins a transaction that first takes the stock's write lock, so the
// range checks, the new movement id and the writes are consistent when several stations work
// at once. Rolls back unless commit() was called. Throws DbError when the lock cannot be had
// (after waiting as the connection's lock-wait handler allows) and when the connection may
// only read (a read-only SQLite file), and refused while a ReadTransaction reads on the
// connection.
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

// A read that sees one state of the database from its first statement to its end, whatever
// other stations write meanwhile: what a list read whole (a file, a print) is read in, so the
// rows cannot be cut or mixed by a write. PostgreSQL: a read-only transaction at REPEATABLE
// READ; SQLite: a read transaction (the WAL journal keeps its snapshot); SQL Server: SNAPSHOT
// isolation, refused with a DbError where the database does not allow it. Every statement on
// the connection meanwhile reads the same state; nothing can be written (WriteTransaction
// refuses, and PostgreSQL refuses any write but to a temporary table).
//
// One opened while another read (or a write transaction) is open on the same connection
// joins it: several lists read in one such read agree with one another. Throws DbError when
// the read cannot begin.
//
// A list's own reads (its count and first screen, a locate) only gain from such a read: they
// ask for it where the backend offers it without asking (WhereOffered: PostgreSQL, SQLite) and
// go on without it elsewhere.
class ReadTransaction
{
public:
    enum class Need
    {
        Required,    // the rows must come from one state, or nothing is read
        WhereOffered // one state where the backend offers it at no cost, else as they come
    };
    explicit ReadTransaction(TConnection *connection, Need need = Need::Required);
    ~ReadTransaction(); // ends the read (there is nothing to commit)
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

    // Whether a read or write transaction was open already and this one joined it.
    bool joined() const { return m_joined; }
    // Whether such a read is open on the connection now.
    static bool reading(const TConnection *connection);

private:
    TConnection *m_connection;
    bool m_joined = false;
    bool m_idle = false; // nothing was begun (WhereOffered where the backend asks first)
};
