// The allocation recorder on its own: the numbers of an allocation written in batches with the
// progress moving by batch, and a failure anywhere in a save or a delete leaving both tables as
// they were.
#include "data/connection.h"
#include "data/dataset.h"
#include "eticket/allocation.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"
#include "support/stockfixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The numbers go in as text, as the form holds them. The range includes both ends: form(1000,
// 1249) asks for 250 numbers.
AllocationForm form(qint64 first, qint64 last, const QString &receiver = u"AG1"_s)
{
    AllocationForm f;
    f.date = u"1403/01/05"_s;
    f.receiverKind = rkCustomer;
    f.firstNumber = QString::number(first);
    f.lastNumber = QString::number(last);
    f.receiver = receiver;
    f.receiverName = u"a name"_s;
    return f;
}

// Both queries are ordered, so two dumps can be compared as lists. The allocation rows come before
// the number rows, which lets a test read the first allocation with first().
QStringList allocationDump(TConnection *connection)
{
    return stocktest::tableDump(connection, {u"select * from Etickserialdb order by id"_s,
                                             u"select * from Eticketdb order by Ticknum"_s});
}

qint64 scalar(TConnection *connection, const QString &sql)
{
    return dbtest::scalar(connection, sql).toLongLong();
}

// One station: a fresh database, a scripted prompt that counts messages shown while a
// transaction is open, and the progress the recorder reported.
struct Desk
{
    dbtest::TestDatabase db;
    ScriptedPrompt prompt;
    // Has to stay 0: a message shown inside a transaction would keep it open for as long as the
    // user takes to answer.
    int messagesInTransaction = 0;
    QList<int> shown;
    QList<int> positions;
    int hidden = 0;

    TConnection *connection() const { return db.connection(); }
    // Each call makes a new recorder on the same prompt and lists, so what is shown, moved and
    // hidden adds up over all the saves of one test. The callbacks hold `this`, so the desk must
    // outlive the recorder and stay where it is.
    AllocationRecorder recorder(int batch = defaultNumberBatch)
    {
        prompt.onMessage = [this](const ScriptedPrompt::Message &) {
            if (stocktest::transactionOpen(connection()))
                ++messagesInTransaction;
        };
        ProgressSink sink;
        sink.show = [this](int maximum) { shown << maximum; };
        sink.position = [this](int position) { positions << position; };
        sink.hide = [this] { ++hidden; };
        return AllocationRecorder(connection(), prompt, sink, batch);
    }
};

#define CREATE_DESK(desk, backend)                                                                 \
    QUILLON_CREATE_TEST_DB((desk).db, backend, dbtest::TestDatabase::Schema)

} // namespace

class TestAllocation : public QObject
{
    Q_OBJECT

private slots:
    void numbersWrittenInBatches_data();
    void numbersWrittenInBatches();
    void failedSaveLeavesBothTables_data();
    void failedSaveLeavesBothTables();
    void failedDeleteLeavesBothTables_data() { dbtest::addBackendColumn(); }
    void failedDeleteLeavesBothTables();
};

void TestAllocation::numbersWrittenInBatches_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<int>("batch");
    QTest::addColumn<QList<int>>("positions");
    struct Row
    {
        // The field types are those of the columns above: QTest checks the type of each streamed
        // value against its column, and a plain 700 would go in as an int where qint64 is
        // expected.
        const char *name;
        qint64 first, last;
        int batch;
        QList<int> positions;
    };
    // The positions are running totals after each batch, the last one being the whole count. 700
    // to 713 is 14 numbers: three batches of 4 give 4, 8 and 12, and the remaining 2 give 14. The
    // range ending at 2147483647, the largest signed 32-bit value, has 8 numbers, so batches of 5
    // give 5 and 8; a 32-bit counter stepping past its end would overflow.
    const QList<Row> rows = {
        {"one number", 700, 700, 4, {1}},
        {"one short of a batch", 700, 702, 4, {3}},
        {"exactly a batch", 700, 703, 4, {4}},
        {"one past a batch", 700, 704, 4, {4, 5}},
        {"three batches and a part", 700, 713, 4, {4, 8, 12, 14}},
        {"the top of the columns", 2147483640, 2147483647, 5, {5, 8}},
        {"above the size asked about", 1, 12345, defaultNumberBatch, {5000, 10000, 12345}},
    };
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << r.first << r.last << r.batch << r.positions;
}

// Exactly the numbers of the range are written, each once with the receiver and its kind, and
// the progress shows the whole count and moves once per batch.
void TestAllocation::numbersWrittenInBatches()
{
    QFETCH(QString, backend);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(int, batch);
    QFETCH(QList<int>, positions);
    Desk d;
    CREATE_DESK(d, backend);
    const qint64 count = last - first + 1;
    d.prompt.answer(true); // the size question, asked above 10,000 numbers only

    AllocationOutcome out;
    QVERIFY_SQL(out = d.recorder(batch).save(form(first, last, u"U7"_s)));
    QVERIFY2(out.written, qPrintable(describe(d.prompt)));
    // Only the 12345 row gets the question; in the others the prepared answer goes unused.
    QCOMPARE(d.prompt.texts(ScriptedPrompt::Ask).size(), count > confirmAbove ? 1 : 0);
    QCOMPARE(d.prompt.texts(ScriptedPrompt::Error), QStringList());
    QCOMPARE(d.shown, QList<int>{int(count)});
    QCOMPARE(d.positions, positions);
    QCOMPARE(d.hidden, 1);
    QCOMPARE(d.messagesInTransaction, 0);

    // Together these four prove the range has no gap: `count` different whole numbers between
    // `first` and `last`, where `count` is exactly the size of that range, must be all of them.
    QCOMPARE(scalar(d.connection(), u"select count(*) from Eticketdb"_s), count);
    QCOMPARE(scalar(d.connection(), u"select count(distinct Ticknum) from Eticketdb"_s), count);
    QCOMPARE(scalar(d.connection(), u"select min(Ticknum) from Eticketdb"_s), first);
    QCOMPARE(scalar(d.connection(), u"select max(Ticknum) from Eticketdb"_s), last);
    QCOMPARE(scalar(d.connection(),
                    u"select count(*) from Eticketdb where custcode='U7' and agency=1"_s),
             count);
    // The id is 1 because the database is fresh; the last field is the count of numbers.
    QCOMPARE(allocationDump(d.connection()).first(),
             u"1|1403/01/05|U7|%1|%2|%3"_s.arg(first).arg(last).arg(count));
}

void TestAllocation::failedSaveLeavesBothTables_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    struct Row
    {
        const char *name, *table, *condition;
    };
    // The save under test writes 1000 to 1249 in batches of 100, so 1249 fails in the third batch
    // with two already written, and 1100 fails right after the first batch. The third row fails on
    // the allocation's own record instead of a number.
    const Row rows[] = {
        {"the last number", "Eticketdb", "NEW.Ticknum = 1249"},
        {"the first number of the second batch", "Eticketdb", "NEW.Ticknum = 1100"},
        {"the allocation row", "Etickserialdb", "NEW.Efnum = 1000"},
    };
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << QString::fromLatin1(r.table) << QString::fromLatin1(r.condition);
}

// Earlier allocations stay, the failed one leaves no row in either table, the failure is shown
// once after the rollback, and with its cause gone the same save goes through.
void TestAllocation::failedSaveLeavesBothTables()
{
    QFETCH(QString, backend);
    QFETCH(QString, table);
    QFETCH(QString, condition);
    Desk d;
    CREATE_DESK(d, backend);
    // The two earlier allocations, 900 to 999 and 1250 to 1260, touch the tested range on both
    // sides, so a clean-up that reached one number too far would show in the dump.
    QVERIFY_SQL(QVERIFY(d.recorder().save(form(900, 999)).written));
    QVERIFY_SQL(QVERIFY(d.recorder().save(form(1250, 1260, u"AG2"_s)).written));
    QVERIFY_SQL(dbtest::installFault(d.connection(), table, u"INSERT"_s, condition));
    const QStringList before = allocationDump(d.connection());
    // Drops the messages of the two saves above, so that the counts below are of the failing save
    // alone.
    d.prompt.clear();

    AllocationOutcome out;
    QVERIFY_SQL(out = d.recorder(100).save(form(1000, 1249)));
    QVERIFY(!out.written);
    const QStringList failures = d.prompt.texts(ScriptedPrompt::DatabaseError);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(u"forced failure"_s), qPrintable(failures.first()));
    QCOMPARE(d.prompt.texts(ScriptedPrompt::Error), QStringList());
    QCOMPARE(allocationDump(d.connection()), before);
    QVERIFY(!stocktest::transactionOpen(d.connection()));
    QCOMPARE(d.messagesInTransaction, 0);
    // Compared with the number of times shown, not with a fixed number, since the two earlier
    // saves are counted here as well.
    QCOMPARE(d.hidden, d.shown.size()); // hidden again on the way out of the failure too

    QVERIFY_SQL(dbtest::removeFault(d.connection(), table));
    d.prompt.clear();
    // Saving the same range again also shows that the failed attempt left no numbers behind to
    // collide with.
    QVERIFY_SQL(out = d.recorder(100).save(form(1000, 1249)));
    QVERIFY2(out.written, qPrintable(describe(d.prompt)));
    // 900 to 999 is 100 numbers, 1250 to 1260 is 11 and 1000 to 1249 is 250, 361 in all.
    QCOMPARE(scalar(d.connection(), u"select count(*) from Eticketdb"_s), 100 + 11 + 250);
}

// A delete whose number rows cannot all go keeps its allocation row as well.
void TestAllocation::failedDeleteLeavesBothTables()
{
    QFETCH(QString, backend);
    Desk d;
    CREATE_DESK(d, backend);
    QVERIFY_SQL(QVERIFY(d.recorder().save(form(1000, 1049)).written));
    // The fault sits on the last number of the range, so the other 49 rows could be deleted before
    // it strikes; the dump taken next shows whether they came back.
    QVERIFY_SQL(
        dbtest::installFault(d.connection(), u"Eticketdb"_s, u"DELETE"_s, u"OLD.Ticknum = 1049"_s));
    const QStringList before = allocationDump(d.connection());
    d.prompt.answer(true);
    AllocationOutcome out;
    // The allocation's id, first and last number; the id is 1, as this is the first allocation of
    // a fresh database.
    QVERIFY_SQL(out = d.recorder().remove({1, 1000, 1049}));
    QVERIFY(!out.written);
    QCOMPARE(d.prompt.texts(ScriptedPrompt::DatabaseError).size(), 1);
    QCOMPARE(allocationDump(d.connection()), before);
    // The failure message too may come only after the rollback.
    QCOMPARE(d.messagesInTransaction, 0);
}

QTEST_GUILESS_MAIN(TestAllocation)
#include "tst_allocation.moc"
