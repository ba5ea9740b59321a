#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "printing/report.h"
#include "printing/reportpages.h"
#include "reports/stockprints.h"
#include "reports/stockreports.h"
#include "support/dbfixture.h"
#include "support/pdftext.h"
#include "support/sqlserverstatements.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

void installTemplates(const QString &folder)
{
    QDir(folder).mkpath(u"Reports"_s);
    for (const QString &file : {u"frTickagbackrep.html"_s, u"frzipTickagbackrep.html"_s})
        QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports/"_s + file,
                    folder + u"Reports/"_s + file);
}

void exec(const QString &sql, const QVariantMap &params = {})
{
    DataMod->CommandTmp->execute(sql, params);
}

void addTicket(qint64 serial, const QString &kind, const QString &agency)
{
    exec(u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) "
         "values (:n,:k,'H1',:a,1)"_s,
         {{u"n"_s, QVariant::fromValue(serial)}, {u"k"_s, kind}, {u"a"_s, agency}});
}

// The lines a compact print offers its template, "id1 serial kind | id2 serial kind".
QStringList linesOf(TRowSource *lines)
{
    QStringList out;
    for (int r = 0; r < lines->recordCount(); ++r) {
        QStringList parts;
        for (const char *f : {"id1", "Ticknum1", "alcod1", "id2", "Ticknum2", "alcod2"}) {
            const QVariant v = lines->value(r, lines->fieldIndex(QLatin1String(f)));
            parts << (v.isNull() ? QString() : v.toString());
        }
        out << parts.mid(0, 3).join(u' ') + u" | "_s + parts.mid(3).join(u' ').trimmed();
    }
    return out;
}

bool ticketTableExists()
{
    try {
        TDataSet q(DataMod->MainConnection);
        q.setSQL(u"select count(*) from #Ticketdb"_s);
        q.open();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

const char *kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" dir=\"rtl\"><head><title>t</title></head>"
    "<body><table><tbody><tr data-band=\"tickets\"><td width=\"60%\" data-field=\"Ticknum\"></td>"
    "<td width=\"40%\" data-field=\"Tkind\"></td></tr></tbody></table></body></html>";

} // namespace

class tst_stockprints : public QObject
{
    Q_OBJECT

private slots:
    void compactLines_data();
    void compactLines();
    void compactPrintOfSeventyThousand();
    void pagedListPrintedOnceWithProgress();
    void failedReadEndsThePrint();
    void printReadFromOneState_data();
    void printReadFromOneState();
};

void tst_stockprints::compactLines_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QList<qint64>>("serials");
    QTest::addColumn<QStringList>("lines");
    const QList<qint64> five{1000, 1001, 1002, 1003, 1004};
    // Serials of 19 digits, up to the largest a bigint holds, go in as they are.
    const QList<qint64> long19{1234567890123456789, 9223372036854775806, 9223372036854775807};
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        const auto row = [&backend](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + u'/' + QLatin1String(name)));
        };
        row("none") << backend << QList<qint64>{} << QStringList{};
        row("one") << backend << QList<qint64>{7} << QStringList{u"1 7 K1 | "_s};
        row("five") << backend << five
                    << QStringList{u"1 1000 K1 | 2 1001 K1"_s, u"3 1002 K1 | 4 1003 K1"_s,
                                   u"5 1004 K1 | "_s};
        row("19 digits") << backend << long19
                         << QStringList{u"1 1234567890123456789 K1 | 2 9223372036854775806 K1"_s,
                                        u"3 9223372036854775807 K1 | "_s};
    }
}

// The compact print's lines: two tickets each in the list's order; the last line of an odd
// list has one. Printing twice in a row works, and the temporary table goes with the print.
void tst_stockprints::compactLines()
{
    QFETCH(QString, backend);
    QFETCH(QList<qint64>, serials);
    QFETCH(QStringList, lines);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    installTemplates(db.folder());
    // Tickets of another agency and of the holder's stock are not this list's.
    for (qint64 serial : serials)
        QVERIFY_SQL(addTicket(serial, u"K1"_s, u"AG1"_s));
    QVERIFY_SQL(addTicket(999, u"K1"_s, u"AG2"_s));
    const RemainingTickets tickets{StockParty::Agency, u"AG1"_s, {}, RemainingScope::All};
    for (int round = 0; round < 2; ++round) {
        TStockPrint print(*DataMod, cur);
        TReport *report = nullptr;
        QVERIFY_SQL(report = print.prepareCompact(tickets, u"heading"_s));
        QCOMPARE(linesOf(report->dataset(QString::fromUtf16(kCompactDataset))), lines);
        QCOMPARE(report->FindObject(u"countmemo"_s).text(), QString::number(serials.size()));
        QCOMPARE(report->FindObject(u"titlememo"_s).text(), u"heading"_s);
        if (round == 1)
            print.finish();
    }
    QVERIFY(!ticketTableExists());
}

// A main holder's stock passes 32,767 and 65,536 tickets: the print still holds every ticket
// once, in order.
void tst_stockprints::compactPrintOfSeventyThousand()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    installTemplates(db.folder());
    constexpr int count = 70000;
    constexpr qint64 base = 4000000000000;
    // Two kinds share the serials of the middle of the stock, so the order needs the kind.
    const sqlserverstatements::Unrecorded testsOwn; // a stock of the test's own, in one statement
    QVERIFY_SQL(exec(u"with recursive s(n) as (select 0 union all select n+1 from s where n<69999) "
                     "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) "
                     "select :base+n-(case when n>=40000 and n%2=1 then 1 else 0 end),"
                     "case when n>=40000 and n%2=1 then 'K2' else 'K1' end,'H1','AG1',1 from s"_s,
                     {{u"base"_s, QVariant::fromValue(base)}}));
    TStockPrint print(*DataMod, cur);
    QElapsedTimer timer;
    timer.start();
    TReport *report = nullptr;
    QVERIFY_SQL(report = print.prepareCompact(
                    {StockParty::Holder, u"H1"_s, {}, RemainingScope::All}, u"h"_s));
    qInfo("compact lines of %d tickets written and read in %lld ms", count, timer.elapsed());
    TRowSource *lines = report->dataset(QString::fromUtf16(kCompactDataset));
    QCOMPARE(lines->recordCount(), count / 2);
    QCOMPARE(report->FindObject(u"countmemo"_s).text(), QString::number(count));
    const int fields[] = {lines->fieldIndex(u"id1"_s),      lines->fieldIndex(u"Ticknum1"_s),
                          lines->fieldIndex(u"alcod1"_s),   lines->fieldIndex(u"id2"_s),
                          lines->fieldIndex(u"Ticknum2"_s), lines->fieldIndex(u"alcod2"_s)};
    qint64 position = 0;
    qint64 lastSerial = -1;
    QString lastKind;
    for (int r = 0; r < lines->recordCount(); ++r) {
        for (int half = 0; half < 2; ++half) {
            ++position;
            QCOMPARE(lines->value(r, fields[3 * half]).toLongLong(), position);
            const qint64 serial = lines->value(r, fields[3 * half + 1]).toString().toLongLong();
            const QString kind = lines->value(r, fields[3 * half + 2]).toString();
            // Each (serial, kind) comes after the one before it: every ticket once, in order.
            QVERIFY2(serial > lastSerial || (serial == lastSerial && kind > lastKind),
                     qPrintable(u"position %1: %2 %3"_s.arg(position).arg(serial).arg(kind)));
            lastSerial = serial;
            lastKind = kind;
        }
    }
    QCOMPARE(position, qint64(count));
    QCOMPARE(lastSerial, base + count - 2);
}

// AG1's tickets 1..count as a detail list, offered to a one-band template.
struct PagedPrint
{
    TPagedDataSet list{DataMod->MainConnection};
    TReport report;

    void setUp(const QString &folder, int count)
    {
        const sqlserverstatements::Unrecorded
            testsOwn; // a stock of the test's own, in one statement
        exec(u"with recursive s(n) as (select 1 union all select n+1 from s where n<%1) "
             "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode) "
             "select n,'K1','H1','AG1' from s"_s.arg(count));
        QFile out(folder + u"t.html"_s);
        if (!out.open(QIODevice::WriteOnly) || out.write(kTemplate) < 0)
            QFAIL("the template cannot be written");
        out.close();
        setRemainingList(list, {StockParty::Agency, u"AG1"_s, {}, RemainingScope::All});
        list.open();
        report.LoadFromFile(folder + u"t.html"_s);
        report.addDataset(u"tickets"_s, &list);
    }
};

// A band over a paged list is read once, in pages, telling the progress; the pages are then
// painted and written without reading the list again. Stopping the print stops it.
void tst_stockprints::pagedListPrintedOnceWithProgress()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    PagedPrint print;
    QVERIFY_SQL(print.setUp(db.folder(), 1200));
    TReportPages pages(print.report, reportPageLayout());
    QCOMPARE(pages.layout(), TReportPages::Layout::Bands);
    QCOMPARE(pages.rowsRead(), 0); // nothing is read before the pages are wanted
    QList<ReportProgress> told;
    QVERIFY_SQL(pages.learnAll([&told](const ReportProgress &p) {
        told << p;
        return true;
    }));
    QCOMPARE(pages.rowsRead(), 1200);
    QVERIFY(told.size() >= 3);
    QCOMPARE(told.first().step, ReportProgress::ReadingRows);
    QCOMPARE(told.first().total, 1200);
    // Read once: with the list's table gone, the pages are still painted and written whole.
    QVERIFY_SQL(exec(u"alter table Ticketdb rename to Ticketdb_away"_s));
    const QString pdf = db.folder() + u"once.pdf"_s;
    int written = 0;
    QVERIFY_SQL(written = pages.exportPdf(pdf));
    QCOMPARE(written, pages.pageCount());
    QCOMPARE(pdftest::pdfPages(pdf), written);
    const QString text = pdftest::pdfText(pdf, written);
    QVERIFY2(text.contains(u"1200"_s), qPrintable(text));

    // A stop while the rows are read ends the print, and no file is written.
    QVERIFY_SQL(exec(u"alter table Ticketdb_away rename to Ticketdb"_s));
    TReportPages stopped(print.report, reportPageLayout());
    const QString none = db.folder() + u"stopped.pdf"_s;
    QVERIFY_EXCEPTION_THROWN(
        stopped.exportPdf(none, [](const ReportProgress &p) { return p.done < 300; }),
        ReportCancelled);
    QVERIFY(!QFile::exists(none));
}

// A list whose page cannot be read ends the print with the database's error: nothing is
// printed with rows left empty.
void tst_stockprints::failedReadEndsThePrint()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    PagedPrint print;
    QVERIFY_SQL(print.setUp(db.folder(), 500));
    QVERIFY_SQL(exec(u"alter table Ticketdb rename to Ticketdb_away"_s));
    QVERIFY_EXCEPTION_THROWN(print.report.prepare(), DbError);
}

void tst_stockprints::printReadFromOneState_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << u"sqlite"_s;
    QTest::newRow("postgres") << u"postgres"_s;
}

// A print reads its list whole from one state of the database: another station writing while
// the preview learns its pages (tickets coming before and after those read so far, tickets not
// read yet going) neither cuts the print nor mixes in its rows.
void tst_stockprints::printReadFromOneState()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    PagedPrint print;
    QVERIFY_SQL(print.setUp(db.folder(), 4000));
    auto other = db.openSecondConnection();
    QVERIFY2(other, qPrintable(db.errorText()));
    TReportPages pages(print.report, reportPageLayout());
    QVERIFY_SQL(pages.learn(0));
    QVERIFY(pages.rowsRead() > 0 && pages.rowsRead() < 4000);
    QVERIFY_SQL([&] {
        TCommand write(other.get());
        write.execute(u"delete from Ticketdb where Ticknum>3990"_s);
        write.execute(u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode) values "
                      "(0,'K1','H1','AG1'),(9000,'K1','H1','AG1')"_s);
    }());
    const QString pdf = db.folder() + u"state.pdf"_s;
    int written = 0;
    QVERIFY_SQL(written = pages.exportPdf(pdf));
    QCOMPARE(pdftest::pdfPages(pdf), written);
    QCOMPARE(pages.rowsRead(), 4000);
    const QString all = pdftest::pdfText(pdf);
    QVERIFY2(all.contains(u"3991"_s) && all.contains(u"4000"_s), "rows gone since were cut");
    QVERIFY(!all.contains(u"9000"_s));
    // The first ticket is the one that was first when the print began.
    const QString first = pdftest::pdfText(pdf, 1, true);
    const QStringList lines = first.split(u'\n').filter(u"K1"_s);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first().simplified().split(u' ').last(), u"1"_s);
    // A new print reads the list as it is now.
    print.list.refresh();
    TReportPages now(print.report, reportPageLayout());
    QVERIFY_SQL(now.learnAll());
    QCOMPARE(now.rowsRead(), 3992);
}

QTEST_MAIN(tst_stockprints)
#include "tst_stockprints.moc"
