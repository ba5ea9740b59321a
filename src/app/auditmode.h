#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// What the program's command line asks for. Without an option of the program's own (an
// argument starting with "--") the windows start, as the host starts the program; the options
// run for scripts, with no host and no window, and take no other argument.
enum class CommandLine
{
    Windows,     // no option of the program's own: the host's program with its windows
    Audit,       // "--audit"
    RebuildSums, // "--rebuild-sums"
    Usage        // an option the program does not know, or more than one: refused
};

// Reads the arguments after the program's name.
CommandLine readCommandLine(const QStringList &arguments);

// The line that says how to call the program for scripts, printed when the command line is
// refused (exit code 2).
QString commandLineUsage();

// The program run for scripts as "Quillon --audit": the stock audit on the database that the
// program folder's settings name ("Config.ini" [Last] Server and Dbname, "Database.ini"), with
// no host and no window. A SQLite file that is not there is refused, never created. Prints one
// line per fault to `out` and a summary to `err`; returns 0 when the stock is sound, 1 when it
// has faults, 2 when the audit could not run (settings, connection, database errors).
int runAuditCommand(const QString &apppath, QTextStream &out, QTextStream &err);

// "Quillon --rebuild-sums": builds the running sums of the stock reports again from the
// movements (runningsums.h), on the database the audit reads, for a stock written where the
// database's triggers did not keep them. Says how many rows it wrote; returns 0 when they are
// written, 2 when nothing could be (settings, connection, database errors; nothing changes).
int runRebuildSumsCommand(const QString &apppath, QTextStream &out, QTextStream &err);
