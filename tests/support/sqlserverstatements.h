#pragma once

#include "data/dialect.h"

#include <QString>
#include <QStringList>

// Every statement the tests run, as SQL Server would receive it. With the environment variable
// QUILLON_SQLSERVER_STATEMENTS naming a folder, each test process writes there (one file per
// process, "<program>-<pid>.jsonl", one JSON array holding one statement per line) every
// distinct statement its connections run, translated through the SQL Server dialect, and the
// statements the SQL Server dialect itself writes (transactions, the ticket and voucher
// inserts). tools/tsqlcheck parses them with a T-SQL grammar.
namespace sqlserverstatements {

// Starts recording when the variable is set; once per process, later calls do nothing.
void recordFromEnvironment();

// A statement the program wrote (SQL Server dialect) with the pieces that the backend's own
// dialect put in (LIMIT, the name collation, casts to text, the ticket and voucher inserts,
// distinct values) replaced by the SQL Server dialect's; on SQL Server, the statement itself.
// Empty for a statement SQL Server is never sent in its place (a fetch from the running
// backend's cursor).
QString forSqlServer(const Dialect &running, const QString &sql);

// While one lives, nothing is recorded: the tests' own statements written for SQLite or
// PostgreSQL (a test database made or dropped, a fault trigger, a stock built in one
// statement), which the program never sends.
class Unrecorded
{
public:
    Unrecorded();
    ~Unrecorded();
    Unrecorded(const Unrecorded &) = delete;
    Unrecorded &operator=(const Unrecorded &) = delete;
};

// The statements the SQL Server dialect writes itself, outside any statement of the program.
QStringList dialectStatements();

} // namespace sqlserverstatements
