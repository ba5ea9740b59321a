// Serials at the edge of the 64-bit range. Each case runs in a process of its own (this test
// binary run again), so that a movement that never ends fails the case at a time-out instead of
// hanging the test run with the stock's write lock held.
#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "stock/movements.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"
#include "support/stockfixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

const char *const childVariable = "QUILLON_TEST_SERIAL_STEPS";

// Far beyond what these movements take; only a movement that runs on reaches it.
constexpr int childTimeoutMs = 30000;

constexpr qint64 largest = std::numeric_limits<qint64>::max();

const QHash<QString, QString> texts = {
    {u"toolarge"_s, u"شماره سريال حداکثر 19 رقم و تا 9223372036854775807 است"_s},
    {u"toomany"_s, u"لطفا حداکثر500 طغري بليت  ثبت شود"_s},
    {u"badrange"_s, u"شماره سريال صحيح نيست"_s},
};

// A step of the child: one of parseStep's, "X<n>" deleting the movement of step n, or
// "F<first>,<last>,<count>", an entry with exactly these texts in its form.
MovementOutcome runStep(MovementRecorder &recorder, ScriptedPrompt &prompt, const QString &step,
                        const QList<qint32> &ids)
{
    if (step.startsWith(u'X')) {
        prompt.answer(true);
        return recorder.remove(
            pickedForm(DataMod->MainConnection, ids.value(step.mid(1).toInt() - 1)));
    }
    MovementForm f;
    if (step.startsWith(u'F')) {
        const QStringList parts = step.mid(1).split(u',');
        f = movementForm(mkEntry, 1, 1);
        f.firstSerial = parts.value(0);
        f.lastSerial = parts.value(1);
        f.count = parts.value(2);
    } else if (!parseStep(step, f)) {
        qFatal("bad step %s", qPrintable(step));
    }
    return recorder.save(f);
}

// The child's side: runs the steps on the database its parent made, one line per step.
int runChild()
{
    cur.companycode = u"CO"_s;
    cur.useradmin = true;
    TDataMod dataModule;
    if (!DataMod->MainConnection->open(stationSettings())) {
        std::fprintf(stderr, "cannot open: %s\n",
                     qPrintable(DataMod->MainConnection->errors().join(u' ')));
        return 2;
    }
    ScriptedPrompt prompt;
    prompt.setDefaultAnswer(false);
    MovementRecorder recorder(DataMod->MainConnection, cur, prompt);
    QList<qint32> ids;
    const QStringList steps = qEnvironmentVariable(childVariable).split(u' ', Qt::SkipEmptyParts);
    try {
        for (const QString &step : steps) {
            const MovementOutcome out = runStep(recorder, prompt, step, ids);
            ids << (out.written ? out.artid : 0);
            QString line;
            if (!prompt.texts(ScriptedPrompt::DatabaseError).isEmpty())
                line = u"dberror "_s +
                       prompt.texts(ScriptedPrompt::DatabaseError).join(u" | "_s).simplified();
            else if (out.written)
                line = u"ok"_s;
            else
                line = u"refused "_s + prompt.texts(ScriptedPrompt::Error).join(u" | "_s) +
                       prompt.texts(ScriptedPrompt::Notice).join(u" | "_s);
            std::fprintf(stdout, "%s\n", line.toUtf8().constData());
            std::fflush(stdout);
            prompt.clear();
            prompt.setDefaultAnswer(false);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.text()));
        return 4;
    }
    return 0;
}

} // namespace

class TestSerialBounds : public QObject
{
    Q_OBJECT

private slots:
    void edgeOfRange_data();
    void edgeOfRange();
};

void TestSerialBounds::edgeOfRange_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expect"); // per step: "ok" or the key of the refusal's text
    // Ticket rows afterwards: "first-last=custcode@step", as in the movement scripts.
    QTest::addColumn<QString>("tickets");
    const QString top = QString::number(largest);
    const QString below4 = QString::number(largest - 4);
    const QString below2 = QString::number(largest - 2);
    struct Row
    {
        QString name, steps, expect, tickets;
    };
    const QList<Row> rows = {
        {u"entry, sending and its delete up to the largest serial"_s,
         u"E%1-%2 S%3-%2:AG1 X2"_s.arg(below4, top, below2), u"ok ok ok"_s,
         u"%1-%2=CO@1"_s.arg(below4, top)},
        {u"one ticket, the largest serial"_s, u"E%1-%1 S%1-%1:AG1"_s.arg(top), u"ok ok"_s,
         u"%1-%1=AG1@2"_s.arg(top)},
        {u"a 19-digit serial beyond 64 bits"_s, u"F9999999999999999999,9999999999999999999,1"_s,
         u"toolarge"_s, QString()},
        {u"20 digits"_s, u"F92233720368547758070,92233720368547758070,1"_s, u"toolarge"_s,
         QString()},
        {u"more than 19 digits of a small number"_s,
         u"F00000000000000001000,00000000000000001000,1"_s, u"toolarge"_s, QString()},
        {u"whole 64-bit range"_s, u"F00,%1,500"_s.arg(top), u"toomany"_s, QString()},
        {u"last below first at the top"_s, u"F%1,%2,1"_s.arg(top, QString::number(largest - 1)),
         u"badrange"_s, QString()},
    };
    for (const QString &backend : dbtest::backends()) {
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + r.name))
                << backend << r.steps << r.expect << r.tickets;
    }
}

// Movements ending at the largest serial end, and ranges beyond it are refused with a message.
void TestSerialBounds::edgeOfRange()
{
    QFETCH(QString, backend);
    QFETCH(QString, steps);
    QFETCH(QString, expect);
    QFETCH(QString, tickets);
    Station s;
    CREATE_STATION(s, backend);

    QProcessEnvironment env = stationEnvironment(s.db.settings());
    env.insert(QString::fromLatin1(childVariable), steps);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    if (!child.waitForFinished(childTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        QFAIL("the movement did not end");
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(u"exit "_s + QString::number(child.exitCode()) + u' ' +
                        QString::fromUtf8(child.readAllStandardError())));
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected = expect.split(u' ');
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString want =
            expected.at(i) == u"ok" ? u"ok"_s : u"refused "_s + texts.value(expected.at(i));
        QCOMPARE(lines.at(i), want);
    }

    if (tickets.isEmpty()) {
        QCOMPARE(stockDump(s.connection()), QStringList());
    } else {
        const QString item = tickets;
        const qint64 first = item.section(u'-', 0, 0).toLongLong();
        const qint64 last = item.section(u'-', 1).section(u'=', 0, 0).toLongLong();
        const QString holder = item.section(u'=', 1).section(u'@', 0, 0);
        const int step = item.section(u'@', 1).toInt();
        // The artids are the steps' numbers here: no step before was refused or deleted.
        for (qint64 n = first;; ++n) {
            TicketRow row;
            QVERIFY_SQL(row = ticketRow(s.connection(), n));
            QVERIFY2(row.found, qPrintable(QString::number(n)));
            QCOMPARE(row.custcode, holder);
            QCOMPARE(row.serialid, step);
            if (n == last)
                break;
        }
    }
    VERIFY_SOUND(s);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childVariable))
        return runChild();
    TestSerialBounds test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serialbounds.moc"
