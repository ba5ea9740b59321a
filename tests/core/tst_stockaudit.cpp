// The stock audit finds each planted fault, as one line with its serials and movements, and
// calls a generated stock sound; the command line's exit code says which it was.
#include "app/auditmode.h"
#include "base/datau.h"
#include "data/dataset.h"
#include "stock/stockaudit.h"
#include "stockgen.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// Entry 1 of K1 1000-1009, sending 2 of 1000-1004 to AG1.
bool baseStock(Station &s)
{
    s.prompt.setDefaultAnswer(false);
    MovementForm f;
    return parseStep(u"E1000-1009"_s, f) && s.recorder->save(f).written &&
           parseStep(u"S1000-1004:AG1"_s, f) && s.recorder->save(f).written;
}

QString describeLines(const QList<AuditLine> &lines)
{
    QStringList out;
    for (const AuditLine &l : lines)
        out << auditLineText(l);
    return out.join(u'\n');
}

struct AuditRun
{
    int code = -1;
    QString out, err;
};

AuditRun runCommand(const QString &folder)
{
    AuditRun run;
    QTextStream out(&run.out), err(&run.err);
    run.code = runAuditCommand(folder, out, err);
    return run;
}

} // namespace

Q_DECLARE_METATYPE(StockViolation::Kind)

class TestStockAudit : public QObject
{
    Q_OBJECT

private slots:
    void plantedFaults_data();
    void plantedFaults();
    void generatedStockIsSound_data() { dbtest::addBackendColumn(); }
    void generatedStockIsSound();
    void commandLineWithoutDatabase();
};

void TestStockAudit::plantedFaults_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("plant");
    QTest::addColumn<StockViolation::Kind>("kind");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<int>("artid");
    QTest::addColumn<int>("latest");
    struct Row
    {
        const char *name, *plant;
        StockViolation::Kind kind;
        qint64 first, last;
        int artid, latest;
    };
    const Row rows[] = {
        {"holder-now disagrees with the last movement",
         "update Ticketdb set custcode='AG9' where Tkind='K1' and Ticknum between 1006 and 1008",
         StockViolation::WrongHolder, 1006, 1008, 1, 1},
        {"counter disagrees with the tickets", "update Tickserialdb set Tnumsend=4 where artid=2",
         StockViolation::WrongCounter, 0, 0, 2, 0},
        {"tickets point at a missing movement",
         "update Ticketdb set serialid=99 where Tkind='K1' and Ticknum between 1005 and 1009",
         StockViolation::MissingMovement, 1005, 1009, 99, 1},
        {"a later movement covers the tickets",
         "update Ticketdb set serialid=1, custcode='CO' where Tkind='K1' and Ticknum between "
         "1002 and 1003",
         StockViolation::NotLatest, 1002, 1003, 1, 2},
    };
    for (const QString &backend : dbtest::backends())
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << QString::fromLatin1(r.plant) << r.kind << r.first << r.last << r.artid
                << r.latest;
}

// One line per fault, naming its serials and movements; the command line prints it and
// exits with 1.
void TestStockAudit::plantedFaults()
{
    QFETCH(QString, backend);
    QFETCH(QString, plant);
    QFETCH(StockViolation::Kind, kind);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(int, artid);
    QFETCH(int, latest);
    Station s;
    CREATE_STATION(s, backend);
    QVERIFY_SQL(QVERIFY(baseStock(s)));
    QList<AuditLine> lines;
    QVERIFY_SQL(lines = auditStock(s.connection(), u"CO"_s));
    QVERIFY2(lines.isEmpty(), qPrintable(describeLines(lines)));

    QVERIFY_SQL(TCommand(s.connection()).executeDirect(plant));
    QVERIFY_SQL(lines = auditStock(s.connection(), u"CO"_s));
    QCOMPARE(lines.size(), 1);
    const AuditLine &line = lines.first();
    QCOMPARE(line.kind, kind);
    QCOMPARE(line.artid, artid);
    if (line.ticket()) {
        QCOMPARE(line.tkind, u"K1"_s);
        QCOMPARE(line.first, first);
        QCOMPARE(line.last, last);
        QCOMPARE(line.latest, latest);
        QCOMPARE(line.tickets(), last - first + 1);
    }
    QVERIFY(!auditFaultName(line.kind).isEmpty());

    // The list the window shows and exports.
    TDataSet rows(s.connection());
    rows.openRows(auditFieldNames(), auditRows(lines));
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.fieldByName(u"artid"_s).toInt(), artid);
    QCOMPARE(rows.fieldByName(u"faultname"_s).toString(), auditFaultName(kind));
    // Its detail in Persian; a ticket's names the movement the ticket points at.
    const QString detail = rows.fieldByName(u"detail"_s).toString();
    QCOMPARE(detail, line.persian);
    QVERIFY2(detail.contains(u"است"_s), qPrintable(detail));
    if (line.ticket())
        QVERIFY2(detail.contains(QString::number(artid)), qPrintable(detail));

    cur.companycode = u"CO"_s;
    TCommand(s.connection())
        .executeDirect(u"insert into paramdb(companycode,companyname,companykind,appver) values "
                       "('CO','x','x','12.4.4')"_s);
    const AuditRun run = runCommand(s.db.folder());
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out.trimmed(), auditLineText(line));
    QVERIFY2(run.err.contains(u"1 faults"_s), qPrintable(run.err));
}

// A stock built by the large-stock generator through the movement rules has no fault, and the
// command line says so with 0.
void TestStockAudit::generatedStockIsSound()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    StockSize size;
    size.tickets = 6000;
    size.movements = 700;
    size.agencies = 20;
    size.holders = 3;
    size.kinds = 4;
    size.seed = 5;
    QVERIFY_SQL(generateStock(db.connection(), size, u"CO"_s));
    QList<AuditLine> lines;
    QVERIFY_SQL(lines = auditStock(db.connection(), u"CO"_s));
    QVERIFY2(lines.isEmpty(), qPrintable(describeLines(lines)));
    const AuditRun run = runCommand(db.folder());
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(u"sound"_s), qPrintable(run.err));
}

// Settings that lead nowhere end the command with 2 and say why.
void TestStockAudit::commandLineWithoutDatabase()
{
    QTemporaryDir folder;
    QFile ini(folder.filePath(u"Database.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Database]\nBackend=oracle\n");
    ini.close();
    const AuditRun wrongBackend = runCommand(folder.path() + u'/');
    QCOMPARE(wrongBackend.code, 2);
    QVERIFY2(wrongBackend.err.contains(u"oracle"_s), qPrintable(wrongBackend.err));

    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Database]\nBackend=sqlite\n");
    ini.close();
    const AuditRun noFile = runCommand(folder.path() + u'/');
    QCOMPARE(noFile.code, 2);
    QVERIFY(noFile.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestStockAudit)
#include "tst_stockaudit.moc"
