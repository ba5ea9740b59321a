// quillon-stockgen: builds a database with the stock of a large agency, for benchmarks and for
// trying the windows at size. See bench/README.md.

#include "stockgen.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/schemaloader.h"
#include "stock/stockcheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The stream is made on first use and shared by the whole program. It buffers, so text appears
// when it is flushed or when the stream is destroyed at exit.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The tables the generator fills, emptied by --replace.
const QStringList filledTables = {u"Tickserialdb"_s,  u"Ticketdb"_s,  u"Ticketagdb"_s,
                                  u"Etickserialdb"_s, u"Eticketdb"_s, u"selw"_s,
                                  u"seldb"_s,         u"custdb"_s,    u"userdb"_s,
                                  u"userrolsdb"_s,    u"paramdb"_s};

// Filled by readOptions, read by main and generate(). The two flags generate and check are
// independent: a plain run only generates, --check generates and then checks, --check-only clears
// generate and sets check.
struct Options
{
    ConnectionSettings settings;
    StockSize size;
    QString company;
    bool replace = false;
    bool check = false;
    bool generate = true;
    bool verbose = false;
};

// Leaves value untouched and returns true when the option is absent, so the default the caller put
// there stands. Text that is not a whole number, such as 5x, clears ok; a negative number parses
// but is refused by the second test. Both print the message and return false.
bool number(const QCommandLineParser &parser, const QString &name, qint64 &value)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    value = parser.value(name).toLongLong(&ok);
    if (!ok || value < 0)
        err() << "--" << name << " takes a whole number of 0 or more\n";
    return ok && value >= 0;
}

// Returns false once a message has been written, which main turns into exit code 2. Nothing here
// touches the database, so wrong options cost nothing.
bool readOptions(const QCoreApplication &app, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Builds a database holding a large agency's blank ticket stock, consistent with the "
        u"movement rules. The PostgreSQL password is taken from PGPASSWORD or ~/.pgpass."_s);
    parser.addHelpOption();
    const QList<QCommandLineOption> list = {
        {u"backend"_s, u"sqlite or postgres."_s, u"backend"_s, u"sqlite"_s},
        {u"file"_s, u"SQLite: the database file, ending in .db."_s, u"file"_s},
        {u"host"_s, u"PostgreSQL: server host."_s, u"host"_s, u"127.0.0.1"_s},
        {u"port"_s, u"PostgreSQL: server port."_s, u"port"_s, u"5432"_s},
        {u"user"_s, u"PostgreSQL: user."_s, u"user"_s, u"postgres"_s},
        {u"dbname"_s, u"PostgreSQL: an existing database."_s, u"dbname"_s},
        {u"company"_s, u"The company's own code."_s, u"code"_s, u"CO"_s},
        {u"tickets"_s, u"Ticket rows."_s, u"n"_s},
        {u"movements"_s, u"Movement rows left at the end."_s, u"n"_s},
        {u"agencies"_s, u"Agencies."_s, u"n"_s},
        {u"holders"_s, u"Holders."_s, u"n"_s},
        {u"kinds"_s, u"Ticket kinds."_s, u"n"_s},
        {u"other-agency-tickets"_s, u"Rows of other agencies' tickets."_s, u"n"_s},
        {u"eticket-allocations"_s, u"E-ticket allocations."_s, u"n"_s},
        {u"eticket-numbers"_s, u"E-ticket numbers over all allocations."_s, u"n"_s},
        {u"seed"_s, u"Seed of the plan; the same seed gives the same stock."_s, u"n"_s},
        {u"replace"_s, u"Empty the tables the generator fills first."_s},
        {u"check"_s, u"Check the stock invariant afterwards."_s},
        {u"check-only"_s, u"Only check the stock invariant of the database as it stands."_s},
        {u"verbose"_s, u"Show the time of each step."_s},
    };
    parser.addOptions(list);
    // process() deals with --help and unknown options itself and ends the program there, so the
    // code below only sees a command line that parsed.
    parser.process(app);

    bool known = false;
    options.settings.backend = Dialect::parseBackend(parser.value(u"backend"_s), &known);
    // SQL Server may be a name parseBackend knows, yet the generator writes only the other two, so
    // it is refused here along with unknown names.
    if (!known || options.settings.backend == Backend::SqlServer) {
        err() << "--backend must be sqlite or postgres\n";
        return false;
    }
    if (options.settings.backend == Backend::Sqlite) {
        const QFileInfo file(parser.value(u"file"_s));
        // ".db" alone has three characters, so the size test asks for at least one character
        // before it: a.db passes. An empty --file fails the first test.
        if (!file.fileName().endsWith(u".db"_s) || file.fileName().size() < 4) {
            err() << "--file must name the database file, ending in .db\n";
            return false;
        }
        // The program opens the file as its folder + database name + ".db".
        options.settings.apppath = file.absolutePath() + u'/';
        // completeBaseName drops only the last suffix: stock.v2.db gives stock.v2, and adding
        // ".db" leads back to the same file.
        options.settings.database = file.completeBaseName();
    } else {
        options.settings.server = parser.value(u"host"_s);
        options.settings.port = parser.value(u"port"_s).toInt();
        options.settings.user = parser.value(u"user"_s);
        options.settings.database = parser.value(u"dbname"_s);
        if (options.settings.database.isEmpty()) {
            err() << "--dbname is needed for postgres\n";
            return false;
        }
    }
    // Long statements: a million rows at once.
    options.settings.timeoutSeconds = 3600;

    // The defaults of StockSize are copied into 64-bit variables, overwritten by number() where an
    // option was given, and written back only after the range test.
    StockSize &s = options.size;
    qint64 tickets = s.tickets, movements = s.movements, agencies = s.agencies, holders = s.holders,
           kinds = s.kinds, other = s.otherAgencyTickets, allocations = s.eticketAllocations,
           numbers = s.eticketNumbers, seed = s.seed;
    if (!number(parser, u"tickets"_s, tickets) || !number(parser, u"movements"_s, movements) ||
        !number(parser, u"agencies"_s, agencies) || !number(parser, u"holders"_s, holders) ||
        !number(parser, u"kinds"_s, kinds) || !number(parser, u"other-agency-tickets"_s, other) ||
        !number(parser, u"eticket-allocations"_s, allocations) ||
        !number(parser, u"eticket-numbers"_s, numbers) || !number(parser, u"seed"_s, seed))
        return false;
    // This must come before the casts: 4294967297 cut to an int would become 1 and pass the later
    // tests. Tickets and e-ticket numbers are left out here because stockSizeProblem limits them.
    if (movements > INT_MAX || agencies > INT_MAX || holders > INT_MAX || kinds > INT_MAX ||
        other > INT_MAX || allocations > INT_MAX || seed > UINT_MAX) {
        err() << "a number is too large\n";
        return false;
    }
    s.tickets = tickets;
    s.movements = int(movements);
    s.agencies = int(agencies);
    s.holders = int(holders);
    s.kinds = int(kinds);
    s.otherAgencyTickets = int(other);
    s.eticketAllocations = int(allocations);
    s.eticketNumbers = numbers;
    s.seed = quint32(seed);
    options.company = parser.value(u"company"_s);
    options.replace = parser.isSet(u"replace"_s);
    options.generate = !parser.isSet(u"check-only"_s);
    // --check-only implies the check; without this a run with that option alone would do nothing.
    options.check = parser.isSet(u"check"_s) || !options.generate;
    options.verbose = parser.isSet(u"verbose"_s);
    // This runs for --check-only too, so the company code must be valid there as well; the check
    // uses it.
    const QString problem = stockSizeProblem(s, options.company);
    if (!problem.isEmpty()) {
        err() << problem << '\n';
        return false;
    }
    return true;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Creates the tables, empties them with --replace, and writes the stock. Throws DbError.
void generate(TConnection &connection, const Options &options)
{
    // The schema comes first so that the deletes and the generator find their tables.
    createSchema(&connection);
    // generateStock refuses tables that hold rows, so a second run on the same database needs this
    // step or ends in a DbError.
    if (options.replace) {
        TCommand cmd(&connection);
        for (const QString &table : filledTables)
            cmd.executeDirect(u"DELETE FROM "_s + table);
    }
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer stepTimer;
    QString current;
    // Called as a step begins, so it prints the time of the step before it. The first call finds
    // current empty and prints nothing; the closing call with an empty name prints the last step.
    const auto report = [&](const QString &name) {
        if (!current.isEmpty())
            out() << "  " << current << ": " << seconds(stepTimer) << " s\n";
        // Flushed here so that a finished step shows while the next, possibly long, one is
        // running.
        out().flush();
        current = name;
        stepTimer.restart();
    };
    // Without --verbose the nullptr becomes an empty std::function, which the generator tests
    // before calling.
    generateStock(&connection, options.size, options.company,
                  options.verbose ? std::function<void(const QString &)>(report) : nullptr);
    out() << "Generated " << options.size.tickets << " tickets and " << options.size.movements
          << " movements in " << seconds(timer) << " s\n";
}

} // namespace

// Exit codes: 0 when the work is done, 1 when the database cannot be opened, a DbError is thrown
// or the check finds violations, 2 for wrong options.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(u"quillon-stockgen"_s);
    Options options;
    if (!readOptions(app, options))
        return 2;

    // Declared after app, so the connection is destroyed while the application object still
    // exists.
    TConnection connection(u"stockgen"_s);
    if (!connection.open(options.settings)) {
        err() << "Cannot open the database: " << connection.errors().join(u"; "_s) << '\n';
        return 1;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        if (options.generate)
            generate(connection, options);
        if (options.check) {
            // Restarted so that the time printed for the check leaves out the generation.
            timer.restart();
            const QStringList violations = stockViolations(&connection, options.company);
            out() << "Stock check: " << violations.size() << " violations in " << seconds(timer)
                  << " s\n";
            // The line above gives the full count, but at most 20 are listed: 35 violations print
            // 35 and then the first 20.
            for (qsizetype i = 0; i < std::min<qsizetype>(violations.size(), 20); ++i)
                out() << "  " << violations.at(i) << '\n';
            // A failed check changes the exit code, so a script can rely on it without reading the
            // text.
            if (!violations.isEmpty())
                return 1;
        }
    } catch (const DbError &e) {
        err() << "Database error: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
