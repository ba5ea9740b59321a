// The stock audit finds each planted fault, as one line with its serials and movements, and
// calls a generated stock sound; the command line's exit code says which it was.
#include "app/auditmode.h"
#include "base/datau.h"
#include "data/dataset.h"
#include "data/schemaloader.h"
#include "stock/ageingcounts.h"
#include "stock/stockaudit.h"
#include "stockgen.h"
#include "support/dbfixture.h"
#include "support/sqlserverstatements.h"
#include "support/stockfixture.h"

#include <QFile>
#include <QtTest>

#include <algorithm>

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

class TestStockAudit : public QObject
{
    Q_OBJECT

private slots:
    void plantedFaults_data();
    void plantedFaults();
    void generatedStockIsSound_data() { dbtest::addBackendColumn(); }
    void generatedStockIsSound();
    void commandLineWithoutDatabase();
    void commandLineArguments_data();
    void commandLineArguments();
    void runningSumsBuiltAgain_data() { dbtest::addBackendColumn(); }
    void runningSumsBuiltAgain();
    void onePassAgreesTicketByTicket_data();
    void onePassAgreesTicketByTicket();
};

void TestStockAudit::plantedFaults_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QList<int>>("kinds"); // every line's fault, in the order listed
    // The first line's serials and movements.
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<int>("artid");
    QTest::addColumn<int>("latest");
    using V = StockViolation;
    struct Row
    {
        const char *name, *plant;
        QList<int> kinds;
        qint64 first, last;
        int artid, latest;
    };
    const Row rows[] = {
        {"holder-now disagrees with the last movement",
         "update Ticketdb set custcode='AG9' where Tkind='K1' and Ticknum between 1006 and 1008",
         {V::WrongHolder, V::SumsNotTickets},
         1006,
         1008,
         1,
         1},
        {"counter disagrees with the range and the tickets",
         "update Tickserialdb set Tnumsend=4 where artid=2",
         {V::WrongCounter, V::WrongTicketCount, V::SumsNotTickets},
         0,
         0,
         2,
         0},
        {"tickets point at a missing movement",
         "update Ticketdb set serialid=99 where Tkind='K1' and Ticknum between 1005 and 1009",
         {V::MissingMovement},
         1005,
         1009,
         99,
         1},
        {"a later movement covers the tickets",
         "update Ticketdb set serialid=1, custcode='CO' where Tkind='K1' and Ticknum between "
         "1002 and 1003",
         {V::NotLatest, V::SumsNotTickets},
         1002,
         1003,
         1,
         2},
        {"tickets from another holder than their movement's",
         "update Ticketdb set Tickercode='H2' where Tkind='K1' and Ticknum between 1002 and 1003",
         {V::WrongOrigin, V::SumsNotTickets, V::SumsNotTickets},
         1002,
         1003,
         2,
         2},
        {"act not the last movement's kind",
         "update Ticketdb set act=31 where Tkind='K1' and Ticknum between 1000 and 1004",
         {V::WrongAct},
         1000,
         1004,
         2,
         2},
        {"a ticket row of the entry deleted",
         "delete from Ticketdb where Tkind='K1' and Ticknum=1007",
         {V::WrongTicketCount, V::SumsNotTickets},
         0,
         0,
         1,
         0},
        {"a ticket no movement covers",
         "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode) values (2000,'K1','H1','CO')",
         {V::Uncovered, V::SumsNotTickets},
         2000,
         2000,
         0,
         0},
    };
    for (const QString &backend : dbtest::backends())
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << QString::fromLatin1(r.plant) << r.kinds << r.first << r.last
                << r.artid << r.latest;
}

// One line per fault, naming its serials and movements; the command line prints them and
// exits with 1.
void TestStockAudit::plantedFaults()
{
    QFETCH(QString, backend);
    QFETCH(QString, plant);
    QFETCH(QList<int>, kinds);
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
    // A plant writes the tickets directly: the ageing counts follow the program's own writes only:
    // counted again, as the rebuild does after the host's writes, so that only the planted fault
    // shows.
    QVERIFY_SQL(fillAgeingCounts(s.connection()));
    QVERIFY_SQL(lines = auditStock(s.connection(), u"CO"_s));
    QList<int> found;
    for (const AuditLine &l : lines)
        found << int(l.kind);
    QVERIFY2(found == kinds, qPrintable(describeLines(lines)));
    const AuditLine &line = lines.first();
    QCOMPARE(line.artid, artid);
    if (line.ticket()) {
        QCOMPARE(line.tkind, u"K1"_s);
        QCOMPARE(line.first, first);
        QCOMPARE(line.last, last);
        QCOMPARE(line.latest, latest);
        QCOMPARE(line.tickets(), last - first + 1);
    }
    for (const AuditLine &l : lines)
        QVERIFY(!auditFaultName(l.kind).isEmpty());

    // The list the window shows and exports.
    TDataSet rows(s.connection());
    rows.openRows(auditFieldNames(), auditRows(lines));
    QCOMPARE(rows.recordCount(), lines.size());
    rows.first();
    QCOMPARE(rows.fieldByName(u"artid"_s).toInt(), artid);
    QCOMPARE(rows.fieldByName(u"faultname"_s).toString(), auditFaultName(line.kind));
    // Its detail in Persian; a ticket's names the movement the ticket points at.
    const QString detail = rows.fieldByName(u"detail"_s).toString();
    QCOMPARE(detail, line.persian);
    QVERIFY2(std::any_of(detail.cbegin(), detail.cend(),
                         [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; }),
             qPrintable(detail));
    if (line.ticket())
        QVERIFY2(detail.contains(QString::number(artid)), qPrintable(detail));

    cur.companycode = u"CO"_s;
    TCommand(s.connection())
        .executeDirect(u"insert into paramdb(companycode,companyname,companykind,appver) values "
                       "('CO','x','x','12.4.4')"_s);
    const AuditRun run = runCommand(s.db.folder());
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out.trimmed(), describeLines(lines));
    QVERIFY2(run.err.contains(u"%1 faults"_s.arg(lines.size())), qPrintable(run.err));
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
    // A database file that is not there is named and left uncreated.
    const AuditRun noFile = runCommand(folder.path() + u'/');
    QCOMPARE(noFile.code, 2);
    QVERIFY(noFile.out.isEmpty());
    const QString file = folder.filePath(u"Ravindo2010.db"_s);
    QVERIFY2(!QFile::exists(file), "the audit created the database file");
    QVERIFY2(noFile.err.contains(u"Ravindo2010.db"_s) && noFile.err.contains(u"does not exist"_s),
             qPrintable(noFile.err));
    QVERIFY2(!noFile.err.contains(u"paramdb"_s), qPrintable(noFile.err));
}

void TestStockAudit::commandLineArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::newRow("none: the windows") << QStringList{} << int(CommandLine::Windows);
    QTest::newRow("the toolkit's own")
        << QStringList{u"-platform"_s, u"offscreen"_s} << int(CommandLine::Windows);
    QTest::newRow("audit") << QStringList{u"--audit"_s} << int(CommandLine::Audit);
    QTest::newRow("running sums") << QStringList{u"--rebuild-sums"_s}
                                  << int(CommandLine::RebuildSums);
    QTest::newRow("both at once") << QStringList{u"--rebuild-sums"_s, u"--audit"_s}
                                  << int(CommandLine::Usage);
    QTest::newRow("audit with more")
        << QStringList{u"--audit"_s, u"--verbose"_s} << int(CommandLine::Usage);
    QTest::newRow("audit with a word")
        << QStringList{u"--audit"_s, u"stock.db"_s} << int(CommandLine::Usage);
    QTest::newRow("audit twice") << QStringList{u"--audit"_s, u"--audit"_s}
                                 << int(CommandLine::Usage);
    QTest::newRow("misspelt") << QStringList{u"--audti"_s} << int(CommandLine::Usage);
    QTest::newRow("unknown before audit")
        << QStringList{u"-x"_s, u"--audit"_s} << int(CommandLine::Usage);
}

// Only the options the program knows run; anything else is refused with how to call it.
void TestStockAudit::commandLineArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QCOMPARE(int(readCommandLine(arguments)), mode);
    QVERIFY(commandLineUsage().startsWith(u"usage: Quillon"_s));
    QVERIFY(commandLineUsage().contains(u"--audit"_s));
    QVERIFY(commandLineUsage().contains(u"--rebuild-sums"_s));
}

// The reports' running sums of a stock that was there before their table are built when the
// schema makes the table; sums gone wrong are found by the audit and built again by the
// command line.
void TestStockAudit::runningSumsBuiltAgain()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    QVERIFY_SQL(QVERIFY(baseStock(s)));
    MovementForm f;
    for (const QString &step : {u"R1000-1001:AG1"_s, u"D1005-1009"_s, u"R1005-1006:H1"_s}) {
        QVERIFY(parseStep(step, f));
        QVERIFY_SQL(QVERIFY2(s.recorder->save(f).written, qPrintable(step)));
    }
    QList<AuditLine> lines;
    QVERIFY_SQL(lines = auditStock(s.connection(), u"CO"_s));
    QVERIFY2(lines.isEmpty(), qPrintable(describeLines(lines)));
    const QStringList sums{u"select * from Ticksumdb order by custcode, Tkind"_s,
                           u"select * from Tickpartysumdb order by custcode"_s};
    const QStringList kept = tableDump(s.connection(), sums);
    QCOMPARE(kept.size(), 4); // K1 at AG1 and of H1; AG1 and H1 over their kinds

    // The table made on the stock as it stands: filled from its movements.
    TCommand cmd(s.connection());
    {
        const sqlserverstatements::Unrecorded testsOwn; // the table taken away, the test's own
        if (backend == u"postgres"_s) {
            for (const char *name : {"insert", "delete", "update"})
                QVERIFY_SQL(
                    cmd.executeDirect(u"drop trigger tr_tickserialdb_sums_%1 on Tickserialdb"_s.arg(
                        QLatin1String(name))));
        }
        QVERIFY_SQL(cmd.executeDirect(u"drop table Ticksumdb"_s));
        QVERIFY_SQL(cmd.executeDirect(u"drop table Tickpartysumdb"_s));
    }
    QVERIFY_SQL(createSchema(s.connection()));
    QCOMPARE(tableDump(s.connection(), sums), kept);

    // Sums gone wrong: told, then built again.
    QVERIFY_SQL(cmd.executeDirect(
        u"update Ticksumdb set Tnumsend=Tnumsend+2, agencyleft=agencyleft+2 where custcode='AG1'"_s));
    QVERIFY_SQL(lines = auditStock(s.connection(), u"CO"_s));
    QList<int> found;
    for (const AuditLine &l : lines)
        found << int(l.kind);
    QCOMPARE(found, (QList<int>{StockViolation::WrongSums, StockViolation::SumsNotTickets}));
    QCOMPARE(lines.first().party, u"AG1"_s);
    QCOMPARE(lines.first().tkind, u"K1"_s);
    QVERIFY2(lines.first().persian.contains(u"ارسال"_s), qPrintable(lines.first().persian));

    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QCOMPARE(runRebuildSumsCommand(s.db.folder(), outStream, errStream), 0);
    QVERIFY2(out.contains(u"2 rows"_s), qPrintable(out));
    QCOMPARE(tableDump(s.connection(), sums), kept);
    QVERIFY_SQL(lines = auditStock(s.connection(), u"CO"_s));
    QVERIFY2(lines.isEmpty(), qPrintable(describeLines(lines)));
}

void TestStockAudit::onePassAgreesTicketByTicket_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("plant");
    // Faults planted in a generated stock, at tickets and movements its own rows pick.
    const char *const sentTicket =
        "(select min(t.Ticknum) from Ticketdb t join Tickserialdb m on m.artid=t.serialid "
        "where m.artkind=21 and t.Tkind='K0001')";
    const struct
    {
        const char *name;
        QString plant;
    } rows[] = {
        {"sound", {}},
        {"a sent ticket back in stock",
         u"update Ticketdb set custcode='CO' where Tkind='K0001' and Ticknum="_s +
             QLatin1String(sentTicket)},
        {"a sent ticket marked returned",
         u"update Ticketdb set act=31 where Tkind='K0001' and Ticknum="_s +
             QLatin1String(sentTicket)},
        // Back as its entry left it: only the sending that covers it says otherwise.
        {"a sent ticket as entered",
         u"update Ticketdb set custcode='CO', act=null, serialid=(select max(e.artid) from "
         "Tickserialdb e where e.artkind=11 and e.Tkind='K0001' and e.Tickfnum<=Ticketdb.Ticknum "
         "and e.Ticklnum>=Ticketdb.Ticknum) where Tkind='K0001' and Ticknum="_s +
             QLatin1String(sentTicket)},
        {"a ticket row gone",
         u"delete from Ticketdb where Tkind='K0001' and Ticknum="_s + QLatin1String(sentTicket)},
        {"a ticket no movement covers",
         u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) values "
         "(5,'K0001','H0001','CO',1)"_s},
        {"a counter off its range",
         u"update Tickserialdb set Tnumsend=Tnumsend+1 where artid=(select min(artid) from "
         "Tickserialdb where artkind=21)"_s},
        {"a movement row gone",
         u"delete from Tickserialdb where artid=(select max(artid) from Tickserialdb where "
         "artkind=31)"_s},
        {"a party's sums over its kinds off",
         u"update Tickpartysumdb set Tnumsend=Tnumsend+1 where custcode=(select min(custcode) "
         "from Tickpartysumdb where agencymoves>0)"_s},
        {"running sums off", u"update Ticksumdb set Tnumin=Tnumin+1, holderleft=holderleft+1 "
                             "where custcode=(select min(custcode) from Ticksumdb where "
                             "holdermoves>0)"_s},
    };
    for (const QString &backend : dbtest::backends())
        for (const auto &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name))) << backend << r.plant;
}

// The one pass and the ticket-by-ticket check find the same faults, to the text, in a stock the
// movement rules made and in the same stock with a fault planted; the one pass finds the stock
// sound by itself.
void TestStockAudit::onePassAgreesTicketByTicket()
{
    QFETCH(QString, backend);
    QFETCH(QString, plant);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    StockSize size;
    size.tickets = 3000;
    size.movements = 400;
    size.agencies = 10;
    size.holders = 2;
    size.kinds = 3;
    size.seed = 9;
    QVERIFY_SQL(generateStock(db.connection(), size, u"CO"_s));
    if (!plant.isEmpty())
        QVERIFY_SQL(QVERIFY(TCommand(db.connection()).execute(plant) > 0));
    const auto texts = [&](AuditDepth depth) {
        QStringList out;
        for (const AuditLine &l :
             groupViolations(findStockViolations(db.connection(), u"CO"_s, depth)))
            out << auditLineText(l);
        return out;
    };
    QStringList onePass, byTicket;
    QVERIFY_SQL(onePass = texts(AuditDepth::OnePass));
    QVERIFY_SQL(byTicket = texts(AuditDepth::TicketByTicket));
    QCOMPARE(onePass, byTicket);
    QCOMPARE(onePass.isEmpty(), plant.isEmpty());
}

QTEST_GUILESS_MAIN(TestStockAudit)
#include "tst_stockaudit.moc"
