// The large-stock generator: its plan follows the movement rules (the recorder, replaying it,
// leaves exactly the stock the generator writes), the written stock is sound and holds what was
// asked for, and the same plan is written alike on every backend.
#include "base/datau.h"
#include "data/dataset.h"
#include "stock/stockcheck.h"
#include "stockgen.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"

#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

qint64 scalar(TConnection *connection, const QString &sql)
{
    TDataSet q(connection);
    q.setSQL(sql);
    q.open();
    return q.field(0).toLongLong();
}

// Every row of the tables the generator writes, in a fixed order, as text.
QStringList everyRow(TConnection *connection)
{
    const QStringList queries = {
        u"select * from Tickserialdb order by artid"_s,
        u"select * from Ticketdb order by Tkind, Ticknum"_s,
        u"select * from Ticketagdb order by Tkind, Ticknum"_s,
        u"select * from selw order by Tkind, Ticknum, seldate, name"_s,
        u"select * from seldb order by tkind, ticknum"_s,
        u"select artdate, custcode, Efnum, Elnum, Tnum from Etickserialdb order by Efnum"_s,
        u"select * from Eticketdb order by Ticknum"_s,
        u"select * from custdb order by custcode"_s,
        u"select * from userrolsdb order by userid, curact"_s,
        u"select * from paramdb"_s,
    };
    QStringList lines;
    TDataSet q(connection);
    for (const QString &sql : queries) {
        q.setSQL(sql);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            QStringList fields;
            // The drivers read a NULL number differently (0 or empty): name it.
            for (int i = 0; i < q.fieldCount(); ++i)
                fields << (q.field(i).isNull() ? u"NULL"_s : q.field(i).toString());
            lines << fields.join(u'|');
        }
        q.close();
    }
    return lines;
}

StockSize smallStock()
{
    StockSize size;
    size.tickets = 5000;
    size.movements = 800;
    size.agencies = 20;
    size.holders = 3;
    size.kinds = 4;
    size.otherAgencyTickets = 500;
    size.eticketAllocations = 30;
    size.eticketNumbers = 6000;
    size.seed = 11;
    return size;
}

} // namespace

class TestStockGen : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void refusedSizes_data();
    void refusedSizes();
    void generated_data() { dbtest::addBackendColumn(); }
    void generated();
    void recorderReplay_data() { dbtest::addBackendColumn(); }
    void recorderReplay();
    void sameOnBothBackends();
};

void TestStockGen::plan_data()
{
    QTest::addColumn<qint64>("tickets");
    QTest::addColumn<int>("movements");
    QTest::addColumn<int>("agencies");
    QTest::newRow("one ticket") << qint64(1) << 1 << 1;
    QTest::newRow("entries only, of 500") << qint64(1000) << 2 << 5;
    QTest::newRow("one agency") << qint64(3000) << 400 << 1;
    QTest::newRow("typical") << qint64(20000) << 2000 << 100;
}

// The plan holds exactly the tickets and movements asked for, every movement within the
// recorder's cap, ids in the order of recording, and the same seed gives the same plan.
void TestStockGen::plan()
{
    QFETCH(qint64, tickets);
    QFETCH(int, movements);
    QFETCH(int, agencies);
    StockSize size;
    size.tickets = tickets;
    size.movements = movements;
    size.agencies = agencies;
    size.kinds = 5;
    const StockPlan plan = planStock(size, u"CO"_s);

    QCOMPARE(plan.movements.size(), movements);
    qint64 count = 0;
    for (int i = 0; i < plan.tickets.size(); ++i) {
        const PlannedTickets &t = plan.tickets.at(i);
        QVERIFY(t.first <= t.last);
        count += t.last - t.first + 1;
        if (i > 0 && plan.tickets.at(i - 1).tkind == t.tkind)
            QVERIFY2(plan.tickets.at(i - 1).last < t.first, "runs overlap or are out of order");
    }
    QCOMPARE(count, tickets);
    for (int i = 0; i < plan.movements.size(); ++i) {
        const PlannedMovement &m = plan.movements.at(i);
        QVERIFY(m.last - m.first + 1 <= 500);
        if (i > 0)
            QVERIFY(plan.movements.at(i - 1).artid < m.artid);
    }

    const StockPlan again = planStock(size, u"CO"_s);
    QVERIFY(again.history == plan.history);
    QVERIFY(again.tickets == plan.tickets);
    size.seed += 1;
    if (movements > 10)
        QVERIFY(planStock(size, u"CO"_s).history != plan.history);
}

void TestStockGen::refusedSizes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("company");
    QTest::newRow("more than 500 tickets per movement") << u"movements=1"_s << u"CO"_s;
    QTest::newRow("no kinds") << u"kinds=0"_s << u"CO"_s;
    QTest::newRow("e-ticket numbers without allocations") << u"numbers=10"_s << u"CO"_s;
    QTest::newRow("company code of a generated agency") << QString() << u"A0001"_s;
    QTest::newRow("company code too long") << QString() << u"COMPANY"_s;
}

// A size that cannot be generated is refused with its reason and writes nothing.
void TestStockGen::refusedSizes()
{
    QFETCH(QString, change);
    QFETCH(QString, company);
    StockSize size;
    size.tickets = 1000;
    size.movements = 100;
    if (change == u"movements=1"_s)
        size.movements = 1;
    else if (change == u"kinds=0"_s)
        size.kinds = 0;
    else if (change == u"numbers=10"_s)
        size.eticketNumbers = 10;
    QVERIFY(!stockSizeProblem(size, company).isEmpty());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, planStock(size, company));

    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    QVERIFY_THROWS_EXCEPTION(DbError, generateStock(db.connection(), size, company));
    QCOMPARE(everyRow(db.connection()), QStringList());
}

// A generated stock is sound, holds what was asked, and is refused a second time.
void TestStockGen::generated()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TConnection *c = db.connection();
    const StockSize size = smallStock();
    QVERIFY_SQL(generateStock(c, size, u"CO"_s));

    QStringList violations;
    QVERIFY_SQL(violations = stockViolations(c, u"CO"_s));
    QVERIFY2(violations.isEmpty(), qPrintable(violations.mid(0, 10).join(u'\n')));
    // The running sums follow the movements written after the stock, whoever writes them.
    QVERIFY(scalar(c, u"select count(*) from Ticksumdb"_s) > 0);
    TCommand cmd(c);
    QVERIFY_SQL(cmd.execute(u"insert into Tickserialdb (artid, artdate, Tkind, Tickercode, "
                            "custcode, Tickfnum, Ticklnum, artkind, Tnumin) values (:id, "
                            "'1403/01/05', 'KX', 'H0001', 'CO', 1, 7, 11, 7)"_s,
                            {{u"id"_s, size.movements * 3}}));
    QCOMPARE(
        scalar(c, u"select sum(Tnumin) from Ticksumdb where custcode='H0001' and Tkind='KX'"_s), 7);
    QVERIFY_SQL(cmd.execute(u"delete from Tickserialdb where artid=:id"_s,
                            {{u"id"_s, size.movements * 3}}));
    QCOMPARE(scalar(c, u"select coalesce(sum(Tnumin), 0) from Ticksumdb where Tkind='KX'"_s), 0);

    QCOMPARE(scalar(c, u"select count(*) from Ticketdb"_s), size.tickets);
    QCOMPARE(scalar(c, u"select count(*) from Tickserialdb"_s), qint64(size.movements));
    QVERIFY2(scalar(c, u"select max(artid) from Tickserialdb"_s) > size.movements,
             "no movement was deleted");
    for (int kind : {mkEntry, mkSending, mkReturn, mkDelivery})
        QVERIFY(scalar(c, u"select count(*) from Tickserialdb where artkind=%1"_s.arg(kind)) > 0);
    // Other agencies' tickets: some at entered serials, whose use marks the tickets carry.
    QCOMPARE(scalar(c, u"select count(*) from Ticketagdb"_s), qint64(size.otherAgencyTickets));
    const QString overlap = u"from Ticketagdb a inner join Ticketdb t on t.Tkind=a.Tkind and "
                            u"t.Ticknum=a.Ticknum"_s;
    QVERIFY(scalar(c, u"select count(*) "_s + overlap + u" where a.waysold<>0"_s) > 0);
    QCOMPARE(scalar(c, u"select count(*) "_s + overlap + u" where t.waysold<>a.waysold"_s), 0);
    QCOMPARE(scalar(c, u"select count(*) from Ticketdb where waysold<>0"_s),
             scalar(c, u"select count(*) "_s + overlap + u" where a.waysold<>0"_s));
    // A few voided tickets, none of them sold; sales only of sold registrations.
    QVERIFY(scalar(c, u"select count(*) from Ticketdb where void<>0"_s) > 0);
    QCOMPARE(scalar(c, u"select count(*) from Ticketdb where void<>0 and waysold<>0"_s), 0);
    QVERIFY(scalar(c, u"select count(*) from selw"_s) > 0);
    QCOMPARE(scalar(c, u"select count(*) from selw s where not exists (select 1 from Ticketagdb "
                       u"a where a.Tkind=s.Tkind and a.Ticknum=s.Ticknum and a.waysold<>0)"_s),
             0);
    // E-tickets: every number in the one allocation that holds it, for its receiver; the
    // used numbers are allocated ones.
    QCOMPARE(scalar(c, u"select count(*) from Etickserialdb"_s), qint64(size.eticketAllocations));
    QCOMPARE(scalar(c, u"select sum(Tnum) from Etickserialdb"_s), size.eticketNumbers);
    QCOMPARE(scalar(c, u"select count(*) from Eticketdb e inner join Etickserialdb a on "
                       u"e.Ticknum between a.Efnum and a.Elnum and e.custcode=a.custcode"_s),
             size.eticketNumbers);
    QVERIFY(scalar(c, u"select count(*) from seldb where tkind='0'"_s) > 0);
    QCOMPARE(scalar(c, u"select count(*) from seldb s where tkind='0' and not exists "
                       u"(select 1 from Eticketdb e where e.Ticknum=s.ticknum)"_s),
             0);
    // The installation the program needs to start and to record.
    TDataSet q(c);
    q.setSQL(u"select companycode, appver from paramdb"_s);
    QVERIFY_SQL(q.open());
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName(u"companycode"_s).toString(), u"CO"_s);
    QCOMPARE(q.fieldByName(u"appver"_s).toString(), u"12.4.4"_s);
    QCOMPARE(scalar(c, u"select addright+editright+deleteright+openright from userrolsdb "
                       u"where userid=1 and curact='Tick'"_s),
             4);
    QCOMPARE(scalar(c, u"select count(*) from custdb where custcode in ('CO','A0020','H0003',"
                       u"'K0004')"_s),
             4);

    const QStringList before = everyRow(c);
    QVERIFY_THROWS_EXCEPTION(DbError, generateStock(c, size, u"CO"_s));
    QCOMPARE(everyRow(c), before);
}

// The recorder, replaying the plan's saves and deletes on the host tables, is never refused
// and leaves the same rows as the generator's set-based writes.
void TestStockGen::recorderReplay()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    s.prompt.setDefaultAnswer(true); // go on over other agencies' tickets, delete
    StockSize size;
    size.tickets = 1500;
    size.movements = 300;
    size.agencies = 4;
    size.holders = 2;
    size.kinds = 2;
    size.otherAgencyTickets = 150;
    // The first seed whose plan deletes an entry as well as other movements.
    const auto deletedEntry = [](const PlannedMovement &m) {
        return m.remove && m.artkind == mkEntry;
    };
    StockPlan plan;
    for (size.seed = 1; size.seed < 1000; ++size.seed) {
        plan = planStock(size, u"CO"_s);
        if (std::any_of(plan.history.begin(), plan.history.end(), deletedEntry))
            break;
    }
    QVERIFY2(size.seed < 1000, "no plan deletes an entry");
    QVERIFY(plan.history.size() > plan.movements.size() + 1);
    QVERIFY_SQL(writeHostTables(s.connection(), plan));

    for (const PlannedMovement &m : plan.history) {
        const QString what = u"%1 %2 of movement %3"_s.arg(m.remove ? u"delete"_s : u"save"_s)
                                 .arg(m.artkind)
                                 .arg(m.artid);
        if (m.remove) {
            MovementForm picked;
            QVERIFY_SQL(picked = pickedForm(s.connection(), m.artid));
            QCOMPARE(picked.artkind, m.artkind);
            QVERIFY_SQL(QVERIFY2(s.recorder->remove(picked).written, qPrintable(what)));
            continue;
        }
        MovementForm f;
        f.artkind = m.artkind;
        f.date = m.date;
        f.ticketKind = m.tkind;
        f.kindName = f.holderName = f.agencyName = u"نام"_s;
        f.firstSerial = QString::number(m.first);
        f.lastSerial = QString::number(m.last);
        f.count = QString::number(m.last - m.first + 1);
        f.holder = m.holder;
        f.agency = m.custcode;
        f.reference = m.refer;
        f.holderEditable = m.artkind == mkEntry;
        MovementOutcome out;
        QVERIFY_SQL(out = s.recorder->save(f));
        QVERIFY2(out.written, qPrintable(what + u": "_s + describe(s.prompt)));
        QCOMPARE(out.artid, m.artid);
    }
    TCommand cmd(s.connection());
    for (const PlannedTickets &t : plan.tickets) {
        if (t.voided)
            QVERIFY_SQL(cmd.execute(
                u"update Ticketdb set void=1 where Tkind=:k and Ticknum between :f and :l"_s,
                {{u"k"_s, t.tkind},
                 {u"f"_s, QVariant::fromValue(t.first)},
                 {u"l"_s, QVariant::fromValue(t.last)}}));
    }
    VERIFY_SOUND(s);
    const QStringList recorded = stockDump(s.connection());

    QVERIFY_SQL(cmd.execute(u"delete from Ticketdb"_s));
    QVERIFY_SQL(cmd.execute(u"delete from Tickserialdb"_s));
    QVERIFY_SQL(writeStockTables(s.connection(), plan));
    QCOMPARE(stockDump(s.connection()), recorded);
}

// One plan, written on SQLite and on PostgreSQL, gives the same rows in every table.
void TestStockGen::sameOnBothBackends()
{
    QStringList rows[2];
    for (int i = 0; i < 2; ++i) {
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, i == 0 ? u"sqlite"_s : u"postgres"_s,
                               dbtest::TestDatabase::Schema);
        QVERIFY_SQL(generateStock(db.connection(), smallStock(), u"CO"_s));
        rows[i] = everyRow(db.connection());
    }
    QVERIFY(rows[0].size() > smallStock().tickets);
    QCOMPARE(rows[1], rows[0]);
}

QTEST_GUILESS_MAIN(TestStockGen)
#include "tst_stockgen.moc"
