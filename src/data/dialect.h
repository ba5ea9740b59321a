#pragma once

#include <QString>
#include <QStringList>

// The database backends the one connection can talk to. This unit is the only place that
// knows which one it is; every other statement is written in the SQL Server dialect.
enum class Backend
{
    Sqlite,
    Postgres,
    SqlServer
};

class Dialect
{
public:
    explicit Dialect(Backend backend = Backend::Sqlite);

    Backend backend() const { return m_backend; }

    // Rewrites a statement written in the SQL Server dialect for this backend: "#name"
    // temporary tables, getdate(), case-insensitive LIKE, isnull/len, bit casts.
    QString translate(const QString &sql) const;

    // The name under which a "#name" temporary table is reached on this backend.
    QString tempTableName(const QString &hashName) const;

    // Statements that take the stock's write lock at the start of a write transaction. With a
    // waitMs of 0 each waits as long as the connection's own time-out; otherwise the lock is
    // tried for at most waitMs, and a lock still held elsewhere then fails the statement as
    // lockStillHeld() recognises (the caller rolls back and may try again).
    QStringList beginWriteTransactionStatements(int waitMs = 0) const;
    // What follows once the lock is had (PostgreSQL: the lock's short wait no longer applies).
    QStringList afterWriteLockStatements(int waitMs) const;
    // Whether a failed lock statement failed because another station holds the lock.
    bool lockStillHeld(const QString &databaseText, const QString &nativeCode) const;
    // Statements that begin a read-only transaction whose reads all see the stock as it stood
    // when it began (PostgreSQL REPEATABLE READ; a SQLite read transaction, which WAL keeps
    // to its snapshot). None on SQL Server, whose snapshot isolation a database may not allow:
    // there the reads see what is committed as they go.
    QStringList beginReadSnapshotStatements() const;
    // The statement, inside such a transaction, that names its snapshot for another connection
    // to read in (PostgreSQL; empty where the backend has none to share), and the statements
    // that begin a read-only transaction of another connection in that snapshot.
    QString exportSnapshotStatement() const;
    QStringList joinSnapshotStatements(const QString &snapshot) const;
    // Statements, inside such a transaction, for a statement that reads whole tables: the
    // planner is told to read them with parallel workers and not to compile (PostgreSQL).
    QStringList wholeTableReadStatements() const;
    // Statements, inside such a transaction, for a statement whose cost the planner cannot
    // know beforehand (a range join of a few rows it takes for many): not compiled (PostgreSQL).
    QStringList uncompiledStatements() const;
    QString commitTransaction() const;
    QString rollbackTransaction() const;

    // A read that sees one state of the database from its first statement to its last, whatever
    // other stations write meanwhile (a list read whole for a file or a print): a query whose
    // first value is 0 when the database does not offer such a read (empty: it always does),
    // the statements that begin it and those that end it. PostgreSQL: a read-only transaction
    // at REPEATABLE READ; SQLite: a read transaction (the WAL journal keeps its snapshot);
    // SQL Server: SNAPSHOT isolation, where the database allows it.
    QString snapshotAvailableQuery() const;
    QStringList beginSnapshotStatements() const;
    QStringList endSnapshotStatements() const;
    // Whether other statements may run on the connection while a result is still being read
    // (SQLite); otherwise a result is read to its end first (SQL Server allows one active
    // result; PostgreSQL's driver reads a forward-only result as it goes).
    bool interleavesResults() const { return m_backend == Backend::Sqlite; }
    // Inside such a read, a cursor over a statement that binds no value, fetched a batch at a
    // time (PostgreSQL); empty where the backend has none to offer (the rows are read by key).
    QString declareCursor(const QString &name, const QString &select) const;
    QString fetchCursor(const QString &name, int rows) const;
    QString closeCursor(const QString &name) const;

    // The Qt SQL driver of this backend ("QSQLITE", "QPSQL", "QODBC").
    QString driverName() const;

    // Paged lists. Each backend keeps nulls where its indexes have them: as the smallest value
    // (first when ascending) on SQLite and SQL Server, as the largest on PostgreSQL.
    QString orderTerm(const QString &expression, bool descending) const;
    bool nullsSortFirst() const;
    // What follows an ORDER BY to read `rows` rows from position `offset` (zero-based).
    QString limitClause(int rows, qint64 offset = 0) const;
    // An expression's value as text (a serial's decimal digits, for a prefix search).
    QString textOf(const QString &expression) const;
    // A LIKE pattern matching `text` literally followed by anything; use with likeEscape().
    static QString prefixPattern(const QString &text);
    // A LIKE pattern matching any text that contains `text` literally.
    static QString containsPattern(const QString &text);
    // The ESCAPE clause that goes with those patterns.
    static QString likeEscape();
    // One statement that deletes one row of `table` that meets `condition` (no "where"), and
    // only one, even where rows alike in every column meet it (a host's table without a key):
    // the backend's own name of one physical row (SQLite rowid, PostgreSQL ctid), or SQL
    // Server's "delete top (1)". The table and condition are the program's own text.
    QString deleteOneRow(const QString &table, const QString &condition) const;
    // A statement listing the key columns of the table's unique indexes and constraints, one
    // row per index and column: the index's name, the column's name. The table is the
    // program's own name.
    QString uniqueKeyColumns(const QString &table) const;
    // The distinct values of a column, ordered, read one index step per value (not a scan of
    // the table where the backend can do that); a null is not listed.
    QString distinctValues(const QString &table, const QString &column) const;

    // The names of the ":name" placeholders of a statement, in order of first use, without
    // the ":"; text inside quotes and comments and PostgreSQL "::" casts are skipped.
    static QStringList placeholders(const QString &sql);

    // "sqlite" (also when empty), "postgres"/"postgresql", "sqlserver"/"mssql", any case;
    // *ok false (and Sqlite) for anything else.
    static Backend parseBackend(const QString &text, bool *ok = nullptr);
    static QString backendName(Backend backend);

    // ----- Movement writes -----

    // One statement that inserts the ticket rows :first to :last (both inclusive, 64-bit) of
    // an entry, all with the kind :Tkind, the holder :Tickercode, the present holder :custcode
    // and the movement :serialid. It never forms a serial beyond :last, so a range ending at
    // the largest 64-bit serial ends too.
    QString insertTicketRangeStatement() const;
    // The most ticket rows the caller hands to one such statement; an entry is written in
    // batches of this size, inside its one transaction.
    int ticketInsertBatchSize() const;
    // The length of a movement's range (Ticklnum - Tickfnum) as its index on the kind knows
    // it, for "max(...)" of a kind's movements to be one index step.
    QString rangeSpanExpression() const;
    // ---- Order of names -------------------------------------------------------------------
    // The COLLATE clause, with a leading space, that sorts a name column in Persian
    // alphabetical order (پ after ب, گ after ک) whatever the database's own collation:
    // "order by custname" + nameCollation(). SQLite: the collation every connection registers
    // (data/collation.h); PostgreSQL: ICU's Persian; SQL Server: its Persian collation.
    QString nameCollation() const;

    // ----- E-ticket allocation -----
    // One statement that writes the voucher number rows :fnum to :lnum (both inclusive, 32-bit)
    // of one receiver (:custcode, :agency 0 or 1) into Eticketdb, set-based: the numbers are
    // generated by the server, not sent one by one.
    QString eticketNumbersInsert() const;

private:
    Backend m_backend;
};
