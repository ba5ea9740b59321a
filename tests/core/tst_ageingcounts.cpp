// The ageing counts kept with the movements: what every kind of movement and every delete leaves
// in Tickageingdb, the audit finding a count gone wrong, and the rebuild and the schema counting
// them again from the tickets.
#include "app/auditmode.h"
#include "data/dataset.h"
#include "data/schemaloader.h"
#include "stock/ageingcounts.h"
#include "stock/stockaudit.h"
#include "support/dbfixture.h"
#include "support/sqlserverstatements.h"
#include "support/stockfixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// The stored counts as "custcode@serialid=tickets/own", in key order.
QStringList keptCounts(TConnection *connection)
{
    QStringList rows;
    for (const auto &[key, c] : storedAgeingCounts(connection))
        rows << u"%1@%2=%3/%4"_s.arg(c.custcode)
                    .arg(c.serialid ? QString::number(*c.serialid) : u"-"_s)
                    .arg(c.tickets)
                    .arg(c.own);
    return rows;
}

// Runs the steps (parseStep's, or "X<n>": the delete of step n's movement); false with the
// failing step in `failed`.
bool runSteps(Station &s, const QString &script, QString &failed)
{
    QList<qint32> ids;
    for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
        MovementOutcome out;
        if (step.startsWith(u'X')) {
            const MovementForm picked =
                pickedForm(s.connection(), ids.value(step.mid(1).toInt() - 1));
            s.prompt.answer(true);
            out = s.recorder->remove(picked);
        } else {
            MovementForm f;
            if (!parseStep(step, f)) {
                failed = step;
                return false;
            }
            s.prompt.setDefaultAnswer(false); // no receipt
            out = s.recorder->save(f);
        }
        if (!out.written) {
            failed = step;
            return false;
        }
        ids << out.artid;
    }
    return true;
}

} // namespace

class TestAgeingCounts : public QObject
{
    Q_OBJECT

private slots:
    void keptWithTheMovements_data();
    void keptWithTheMovements();
    void auditedAndCountedAgain_data() { dbtest::addBackendColumn(); }
    void auditedAndCountedAgain();
};

void TestAgeingCounts::keptWithTheMovements_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("kept"); // keptCounts afterwards
    const struct
    {
        const char *name, *script;
        QStringList kept;
    } rows[] = {
        {"entry", "E1000-1009", {u"CO@1=10/0"_s}},
        {"sending", "E1000-1009 S1000-1003:AG1", {u"AG1@2=4/0"_s, u"CO@1=6/0"_s}},
        {"return",
         "E1000-1009 S1000-1003:AG1 R1000-1001:AG1",
         {u"AG1@2=2/0"_s, u"CO@1=6/0"_s, u"CO@3=2/0"_s}},
        {"delivery", "E1000-1009 D1006-1009", {u"CO@1=6/0"_s, u"H1@2=4/4"_s}},
        {"delivered tickets registered again",
         "E1000-1009 D1006-1009 R1006-1007:H1",
         {u"CO@1=6/0"_s, u"CO@3=2/0"_s, u"H1@2=2/2"_s}},
        {"sending deleted", "E1000-1009 S1000-1003:AG1 X2", {u"CO@1=10/0"_s}},
        {"return deleted",
         "E1000-1009 S1000-1003:AG1 R1000-1001:AG1 X3",
         {u"AG1@2=4/0"_s, u"CO@1=6/0"_s}},
        {"delivery deleted", "E1000-1009 D1006-1009 X2", {u"CO@1=10/0"_s}},
        {"return of delivered tickets deleted",
         "E1000-1009 D1006-1009 R1006-1007:H1 X3",
         {u"CO@1=6/0"_s, u"H1@2=4/4"_s}},
        {"entry deleted", "E1000-1009 E2000-2001 X1", {u"CO@2=2/0"_s}},
        // A sending over tickets of two earlier movements, deleted: each part goes back to its
        // own movement.
        {"sending over two movements deleted",
         "E1000-1009 S1000-1004:AG1 R1000-1004:AG1 S1000-1009:AG2 X4",
         {u"CO@1=5/0"_s, u"CO@3=5/0"_s}},
    };
    for (const QString &backend : dbtest::backends())
        for (const auto &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << QString::fromLatin1(r.script) << r.kept;
}

// Every movement and delete leaves the counts its tickets give, row for row.
void TestAgeingCounts::keptWithTheMovements()
{
    QFETCH(QString, backend);
    QFETCH(QString, script);
    QFETCH(QStringList, kept);
    Station s;
    CREATE_STATION(s, backend);
    QString failed;
    QVERIFY_SQL(QVERIFY2(runSteps(s, script, failed), qPrintable(failed)));
    QStringList stored;
    QVERIFY_SQL(stored = keptCounts(s.connection()));
    QCOMPARE(stored, kept);
    AgeingCounts tickets;
    QVERIFY_SQL(tickets = ticketAgeingCounts(s.connection()));
    QVERIFY(ageingCountDifferences(storedAgeingCounts(s.connection()), tickets).isEmpty());
}

// A count gone wrong is one audit line naming its agency and movement; the rebuild counts the
// tickets again, and a table made on an existing stock is filled from its tickets.
void TestAgeingCounts::auditedAndCountedAgain()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    QString failed;
    QVERIFY_SQL(QVERIFY2(runSteps(s, u"E1000-1009 S1000-1004:AG1 D1005-1006"_s, failed),
                         qPrintable(failed)));
    const QStringList kept = keptCounts(s.connection());
    QCOMPARE(kept.size(), 3);

    TCommand cmd(s.connection());
    QVERIFY_SQL(
        cmd.executeDirect(u"update Tickageingdb set tickets=tickets+1 where custcode='AG1'"_s));
    QList<AuditLine> lines;
    QVERIFY_SQL(lines = auditStock(s.connection(), u"CO"_s));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().kind, StockViolation::WrongAgeingCounts);
    QCOMPARE(lines.first().party, u"AG1"_s);
    QCOMPARE(lines.first().artid, 2);
    QVERIFY2(lines.first().detail.contains(u"6 tickets"_s), qPrintable(lines.first().detail));
    QVERIFY(!auditFaultName(lines.first().kind).isEmpty());

    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QCOMPARE(runRebuildSumsCommand(s.db.folder(), outStream, errStream), 0);
    QCOMPARE(keptCounts(s.connection()), kept);
    QVERIFY_SQL(lines = auditStock(s.connection(), u"CO"_s));
    QVERIFY(lines.isEmpty());

    {
        const sqlserverstatements::Unrecorded testsOwn; // the table taken away, the test's own
        QVERIFY_SQL(cmd.executeDirect(u"drop table Tickageingdb"_s));
    }
    QVERIFY_SQL(createSchema(s.connection()));
    QCOMPARE(keptCounts(s.connection()), kept);
}

QTEST_GUILESS_MAIN(TestAgeingCounts)
#include "tst_ageingcounts.moc"
