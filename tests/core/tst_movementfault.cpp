// A statement failing in the middle of a movement leaves the stock as it was.
#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// Carries out one step: "C<n>" corrects the reference of the movement recorded by step n, "X<n>"
// deletes it, and anything else is a movement for parseStep(). The n counts from 1, so "X2" uses
// ids[1]. The picked form is read from the tables at each call.
MovementOutcome run(Station &s, const QList<qint32> &ids, const QString &step)
{
    if (step.startsWith(u'C')) {
        const MovementForm f = pickedForm(s.connection(), ids.value(step.mid(1).toInt() - 1));
        return s.recorder->correctReference(f, u"NEW"_s);
    }
    if (step.startsWith(u'X')) {
        const MovementForm f = pickedForm(s.connection(), ids.value(step.mid(1).toInt() - 1));
        // Deleting asks for confirmation. The queued Yes is needed because the standing answer in
        // this test is No.
        s.prompt.answer(true);
        return s.recorder->remove(f);
    }
    MovementForm f;
    // An unreadable step is a mistake in the table of rows, not a result to compare, so the run
    // stops at once.
    if (!parseStep(step, f))
        qFatal("bad step %s", qPrintable(step));
    return s.recorder->save(f);
}

} // namespace

// Each row records a setup, plants a fault in one table, runs one step into it, and then runs the
// same step again without the fault.
class TestMovementFault : public QObject
{
    Q_OBJECT

private slots:
    void failedStatement_data();
    void failedStatement();
};

// The condition picks the row on which the statement fails: NEW is the row being written, OLD the
// one being deleted. Ids in it follow the order of recording, so with a setup of one entry the
// sending is NEW.artid = 2.
void TestMovementFault::failedStatement_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("condition");
    struct Row
    {
        const char *name, *setup, *step, *table, *event, *condition;
    };
    // The first row fails on serial 1499, the last of 500, when the other tickets may already have
    // been written in the same transaction. Other rows fail in the article or history table, so
    // that a rollback missing one of the tables shows.
    const Row rows[] = {
        {"entry of 500: the last ticket fails", "", "E1000-1499", "Ticketdb", "INSERT",
         "NEW.Ticknum = 1499"},
        {"entry: the article fails", "", "E1000-1499", "Tickserialdb", "INSERT", "NEW.artid = 1"},
        {"sending: the ticket update fails", "E1000-1009", "S1000-1009:AG1", "Ticketdb", "UPDATE",
         "NEW.act = 21 AND NEW.Ticknum = 1009"},
        {"return: the ticket update fails", "E1000-1009 S1000-1009:AG1", "R1000-1009:AG1",
         "Ticketdb", "UPDATE", "NEW.act = 31"},
        {"delivery: the ticket update fails", "E1000-1009", "D1000-1009", "Ticketdb", "UPDATE",
         "NEW.act = 41"},
        {"deleting a sending: restoring fails", "E1000-1009 S1000-1009:AG1", "X2", "Ticketdb",
         "UPDATE", "NEW.act = 11"},
        {"deleting a return: the article fails", "E1000-1009 S1000-1009:AG1 R1000-1009:AG1", "X3",
         "Tickserialdb", "DELETE", "OLD.artid = 3"},
        {"deleting an entry: a ticket fails", "E1000-1009", "X1", "Ticketdb", "DELETE",
         "OLD.Ticknum = 1005"},
        {"entry: the history fails", "", "E1000-1499", "Tickhistorydb", "INSERT",
         "NEW.histaction = 1"},
        {"sending: the history fails", "E1000-1009", "S1000-1009:AG1", "Tickhistorydb", "INSERT",
         "NEW.artid = 2"},
        {"deleting a return: the history fails", "E1000-1009 S1000-1009:AG1 R1000-1009:AG1", "X3",
         "Tickhistorydb", "INSERT", "NEW.histaction = 2"},
        {"reference: the history fails", "E1000-1009", "C1", "Tickhistorydb", "INSERT",
         "NEW.histaction = 3"},
    };
    for (const QString &backend : dbtest::backends()) {
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << QString::fromLatin1(r.setup) << QString::fromLatin1(r.step)
                << QString::fromLatin1(r.table) << QString::fromLatin1(r.event)
                << QString::fromLatin1(r.condition);
    }
}

// The failure is shown once, after the rollback, with the connection's password blanked where
// the provider's text repeats it; neither table keeps any part of the movement, and once the
// cause is gone the same movement goes through on the same connection.
void TestMovementFault::failedStatement()
{
    QFETCH(QString, backend);
    QFETCH(QString, setup);
    QFETCH(QString, step);
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(QString, condition);
    Station s;
    CREATE_STATION(s, backend);
    s.prompt.setDefaultAnswer(false);

    // The artid of each setup step, in order, for the "X<n>" and "C<n>" steps to refer to.
    QList<qint32> ids;
    for (const QString &done : setup.split(u' ', Qt::SkipEmptyParts)) {
        MovementOutcome out;
        QVERIFY_SQL(out = run(s, ids, done));
        QVERIFY(out.written);
        ids << out.artid;
    }
    // The connection's password, here repeated by the provider's error text as a connection
    // option: that value is blanked, nothing else of the text.
    ConnectionSettings settings = s.db.settings();
    // A backend that needs no password would leave nothing to blank, so the connection is opened
    // again with one set.
    if (settings.password.isEmpty()) {
        settings.password = u"Rz8-kq2wX"_s;
        QVERIFY2(s.connection()->open(settings), qPrintable(s.connection()->errors().join(u' ')));
    }
    // The fault's own message repeats the password, as a provider's error text might.
    QVERIFY_SQL(dbtest::installFault(s.connection(), table, event, condition,
                                     u"forced failure password="_s + settings.password));
    // Taken after the setup and before the failing step: this is the state the rollback has to
    // bring back.
    const QStringList before = stockDump(s.connection());
    s.prompt.clear();

    MovementOutcome out;
    // The call must return normally with written unset; the database error goes to the prompt
    // instead of reaching the caller.
    QVERIFY_SQL(out = run(s, ids, step));
    QVERIFY(!out.written);
    const QStringList failures = s.prompt.texts(ScriptedPrompt::DatabaseError);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(u"forced failure password=****"_s),
             qPrintable(failures.first()));
    QVERIFY2(!failures.first().contains(settings.password), qPrintable(failures.first()));
    // A failing database is not told as a refusal of the movement as well.
    QVERIFY2(s.prompt.texts(ScriptedPrompt::Error).isEmpty(), qPrintable(describe(s.prompt)));
    QCOMPARE(stockDump(s.connection()), before);
    QVERIFY(!transactionOpen(s.connection()));
    VERIFY_SOUND(s);

    // Only the fault is removed. The connection stays the same, so a transaction left open by the
    // failure would show in the second run.
    QVERIFY_SQL(dbtest::removeFault(s.connection(), table));
    s.prompt.clear();
    // The ids are still right for the second run, because the failed one left the stock unchanged.
    QVERIFY_SQL(out = run(s, ids, step));
    QVERIFY2(out.written, qPrintable(describe(s.prompt)));
    QVERIFY(stockDump(s.connection()) != before);
    VERIFY_SOUND(s);
}

QTEST_GUILESS_MAIN(TestMovementFault)
#include "tst_movementfault.moc"
