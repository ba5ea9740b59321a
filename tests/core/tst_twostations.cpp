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
#include "support/stockfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

constexpr int rounds = 40;
const char *const stationVariable = "QUILLON_TEST_STATION";

qint64 entryBase(int round)
{
    return 100000 + 100 * qint64(round);
}

qint64 stockBase(int round)
{
    return 500000 + 100 * qint64(round);
}

// Both stations meet here before each round, so that they reach for the stock together.
bool meet(const QString &folder, const QString &me, const QString &other, const QString &point)
{
    QFile mine(folder + point + u'.' + me);
    if (!mine.open(QIODevice::WriteOnly))
        return false;
    mine.close();
    // A guard against a peer that died, not a measure of anything.
    for (int i = 0; i < 600000; ++i) {
        if (QFile::exists(folder + point + u'.' + other))
            return true;
        QThread::usleep(100);
    }
    return false;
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
    const QByteArray me = qgetenv(stationVariable);
    const QString name = QString::fromLatin1(me);
    const QString other = name == u"A" ? u"B"_s : u"A"_s;
    const QString meeting = qEnvironmentVariable("QUILLON_TEST_MEETING");

    if (!stationtest::openStation())
        return 2;
    ScriptedPrompt prompt;
    prompt.setDefaultAnswer(false);
    MovementRecorder recorder(DataMod->MainConnection, cur, prompt);

    auto report = [&](const char *phase, int round, const MovementOutcome &out) {
        QString line = QLatin1String(phase) + u' ' + QString::number(round) + u' ';
        const QStringList failures = prompt.texts(ScriptedPrompt::DatabaseError);
        const QStringList errors = prompt.texts(ScriptedPrompt::Error);
        if (!failures.isEmpty())
            line += u"dberror "_s + failures.join(u" | "_s).simplified();
        else if (out.written)
            line += u"ok "_s + QString::number(out.artid);
        else
            line += u"refused "_s + errors.join(u" | "_s);
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        prompt.clear();
        prompt.setDefaultAnswer(false);
    };

    try {
        for (int i = 0; i < rounds; ++i) {
            if (!meet(meeting, name, other, u"entry%1"_s.arg(i)))
                return 3;
            const qint64 first = entryBase(i) + (name == u"A" ? 0 : 5);
            MovementForm f = movementForm(mkEntry, first, first + 9);
            report("entry", i, recorder.save(f));
        }
        for (int i = 0; i < rounds; ++i) {
            if (!meet(meeting, name, other, u"send%1"_s.arg(i)))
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
            if (!meet(meeting, name, other, u"delete%1"_s.arg(i)))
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
    const ConnectionSettings settings = s.db.settings();

    QTemporaryDir meeting;
    QVERIFY(meeting.isValid());
    QProcessEnvironment env = stationtest::stationEnvironment(settings, u"twostations"_s);
    env.insert(u"QUILLON_TEST_MEETING"_s, meeting.path() + u'/');

    QProcess stations[2];
    const QString names[2] = {u"A"_s, u"B"_s};
    for (int k = 0; k < 2; ++k) {
        QProcessEnvironment own = env;
        own.insert(QString::fromLatin1(stationVariable), names[k]);
        stations[k].setProcessEnvironment(own);
        stations[k].start(QCoreApplication::applicationFilePath(), {});
    }
    QMap<QString, QStringList> results; // "phase round" -> the two outcomes
    int won[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        QVERIFY2(stations[k].waitForFinished(600000), "a station did not finish");
        const QString err = QString::fromUtf8(stations[k].readAllStandardError());
        QVERIFY2(stations[k].exitStatus() == QProcess::NormalExit && stations[k].exitCode() == 0,
                 qPrintable(names[k] + u": exit "_s + QString::number(stations[k].exitCode()) +
                            u' ' + err));
        const QStringList lines =
            QString::fromUtf8(stations[k].readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3 * rounds);
        for (const QString &line : lines) {
            results[line.section(u' ', 0, 1)] << line.section(u' ', 2);
            won[k] += line.section(u' ', 2, 2) == u"ok";
        }
    }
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
    if (qEnvironmentVariableIsSet(stationVariable))
        return runStation();
    TestTwoStations test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twostations.moc"
