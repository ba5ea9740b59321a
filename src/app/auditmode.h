#pragma once

#include <QString>

class QTextStream;

// The program run for scripts as "Quillon --audit": the stock audit on the database that the
// program folder's settings name ("Config.ini" [Last] Server and Dbname, "Database.ini"), with
// no host and no window. Prints one line per fault to `out` and a summary to `err`; returns 0
// when the stock is sound, 1 when it has faults, 2 when the audit could not run (settings,
// connection, database errors).
int runAuditCommand(const QString &apppath, QTextStream &out, QTextStream &err);
