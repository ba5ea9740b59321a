// Four stations racing on one stock: each a process of its own, each recording a random mix
// of entries, sendings, returns, deliveries and deletes on the same few ranges. Afterwards the
// stock must be sound, no serial or movement id stored twice, and every movement a station
// was told it stored (and did not delete again) must be there, and nothing else.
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
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

constexpr int stations = 4;
constexpr qint64 firstSerial = 700000;
constexpr int contestedRanges = 12; // ranges of ten tickets the stations fight over

// Rounds per station; QUILLON_STRESS_ROUNDS runs it longer.
int rounds()
{
    const int wanted = qEnvironmentVariableIntValue("QUILLON_STRESS_ROUNDS");
    return wanted > 0 ? wanted : 1000;
}

struct Movement
{
    qint32 artid = 0;
    int kind = 0;
    qint64 first = 0;
    qint64 last = 0;
    QString agency;

    QString key() const { return u"%1 %2 %3-%4"_s.arg(artid).arg(kind).arg(first).arg(last); }
};

// One station's side. Prints one line per round: "ok <artid> <kind> <first> <last> <agency>"
// for a stored movement, "deleted <artid>" for a delete, "refused <kind>" for a refusal, and
// "dberror <text>" for a failure (none may happen).
int runStation()
{
    if (!stationtest::openStation())
        return 2;
    const int me = qEnvironmentVariableIntValue("QUILLON_STRESS_STATION");
    QRandomGenerator rng(quint32(qEnvironmentVariableIntValue("QUILLON_STRESS_SEED") + me));
    ScriptedPrompt prompt;
    MovementRecorder recorder(DataMod->MainConnection, cur, prompt);
    QList<Movement> live; // this station's stored movements, not deleted again

    for (int round = 0; round < rounds(); ++round) {
        prompt.clear();
        prompt.setDefaultAnswer(false);
        const int op = int(rng.bounded(6));
        const qint64 first = firstSerial + 10 * qint64(rng.bounded(contestedRanges));
        const QString agency = rng.bounded(2) ? u"AG1"_s : u"AG2"_s;
        MovementOutcome out;
        Movement picked;
        const bool deleting = op >= 4 && !live.isEmpty();
        if (deleting) {
            picked = live.at(int(rng.bounded(int(live.size()))));
            MovementForm f = movementForm(picked.kind, picked.first, picked.last, picked.agency);
            f.pickedArtid = picked.artid;
            prompt.answer(true);
            out = recorder.remove(f);
        } else {
            static const int kinds[] = {mkEntry, mkSending, mkReturn, mkDelivery};
            picked.kind = kinds[op % 4];
            picked.first = first;
            picked.last = first + 9;
            picked.agency = agency;
            const MovementForm f = movementForm(picked.kind, picked.first, picked.last, agency);
            picked.agency = f.agency;
            out = recorder.save(f);
        }
        QString line;
        const QStringList failures = prompt.texts(ScriptedPrompt::DatabaseError);
        if (!failures.isEmpty()) {
            line = u"dberror "_s + failures.join(u" | "_s).simplified();
        } else if (!out.written) {
            line = u"refused "_s + QString::number(picked.kind);
        } else if (deleting) {
            live.removeIf([&](const Movement &m) { return m.artid == picked.artid; });
            line = u"deleted "_s + QString::number(picked.artid);
        } else {
            picked.artid = out.artid;
            live << picked;
            line = u"ok %1 %2 %3 %4 %5"_s.arg(picked.artid)
                       .arg(picked.kind)
                       .arg(picked.first)
                       .arg(picked.last)
                       .arg(picked.agency);
        }
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

class TestStations : public QObject
{
    Q_OBJECT

private slots:
    void race_data() { dbtest::addBackendColumn(); }
    void race();
};

void TestStations::race()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    const quint32 seed = QRandomGenerator::global()->generate() % 100000;
    qInfo("seed %u, %d stations, %d rounds each", seed, stations, rounds());

    QProcess children[stations];
    for (int k = 0; k < stations; ++k) {
        QProcessEnvironment env = stationtest::stationEnvironment(s.db.settings(), u"race"_s);
        env.insert(u"QUILLON_STRESS_STATION"_s, QString::number(k));
        env.insert(u"QUILLON_STRESS_SEED"_s, QString::number(seed));
        children[k].setProcessEnvironment(env);
        children[k].start(QCoreApplication::applicationFilePath(), {});
    }

    QSet<QString> expected; // every station's live movements
    QHash<QString, int> accepted;
    for (int k = 0; k < stations; ++k) {
        QVERIFY2(children[k].waitForFinished(1200000), "a station did not finish");
        const QString err = QString::fromUtf8(children[k].readAllStandardError());
        QVERIFY2(
            children[k].exitStatus() == QProcess::NormalExit && children[k].exitCode() == 0,
            qPrintable(u"station %1: exit %2 %3"_s.arg(k).arg(children[k].exitCode()).arg(err)));
        const QStringList lines =
            QString::fromUtf8(children[k].readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), rounds());
        QHash<qint32, QString> live;
        for (const QString &line : lines) {
            const QStringList f = line.split(u' ');
            QVERIFY2(f.first() != u"dberror"_s, qPrintable(line));
            if (f.first() == u"ok"_s) {
                Movement m{f.at(1).toInt(), f.at(2).toInt(), f.at(3).toLongLong(),
                           f.at(4).toLongLong(), f.at(5)};
                QVERIFY2(!live.contains(m.artid), qPrintable(line));
                live.insert(m.artid, m.key());
                ++accepted[f.at(2)];
            } else if (f.first() == u"deleted"_s) {
                QVERIFY2(live.remove(f.at(1).toInt()) == 1, qPrintable(line));
                ++accepted[u"delete"_s];
            }
        }
        for (const QString &key : std::as_const(live)) {
            QVERIFY2(!expected.contains(key), qPrintable(u"stored twice: "_s + key));
            expected.insert(key);
        }
    }
    qInfo("stored: entries %d, sendings %d, returns %d, deliveries %d, deletes %d",
          accepted.value(u"11"_s), accepted.value(u"21"_s), accepted.value(u"31"_s),
          accepted.value(u"41"_s), accepted.value(u"delete"_s));
    // The race did what it is for: every kind of movement got through some of the time.
    for (const QString &kind : {u"11"_s, u"21"_s, u"31"_s, u"41"_s, u"delete"_s})
        QVERIFY2(accepted.value(kind) > 0, qPrintable(u"never stored: "_s + kind));

    TDataSet q(s.connection());
    QSet<QString> stored;
    q.setSQL(u"select artid, artkind, Tickfnum, Ticklnum from Tickserialdb"_s);
    QVERIFY_SQL(q.open());
    for (q.first(); !q.eof(); q.next())
        stored.insert(Movement{
            q.field(0).toInt(),
            q.field(1).toInt(),
            q.field(2).toLongLong(),
            q.field(3).toLongLong(),
            {}}.key());
    QCOMPARE(stored.size(), q.recordCount()); // no movement id twice
    QCOMPARE(stored - expected, QSet<QString>());
    QCOMPARE(expected - stored, QSet<QString>());
    q.setSQL(u"select count(*) as n from Ticketdb"_s);
    QVERIFY_SQL(q.open());
    const int tickets = q.field(0).toInt();
    q.setSQL(u"select count(*) as n from (select distinct Tkind, Ticknum from Ticketdb) t"_s);
    QVERIFY_SQL(q.open());
    QCOMPARE(q.field(0).toInt(), tickets); // no serial twice
    VERIFY_SOUND(s);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (stationtest::stationMode() == u"race"_s)
        return runStation();
    TestStations test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stations.moc"
