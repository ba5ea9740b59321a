/*
 * Turns the command line into a run mode and carries out the two modes that need no window. Both
 * commands open the database through openProgramDatabase, which also fills the shared session
 * `cur`, then do their work and return the process exit code. Results go to `out`, while failures
 * and the audit's summary go to `err`, so a script can capture the results alone.
 */
#include "app/auditmode.h"

#include "base/datau.h"
#include "base/inifile.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "stock/runningsums.h"
#include "stock/stockaudit.h"

#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

// The whole list is compared, so an option must stand alone: "--audit" gives Audit, "--audit x"
// gives Usage, and "x" without any option gives Windows. Case counts too, so "--Audit" is refused.
CommandLine readCommandLine(const QStringList &arguments)
{
    const bool options = std::any_of(arguments.cbegin(), arguments.cend(),
                                     [](const QString &a) { return a.startsWith(u"--"_s); });
    if (!options)
        return CommandLine::Windows;
    if (arguments == QStringList{u"--audit"_s})
        return CommandLine::Audit;
    if (arguments == QStringList{u"--rebuild-sums"_s})
        return CommandLine::RebuildSums;
    return CommandLine::Usage;
}

QString commandLineUsage()
{
    return u"usage: Quillon [--audit | --rebuild-sums]"_s;
}

namespace {

// Opens the database the program folder's settings name, as the program does: a file that is
// not there is a setting to mend, never an empty database to make. False, with the reason told,
// when it cannot.
bool openProgramDatabase(TConnection &connection, const QString &apppath, QTextStream &err)
{
    // The folder is joined to file names as it stands, so it must end with a separator.
    cur.apppath = apppath;
    cur.server = TIniFile(apppath + u"Config.ini"_s).ReadString(u"Last"_s, u"Server"_s, QString());
    ConnectionSettings settings = connectionSettingsFromFiles(apppath);
    if (!settings.settingsError.isEmpty()) {
        err << settings.settingsError << Qt::endl;
        return false;
    }
    settings.createMissingFile = false;
    if (!connection.open(settings)) {
        err << u"The database could not be opened:"_s << Qt::endl;
        for (const QString &e : connection.errors())
            err << e << Qt::endl;
        return false;
    }
    return true;
}

// The connection's own messages come first; the exception's text is used only when there are none,
// so a failure is neither silent nor told twice.
void tellDatabaseError(TConnection &connection, const DbError &e, QTextStream &err)
{
    for (const QString &text : connection.errors())
        err << text << Qt::endl;
    if (connection.errors().isEmpty())
        err << e.text() << Qt::endl;
}

} // namespace

int runRebuildSumsCommand(const QString &apppath, QTextStream &out, QTextStream &err)
{
    TConnection connection(u"rebuild"_s);
    if (!openProgramDatabase(connection, apppath, err))
        return 2;
    try {
        const int rows = rebuildRunningSums(&connection);
        out << u"%1 rows of running sums written."_s.arg(rows) << Qt::endl;
        return 0;
    } catch (const DbError &e) {
        err << u"The running sums were not written:"_s << Qt::endl;
        tellDatabaseError(connection, e, err);
        return 2;
    }
}

int runAuditCommand(const QString &apppath, QTextStream &out, QTextStream &err)
{
    TConnection connection(u"audit"_s);
    if (!openProgramDatabase(connection, apppath, err))
        return 2;
    try {
        TDataSet param(&connection);
        param.setSQL(u"select companycode from paramdb"_s);
        param.open();
        if (param.isEmpty()) {
            err << u"paramdb holds no row: the company's code is unknown."_s << Qt::endl;
            // Returns 2, not 1: without the code no audit ran, so nothing is known about faults.
            return 2;
        }
        param.first();
        const QString company = param.field(0).toString();
        const QList<AuditLine> lines = auditStock(&connection, company);
        qint64 tickets = 0;
        // Two faults with 3 and 5 tickets print two lines to `out`, then "2 faults, 8 tickets
        // involved." to `err`, and the command returns 1.
        for (const AuditLine &line : lines) {
            out << auditLineText(line) << Qt::endl;
            tickets += line.tickets();
        }
        if (lines.isEmpty())
            err << u"The stock is sound."_s << Qt::endl;
        else
            err << u"%1 faults, %2 tickets involved."_s.arg(lines.size()).arg(tickets) << Qt::endl;
        return lines.isEmpty() ? 0 : 1;
    } catch (const DbError &e) {
        tellDatabaseError(connection, e, err);
        return 2;
    }
}
