// Two stations recording on one database at the same moment: each is a process of its own
// (this test binary run again in station mode), with its own connection.
#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "stock/movements.h"
#include "stock/stockcheck.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"
#include "support/stationprocess.h"
#include "support/stations.h"
#include "support/stockfixture.h"

#include <QCoreApplication>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

constexpr int rounds = 40;

qint64 entryBase(int round)
{
    return 100000 + 100 * qint64(round);
}

qint64 stockBase(int round)
{
    return 500000 + 100 * qint64(round);
}

qint32 sendingOf(TConnection *connection, int round)
{
    TDataSet q(connection);
    q.setSQL(u"select artid from Tickserialdb where Tkind='K2' and artkind=21 and Ticklnum=:f"_s);
    q.setParam(u"f"_s, QVariant::fromValue<qint64>(stockBase(round) + 9));
    q.open();
    return q.recordCount() == 1 ? q.fieldByName(u"artid"_s).toInt() : 0;
}

// The station's side: the same rounds as its peer, on ranges that overlap the peer's.
int runStation()
{
    const QString name = stations::me();
    if (!stationtest::openStation())
        return 2;
    ScriptedPrompt prompt;
    prompt.setDefaultAnswer(false);
    MovementRecorder recorder(DataMod->MainConnection, cur, prompt);

    auto report = [&](const char *phase, int round, const MovementOutcome &out) {
        stations::report(QLatin1String(phase) + u' ' + QString::number(round) + u' ' +
                         stations::outcome(prompt, out.written, out.artid));
        prompt.clear();
        prompt.setDefaultAnswer(false);
    };

    try {
        for (int i = 0; i < rounds; ++i) {
            if (!stations::meet(u"entry%1"_s.arg(i)))
                return 3;
            const qint64 first = entryBase(i) + (name == u"A" ? 0 : 5);
            MovementForm f = movementForm(mkEntry, first, first + 9);
            report("entry", i, recorder.save(f));
        }
        for (int i = 0; i < rounds; ++i) {
            if (!stations::meet(u"send%1"_s.arg(i)))
                return 3;
            const qint64 first = stockBase(i) + (name == u"A" ? 0 : 3);
            MovementForm f = movementForm(mkSending, first, stockBase(i) + 9,
                                          name == u"A" ? u"AG1"_s : u"AG2"_s);
            f.ticketKind = u"K2"_s;
            report("send", i, recorder.save(f));
        }
        for (int i = 0; i < rounds; ++i) {
            // Both stations pick the same sending in their lists.
            const MovementForm f =
                pickedForm(DataMod->MainConnection, sendingOf(DataMod->MainConnection, i));
            if (!stations::meet(u"delete%1"_s.arg(i)))
                return 3;
            prompt.answer(true);
            report("delete", i, recorder.remove(f));
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.text()));
        return 4;
    }
    return 0;
}

} // namespace

class TestTwoStations : public QObject
{
    Q_OBJECT

private slots:
    void overlappingRanges_data() { dbtest::addBackendColumn(); }
    void overlappingRanges();
};

// Each pair of overlapping movements saved at the same moment stores exactly one; the other
// station is refused as if it had come second, and the stock stays sound.
void TestTwoStations::overlappingRanges()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    // The stock the sendings draw on.
    for (int i = 0; i < rounds; ++i) {
        MovementForm f = movementForm(mkEntry, stockBase(i), stockBase(i) + 9);
        f.ticketKind = u"K2"_s;
        QVERIFY_SQL(QVERIFY(s.recorder->save(f).written));
    }
    // The stations open their own connections; this one stays out of their way.
    QStringList lines[2];
    QString failure;
    QVERIFY2(stations::run(s.db.settings(), lines, &failure), qPrintable(failure));
    for (int k = 0; k < 2; ++k)
        QCOMPARE(lines[k].size(), 3 * rounds);
    int won[2] = {0, 0};
    const QMap<QString, QStringList> results = stations::byStep(lines, won);
    qInfo("movements stored by station A: %d, by station B: %d", won[0], won[1]);

    const QHash<QString, QString> refusal = {
        {u"entry"_s, u"refused بليت ثبت شده موجود است"_s},
        {u"send"_s, u"refused سريال بليت صحيح نيست"_s},
        // The sending the other station deleted is no longer the one picked.
        {u"delete"_s,
         u"refused اين عمليات در اين فاصله تغيير کرده است؛ فهرست دوباره خوانده مي شود"_s},
    };
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        const QStringList &pair = it.value();
        QCOMPARE(pair.size(), 2);
        const int stored = int(pair.filter(QRegularExpression(u"^ok \\d+$"_s)).size());
        QVERIFY2(stored == 1, qPrintable(it.key() + u": "_s + pair.join(u" / "_s)));
        QVERIFY2(pair.contains(refusal.value(it.key().section(u' ', 0, 0))),
                 qPrintable(it.key() + u": "_s + pair.join(u" / "_s)));
    }

    TDataSet q(s.connection());
    q.setSQL(u"select count(*) as n, count(distinct artid) as d from Tickserialdb"_s);
    QVERIFY_SQL(q.open());
    // The entries of the stock, one entry per round; the sendings are deleted again.
    QCOMPARE(q.fieldByName(u"n"_s).toInt(), 2 * rounds);
    QCOMPARE(q.fieldByName(u"d"_s).toInt(), 2 * rounds);
    q.setSQL(u"select count(*) as n from Ticketdb where Tkind='K1'"_s);
    QVERIFY_SQL(q.open());
    QCOMPARE(q.fieldByName(u"n"_s).toInt(), 10 * rounds);
    q.setSQL(u"select count(*) as n from Ticketdb where Tkind='K2' and custcode='CO'"_s);
    QVERIFY_SQL(q.open());
    QCOMPARE(q.fieldByName(u"n"_s).toInt(), 10 * rounds); // every sending was undone again
    VERIFY_SOUND(s);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (stations::isStation())
        return runStation();
    TestTwoStations test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twostations.moc"
