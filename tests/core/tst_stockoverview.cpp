// The overview's, the ageing list's and the low-stock list's figures against the stock
// reports' own sums and against the stock's rows, on generated stocks of random seeds.
#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "reports/lowstock.h"
#include "reports/stockoverview.h"
#include "reports/stockreports.h"
#include "reports/ticketageing.h"
#include "stock/ageingcounts.h"
#include "stockgen.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"

#include <QHash>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A party's remainder as a report lists it, by code.
QHash<QString, qint64> reportRemainders(TConnection *c, StockParty party)
{
    // Collects the report's rows into a hash by party code: column 0 is the code, and the
    // remainder is found by its name "sl", so the report may gain or move its other columns
    // without harm here. The other tests look codes up with value(), which gives 0 for a code the
    // report does not list.
    TDataSet sums(c);
    openPartySums(sums, party);
    QHash<QString, qint64> left;
    for (int row = 0; row < sums.recordCount(); ++row)
        left.insert(sums.value(row, 0).toString(),
                    sums.value(row, sums.fieldIndex(u"sl"_s)).toLongLong());
    return left;
}

// Reads the whole result into memory, one list per row in the order of the select's columns, so
// callers index by position. An aggregate without "group by" gives one row even over an empty
// table, which is why such callers may take first().first() unchecked.
QList<QVariantList> rows(TConnection *c, const QString &sql)
{
    TDataSet q(c);
    q.setSQL(sql);
    q.open();
    QList<QVariantList> all;
    for (int r = 0; r < q.recordCount(); ++r) {
        QVariantList row;
        for (int f = 0; f < q.fieldCount(); ++f)
            row << q.value(r, f);
        all << row;
    }
    return all;
}

// What one generated run needs. The database is a member, so a connection taken from it is good
// only while this object lives; each test keeps it in a local variable to its end.
struct Generated
{
    dbtest::TestDatabase db;
    quint32 seed = 0;
    QString today; // the month of the last movement, its last day
};

} // namespace

// Qt Test runs each private slot as a test and feeds it from the slot of the same name ending in
// _data. Most tests have one row per backend, so each backend starts from a database of its own.
class TestStockOverview : public QObject
{
    Q_OBJECT

private slots:
    void dayCounts_data();
    void dayCounts();
    void dayCountsStepAsTheCalendar();
    void lastMonths();

    void overviewEqualsReports_data() { dbtest::addBackendColumn(); }
    void overviewEqualsReports();
    void ageingEqualsReports_data() { dbtest::addBackendColumn(); }
    void ageingEqualsReports();
    void ageingBandEdges_data() { dbtest::addBackendColumn(); }
    void ageingBandEdges();
    void lowStockFollowsThresholds_data() { dbtest::addBackendColumn(); }
    void lowStockFollowsThresholds();
    void sendingClearsWarning_data() { dbtest::addBackendColumn(); }
    void sendingClearsWarning();
    void thresholdsRefused_data();
    void thresholdsRefused();

private:
    // Private but not a slot, otherwise Qt Test would take it for a test.
    bool generate(Generated &g, const QString &backend);
};

// Fails in two ways: false when the database cannot be created, an exception when generateStock
// refuses or a statement fails. Callers therefore wrap the call in both QVERIFY2 and QVERIFY_SQL.
// It also sets the company code in cur, which is shared state and outlives the test.
bool TestStockOverview::generate(Generated &g, const QString &backend)
{
    if (!g.db.create(backend, dbtest::TestDatabase::Schema))
        return false;
    // A seed from 1 to 100000, new on each run. It is logged because a failure can only be
    // repeated by putting the same number here.
    g.seed = QRandomGenerator::global()->generate() % 100000 + 1;
    qInfo("stock seed %u", g.seed);
    StockSize size;
    size.tickets = 8000;
    size.movements = 900;
    size.agencies = 40;
    size.holders = 4;
    size.kinds = 6;
    size.seed = g.seed;
    generateStock(g.db.connection(), size, u"CO"_s);
    cur.companycode = u"CO"_s;
    // The dates are zero-padded year/month/day text, so the greatest text is the latest date.
    const QString last = rows(g.db.connection(), u"select max(artdate) from Tickserialdb"_s)
                             .first()
                             .first()
                             .toString();
    // Keeps "1403/05/" of "1403/05/31" and adds 29, a day that every month of this calendar has,
    // even the last month of a common year. Movements on day 30 or 31 then lie a day or two after
    // today; their negative age falls in the youngest band.
    g.today = last.left(8) + u"29"_s;
    return true;
}

// One row for each place where a count can slip by a day: the ends of 31-day, 30-day and 29-day
// months, the leap day 1403/12/30, whole years of both lengths, and a negative count.
void TestStockOverview::dayCounts_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("days");
    QTest::newRow("same day") << u"1403/05/10"_s << u"1403/05/10"_s << 0;
    QTest::newRow("31-day month") << u"1403/01/31"_s << u"1403/02/01"_s << 1;
    QTest::newRow("30-day month") << u"1403/07/30"_s << u"1403/08/01"_s << 1;
    QTest::newRow("leap year's end (cycle)") << u"1403/12/30"_s << u"1404/01/01"_s << 1;
    QTest::newRow("common year's end") << u"1402/12/29"_s << u"1403/01/01"_s << 1;
    QTest::newRow("a leap year") << u"1403/01/01"_s << u"1404/01/01"_s << 366;
    QTest::newRow("a common year") << u"1402/01/01"_s << u"1403/01/01"_s << 365;
    QTest::newRow("backwards") << u"1403/02/01"_s << u"1403/01/31"_s << -1;
}

// Checks daysBetween and its inverse together: going back the counted days from the later date
// must give the earlier one. The inverse is left out for negative counts. A thirteenth month must
// throw rather than be counted as some other date.
void TestStockOverview::dayCounts()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, days);
    QCOMPARE(daysBetween(from, to), days);
    if (days >= 0)
        QCOMPARE(hdateDaysBefore(to, days), from);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, daysBetween(u"1403/13/01"_s, to));
}

void TestStockOverview::dayCountsStepAsTheCalendar()
{
    // Ten years a day at a time through nexthdate: every count and every date back agree.
    const QString start = u"1398/11/20"_s;
    QString date = start;
    // The first pass compares the start with itself, at 0 days; nexthdate then moves on one day
    // per pass. As the expected count is the loop's own counter, a wrong month length or leap year
    // shows on the first day after it.
    for (int days = 0; days < 3700; ++days) {
        QCOMPARE(daysBetween(start, date), days);
        QCOMPARE(hdateDaysBefore(date, days), start);
        date = nexthdate(date);
    }
}

void TestStockOverview::lastMonths()
{
    // The leading :: is needed, since this slot has the same name as the function under test and
    // hides it. The twelve months include the date's own, so 1403/02 reaches back to 1402/03, not
    // 1402/02.
    const QStringList months = ::lastMonths(u"1403/02/15"_s);
    QCOMPARE(months.size(), 12);
    QCOMPARE(months.first(), u"1402/03"_s);
    QCOMPARE(months.last(), u"1403/02"_s);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ::lastMonths(u"1403-02-15"_s));
}

void TestStockOverview::overviewEqualsReports()
{
    QFETCH(QString, backend);
    Generated g;
    // The skip stands in the test itself because QSKIP only returns from the function it is
    // written in; inside generate the test would run on.
    if (backend == u"postgres"_s && !dbtest::postgresConfigured())
        QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");
    QVERIFY_SQL(QVERIFY2(generate(g, backend), qPrintable(g.db.errorText())));
    TConnection *c = g.db.connection();
    StockOverview o;
    QVERIFY_SQL(o = readStockOverview(c, g.today, 5));

    // Agencies: the five largest of the report, most first, and the rest as one sum.
    const QHash<QString, qint64> agencies = reportRemainders(c, StockParty::Agency);
    // Agencies with nothing left are dropped, since the overview ranks and counts only those that
    // hold tickets. After the descending sort, held.at(i) is the remainder expected at rank i.
    QList<qint64> held;
    for (qint64 n : agencies)
        if (n > 0)
            held << n;
    std::sort(held.begin(), held.end(), std::greater<>());
    QCOMPARE(o.topAgencies.size(), std::min<qsizetype>(5, held.size()));
    qint64 all = 0;
    for (qint64 n : held)
        all += n;
    // Compares the amount at each rank, then the report's amount for the code shown there. Two
    // agencies with equal remainders may thus stand in either order, while a code paired with
    // another agency's amount still fails.
    for (int i = 0; i < o.topAgencies.size(); ++i) {
        QCOMPARE(o.topAgencies.at(i).remaining, held.at(i));
        QCOMPARE(agencies.value(o.topAgencies.at(i).code), held.at(i));
    }
    QCOMPARE(o.otherAgencyCount, held.size() - o.topAgencies.size());
    QCOMPARE(o.agencyTotal(), all);
    // ... which is every ticket at an agency.
    QCOMPARE(all, rows(c, u"select count(*) from Ticketdb where custcode<>'CO' and "
                          "custcode<>Tickercode"_s)
                      .first()
                      .first()
                      .toLongLong());

    // Holders: the holder report's remainders; kinds: their holders' kind sums, which are the
    // tickets received and not delivered back.
    const QHash<QString, qint64> holders = reportRemainders(c, StockParty::Holder);
    // The sizes are compared first because the loop only walks the overview's own list: a holder
    // missing from it would otherwise go unnoticed.
    QCOMPARE(o.holders.size(), holders.size());
    for (const PartyRemainder &h : o.holders)
        QCOMPARE(h.remaining, holders.value(h.code));
    // The expected sums come straight from the ticket rows. A ticket whose custcode equals its
    // Tickercode is back with its holder and is left out; one still at the company counts, unlike
    // in the agencies' sum above.
    QHash<QString, qint64> kinds;
    for (const QVariantList &r : rows(c, u"select Tkind,count(*) from Ticketdb where "
                                         "custcode<>Tickercode group by Tkind"_s))
        kinds.insert(r.at(0).toString(), r.at(1).toLongLong());
    QCOMPARE(o.kinds.size(), kinds.size());
    for (const PartyRemainder &k : o.kinds) {
        QCOMPARE(k.remaining, kinds.value(k.code));
        QVERIFY(!k.name.isEmpty());
    }

    // Months: every movement's counter in the month of its date.
    QHash<QString, MonthMovements> months;
    // Adds up each movement's four counters under the first seven characters of its date,
    // "1403/05" for "1403/05/12". A month without movements gets no entry, and value() below then
    // gives an empty one, so the overview must list such months with zeros.
    for (const QVariantList &r : rows(c, u"select artdate,Tnumin,Tnumsend,Tnumback,Tnumout "
                                         "from Tickserialdb"_s)) {
        MonthMovements &m = months[r.at(0).toString().left(7)];
        m.entered += r.at(1).toLongLong();
        m.sent += r.at(2).toLongLong();
        m.returned += r.at(3).toLongLong();
        m.delivered += r.at(4).toLongLong();
    }
    QCOMPARE(o.months.size(), 12);
    QCOMPARE(o.months.last().month, g.today.left(7));
    // Guards against a hollow pass: if all twelve months were empty, every comparison in the loop
    // would hold without testing anything.
    qint64 moved = 0;
    for (const MonthMovements &m : o.months) {
        const MonthMovements want = months.value(m.month);
        QCOMPARE(m.entered, want.entered);
        QCOMPARE(m.sent, want.sent);
        QCOMPARE(m.returned, want.returned);
        QCOMPARE(m.delivered, want.delivered);
        moved += m.entered + m.sent;
    }
    QVERIFY2(moved > 0, "the last twelve months of the stock moved no ticket");
}

// Works out each agency's bands a second time from the ticket rows and compares them with the
// reader's counts, then with the detail lists. The expected figures are read after the ticket's
// serialid is cleared, so they include that change.
void TestStockOverview::ageingEqualsReports()
{
    QFETCH(QString, backend);
    Generated g;
    if (backend == u"postgres"_s && !dbtest::postgresConfigured())
        QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");
    QVERIFY_SQL(QVERIFY2(generate(g, backend), qPrintable(g.db.errorText())));
    TConnection *c = g.db.connection();
    // A ticket whose sending is gone counts apart, and the figures still add up.
    QVERIFY_SQL(TCommand(c).execute(
        u"update Ticketdb set serialid=0 where Ticknum=(select min(Ticknum) from Ticketdb "
        "where custcode=(select min(custcode) from Ticketdb where custcode like 'A%'))"_s));
    // (Written directly: the ageing counts follow the program's own writes only: counted again, as
    // the rebuild does after the host's writes.)
    QVERIFY_SQL(fillAgeingCounts(c));

    QList<AgencyAgeing> ageing;
    QVERIFY_SQL(ageing = readTicketAgeing(c, u"CO"_s, g.today));

    // The bands from the tickets' own rows and their sendings' dates.
    QHash<qint64, QString> dateOf;
    // Maps a movement's id to its date. The cleared serialid 0 finds no movement here and gives an
    // empty date, which marks the ticket as unknown below.
    for (const QVariantList &r : rows(c, u"select artid,artdate from Tickserialdb"_s))
        dateOf.insert(r.at(0).toLongLong(), r.at(1).toString());
    // The first use of a code creates an array of zeros, so ++ below needs no set-up, and bands
    // without tickets compare as 0.
    QHash<QString, std::array<qint64, abBandCount>> want;
    for (const QVariantList &r : rows(c, u"select custcode,serialid from Ticketdb where "
                                         "custcode<>'CO' and custcode<>Tickercode"_s)) {
        const QString date = dateOf.value(r.at(1).toLongLong());
        // A ticket without a date gets 0 days only so that daysBetween is not called with an empty
        // date; the band below tests the empty date first and ignores this 0.
        const int days = date.isEmpty() ? 0 : daysBetween(date, g.today);
        // The first condition that holds wins, so each limit belongs to the younger band: 30 days
        // is abUpTo30, 31 is abUpTo90, 180 is abUpTo180 and 181 is abOver180. Negative ages pass
        // the first limit too.
        const int band = date.isEmpty() ? abUnknown
                         : days <= 30   ? abUpTo30
                         : days <= 90   ? abUpTo90
                         : days <= 180  ? abUpTo180
                                        : abOver180;
        ++want[r.at(0).toString()][band];
    }
    const QHash<QString, qint64> agencies = reportRemainders(c, StockParty::Agency);
    // Equal sizes mean that agencies without tickets are not listed, as only agencies with at
    // least one ticket row got an entry in want.
    QCOMPARE(ageing.size(), want.size());
    bool unknownSeen = false;
    for (const AgencyAgeing &a : ageing) {
        QCOMPARE(a.total(), agencies.value(a.code));
        for (int b = 0; b < abBandCount; ++b)
            QCOMPARE(a.tickets[b], want.value(a.code)[b]);
        unknownSeen = unknownSeen || a.tickets[abUnknown] > 0;
    }
    QVERIFY(unknownSeen);

    // The detail lists of the largest agency: each band lists as many tickets as it counts.
    const AgencyAgeing largest = *std::max_element(
        ageing.cbegin(), ageing.cend(),
        [](const AgencyAgeing &x, const AgencyAgeing &y) { return x.total() < y.total(); });
    // One dataset serves all the lists: setAgeingTickets gives it the next band's query and open()
    // runs it, so the two must be called in this order before recordCount() is read.
    TPagedDataSet tickets(c);
    qint64 listed = 0;
    for (int band = 0; band < abBandCount; ++band) {
        QVERIFY_SQL(setAgeingTickets(tickets, largest.code, band, g.today));
        QVERIFY_SQL(tickets.open());
        QCOMPARE(qint64(tickets.recordCount()), largest.tickets[band]);
        listed += tickets.recordCount();
    }
    QCOMPARE(listed, largest.total());
    // Band -1 asks for the agency's tickets of every band in one list, hence the comparison with
    // the total.
    QVERIFY_SQL(setAgeingTickets(tickets, largest.code, -1, g.today));
    QVERIFY_SQL(tickets.open());
    QCOMPARE(qint64(tickets.recordCount()), largest.total());
    tickets.first();
    QCOMPARE(tickets.fieldByName(u"custcode"_s).toString(), largest.code);
}

void TestStockOverview::ageingBandEdges()
{
    // One ticket sent on each edge of the bands, counted back from today by the calendar.
    QFETCH(QString, backend);
    stocktest::Station s;
    CREATE_STATION(s, backend);
    // The codes the movements need; custkind is 0 for an agency, 1 for a holder and 3 for a ticket
    // kind.
    QVERIFY_SQL(TCommand(s.connection())
                    .execute(u"insert into custdb(custcode,custname,custkind) values "
                             "('AG1','agency one',0),('K1','kind one',3),('H1','holder one',1)"_s));
    const QString today = u"1404/01/10"_s; // the leap day of 1403 lies inside the bands
    // The ages pair up with the bands in order: -3, 0 and 30 make the first 3, then 31 and 90, 91
    // and 180, 181 and 400 make 2 each. The last is 0 because every ticket here has its sending.
    // Changing an age or a limit means counting want again.
    const int ages[] = {-3, 0, 30, 31, 90, 91, 180, 181, 400};
    const qint64 want[abBandCount] = {3, 2, 2, 2, 0};
    MovementForm form;
    QVERIFY(stocktest::parseStep(u"E1000-1099"_s, form));
    // The entry must be older than the oldest sending. 400 days before today is 1402/12/05, well
    // after this date.
    form.date = u"1402/01/01"_s;
    QVERIFY(s.recorder->save(form).written);
    qint64 serial = 1000;
    for (int age : ages) {
        // arg() replaces both %1 with the same number, so each step sends a single ticket and
        // serial++ is evaluated once: ages -3, 0 and 30 go to tickets 1000, 1001 and 1002.
        QVERIFY(stocktest::parseStep(u"S%1-%1:AG1"_s.arg(serial++), form));
        // The age -3 is written as a date, three days after today, so hdateDaysBefore is not asked
        // for a negative count. The others are counted back over the leap day: 30 days before
        // 1404/01/10 is 1403/12/10.
        form.date = age < 0 ? u"1404/01/13"_s : hdateDaysBefore(today, age);
        QVERIFY(s.recorder->save(form).written);
    }
    QList<AgencyAgeing> ageing;
    QVERIFY_SQL(ageing = readTicketAgeing(s.connection(), u"CO"_s, today));
    // Only AG1 may appear: the 91 tickets that were not sent are still at the company and have no
    // ageing.
    QCOMPARE(ageing.size(), 1);
    TPagedDataSet tickets(s.connection());
    for (int band = 0; band < abBandCount; ++band) {
        QCOMPARE(ageing.first().tickets[band], want[band]);
        QVERIFY_SQL(setAgeingTickets(tickets, u"AG1"_s, band, today));
        QVERIFY_SQL(tickets.open());
        QCOMPARE(qint64(tickets.recordCount()), want[band]);
    }
}

void TestStockOverview::lowStockFollowsThresholds()
{
    QFETCH(QString, backend);
    Generated g;
    if (backend == u"postgres"_s && !dbtest::postgresConfigured())
        QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");
    QVERIFY_SQL(QVERIFY2(generate(g, backend), qPrintable(g.db.errorText())));
    TConnection *c = g.db.connection();
    // setThreshold checks the rights held in cur, and this test is about the figures, not the
    // refusals.
    cur.useradmin = true;
    QList<AgencyThreshold> low;
    QVERIFY_SQL(low = readLowStock(c));
    QVERIFY(low.isEmpty()); // no threshold, no warning

    const QHash<QString, qint64> agencies = reportRemainders(c, StockParty::Agency);
    QList<qint64> remainders = agencies.values();
    std::sort(remainders.begin(), remainders.end());
    // The median of the remainders, zeros included: of 40 values, the 21st smallest. It serves as
    // the default threshold because it tends to leave agencies on both sides, whatever the seed.
    const int fallback = int(remainders.at(remainders.size() / 2));
    // An agency the default warns about, and one it does not.
    QString warnedByDefault;
    QString notWarned;
    // Any agency of each sort will do, so the last one met in hash order stays. The warned one
    // must hold more than 0: its own threshold becomes 0 below, and an empty agency would still be
    // warned by 0 <= 0.
    for (auto it = agencies.cbegin(); it != agencies.cend(); ++it) {
        if (it.value() > 0 && it.value() <= fallback)
            warnedByDefault = it.key();
        else if (it.value() > fallback)
            notWarned = it.key();
    }
    QVERIFY(!warnedByDefault.isEmpty() && !notWarned.isEmpty());
    // Without a code the call sets the default for all agencies. The returned text is the reason
    // for a refusal, so an empty one means the threshold was written.
    QVERIFY_SQL(QCOMPARE(setThreshold(c, cur, QString(), fallback), QString()));
    // Their own thresholds: none for the one warned by default, its whole remainder for the
    // other.
    QHash<QString, qint64> own{{warnedByDefault, 0}, {notWarned, agencies.value(notWarned)}};
    // Both agencies change sides. With a default of 30, one holding 12 gets the threshold 0 and is
    // no longer warned, while one holding 50 gets 50 and is, since a remainder equal to its
    // threshold counts as low. Here 0 is a threshold of its own, not the lack of one.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        QVERIFY_SQL(QCOMPARE(setThreshold(c, cur, it.key(), int(it.value())), QString()));
    // An agency that holds nothing yet, with a threshold of its own, is listed and warned.
    QVERIFY_SQL(TCommand(c).execute(u"insert into custdb(custcode,custname,custkind) "
                                    "values('NEW1','new agency',0)"_s));
    QVERIFY_SQL(QCOMPARE(setThreshold(c, cur, u"NEW1"_s, 5), QString()));

    QVERIFY_SQL(low = readLowStock(c));
    // NEW1 is put in by hand, as the report's sums were read before it existed. For the rest,
    // value() takes the agency's own threshold and falls back on the default.
    QSet<QString> want{u"NEW1"_s};
    for (auto it = agencies.cbegin(); it != agencies.cend(); ++it)
        if (it.value() <= own.value(it.key(), fallback))
            want.insert(it.key());
    QVERIFY(want.contains(notWarned) && !want.contains(warnedByDefault));
    QSet<QString> got;
    for (const AgencyThreshold &a : low) {
        got.insert(a.code);
        QVERIFY(a.remaining <= *a.applied);
    }
    QCOMPARE(got, want);
    QCOMPARE(defaultThreshold(c), std::optional<int>(fallback));

    // Removing a threshold of its own brings the default back.
    QVERIFY_SQL(QCOMPARE(setThreshold(c, cur, warnedByDefault, std::nullopt), QString()));
    QVERIFY_SQL(low = readLowStock(c));
    QVERIFY(std::any_of(low.cbegin(), low.cend(),
                        [&](const AgencyThreshold &a) { return a.code == warnedByDefault; }));
}

// Follows one agency across its threshold of 15, reading the list anew after each movement: 10
// tickets are low, 15 still are, 16 are not, and a return to 15 is low again.
void TestStockOverview::sendingClearsWarning()
{
    QFETCH(QString, backend);
    stocktest::Station s;
    CREATE_STATION(s, backend);
    QVERIFY_SQL(TCommand(s.connection())
                    .execute(u"insert into custdb(custcode,custname,custkind) values "
                             "('AG1','agency one',0),('K1','kind one',3),('H1','holder one',1)"_s));
    MovementForm form;
    QVERIFY(stocktest::parseStep(u"E1000-1099"_s, form));
    QVERIFY(s.recorder->save(form).written);
    QVERIFY(stocktest::parseStep(u"S1000-1009:AG1"_s, form));
    QVERIFY(s.recorder->save(form).written);
    QVERIFY_SQL(QCOMPARE(setThreshold(s.connection(), cur, u"AG1"_s, 15), QString()));
    QList<AgencyThreshold> low;
    QVERIFY_SQL(low = readLowStock(s.connection()));
    QCOMPARE(low.size(), 1);
    QCOMPARE(low.first().remaining, 10);

    // At the threshold the warning stays; above it, it is gone.
    QVERIFY(stocktest::parseStep(u"S1010-1014:AG1"_s, form));
    QVERIFY(s.recorder->save(form).written);
    QVERIFY_SQL(low = readLowStock(s.connection()));
    QCOMPARE(low.size(), 1);
    QVERIFY(stocktest::parseStep(u"S1015-1015:AG1"_s, form));
    QVERIFY(s.recorder->save(form).written);
    QVERIFY_SQL(low = readLowStock(s.connection()));
    QVERIFY(low.isEmpty());
    // A return takes it below again.
    QVERIFY(stocktest::parseStep(u"R1015-1015:AG1"_s, form));
    QVERIFY(s.recorder->save(form).written);
    QVERIFY_SQL(low = readLowStock(s.connection()));
    QCOMPARE(low.size(), 1);
    VERIFY_SOUND(s);
}

void TestStockOverview::thresholdsRefused_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("mayAdd");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QString>("refusal");
    // The backend is a column of each row here, as every refusal is tried on every backend. The
    // refusal column holds only a piece of the expected message, enough to tell the reasons apart.
    for (const QString &backend : dbtest::backends()) {
        QTest::addRow("%s: no right to send", qPrintable(backend))
            << backend << false << u"AG1"_s << 10 << u"مجوز"_s;
        QTest::addRow("%s: unknown agency", qPrintable(backend))
            << backend << true << u"ZZ9"_s << 10 << u"ZZ9"_s;
        QTest::addRow("%s: the company", qPrintable(backend))
            << backend << true << u"CO"_s << 10 << u"شرکت"_s;
        QTest::addRow("%s: negative", qPrintable(backend))
            << backend << true << u"AG1"_s << -1 << u"۰ تا"_s;
        // One above the greatest threshold allowed, the nearest value that must be refused; -1
        // above does the same for the lower end.
        QTest::addRow("%s: too large", qPrintable(backend))
            << backend << true << u""_s << kMaxThreshold + 1 << u"۰ تا"_s;
    }
}

void TestStockOverview::thresholdsRefused()
{
    QFETCH(QString, backend);
    QFETCH(bool, mayAdd);
    QFETCH(QString, code);
    QFETCH(int, threshold);
    QFETCH(QString, refusal);
    stocktest::Station s;
    CREATE_STATION(s, backend);
    // The company gets an agency's row of its own, so its refusal cannot come from the code being
    // unknown.
    QVERIFY_SQL(TCommand(s.connection())
                    .execute(u"insert into custdb(custcode,custname,custkind) values "
                             "('AG1','agency one',0),('CO','company',0)"_s));
    // The right to send is "Tick" flag 2; a user who only may open the window lacks it.
    cur.useradmin = false;
    // Only the first of the four flags varies with the test row; the others are granted each time,
    // so a refusal for lack of rights depends on that flag alone.
    QVERIFY_SQL(TCommand(s.connection())
                    .execute(u"insert into userrolsdb values(7,'Tick',:add,1,1,1)"_s,
                             {{u"add"_s, mayAdd ? 1 : 0}}));
    QString answer;
    QVERIFY_SQL(answer = setThreshold(s.connection(), cur, code, threshold));
    QVERIFY2(answer.contains(refusal), qPrintable(answer));
    // Must come before the accepted threshold below, which writes a row to this table.
    QCOMPARE(dbtest::scalar(s.connection(), u"select count(*) from Ticklowstockdb"_s).toInt(), 0);
    // Shows that the refusal came from the code or the number, not from the user or the station.
    if (mayAdd) // the same user sets a sound threshold
        QVERIFY_SQL(QCOMPARE(setThreshold(s.connection(), cur, u"AG1"_s, 7), QString()));
}

// Makes a main() without a GUI application. The class is declared in a .cpp file, so its moc
// output has to be included after it.
QTEST_GUILESS_MAIN(TestStockOverview)
#include "tst_stockoverview.moc"
