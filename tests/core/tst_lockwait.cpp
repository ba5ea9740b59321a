// A write that finds the stock's lock held by another station: it waits a bounded time, telling
// the window how long it has waited, and gives up clearly, writing nothing; or it goes on once
// the other station is done. SQLite and PostgreSQL.
#include "support/dbfixture.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/transaction.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

qint64 movements(TConnection *c)
{
    TDataSet q(c);
    q.setSQL(u"select count(*) from Tickserialdb"_s);
    q.open();
    return q.field(0).toLongLong();
}

void writeOne(TConnection *c, int artid)
{
    TCommand(c).execute(u"insert into Tickserialdb (artid, artkind) values (:id, 11)"_s,
                        {{u"id"_s, artid}});
}

} // namespace

class TestLockWait : public QObject
{
    Q_OBJECT

private slots:
    void givesUpClearlyAfterItsLimit_data() { dbtest::addBackendColumn(); }
    void givesUpClearlyAfterItsLimit();
    void goesOnOnceTheOtherStationIsDone_data() { dbtest::addBackendColumn(); }
    void goesOnOnceTheOtherStationIsDone();
    void theWindowMayStopWaiting_data() { dbtest::addBackendColumn(); }
    void theWindowMayStopWaiting();
};

void TestLockWait::givesUpClearlyAfterItsLimit()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    // A time-out of one second bounds the wait to one second.
    ConnectionSettings quick = db.settings();
    quick.timeoutSeconds = 1;
    TConnection station(u"Waiting"_s);
    QVERIFY2(station.open(quick), qPrintable(station.errors().join(u' ')));
    auto other = db.openSecondConnection();
    QVERIFY2(other, qPrintable(db.errorText()));
    WriteTransaction held(other.get());

    QList<int> told;
    station.setLockWaitHandler([&told](int waited) {
        told << waited;
        return true;
    });
    QElapsedTimer clock;
    clock.start();
    try {
        WriteTransaction tx(&station);
        writeOne(&station, 1);
        tx.commit();
        QFAIL("the write went through while another station held the lock");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(u"Another station is recording"_s), qPrintable(e.text()));
    }
    QVERIFY(clock.elapsed() < 5000);
    // Told several times how long it waited, then that the wait is over.
    QVERIFY2(told.size() >= 3, qPrintable(QString::number(told.size())));
    QCOMPARE(told.last(), -1);
    QVERIFY(told.at(told.size() - 2) >= 750);
    held.rollback();
    QCOMPARE(movements(&station), 0);
}

void TestLockWait::goesOnOnceTheOtherStationIsDone()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    auto other = db.openSecondConnection();
    QVERIFY2(other, qPrintable(db.errorText()));
    auto held = std::make_unique<WriteTransaction>(other.get());
    writeOne(other.get(), 1);
    TConnection *station = db.connection();
    int calls = 0;
    // The other station commits while this one waits.
    station->setLockWaitHandler([&](int waited) {
        if (waited >= 0 && ++calls == 2 && held) {
            held->commit();
            held.reset();
        }
        return true;
    });
    QVERIFY_SQL({
        WriteTransaction tx(station);
        writeOne(station, 2);
        tx.commit();
    });
    station->setLockWaitHandler({});
    QVERIFY(calls >= 2);
    QCOMPARE(movements(station), 2);
}

void TestLockWait::theWindowMayStopWaiting()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    auto other = db.openSecondConnection();
    QVERIFY2(other, qPrintable(db.errorText()));
    WriteTransaction held(other.get());
    TConnection *station = db.connection();
    station->setLockWaitHandler([](int) { return false; });
    QElapsedTimer clock;
    clock.start();
    bool refused = false;
    try {
        WriteTransaction tx(station);
    } catch (const DbError &) {
        refused = true;
    }
    station->setLockWaitHandler({});
    QVERIFY(refused);
    QVERIFY(clock.elapsed() < 2000);
    held.rollback();
    // Nothing is left open: the next write goes through.
    QVERIFY_SQL({
        WriteTransaction tx(station);
        writeOne(station, 3);
        tx.commit();
    });
}

QTEST_GUILESS_MAIN(TestLockWait)
#include "tst_lockwait.moc"
