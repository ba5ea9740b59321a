// The search and the delete of the other agencies' tickets, on every test backend.
#include "base/datau.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "reports/agencytickets.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Takes variants so that a test can bind a null in any of the columns. The names cross over:
// `holder` goes to Tickercode and `agency` to custcode.
void insert(TConnection *c, const QVariant &num, const QVariant &kind, const QVariant &holder,
            const QVariant &agency, const QVariant &waysold)
{
    TCommand(c).execute(
        u"insert into Ticketagdb (Ticknum,Tkind,Tickercode,custcode,waysold) "
        "values (:n,:k,:h,:a,:w)"_s,
        {{u"n"_s, num}, {u"k"_s, kind}, {u"h"_s, holder}, {u"a"_s, agency}, {u"w"_s, waysold}});
}

// A QVariant with a type but no value is null and still tells its type, unlike a default-made one,
// which has none.
const QVariant nullText = QVariant(QMetaType::fromType<QString>());
const QVariant nullNumber = QVariant(QMetaType::fromType<qint64>());

} // namespace

class TestAgencyTickets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first, then runs the test once for each row it added.
    void locate_data();
    void locate();
    void deleteTellsNullsApart_data() { dbtest::addBackendColumn(); }
    void deleteTellsNullsApart();
};

void TestAgencyTickets::locate_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // the serial found; empty: none
    // The results depend on the serials that locate() inserts. "12" must stop at 12 although 120
    // and 129 start with it too. "13" has no exact match and nothing from 130 to 139, so 1300 is
    // found. "92233720368547758" starts both an 18-digit and a 19-digit serial, and the shorter
    // one wins. "013" equals 13, which is not stored, and the zero keeps it from matching 1300 as
    // a prefix.
    const QList<std::array<const char *, 3>> cases = {
        {"exact", "12", "12"},
        {"exact, blanks around", " 12 ", "12"},
        {"prefix two digits longer", "13", "1300"},
        {"prefix, the shorter serial first", "92233720368547758", "922337203685477580"},
        {"the largest serial", "9223372036854775807", "9223372036854775807"},
        {"longer than any serial", "92233720368547758070", ""},
        {"zero", "0", "0"},
        {"leading zero, the same number", "012", "12"},
        {"leading zero, no prefix", "013", ""},
        {"negative", "-5", "-5"},
        {"negative prefix", "-3", "-30"},
        {"a sign alone", "-", "-50"},
        {"not a number", "1x", ""},
        {"nothing typed", "", ""},
    };
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (const auto &c : cases)
            QTest::newRow(qPrintable(backend + u'/' + QLatin1String(c[0])))
                << backend << QString::fromLatin1(c[1]) << QString::fromLatin1(c[2]);
}

void TestAgencyTickets::locate()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TConnection *c = db.connection();
    // Eleven serials and one null make twelve rows, more than the page size of 10 set below, so
    // the search has to cope with a list longer than one page and with a row that has no serial.
    QVERIFY_SQL({
        for (const qint64 n :
             {qint64(0), qint64(7), qint64(12), qint64(120), qint64(129), qint64(1300),
              qint64(922337203685477580LL), std::numeric_limits<qint64>::max(), qint64(-5),
              qint64(-30), qint64(-50)})
            insert(c, n, u"K1"_s, u"H1"_s, u"A1"_s, 0);
        insert(c, nullNumber, u"K1"_s, u"H1"_s, u"A1"_s, 0);
    });
    TPagedDataSet list(c);
    setUpAgencyTicketList(list);
    list.setPageSize(10);
    QVERIFY_SQL(openAgencyTicketList(list, u"Ticknum"_s));
    // Start from the last row, so that a row found anywhere is a move.
    list.last();
    const int last = list.recNo();

    bool located = false;
    QVERIFY_SQL(located = locateAgencyTicket(list, typed));
    QCOMPARE(located, !found.isEmpty());
    if (found.isEmpty()) {
        // A search that finds nothing must leave the cursor where it was.
        QCOMPARE(list.recNo(), last);
        return;
    }
    QCOMPARE(list.fieldByName(u"Ticknum"_s).toString(), found);
    // The cursor stands on that row's place in the list.
    const int row = list.recNo() - 1;
    // recNo() counts from 1 and value() from 0, hence the step down above. Reading the serial by
    // position as well catches a cursor whose record and place in the list disagree.
    QCOMPARE(list.value(row, list.fieldIndex(u"Ticknum"_s)).toString(), found);
}

// Three rows share serial 500 and differ in what is null. In SQL a comparison with null by = is
// never true, so a delete built that way would miss the chosen row, while one that left the null
// columns out would take others with it.
void TestAgencyTickets::deleteTellsNullsApart()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TConnection *c = db.connection();
    QVERIFY_SQL({
        insert(c, 500, u"K1"_s, nullText, nullText, nullNumber);
        insert(c, 500, u"K1"_s, u"H1"_s, u"A1"_s, 0);
        insert(c, 500, nullText, nullText, nullText, 0);
    });
    cur.useradmin = true;
    // A registration without holder or agency, whose sold mark is empty: no operations.
    AgencyTicket t;
    // These values match the first inserted row alone: the second has a holder, an agency and a
    // mark of 0, the third a null kind and a mark of 0.
    t.ticknum = qint64(500);
    t.tkind = u"K1"_s;
    t.custcode = nullText;
    t.tickercode = nullText;
    t.waysold = nullNumber;
    ScriptedPrompt prompt;
    prompt.answer(true);
    AgencyTicketDeletion outcome;
    QVERIFY_SQL(outcome = deleteAgencyTicket(c, cur, prompt, t));
    QVERIFY(outcome.deleted);
    QCOMPARE(prompt.texts(), QStringList{u"آیا رکورد حذف شود ؟"_s});

    TDataSet rest(c);
    rest.setSQL(u"select count(*) from Ticketagdb where Tkind='K1' and custcode='A1'"_s);
    QVERIFY_SQL(rest.open());
    QCOMPARE(rest.field(0).toInt(), 1);
    // Two rows left in all, one of them the K1 row of A1 counted above, so the row with the null
    // kind survived too.
    rest.setSQL(u"select count(*) from Ticketagdb"_s);
    QVERIFY_SQL(rest.open());
    QCOMPARE(rest.field(0).toInt(), 2);
}

QTEST_MAIN(TestAgencyTickets)
#include "tst_agencytickets.moc"
