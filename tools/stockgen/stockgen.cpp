/*
 * Turns a StockPlan into database rows, in batches and inside one transaction. generateStock
 * checks the size, has planStock lay out the stock in memory, then runs hostTables and stockTables
 * through inTransaction; the two write functions run one half each. Single rows pass through
 * Batcher, and ranges of serials through expandRanges, so that the database makes the row per
 * ticket and the program sends only the ends. hostTables has to come first: stockTables copies use
 * marks from Ticketagdb and adds rows to seldb, which hostTables wants empty. A failure is thrown,
 * and inTransaction rolls back on its way out.
 */
#include "stockgen.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "stock/ageingcounts.h"
#include "stock/movementkinds.h"
#include "stock/runningsums.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Values per statement. The SQLite driver looks every parameter up among all of the statement's
// (a cost that grows with their square), so statements stay short.
constexpr int valuesPerStatement = 1000;

// The SQL types the values are cast to.
const QString codeType = u"varchar(5)"_s;
// Ten characters hold the plan's dates, such as 1396/01/01. The column flnum of selw uses this
// type too.
const QString dateType = u"varchar(10)"_s;

// One value of a row sent by Batcher. In insertValues the name is a column of the target table; in
// expandRanges it is only an alias within the statement.
struct Column
{
    QString name;
    QString type; // the SQL type the value is cast to, so PostgreSQL knows it inside VALUES
};

// Runs what the caller has already prepared and bound. The statement text is used only for the
// failure, so it may differ from the prepared one.
void exec(TConnection *connection, QSqlQuery &query, const QString &statement)
{
    if (!query.exec())
        throw connection->failure(query.lastError(), statement);
}

void exec(TConnection *connection, const QString &statement)
{
    QSqlQuery query(connection->database());
    if (!query.exec(statement))
        throw connection->failure(query.lastError(), statement);
}

// Rows sent as multi-row VALUES lists with positional parameters, many rows per statement.
// The statement holds "{rows}" where the list goes.
class Batcher
{
public:
    // The columns must not be empty, as their number divides here. Members are initialised in the
    // order they are declared, so m_columns has to stay before m_rowsPerStatement. Thirteen
    // columns give 1000 / 13 = 76 rows a statement, two give 500; the max keeps at least one row
    // for very wide lists.
    Batcher(TConnection *connection, QString statement, QList<Column> columns)
        : m_connection(connection), m_statement(std::move(statement)),
          m_columns(std::move(columns)),
          m_rowsPerStatement(std::max<int>(1, valuesPerStatement / int(m_columns.size()))),
          m_full(connection->database())
    {
        // Builds the text of one row once, for example (CAST(? AS bigint),CAST(? AS varchar(5))),
        // which statementFor repeats.
        QStringList casts;
        for (const Column &c : std::as_const(m_columns))
            casts << u"CAST(? AS "_s + c.type + u')';
        m_rowText = u'(' + casts.join(u',') + u')';
    }
    // A copy would hold the same waiting values and could send them a second time.
    Batcher(const Batcher &) = delete;
    Batcher &operator=(const Batcher &) = delete;

    // The values must come in the order of the columns, since they are bound by position. The
    // assertion checks only their number, and only in builds with assertions on.
    void add(const QVariantList &row)
    {
        Q_ASSERT(row.size() == m_columns.size());
        m_values += row;
        // Rows are added whole, so the count hits this product exactly and m_values never holds
        // more than one full batch.
        if (m_values.size() == m_rowsPerStatement * m_columns.size())
            flush();
    }

    // Must be called after the last add(): there is no destructor that sends the rest, so rows
    // still waiting would be lost without an error. With nothing waiting it does nothing.
    void finish() { flush(); }

private:
    QString statementFor(int rows) const
    {
        QString list;
        list.reserve(rows * (m_rowText.size() + 1));
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                list += u',';
            list += m_rowText;
        }
        // QString::replace works in place, so it is done on a copy and m_statement keeps its
        // {rows} for the next batch.
        QString statement = m_statement;
        return statement.replace(u"{rows}"_s, list);
    }

    // Full batches share one query that is prepared once and then only bound again, because their
    // text is the same each time. A shorter batch, normally the last, has other text and gets a
    // query of its own.
    void flush()
    {
        if (m_values.isEmpty())
            return;
        const int rows = int(m_values.size() / m_columns.size());
        const bool full = rows == m_rowsPerStatement;
        QSqlQuery partial(m_connection->database());
        QSqlQuery &query = full ? m_full : partial;
        const QString statement = statementFor(rows);
        if (!full || !m_fullPrepared) {
            if (!query.prepare(statement))
                throw m_connection->failure(query.lastError(), statement);
            // Only a full batch sets the flag. If a short one did, the next full batch would run
            // m_full unprepared.
            m_fullPrepared = m_fullPrepared || full;
        }
        // The values lie row after row: with three columns, value 7 is column 1 of row 2, counted
        // from 0.
        for (int i = 0; i < m_values.size(); ++i)
            query.bindValue(i, m_values.at(i));
        // The template with {rows} is passed for the error text, which would otherwise repeat the
        // casts of hundreds of rows.
        exec(m_connection, query, m_statement);
        m_values.clear();
    }

    TConnection *m_connection;
    QString m_statement;
    QList<Column> m_columns;
    int m_rowsPerStatement;
    QString m_rowText;
    // The waiting rows, flattened into one list and cleared once they have been executed.
    QVariantList m_values;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
};

// For seldb with ticknum and tkind this gives INSERT INTO seldb (ticknum,tkind) VALUES {rows},
// ready for Batcher.
QString insertValues(const QString &table, const QList<Column> &columns)
{
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    return u"INSERT INTO "_s + table + u" ("_s + names.join(u',') + u") VALUES {rows}"_s;
}

// On SQLite the serials of a range come from a table of the numbers 0, 1, 2 ... (made by a
// recursive CTE): joined by its key they come out in order, so the tickets' indexes are filled
// in order too, several times faster than rows made one by one by a recursive CTE.
const QString numbersTable = u"stockgen_numbers"_s;

// Holds 0 to count-1, enough for a range of count serials. The recursion adds x+1 while x is below
// the limit, so 500 ends with 499; a count of 0 is raised to 1 and gives the single row 0.
void makeNumbers(TConnection *connection, qint64 count)
{
    exec(connection, u"CREATE TEMPORARY TABLE "_s + numbersTable + u" (x integer PRIMARY KEY)"_s);
    exec(connection, u"WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x+1 FROM c WHERE x<"_s +
                         QString::number(std::max<qint64>(count, 1) - 1) + u") INSERT INTO "_s +
                         numbersTable + u" SELECT x FROM c"_s);
}

// Ranges sent as rows (first serial "f", last serial "l" and the values the range shares) and
// written as one row per serial by one statement per batch: generate_series on PostgreSQL, the
// numbers table on SQLite. `select` names the target's values in terms of the range's columns
// and "num", the serial.
QString expandRanges(Backend backend, const QString &target, const QList<Column> &columns,
                     const QString &select)
{
    // The columns must include f and l, which both statements use by name. A range from 1000000000
    // to 1000000004 gives x from 0 to 4, so five rows whose num runs over the serials, both ends
    // included.
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    const QString list = names.join(u',');
    // LATERAL lets generate_series use the f and l of the row it is joined to, so ranges of
    // different lengths fit in one statement.
    if (backend == Backend::Postgres)
        return u"INSERT INTO "_s + target + u" SELECT "_s + select +
               u" FROM (SELECT r.*, r.f + g.x AS num FROM (VALUES {rows}) AS r("_s + list +
               u") CROSS JOIN LATERAL generate_series(0, r.l - r.f) AS g(x)) AS t"_s;
    // The numbers table must reach the longest range less one. With a shorter table the join would
    // leave out the serials beyond it and report nothing.
    return u"WITH r("_s + list + u") AS (VALUES {rows}) INSERT INTO "_s + target + u" SELECT "_s +
           select + u" FROM (SELECT r.*, r.f + n.x AS num FROM r JOIN "_s + numbersTable +
           u" n ON n.x <= r.l - r.f) AS t"_s;
}

// Turns 0 into SQL NULL. It is used for act, which the plan leaves at 0 while a ticket has not
// moved since its entry.
QVariant orNull(int value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

// Keeps serials 64 bits wide: the kind with index 12 starts at 2200000000, beyond a 32-bit int.
QVariant serial(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}

// Throws for the first table that holds a row and names it. Called inside the transaction, before
// the first insert of its half.
void requireEmpty(TConnection *connection, const QStringList &tables)
{
    for (const QString &table : tables) {
        QSqlQuery q(connection->database());
        const QString statement = u"SELECT count(*) FROM "_s + table;
        if (!q.exec(statement) || !q.next())
            throw connection->failure(q.lastError(), statement);
        if (q.value(0).toLongLong() > 0)
            throw DbError(QStringList{
                u"The table %1 already holds rows; a stock is generated into empty tables."_s.arg(
                    table)});
    }
}

using Report = std::function<void(const QString &step)>;

// An empty std::function throws when called, so the test lets callers pass no report.
void step(const Report &report, const QString &name)
{
    if (report)
        report(name);
}

// Must run inside a transaction, because batches sent before a failure are not undone here.
void hostTables(TConnection *connection, const StockPlan &plan, const Report &report = {})
{
    step(report, u"host tables"_s);
    // seldb is tested here and not in stockTables, because by then it may rightly hold the sales
    // written below.
    requireEmpty(connection, {u"paramdb"_s, u"custdb"_s, u"userdb"_s, u"userrolsdb"_s,
                              u"Ticketagdb"_s, u"selw"_s, u"seldb"_s});
    const Column code{u"custcode"_s, codeType};
    {
        const QList<Column> columns{{u"companycode"_s, codeType},
                                    {u"companyname"_s, u"text"_s},
                                    {u"companykind"_s, u"text"_s},
                                    {u"appver"_s, u"text"_s}};
        Batcher b(connection, insertValues(u"paramdb"_s, columns), columns);
        b.add({plan.companycode, plan.companyname, u"آژانس"_s, u"12.4.4"_s});
        b.finish();
    }
    {
        const QList<Column> columns{code,
                                    {u"custname"_s, u"varchar(50)"_s},
                                    {u"custkind"_s, u"smallint"_s},
                                    {u"kindname"_s, u"text"_s}};
        Batcher b(connection, insertValues(u"custdb"_s, columns), columns);
        for (const PlannedParty &p : plan.parties)
            b.add({p.code, p.name, p.custkind, p.kindname});
        b.finish();
    }
    {
        const QList<Column> users{{u"userid"_s, u"integer"_s}, {u"name"_s, u"text"_s}};
        Batcher u(connection, insertValues(u"userdb"_s, users), users);
        // The four smallints take the elements 0 to 3 of a user's arrays in this order: add, edit,
        // delete, open. Each user gets two rows, one for Tick and one for netconf.
        const QList<Column> rights{
            {u"userid"_s, u"integer"_s},       {u"curact"_s, u"text"_s},
            {u"addright"_s, u"smallint"_s},    {u"editright"_s, u"smallint"_s},
            {u"deleteright"_s, u"smallint"_s}, {u"openright"_s, u"smallint"_s}};
        Batcher r(connection, insertValues(u"userrolsdb"_s, rights), rights);
        for (const PlannedUser &user : plan.users) {
            u.add({user.userid, user.name});
            r.add({user.userid, u"Tick"_s, user.tick[0], user.tick[1], user.tick[2], user.tick[3]});
            r.add({user.userid, u"netconf"_s, user.netconf[0], user.netconf[1], user.netconf[2],
                   user.netconf[3]});
        }
        u.finish();
        r.finish();
    }
    {
        const QList<Column> columns{{u"Ticknum"_s, u"bigint"_s},
                                    {u"Tkind"_s, codeType},
                                    {u"Tickercode"_s, codeType},
                                    code,
                                    {u"waysold"_s, u"smallint"_s}};
        Batcher b(connection, insertValues(u"Ticketagdb"_s, columns), columns);
        for (const PlannedAgencyTicket &t : plan.agencyTickets)
            b.add({serial(t.ticknum), t.tkind, t.holder, t.custcode, t.waysold});
        b.finish();
    }
    {
        const QList<Column> columns{
            {u"Ticknum"_s, u"bigint"_s}, {u"Tkind"_s, codeType},    {u"seldate"_s, dateType},
            {u"selercode"_s, codeType},  {u"name"_s, u"text"_s},    {u"kind"_s, u"text"_s},
            {u"alcode"_s, codeType},     {u"flnum"_s, dateType},    {u"fldate"_s, dateType},
            {u"sourcecode"_s, codeType}, {u"destcode"_s, codeType}, {u"userid"_s, u"integer"_s}};
        Batcher b(connection, insertValues(u"selw"_s, columns), columns);
        // Each planned sale goes in full to selw and as a bare serial and kind to seldb. A ticket
        // with two sales therefore has two rows in both.
        const QList<Column> sold{{u"ticknum"_s, u"bigint"_s}, {u"tkind"_s, codeType}};
        Batcher s(connection, insertValues(u"seldb"_s, sold), sold);
        for (const PlannedSale &sale : plan.sales) {
            b.add({serial(sale.ticknum), sale.tkind, sale.seldate, sale.selercode, sale.name,
                   sale.kind, sale.alcode, sale.flnum, sale.fldate, sale.sourcecode, sale.destcode,
                   sale.userid});
            s.add({serial(sale.ticknum), sale.tkind});
        }
        b.finish();
        s.finish();
    }
}

// The order matters: the use marks update rows of Ticketdb, so the tickets must be in first, and
// the ageing counts come after both so that they work on finished rows. The numbers table must
// exist before the first expanded range.
void stockTables(TConnection *connection, const StockPlan &plan, const Report &report = {})
{
    requireEmpty(connection,
                 {u"Tickserialdb"_s, u"Ticketdb"_s, u"Etickserialdb"_s, u"Eticketdb"_s});
    const Backend backend = connection->dialect().backend();
    if (backend == Backend::Sqlite) {
        // One numbers table serves the tickets, the allocations and their used numbers. The used
        // ranges are not measured, as each is no longer than its allocation.
        qint64 longest = 0;
        for (const PlannedTickets &t : plan.tickets)
            longest = std::max(longest, t.last - t.first + 1);
        for (const PlannedAllocation &a : plan.allocations)
            longest = std::max<qint64>(longest, qint64(a.last) - a.first + 1);
        makeNumbers(connection, longest);
    }
    {
        const QList<Column> columns{{u"artid"_s, u"integer"_s},    {u"artdate"_s, dateType},
                                    {u"Tkind"_s, codeType},        {u"Tickercode"_s, codeType},
                                    {u"custcode"_s, codeType},     {u"Tickfnum"_s, u"bigint"_s},
                                    {u"Ticklnum"_s, u"bigint"_s},  {u"artkind"_s, u"smallint"_s},
                                    {u"Tnumin"_s, u"integer"_s},   {u"Tnumsend"_s, u"integer"_s},
                                    {u"Tnumback"_s, u"integer"_s}, {u"Tnumout"_s, u"integer"_s},
                                    {u"refer"_s, codeType}};
        step(report, u"movements"_s);
        // PostgreSQL's trigger would add every batch to the running sums, each time a new
        // version of the same rows in one long transaction (ever slower to find): the movements
        // go in without it and the sums are filled once, set-based, in the same transaction.
        const bool sumsAfter = backend == Backend::Postgres;
        // Switching the trigger belongs to the transaction on PostgreSQL, so a rollback after a
        // failure also brings the trigger back.
        if (sumsAfter)
            exec(connection,
                 u"ALTER TABLE Tickserialdb DISABLE TRIGGER tr_tickserialdb_sums_insert"_s);
        Batcher b(connection, insertValues(u"Tickserialdb"_s, columns), columns);
        for (const PlannedMovement &m : plan.movements) {
            const int count = int(m.last - m.first + 1);
            // Exactly one of the four counters carries the number of tickets. A movement of 200
            // whose kind has index 1 writes 0, 200, 0, 0 into Tnumin, Tnumsend, Tnumback and
            // Tnumout.
            int counters[4] = {};
            counters[movementKindIndex(m.artkind)] = count;
            b.add({m.artid, m.date, m.tkind, m.holder, m.custcode, serial(m.first), serial(m.last),
                   m.artkind, counters[0], counters[1], counters[2], counters[3], m.refer});
        }
        b.finish();
        if (sumsAfter) {
            exec(connection,
                 u"ALTER TABLE Tickserialdb ENABLE TRIGGER tr_tickserialdb_sums_insert"_s);
            step(report, u"running sums"_s);
            fillRunningSums(connection);
        }
    }
    {
        // Short aliases for the range's columns. The select list num,tk,ho,cu,sid,act,vd must keep
        // the order of the target's columns; f and l appear only through num.
        const QList<Column> columns{{u"tk"_s, codeType},       {u"ho"_s, codeType},
                                    {u"cu"_s, codeType},       {u"f"_s, u"bigint"_s},
                                    {u"l"_s, u"bigint"_s},     {u"sid"_s, u"integer"_s},
                                    {u"act"_s, u"smallint"_s}, {u"vd"_s, u"smallint"_s}};
        step(report, u"tickets"_s);
        Batcher b(connection,
                  expandRanges(backend,
                               u"Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid,act,void)"_s,
                               columns, u"num,tk,ho,cu,sid,act,vd"_s),
                  columns);
        // Each item is a run of neighbouring serials in the same state, so one row sent here
        // becomes as many Ticketdb rows as the run is long.
        for (const PlannedTickets &t : plan.tickets)
            b.add({t.tkind, t.holder, t.custcode, serial(t.first), serial(t.last), t.serialid,
                   orNull(t.act), int(t.voided)});
        b.finish();
        step(report, u"use marks"_s);
        // An entry copies the use marks of the serials that stand among other agencies' tickets.
        exec(connection,
             u"UPDATE Ticketdb SET waysold=a.waysold FROM Ticketagdb a "
             u"WHERE a.Tkind=Ticketdb.Tkind AND a.Ticknum=Ticketdb.Ticknum AND a.waysold<>0"_s);
        step(report, u"ageing counts"_s);
        fillAgeingCounts(connection);
    }
    {
        const QList<Column> columns{{u"artdate"_s, dateType},
                                    {u"custcode"_s, codeType},
                                    {u"Efnum"_s, u"integer"_s},
                                    {u"Elnum"_s, u"integer"_s}};
        step(report, u"e-tickets"_s);
        Batcher b(connection, insertValues(u"Etickserialdb"_s, columns), columns);
        const QList<Column> ranges{{u"f"_s, u"integer"_s},
                                   {u"l"_s, u"integer"_s},
                                   {u"cu"_s, codeType},
                                   {u"ag"_s, u"smallint"_s}};
        // Makes one Eticketdb row per number of an allocation, beside the single Etickserialdb row
        // that b writes for it.
        Batcher n(
            connection,
            expandRanges(backend, u"Eticketdb (Ticknum,custcode,agency)"_s, ranges, u"num,cu,ag"_s),
            ranges);
        const QList<Column> usedRanges{{u"f"_s, u"integer"_s}, {u"l"_s, u"integer"_s}};
        Batcher s(connection,
                  expandRanges(backend, u"seldb (ticknum,tkind)"_s, usedRanges, u"num,'0'"_s),
                  usedRanges);
        for (const PlannedAllocation &a : plan.allocations) {
            b.add({a.date, a.custcode, a.first, a.last});
            n.add({a.first, a.last, a.custcode, int(a.customer)});
            // Used numbers are counted from the start of the allocation: first 100000000 with 3
            // used gives 100000000 to 100000002. With none used there is no range to send.
            if (a.used > 0)
                s.add({a.first, a.first + a.used - 1});
        }
        b.finish();
        n.finish();
        s.finish();
    }
    // Dropped so that the same connection can generate again, as CREATE would fail on a table
    // still there. After a failure the rollback removes it instead.
    if (backend == Backend::Sqlite)
        exec(connection, u"DROP TABLE "_s + numbersTable);
}

// One transaction for everything written: a failure leaves the tables as they were.
template <typename Body> void inTransaction(TConnection *connection, Body body)
{
    // Both refusals come before BEGIN, so there is nothing to roll back when they throw.
    if (!connection->connected())
        throw connection->failure(u"The database connection is not open."_s);
    if (connection->dialect().backend() == Backend::SqlServer)
        throw DbError(QStringList{u"The stock generator writes SQLite and PostgreSQL only."_s});
    QSqlDatabase db = connection->database();
    if (!db.transaction())
        throw connection->failure(db.lastError(), u"BEGIN"_s);
    try {
        body();
    } catch (...) {
        // The exception goes on unchanged after the rollback, so the caller still sees the
        // statement that failed.
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // Read before the rollback, which could replace the connection's last error with its own.
        const QSqlError error = db.lastError();
        db.rollback();
        throw connection->failure(error, u"COMMIT"_s);
    }
}

} // namespace

void writeHostTables(TConnection *connection, const StockPlan &plan)
{
    inTransaction(connection, [&] { hostTables(connection, plan); });
}

// Runs after writeHostTables for the same plan. In the other order no use marks would be copied,
// and used voucher numbers in seldb would make writeHostTables refuse.
void writeStockTables(TConnection *connection, const StockPlan &plan)
{
    inTransaction(connection, [&] { stockTables(connection, plan); });
}

// The size is tested here as well as in planStock, so that a wrong one reaches the caller as a
// DbError and not as std::invalid_argument. The plan is complete before the transaction starts.
void generateStock(TConnection *connection, const StockSize &size, const QString &companycode,
                   const std::function<void(const QString &step)> &report)
{
    const QString problem = stockSizeProblem(size, companycode);
    if (!problem.isEmpty())
        throw DbError(QStringList{problem});
    step(report, u"plan"_s);
    const StockPlan plan = planStock(size, companycode);
    // SQLite would spill a transaction this large out of its small page cache again and again,
    // and each statement's undo journal to a file.
    const QStringList pragmas = {u"cache_size"_s, u"temp_store"_s};
    const QStringList settings = {u"-262144"_s /* 256 MiB */, u"MEMORY"_s};
    QStringList saved;
    if (connection->dialect().backend() == Backend::Sqlite) {
        for (int i = 0; i < pragmas.size(); ++i) {
            QSqlQuery q(connection->database());
            if (!q.exec(u"PRAGMA "_s + pragmas.at(i)) || !q.next())
                throw connection->failure(q.lastError(), pragmas.at(i));
            // The old value is kept before the new one is set, so saved lists just the settings
            // that may need putting back.
            saved << q.value(0).toString();
            exec(connection, u"PRAGMA "_s + pragmas.at(i) + u" = "_s + settings.at(i));
        }
    }
    // On PostgreSQL saved is empty and this does nothing. The result of exec is not looked at, so
    // a setting that cannot be restored does not replace the exception being passed on.
    const auto restore = [&] {
        for (int i = 0; i < saved.size(); ++i)
            QSqlQuery(connection->database())
                .exec(u"PRAGMA "_s + pragmas.at(i) + u" = "_s + saved.at(i));
    };
    try {
        inTransaction(connection, [&] {
            hostTables(connection, plan, report);
            stockTables(connection, plan, report);
            // inTransaction commits after this body returns, so naming the step last gives the
            // commit a time of its own.
            step(report, u"commit"_s);
        });
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (connection->dialect().backend() == Backend::Postgres) {
        step(report, u"analyse"_s);
        // PostgreSQL refuses VACUUM inside a transaction block, so it has to wait for the commit.
        // If it fails, the stock is already stored.
        exec(connection, u"VACUUM (ANALYZE)"_s);
    }
    step(report, QString());
}
