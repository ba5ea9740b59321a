// The range checks asked before a movement is written, on every test backend.
#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "stock/checkinputu.h"
#include "support/dbfixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Ticket rows: serials first..last of kind "K1" from holder, held by holder-of-now, last
// placed by movement sid with kind act (0: not set).
void addTickets(qint64 first, qint64 last, const QString &holder, const QString &now, int sid,
                int act = 0, const QString &kind = u"K1"_s)
{
    // Both bounds are inclusive, so addTickets(base, base + 9, ...) stores ten rows, and a first
    // above last stores none.
    for (qint64 n = first; n <= last; ++n) {
        QVariantMap p;
        p.insert(u"n"_s, QVariant::fromValue<qint64>(n));
        p.insert(u"k"_s, kind);
        p.insert(u"h"_s, holder);
        p.insert(u"c"_s, now);
        p.insert(u"s"_s, sid);
        // A null QVariant stores NULL rather than 0, so "not set" stays distinct from a movement
        // kind.
        p.insert(u"a"_s, act == 0 ? QVariant() : QVariant(act));
        DataMod->CommandTmp->execute(
            u"insert into Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid,act) values (:n,:k,:h,:c,:s,:a)"_s,
            p);
    }
}

// Changes one column of a ticket already stored. The column name is joined into the SQL because a
// name cannot be bound, so pass only literals from the tests; the value is bound. The row is found
// by serial alone, so the same serial in two kinds would be changed in both.
void setTicket(qint64 n, const QString &column, const QVariant &value)
{
    QVariantMap p;
    p.insert(u"n"_s, QVariant::fromValue<qint64>(n));
    p.insert(u"v"_s, value);
    DataMod->CommandTmp->execute(u"update Ticketdb set "_s + column + u"=:v where Ticknum=:n"_s, p);
}

// Stores one movement covering the serials first..last, both included. The date and the holder H1
// are fixed, so tests tell movements apart by id, range, custcode, artkind and ticket kind.
void addArticle(int artid, qint64 first, qint64 last, const QString &custcode, int kind = 11,
                const QString &tkind = u"K1"_s)
{
    QVariantMap p;
    p.insert(u"id"_s, artid);
    p.insert(u"f"_s, QVariant::fromValue<qint64>(first));
    p.insert(u"l"_s, QVariant::fromValue<qint64>(last));
    p.insert(u"c"_s, custcode);
    p.insert(u"k"_s, tkind);
    p.insert(u"ak"_s, kind);
    DataMod->CommandTmp->execute(
        u"insert into Tickserialdb "
        u"(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,artkind) "
        u"values (:id,'1403/01/01',:k,'H1',:c,:f,:l,:ak)"_s,
        p);
}

// Holder H1 and agency AG9 are fixed here; AG9 differs from the AG1 used in the Ticketdb rows of
// the same test.
void addAgencyTicket(qint64 n, int waysold, const QString &kind = u"K1"_s)
{
    QVariantMap p;
    p.insert(u"n"_s, QVariant::fromValue<qint64>(n));
    p.insert(u"k"_s, kind);
    p.insert(u"w"_s, waysold);
    DataMod->CommandTmp->execute(
        u"insert into Ticketagdb (Ticknum,Tkind,Tickercode,custcode,waysold) values (:n,:k,'H1','AG9',:w)"_s,
        p);
}

// Serials above 2^31, as real ticket serials are.
constexpr qint64 big = 5000000000LL;

} // namespace

// Each test creates its own database and then asks its questions mostly through the shared
// DataMod->query. The data functions name the backend for each run, and the test body must fetch
// it before creating the database.
class TestCheckInput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row. cur is a global that outlives a test, so the company
    // code is set anew each time.
    void init() { cur.companycode = u"CO"_s; }

    void wholeRange_data();
    void wholeRange();
    void anyRow_data();
    void anyRow();
    void oldsidAndNewartid_data() { dbtest::addBackendColumn(); }
    void oldsidAndNewartid();
    void lookups_data() { dbtest::addBackendColumn(); }
    void lookups();
};

// Builds twelve rows per backend: two base serials times six changes. The two expected results
// differ wherever a change touches a column that only one of the functions is asked about.
void TestCheckInput::wholeRange_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<QString>("change");  // what differs from a clean range of 10 at the company
    QTest::addColumn<bool>("agTick");     // findtotalagTick(base, base+9, K1, H1, CO)
    QTest::addColumn<bool>("serialTick"); // findtotalserialTicket(base, base+9, 5, K1)
    for (const QString &backend : dbtest::backends()) {
        for (qint64 base : {qint64(1000), big}) {
            // The 64-bit mark keeps row names distinct between the two bases, so a failure shows
            // which one broke.
            const QByteArray tag = backend.toLatin1() + (base == big ? " 64-bit " : " ");
            QTest::newRow(QByteArray(tag + "all ten").constData())
                << backend << base << u""_s << true << true;
            // Nine rows stand against a range length of ten, so both answers are false.
            QTest::newRow(QByteArray(tag + "nine").constData())
                << backend << base << u"missing"_s << false << false;
            QTest::newRow(QByteArray(tag + "neighbour outside").constData())
                << backend << base << u"extra"_s << true << true;
            // Only custcode changes. findtotalserialTicket is not given a custcode, and the
            // movement id is still 5, so it stays true.
            QTest::newRow(QByteArray(tag + "one at agency").constData())
                << backend << base << u"agency"_s << false << true;
            QTest::newRow(QByteArray(tag + "one from other holder").constData())
                << backend << base << u"holder"_s << false << true;
            // One ticket carries movement 6 instead of 5. findtotalagTick takes no movement id and
            // still counts ten.
            QTest::newRow(QByteArray(tag + "one touched later").constData())
                << backend << base << u"later"_s << true << false;
        }
    }
}

// The whole-range tests compare the row count with the range length exactly.
void TestCheckInput::wholeRange()
{
    QFETCH(QString, backend);
    QFETCH(qint64, base);
    QFETCH(QString, change);
    QFETCH(bool, agTick);
    QFETCH(bool, serialTick);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);

    // The clean state that each change below departs from: ten K1 tickets of holder H1, at the
    // company CO, last placed by movement 5.
    QVERIFY_SQL(addTickets(base, base + 9, u"H1"_s, u"CO"_s, 5));
    if (change == u"missing")
        QVERIFY_SQL(
            DataMod->CommandTmp->execute(u"delete from Ticketdb where Ticknum=:n"_s,
                                         {{u"n"_s, QVariant::fromValue<qint64>(base + 4)}}));
    // With base 1000 the range is 1000..1009 and the extra ticket is 1010. A bound one too wide
    // would count 11 against 10 and turn both answers false.
    if (change == u"extra") // a neighbour outside the range must not count
        QVERIFY_SQL(addTickets(base + 10, base + 10, u"H1"_s, u"CO"_s, 5));
    if (change == u"agency")
        QVERIFY_SQL(setTicket(base + 9, u"custcode"_s, u"AG1"_s));
    if (change == u"holder")
        QVERIFY_SQL(setTicket(base, u"Tickercode"_s, u"H2"_s));
    if (change == u"later")
        QVERIFY_SQL(setTicket(base + 3, u"serialid"_s, 6));

    QVERIFY_SQL(QCOMPARE(findtotalagTick(base, base + 9, u"K1"_s, u"H1"_s, u"CO"_s, DataMod->query),
                         agTick));
    QVERIFY_SQL(
        QCOMPARE(findtotalserialTicket(base, base + 9, 5, u"K1"_s, DataMod->query), serialTick));
    // Another kind never counts.
    QVERIFY_SQL(
        QVERIFY(!findtotalagTick(base, base + 9, u"K2"_s, u"H1"_s, u"CO"_s, DataMod->query)));
}

// Two rows per backend, one with small serials and one above the 32-bit range, since the same
// comparisons must hold for both.
void TestCheckInput::anyRow_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<qint64>("base");
    for (const QString &backend : dbtest::backends()) {
        QTest::newRow(qPrintable(backend)) << backend << qint64(1000);
        QTest::newRow(qPrintable(backend + u" 64-bit"_s)) << backend << big;
    }
}

// The any-row tests: true as soon as one ticket of the range matches, false otherwise.
void TestCheckInput::anyRow()
{
    QFETCH(QString, backend);
    QFETCH(qint64, base);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);

    // base..base+9 at agency AG1, sent (act 21); base+5 alone back at the company (act 31).
    QVERIFY_SQL(addTickets(base, base + 9, u"H1"_s, u"AG1"_s, 2, 21));
    QVERIFY_SQL(setTicket(base + 5, u"custcode"_s, u"CO"_s));
    QVERIFY_SQL(setTicket(base + 5, u"act"_s, 31));
    const QString f = QString::number(base), l = QString::number(base + 9);

    // The asked range shares just the serial base + 9 with the stored one, and that is enough. The
    // next line starts one serial later and must find nothing.
    QVERIFY_SQL(QVERIFY(findtotalTick(base + 9, base + 20, u"K1"_s, DataMod->query)));
    QVERIFY_SQL(QVERIFY(!findtotalTick(base + 10, base + 20, u"K1"_s, DataMod->query)));
    QVERIFY_SQL(QVERIFY(!findtotalTick(base, base + 9, u"K2"_s, DataMod->query)));

    // Act 31 sits on base + 5 alone. The whole range and the single serial find it, base..base + 4
    // stops one short of it, and no ticket carries 41.
    QVERIFY_SQL(QVERIFY(findact(base, base + 9, u"K1"_s, 31, DataMod->query)));
    QVERIFY_SQL(QVERIFY(findact(base + 5, base + 5, u"K1"_s, 31, DataMod->query)));
    QVERIFY_SQL(QVERIFY(!findact(base, base + 4, u"K1"_s, 31, DataMod->query)));
    QVERIFY_SQL(QVERIFY(!findact(base, base + 9, u"K1"_s, 41, DataMod->query)));

    // Text-bound: the range as typed, compared numerically by the database.
    QVERIFY_SQL(QVERIFY(findbackTick(u"K1"_s, f, l, DataMod->query, cur.companycode)));
    // The five tickets base..base + 4 are all still at AG1, so none counts as being at the
    // company.
    QVERIFY_SQL(QVERIFY(
        !findbackTick(u"K1"_s, f, QString::number(base + 4), DataMod->query, cur.companycode)));
    QVERIFY_SQL(QVERIFY(findbackTick(u"K1"_s, QString::number(base + 5), QString::number(base + 5),
                                     DataMod->query, cur.companycode)));

    // Two K1 rows at base + 7 and base + 8, and a K2 row that shares the serial base + 8.
    QVERIFY_SQL(addAgencyTicket(base + 7, 1));
    QVERIFY_SQL(addAgencyTicket(base + 8, 2));
    QVERIFY_SQL(addAgencyTicket(base + 8, 0, u"K2"_s));
    // A marker value: the search up to base + 6 finds nothing and must leave num as it was.
    QString num = u"untouched"_s;
    QVERIFY_SQL(
        QVERIFY(!findserialagTick(num, u"K1"_s, f, QString::number(base + 6), DataMod->query)));
    QCOMPARE(num, u"untouched"_s);
    // Both K1 rows lie in this range and the lower serial is expected: for base 1000, num becomes
    // "1007".
    QVERIFY_SQL(QVERIFY(findserialagTick(num, u"K1"_s, f, l, DataMod->query)));
    QCOMPARE(num, QString::number(base + 7));
    // The query is shared by the callers, so a lookup must not leave it open.
    QVERIFY(!DataMod->query->active());
}

void TestCheckInput::oldsidAndNewartid()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);

    // With no movements stored there is no largest id, and numbering starts at 1.
    QVERIFY_SQL(QCOMPARE(newartid(DataMod->query), 1));
    QVERIFY_SQL(addArticle(1, big, big + 99, u"CO"_s, 11));
    QVERIFY_SQL(addArticle(2, big + 10, big + 19, u"AG1"_s, 21));
    // Id 7 leaves a gap and is not the last one stored. The next id must therefore be 8, the
    // largest plus one, not 5 from the row count or 4 from the last insert.
    QVERIFY_SQL(addArticle(7, big + 10, big + 19, u"CO"_s, 31));
    // Same serials but kind K2. If the kind were ignored, this id 3 would beat 2 in the search
    // below 7.
    QVERIFY_SQL(addArticle(3, big + 10, big + 19, u"AG2"_s, 21, u"K2"_s));
    QVERIFY_SQL(QCOMPARE(newartid(DataMod->query), 8));
    QVERIFY(!DataMod->query->active());

    // The old text must be cleared when no movement is found, or a caller would take it for the
    // answer.
    QString ag = u"stale"_s;
    // Nothing earlier covers it: 0 and empty.
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K1"_s, big + 200, 7, DataMod->query), 0));
    QCOMPARE(ag, QString());
    // Movement 1 covers big + 5, but the id limit is exclusive: asked with 1, movement 1 itself
    // does not count.
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K1"_s, big + 5, 1, DataMod->query), 0));
    // Two earlier covering movements below 7: the larger id wins.
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K1"_s, big + 15, 7, DataMod->query), 2));
    QCOMPARE(ag, u"AG1"_s);
    // Raising the limit from 7 to 8 lets movement 7 in, and it replaces 2 as the largest covering
    // id.
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K1"_s, big + 15, 8, DataMod->query), 7));
    QCOMPARE(ag, u"CO"_s);
    // Outside the sending's range only the entry covers it.
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K1"_s, big + 20, 7, DataMod->query), 1));
    QCOMPARE(ag, u"CO"_s);

    // Rows written elsewhere need not keep to 500 tickets: an entry of 10,001 serials still
    // covers a serial far from its first one, next to later short movements of the kind.
    QVERIFY_SQL(addArticle(20, big - 5000, big + 5000, u"CO"_s, 11, u"K3"_s));
    QVERIFY_SQL(addArticle(21, big + 4990, big + 4999, u"AG1"_s, 21, u"K3"_s));
    QVERIFY_SQL(addArticle(22, big - 6000, big - 5001, u"AG2"_s, 21, u"K3"_s));
    // Movement 21 starts at big + 4990 and 22 ends at big - 5001, so only 20 covers big + 4000.
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K3"_s, big + 4000, 30, DataMod->query), 20));
    QCOMPARE(ag, u"CO"_s);
    // Both 20 and 21 cover this serial and the larger id wins. The next three lines test the
    // edges: big + 5000 is the last serial of 20, big + 5001 lies past it, and big - 5001 is the
    // last of 22.
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K3"_s, big + 4995, 30, DataMod->query), 21));
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K3"_s, big + 5000, 30, DataMod->query), 20));
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K3"_s, big + 5001, 30, DataMod->query), 0));
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K3"_s, big - 5001, 30, DataMod->query), 22));
    // A kind without movements.
    QVERIFY_SQL(QCOMPARE(oldsid(ag, u"K9"_s, big, 30, DataMod->query), 0));
    QCOMPARE(ag, QString());
}

void TestCheckInput::lookups()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(addTickets(big, big, u"H1"_s, u"AG1"_s, 2, 21));

    // Both start filled, so the empty results for a missing ticket further down show that the
    // function clears them.
    QString ticker = u"x"_s, ag = u"y"_s;
    QVERIFY_SQL(setTickproperties(ticker, ag, QString::number(big), u"K1"_s, DataMod->query));
    QCOMPARE(ticker, u"H1"_s);
    QCOMPARE(ag, u"AG1"_s);
    QVERIFY_SQL(setTickproperties(ticker, ag, QString::number(big + 1), u"K1"_s, DataMod->query));
    QCOMPARE(ticker, QString());
    QCOMPARE(ag, QString());

    // The same question on a dataset of another connection.
    std::unique_ptr<TConnection> second = db.openSecondConnection();
    QVERIFY2(second, qPrintable(db.errorText()));
    // Declared after the connection it uses, so it is destroyed first.
    TDataSet other(second.get());
    // A range of one serial has length 1, and the single stored ticket fills it.
    QVERIFY_SQL(QVERIFY(findtotalagTick(big, big, u"K1"_s, u"H1"_s, u"AG1"_s, &other)));
    // ag was emptied by the missing ticket above, so AG1 can only have come through this second
    // connection.
    QVERIFY_SQL(setTickproperties(ticker, ag, QString::number(big), u"K1"_s, &other));
    QCOMPARE(ag, u"AG1"_s);
}

// Runs with a core application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCheckInput)
#include "tst_checkinput.moc"
