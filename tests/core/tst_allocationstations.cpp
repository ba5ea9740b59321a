// Two stations allocating e-ticket numbers on one database at the same moment, each a process of
// its own with its own connection: overlapping ranges, then deletes of the same allocation.
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "eticket/allocation.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"
#include "support/stationprocess.h"
#include "support/stations.h"

#include <QCoreApplication>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int rounds = 30;
constexpr qint64 length = 40; // numbers per allocation, written in batches of 7
constexpr int batch = 7;

const QString msgDuplicate = u"شماره تکراری موجود است"_s;
const QString msgChanged =
    u"این تخصیص در این فاصله تغییر کرده یا حذف شده است؛ فهرست دوباره خوانده می شود"_s;

// Station A starts its range at the round's base, station B half-way into it.
qint64 firstOf(int round, const QString &station)
{
    return 10000 + 100 * qint64(round) + (station == u"A" ? 0 : length / 2);
}

SelectedAllocation allocationAt(TConnection *connection, int round)
{
    TDataSet q(connection);
    q.setSQL(u"select id, Efnum, Elnum from Etickserialdb where Efnum in (:a, :b)"_s);
    q.setParam(u"a"_s, qint32(firstOf(round, u"A"_s)));
    q.setParam(u"b"_s, qint32(firstOf(round, u"B"_s)));
    q.open();
    if (q.recordCount() != 1)
        return {};
    return {q.fieldByName(u"id"_s).toInt(), q.fieldByName(u"Efnum"_s).toLongLong(),
            q.fieldByName(u"Elnum"_s).toLongLong()};
}

// The station's side: every round allocates a range overlapping the peer's; then every even
// round's allocation is deleted by both stations at once.
int runStation()
{
    const QString me = stations::me();
    if (!stationtest::openStation())
        return 2;
    ScriptedPrompt prompt;
    AllocationRecorder recorder(DataMod->MainConnection, prompt, {}, batch);
    const auto report = [&](const char *phase, int round, const AllocationOutcome &out) {
        stations::report(QLatin1String(phase) + u' ' + QString::number(round) + u' ' +
                         stations::outcome(prompt, out.written, 0));
        prompt.clear();
    };
    try {
        for (int i = 0; i < rounds; ++i) {
            AllocationForm f;
            f.date = u"1403/02/10"_s;
            f.firstNumber = QString::number(firstOf(i, me));
            f.lastNumber = QString::number(firstOf(i, me) + length - 1);
            f.receiver = me;
            f.receiverName = u"station "_s + me;
            if (!stations::meet(u"save%1"_s.arg(i)))
                return 3;
            report("save", i, recorder.save(f));
        }
        for (int i = 0; i < rounds; i += 2) {
            const SelectedAllocation picked = allocationAt(DataMod->MainConnection, i);
            if (!stations::meet(u"delete%1"_s.arg(i)))
                return 3;
            prompt.answer(true);
            report("delete", i, recorder.remove(picked));
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.text()));
        return 4;
    }
    return 0;
}

qint64 count(TConnection *connection, const QString &sql)
{
    return dbtest::scalar(connection, sql).toLongLong();
}

} // namespace

class TestAllocationStations : public QObject
{
    Q_OBJECT

private slots:
    void overlappingRanges_data() { dbtest::addBackendColumn(); }
    void overlappingRanges();
};

// Of two overlapping allocations saved at the same moment exactly one is stored, with every
// number it claims; the other station is told the numbers are taken. Of two deletes of the same
// allocation exactly one deletes it, the other is told it changed. No number is left without
// its allocation.
void TestAllocationStations::overlappingRanges()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TConnection *c = db.connection();

    QStringList lines[2];
    QString failure;
    QVERIFY2(stations::run(db.settings(), lines, &failure), qPrintable(failure));
    for (const QStringList &l : lines)
        QCOMPARE(l.size(), rounds + rounds / 2);
    int won[2] = {0, 0};
    const QMap<QString, QStringList> steps = stations::byStep(lines, won);
    qInfo("steps done by station A: %d, by station B: %d", won[0], won[1]);
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
        const QStringList &pair = it.value();
        const QString refusal =
            u"refused "_s + (it.key().startsWith(u"save"_s) ? msgDuplicate : msgChanged);
        QVERIFY2(pair.size() == 2 && pair.contains(u"ok 0"_s) && pair.contains(refusal),
                 qPrintable(it.key() + u": "_s + pair.join(u" / "_s)));
    }

    // The odd rounds' allocations stay, one per round, each holding exactly its own range.
    QCOMPARE(count(c, u"select count(*) from Etickserialdb"_s), qint64(rounds / 2));
    QCOMPARE(count(c, u"select count(*) from Etickserialdb s where s.Tnum <> "
                      "(select count(*) from Eticketdb e where e.Ticknum between s.Efnum and "
                      "s.Elnum and e.custcode = s.custcode and e.agency = 1)"_s),
             0);
    QCOMPARE(count(c, u"select count(*) from Eticketdb e where not exists (select 1 from "
                      "Etickserialdb s where e.Ticknum between s.Efnum and s.Elnum)"_s),
             0);
    QCOMPARE(count(c, u"select count(*) from Eticketdb"_s), qint64(rounds / 2) * length);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (stations::isStation())
        return runStation();
    TestAllocationStations test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_allocationstations.moc"
