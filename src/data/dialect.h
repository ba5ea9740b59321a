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

    // Statements that take the stock's write lock at the start of a write transaction.
    QStringList beginWriteTransactionStatements() const;
    QString commitTransaction() const;
    QString rollbackTransaction() const;

    // The Qt SQL driver of this backend ("QSQLITE", "QPSQL", "QODBC").
    QString driverName() const;

    // The names of the ":name" placeholders of a statement, in order of first use, without
    // the ":"; text inside quotes and comments and PostgreSQL "::" casts are skipped.
    static QStringList placeholders(const QString &sql);

    // "sqlite" (also when empty), "postgres"/"postgresql", "sqlserver"/"mssql", any case;
    // *ok false (and Sqlite) for anything else.
    static Backend parseBackend(const QString &text, bool *ok = nullptr);
    static QString backendName(Backend backend);

    // ---- Order of names -------------------------------------------------------------------
    // The COLLATE clause, with a leading space, that sorts a name column in Persian
    // alphabetical order (پ after ب, گ after ک) whatever the database's own collation:
    // "order by custname" + nameCollation(). SQLite: the collation every connection registers
    // (data/collation.h); PostgreSQL: ICU's Persian; SQL Server: its Persian collation.
    QString nameCollation() const;

private:
    Backend m_backend;
};
