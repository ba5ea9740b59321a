// A station killed (SIGKILL) at a random moment while it records 500-ticket entries, sendings
// and deletes: after every kill no movement may be left half written, and the next movement
// must work.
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
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

constexpr int ticketsPerMovement = 500;

// Kills per backend; QUILLON_CRASH_KILLS runs it longer.
int kills()
{
    const int wanted = qEnvironmentVariableIntValue("QUILLON_CRASH_KILLS");
    return wanted > 0 ? wanted : 50;
}

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The recording station: from its own first serial on, an entry of 500 tickets, their sending
// to AG1, the sending deleted, the entry deleted, and again on the next range, until killed.
// Each step is announced ("begin <step>") and confirmed ("done <step>").
int runRecorder()
{
    if (!stationtest::openStation())
        return 2;
    const qint64 base = qEnvironmentVariable("QUILLON_CRASH_BASE").toLongLong();
    ScriptedPrompt prompt;
    prompt.setDefaultAnswer(true);
    MovementRecorder recorder(DataMod->MainConnection, cur, prompt);
    say(u"ready"_s);
    auto step = [&](const QString &name, auto run) {
        say(u"begin "_s + name);
        prompt.clear();
        const MovementOutcome out = run();
        if (!out.written) {
            say(u"failed "_s + name + u' ' + prompt.texts().join(u" | "_s).simplified());
            std::exit(3);
        }
        say(u"done "_s + name);
        return out.artid;
    };
    for (int i = 0; i < 10000; ++i) {
        const qint64 first = base + qint64(i) * 1000;
        const qint64 last = first + ticketsPerMovement - 1;
        const qint32 entry =
            step(u"entry"_s, [&] { return recorder.save(movementForm(mkEntry, first, last)); });
        const qint32 sending = step(u"sending"_s, [&] {
            return recorder.save(movementForm(mkSending, first, last, u"AG1"_s));
        });
        step(u"delete-sending"_s, [&] {
            MovementForm f = movementForm(mkSending, first, last, u"AG1"_s);
            f.pickedArtid = sending;
            return recorder.remove(f);
        });
        step(u"delete-entry"_s, [&] {
            MovementForm f = movementForm(mkEntry, first, last);
            f.pickedArtid = entry;
            return recorder.remove(f);
        });
    }
    return 0;
}

// Every movement whole: all the tickets of its range stored, and no ticket that names a
// movement that is not there. Empty when nothing is partial.
QStringList partialMovements(TConnection *connection)
{
    QStringList faults;
    TDataSet q(connection);
    q.setSQL(u"select m.artid, m.Tickfnum, m.Ticklnum, count(t.Ticknum) as n from Tickserialdb m "
             "left join Ticketdb t on t.Tkind = m.Tkind and t.Ticknum between m.Tickfnum and "
             "m.Ticklnum group by m.artid, m.Tickfnum, m.Ticklnum"_s);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const qint64 length = q.field(2).toLongLong() - q.field(1).toLongLong() + 1;
        if (q.field(3).toLongLong() != length)
            faults << u"movement %1: %2 of %3 tickets"_s.arg(q.field(0).toInt())
                          .arg(q.field(3).toLongLong())
                          .arg(length);
    }
    q.setSQL(u"select count(*) from Ticketdb t where not exists "
             "(select 1 from Tickserialdb m where m.artid = t.serialid)"_s);
    q.open();
    if (q.field(0).toInt() != 0)
        faults << u"%1 tickets name a movement that is not stored"_s.arg(q.field(0).toInt());
    return faults;
}

} // namespace

class TestCrashes : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileRecording_data() { dbtest::addBackendColumn(); }
    void killedWhileRecording();
};

void TestCrashes::killedWhileRecording()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    qInfo("seed %u, %d kills", seed, kills());

    int insideMovement = 0;
    QHash<QString, int> killedIn;
    for (int k = 0; k < kills(); ++k) {
        QProcess child;
        QProcessEnvironment env = stationtest::stationEnvironment(s.db.settings(), u"record"_s);
        env.insert(u"QUILLON_CRASH_BASE"_s, QString::number(1000000 * qint64(k + 1)));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        QString output;
        while (!output.contains(u"ready\n"_s)) {
            QVERIFY2(child.waitForReadyRead(60000),
                     qPrintable(u"the station did not start: "_s +
                                QString::fromUtf8(child.readAllStandardError())));
            output += QString::fromUtf8(child.readAllStandardOutput());
        }
        QThread::usleep(rng.bounded(400000u));
        child.kill();
        QVERIFY(child.waitForFinished(60000));
        output += QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(!output.contains(u"failed "_s), qPrintable(output));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                 qPrintable(u"the station ended by itself: "_s +
                            QString::fromUtf8(child.readAllStandardError())));
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        if (lines.last().startsWith(u"begin "_s)) {
            ++insideMovement;
            ++killedIn[lines.last().mid(6)];
        }

        QStringList faults;
        QVERIFY_SQL(faults = partialMovements(s.connection()) +
                             stockViolations(s.connection(), cur.companycode));
        QVERIFY2(faults.isEmpty(), qPrintable(u"after kill %1: "_s.arg(k) + faults.join(u'\n')));

        // The next movement works: the lock is free again and the stock takes a new range.
        const qint64 first = 900000000 + 1000 * qint64(k);
        s.prompt.clear();
        const MovementOutcome entry =
            s.recorder->save(movementForm(mkEntry, first, first + ticketsPerMovement - 1));
        QVERIFY2(entry.written, qPrintable(describe(s.prompt)));
        MovementForm undo = movementForm(mkEntry, first, first + ticketsPerMovement - 1);
        undo.pickedArtid = entry.artid;
        s.prompt.answer(true);
        QVERIFY2(s.recorder->remove(undo).written, qPrintable(describe(s.prompt)));
    }
    qInfo("kills inside a movement: %d of %d (entry %d, sending %d, deletes %d + %d)",
          insideMovement, kills(), killedIn.value(u"entry"_s), killedIn.value(u"sending"_s),
          killedIn.value(u"delete-sending"_s), killedIn.value(u"delete-entry"_s));
    // Most kills land inside a movement; the test is worth nothing if none do.
    QVERIFY(insideMovement > kills() / 4);
    VERIFY_SOUND(s);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (stationtest::stationMode() == u"record"_s)
        return runRecorder();
    TestCrashes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashes.moc"
