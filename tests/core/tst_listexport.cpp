// A list written to CSV and XLSX and read back holds the rows and values the grid shows, in
// the list's order and filter; a stopped or failed export leaves the file as it was.
#include "support/dbfixture.h"
#include "support/exportread.h"
#include "support/sqlserverstatements.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "data/transaction.h"
#include "export/listexport.h"
#include "reports/missingnumbers.h"
#include "stock/voidticket.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
using namespace exporttest;

namespace {

constexpr int kRows = 240;
constexpr int kPage = 25;

// Values a spreadsheet could spoil: Persian names, separators, quotes, line breaks, a text
// that looks like a formula, nulls, and the largest serial.
void createRows(TConnection *c)
{
    TCommand cmd(c);
    cmd.executeDirect(u"create table items (id bigint, name varchar(40), n int, "
                      "Ticknum bigint, artdate varchar(10))"_s);
    c->database().transaction();
    const QStringList names = {u"آژانس بهار"_s,  u"پرند, تهران"_s, u"\"کیان\""_s,
                               u"گلرخ\nدو خط"_s, u"=1+2"_s,        u"-"_s};
    for (int i = 1; i <= kRows; ++i) {
        QVariantMap p;
        p.insert(u"id"_s, qint64(i));
        p.insert(u"name"_s, i % 17 == 0 ? QVariant() : QVariant(names.at(i % names.size())));
        p.insert(u"n"_s, i % 13 == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(i % 7 - 3));
        p.insert(u"Ticknum"_s,
                 i == kRows ? Q_INT64_C(9223372036854775807) : qint64(9007199254740993LL + i));
        p.insert(u"artdate"_s, u"1403/%1/%2"_s.arg(1 + i % 12, 2, 10, QChar(u'0'))
                                   .arg(1 + i % 28, 2, 10, QChar(u'0')));
        cmd.execute(u"insert into items (id, name, n, Ticknum, artdate) values (:id, :name, :n, "
                    ":Ticknum, :artdate)"_s,
                    p);
    }
    c->database().commit();
}

const QList<ExportColumn> kColumns = {{u"Ticknum"_s, u"شماره"_s, 96},
                                      {u"name"_s, u"نام"_s, 150},
                                      {u"n"_s, u"تعداد"_s, 55},
                                      {u"artdate"_s, u"تاريخ"_s, 85},
                                      {u"missing"_s, u"خالي"_s, 40}};

// The list as its grid shows it: one text per cell, row by row, titles first.
QList<QStringList> shown(const TRowSource &rows, const QList<ExportColumn> &columns)
{
    QList<QStringList> out;
    QStringList titles;
    for (const ExportColumn &c : columns)
        titles << c.title;
    out << titles;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList line;
        for (const ExportColumn &c : columns) {
            const int f = rows.fieldIndex(c.field);
            line << (f < 0 ? QString() : TDataSetModel::displayText(rows.value(r, f)));
        }
        out << line;
    }
    return out;
}

// A text a spreadsheet would run as a formula is written behind an apostrophe.
QString csvShown(const QString &text)
{
    static const QString formulaStart = u"=+-@"_s;
    bool number = false;
    text.toDouble(&number);
    if (!text.isEmpty() && !number && formulaStart.contains(text.front()))
        return u'\'' + text;
    return text;
}

QString readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The numbers from..to into a table of one column n, in one statement.
void insertNumbers(TCommand &cmd, const QString &table, int from, int to)
{
    const sqlserverstatements::Unrecorded testsOwn; // the test's rows, in one statement
    cmd.executeDirect(
        cmd.connection()->dialect().backend() == Backend::Postgres
            ? u"insert into %1 (n) select generate_series(%2, %3)"_s.arg(table).arg(from).arg(to)
            : u"insert into %1 (n) with recursive s(n) as (select %2 union all select n + 1 from s "
              "where n < %3) select n from s"_s.arg(table)
                  .arg(from)
                  .arg(to));
}

ExportRequest request(ExportFormat format, const QString &fileName)
{
    ExportRequest r;
    r.format = format;
    r.fileName = fileName;
    r.sheetName = u"فهرست بليت"_s;
    r.columns = kColumns;
    return r;
}

} // namespace

class TestListExport : public QObject
{
    Q_OBJECT

private slots:
    void csvHoldsWhatTheGridShows_data();
    void csvHoldsWhatTheGridShows();
    void xlsxHoldsWhatTheGridShows_data() { dbtest::addBackendColumn(); }
    void xlsxHoldsWhatTheGridShows();
    void xlsxSpillsOntoFurtherSheets();
    void longListReadInBoundedMemory();
    void stoppedOrFailedExportLeavesTheFile_data();
    void stoppedOrFailedExportLeavesTheFile();
    void listCountedOnDemandWrittenWhole_data() { dbtest::addBackendColumn(); }
    void listCountedOnDemandWrittenWhole();
    void longListStoppedEarlyEndsItsRead_data() { dbtest::addBackendColumn(); }
    void longListStoppedEarlyEndsItsRead();
    void rowsOnlyTheListsConnectionSeesWrittenWhole_data();
    void rowsOnlyTheListsConnectionSeesWrittenWhole();
    void anotherStationWritesDuringTheExport_data();
    void anotherStationWritesDuringTheExport();
    void serialsAreTextAsTheirListsSay_data() { dbtest::addBackendColumn(); }
    void serialsAreTextAsTheirListsSay();
    void fullDiskIsToldInPersian_data();
    void fullDiskIsToldInPersian();
    void systemErrorsInPersian_data();
    void systemErrorsInPersian();
    void fileNameTakesTheFormatsExtension_data();
    void fileNameTakesTheFormatsExtension();
};

void TestListExport::csvHoldsWhatTheGridShows_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("paged");
    for (const QString &backend : dbtest::backends()) {
        QTest::newRow(qPrintable(backend + u" snapshot"_s)) << backend << false;
        QTest::newRow(qPrintable(backend + u" paged, filtered, sorted"_s)) << backend << true;
    }
}

// Every row, in the list's order and filter, page after page; the progress is told up to the
// last row.
void TestListExport::csvHoldsWhatTheGridShows()
{
    QFETCH(QString, backend);
    QFETCH(bool, paged);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));

    std::unique_ptr<TRowSource> rows;
    if (paged) {
        auto *list = new TPagedDataSet(db.connection());
        list->setSource(
            {{u"id"_s, {}}, {u"name"_s, {}}, {u"n"_s, {}}, {u"Ticknum"_s, {}}, {u"artdate"_s, {}}},
            u"items"_s);
        list->setFilter(u"id > :low"_s, {{u"low"_s, 30}});
        list->setOrder({TOrderKey(u"id"_s)});
        list->setPageSize(kPage);
        rows.reset(list);
        QVERIFY_SQL(list->open());
        QVERIFY_SQL(list->setSort(u"n DESC"_s));
    } else {
        auto *list = new TDataSet(db.connection());
        list->setSQL(u"select * from items order by id"_s);
        rows.reset(list);
        QVERIFY_SQL(list->open());
    }
    const int expectedRows = paged ? kRows - 30 : kRows;
    QCOMPARE(rows->recordCount(), expectedRows);

    const QString file = db.folder() + u"list.csv"_s;
    ExportRequest r = request(ExportFormat::Csv, file);
    qint64 lastDone = -1;
    int told = 0;
    r.progress = [&](qint64 done, qint64 total) {
        lastDone = done;
        ++told;
        return total == expectedRows;
    };
    qint64 written = 0;
    QVERIFY_SQL(written = exportList(*rows, r));
    QCOMPARE(written, qint64(expectedRows));
    QCOMPARE(lastDone, qint64(expectedRows));
    QVERIFY(told >= 2);

    bool bom = false;
    const QList<QStringList> read = readCsv(file, &bom);
    QVERIFY(bom);
    QList<QStringList> expected = shown(*rows, kColumns);
    for (QStringList &line : expected)
        for (QString &cell : line)
            cell = csvShown(cell);
    QCOMPARE(read.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(read.at(i), expected.at(i));
    QVERIFY(readAll(file).contains(u"9223372036854775807"_s));
    QVERIFY(readAll(file).contains(u"\"\"\"کیان\"\"\""_s));
}

// Serials are exact text, counts are numbers, dates the Persian text, nulls empty cells; the
// sheet reads right to left under its Persian name.
void TestListExport::xlsxHoldsWhatTheGridShows()
{
    QFETCH(QString, backend);
    if (!haveOpenpyxl())
        QSKIP("python3-openpyxl is not installed: the XLSX read-back needs it "
              "(tools/install-deps.sh installs it)");
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    TPagedDataSet list(db.connection());
    list.setSource(
        {{u"id"_s, {}}, {u"name"_s, {}}, {u"n"_s, {}}, {u"Ticknum"_s, {}}, {u"artdate"_s, {}}},
        u"items"_s);
    list.setOrder({TOrderKey(u"id"_s, true)});
    list.setPageSize(kPage);
    QVERIFY_SQL(list.open());

    const QString file = db.folder() + u"list.xlsx"_s;
    QVERIFY_SQL(exportList(list, request(ExportFormat::Xlsx, file)));
    const QJsonArray sheets = readXlsx(file);
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    QCOMPARE(sheet.value(u"name"_s).toString(), u"فهرست بليت"_s);
    QVERIFY(sheet.value(u"rtl"_s).toBool());
    const QJsonArray rows = sheet.value(u"rows"_s).toArray();
    QCOMPARE(rows.size(), kRows + 1);

    const QList<QStringList> expected = shown(list, kColumns);
    for (int r = 0; r <= kRows; ++r) {
        const QJsonArray cells = rows.at(r).toArray();
        for (int c = 0; c < kColumns.size(); ++c) {
            const QJsonValue cell = cells.at(c);
            const QString want = expected.at(r).at(c);
            if (want.isEmpty()) {
                QVERIFY2(cell.isNull(), qPrintable(u"row %1 column %2"_s.arg(r).arg(c)));
                continue;
            }
            const QJsonObject o = cell.toObject();
            const QString type = o.value(u"t"_s).toString();
            // Counts are numbers; every other cell is text, serials too.
            const bool number = r > 0 && kColumns.at(c).field == u"n"_s;
            QCOMPARE(type, number ? u"int"_s : u"str"_s);
            const QString got =
                number ? QString::number(o.value(u"v"_s).toInteger()) : o.value(u"v"_s).toString();
            QCOMPARE(got, want);
        }
    }
    // The largest serial, first in descending order, came through every digit.
    QCOMPARE(rows.at(1).toArray().at(0).toObject().value(u"v"_s).toString(),
             u"9223372036854775807"_s);
}

// A list longer than a sheet goes on to further sheets, each with the titles again (a list of
// a million tickets does not fit on one sheet).
void TestListExport::xlsxSpillsOntoFurtherSheets()
{
    if (!haveOpenpyxl())
        QSKIP("python3-openpyxl is not installed: the XLSX read-back needs it "
              "(tools/install-deps.sh installs it)");
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    TPagedDataSet list(db.connection());
    list.setSource({{u"id"_s, {}}}, u"items"_s);
    list.setOrder({TOrderKey(u"id"_s)});
    list.setPageSize(kPage);
    QVERIFY_SQL(list.open());
    ExportRequest r = request(ExportFormat::Xlsx, db.folder() + u"spill.xlsx"_s);
    r.columns = {{u"id"_s, u"id"_s, 0}};
    r.rowsPerSheet = 100;
    QVERIFY_SQL(exportList(list, r));

    const QJsonArray sheets = readXlsx(r.fileName);
    QCOMPARE(sheets.size(), 3);
    qint64 next = 1;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject sheet = sheets.at(i).toObject();
        QCOMPARE(sheet.value(u"name"_s).toString(),
                 i == 0 ? u"فهرست بليت"_s : u"فهرست بليت %1"_s.arg(i + 1));
        const QJsonArray rows = sheet.value(u"rows"_s).toArray();
        QCOMPARE(rows.size(), i < 2 ? 101 : kRows - 200 + 1);
        QCOMPARE(rows.at(0).toArray().at(0).toObject().value(u"v"_s).toString(), u"id"_s);
        for (int row = 1; row < rows.size(); ++row)
            QCOMPARE(rows.at(row).toArray().at(0).toObject().value(u"v"_s).toInteger(), next++);
    }
    QCOMPARE(next, qint64(kRows + 1));
}

// A paged list exported from end to end holds a few pages at a time, not every row it read
// (which would also make each page's merge cost as much as the rows read so far).
void TestListExport::longListReadInBoundedMemory()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Empty);
    TCommand cmd(db.connection());
    const sqlserverstatements::Unrecorded testsOwn; // a stock of the test's own, in one statement
    QVERIFY_SQL(cmd.executeDirect(u"create table big (n int)"_s));
    QVERIFY_SQL(cmd.executeDirect(u"insert into big with recursive s(n) as (select 1 union all "
                                  "select n + 1 from s where n < 20000) select n from s"_s));
    TPagedDataSet list(db.connection());
    list.setSource({{u"n"_s, {}}}, u"big"_s);
    list.setOrder({TOrderKey(u"n"_s)});
    list.setPageSize(50);
    QVERIFY_SQL(list.open());
    ExportRequest r = request(ExportFormat::Csv, db.folder() + u"big.csv"_s);
    r.columns = {{u"n"_s, u"n"_s, 0}};
    int most = 0;
    r.progress = [&](qint64, qint64) {
        most = std::max(most, list.cachedRows());
        return true;
    };
    QCOMPARE(exportList(list, r), qint64(20000));
    QVERIFY2(most <= 3100, qPrintable(QString::number(most)));
    bool bom = false;
    const QList<QStringList> read = readCsv(r.fileName, &bom);
    QCOMPARE(read.size(), 20001);
    QCOMPARE(read.last(), QStringList{u"20000"_s});
}

void TestListExport::stoppedOrFailedExportLeavesTheFile_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("how");
    for (const QString &backend : dbtest::backends()) {
        for (int format : {int(ExportFormat::Csv), int(ExportFormat::Xlsx)}) {
            const QString f = format == int(ExportFormat::Csv) ? u"csv"_s : u"xlsx"_s;
            for (const QString &how : {u"stopped"_s, u"list fails"_s, u"no folder"_s})
                QTest::newRow(qPrintable(backend + u' ' + f + u' ' + how))
                    << backend << format << how;
        }
    }
}

// Stopped half way, a list whose table went away under it (read as empty cells by a grid, a
// failure here), or a folder that does not exist: the earlier file keeps its content and no
// part of the new one is left beside it.
void TestListExport::stoppedOrFailedExportLeavesTheFile()
{
    QFETCH(QString, backend);
    QFETCH(int, format);
    QFETCH(QString, how);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    TPagedDataSet list(db.connection());
    list.setSource({{u"id"_s, {}}, {u"name"_s, {}}}, u"items"_s);
    list.setOrder({TOrderKey(u"id"_s)});
    list.setPageSize(kPage);
    QVERIFY_SQL(list.open());

    const QString folder = how == u"no folder"_s ? db.folder() + u"gone/"_s : db.folder();
    const QString file = folder + u"list.out"_s;
    if (how != u"no folder"_s) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier export");
    }
    const QStringList before = QDir(db.folder()).entryList(QDir::Files);
    ExportRequest r = request(ExportFormat(format), file);
    r.columns = {{u"id"_s, u"id"_s, 0}, {u"name"_s, u"name"_s, 0}};
    r.progress = [&](qint64 done, qint64) {
        if (how == u"list fails"_s && done >= 100)
            TCommand(db.connection()).executeDirect(u"drop table items"_s);
        return how != u"stopped"_s || done < 100;
    };
    bool cancelled = false, failed = false, dbFailed = false;
    try {
        exportList(list, r);
    } catch (const ExportCancelled &) {
        cancelled = true;
    } catch (const ExportError &e) {
        failed = true;
        QVERIFY2(e.message().contains(u"list.out"_s), qPrintable(e.message()));
    } catch (const DbError &) {
        dbFailed = true;
    }
    QCOMPARE(cancelled, how == u"stopped"_s);
    QCOMPARE(dbFailed, how == u"list fails"_s);
    QCOMPARE(failed, how == u"no folder"_s);
    if (how != u"no folder"_s)
        QCOMPARE(readAll(file), u"earlier export"_s);
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files), before);
}

// A list that counts itself as it is read (the void list) is written to its last row, and the
// export says so.
void TestListExport::listCountedOnDemandWrittenWhole()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    TCommand cmd(db.connection());
    {
        const sqlserverstatements::Unrecorded testsOwn; // the test's rows, in one statement
        QVERIFY_SQL(cmd.executeDirect(u"create table big (n int)"_s));
        QVERIFY_SQL(
            cmd.executeDirect(db.connection()->dialect().backend() == Backend::Postgres
                                  ? u"insert into big select generate_series(1, 3000)"_s
                                  : u"insert into big with recursive s(n) as (select 1 union all "
                                    "select n + 1 from s where n < 3000) select n from s"_s));
    }
    TPagedDataSet list(db.connection());
    list.setSource({{u"n"_s, {}}}, u"big"_s);
    list.setOrder({TOrderKey(u"n"_s)});
    list.setPageSize(50);
    list.setCountOnDemand(true);
    QVERIFY_SQL(list.open());
    QVERIFY(list.recordCount() < 3000); // the grid has counted its first pages only
    ExportRequest r = request(ExportFormat::Csv, db.folder() + u"big.csv"_s);
    r.columns = {{u"n"_s, u"n"_s, 0}};
    qint64 total = 0;
    r.progress = [&](qint64, qint64 all) {
        total = all;
        return true;
    };
    qint64 written = 0;
    QVERIFY_SQL(written = exportList(list, r));
    QCOMPARE(written, qint64(3000));
    QCOMPARE(total, qint64(3000));
    bool bom = false;
    const QList<QStringList> read = readCsv(r.fileName, &bom);
    QCOMPARE(read.size(), 3001);
    for (int i = 1; i <= 3000; ++i)
        QCOMPARE(read.at(i), QStringList{QString::number(i)});
}

// A long list stopped at its start (the rows still coming from the server) leaves no file and
// ends its read: the connection writes again at once, and the list is written whole after.
void TestListExport::longListStoppedEarlyEndsItsRead()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    constexpr int rows = 60000;
    TCommand cmd(db.connection());
    QVERIFY_SQL(cmd.executeDirect(u"create table big (n int)"_s));
    QVERIFY_SQL(insertNumbers(cmd, u"big"_s, 1, rows));
    TPagedDataSet list(db.connection());
    list.setSource({{u"n"_s, {}}}, u"big"_s);
    list.setOrder({TOrderKey(u"n"_s)});
    QVERIFY_SQL(list.open());
    ExportRequest r = request(ExportFormat::Csv, db.folder() + u"big.csv"_s);
    r.columns = {{u"n"_s, u"n"_s, 0}};
    r.progress = [](qint64 done, qint64) { return done == 0; };
    QVERIFY_EXCEPTION_THROWN(exportList(list, r), ExportCancelled);
    QVERIFY(!QFile::exists(r.fileName));
    QVERIFY(!ReadTransaction::reading(db.connection()));
    QVERIFY_SQL(WriteTransaction(db.connection()).commit());

    // Written whole after, as the list stood when the export began, while another station
    // takes rows away and adds others.
    auto second = db.openSecondConnection();
    QVERIFY2(second, qPrintable(db.errorText()));
    int writes = 0;
    r.progress = [&](qint64 done, qint64) {
        if (done > 0 && writes < 10) {
            TCommand other(second.get());
            other.execute(u"delete from big where n=:n"_s, {{u"n"_s, rows - writes}});
            other.execute(u"insert into big (n) values (:n)"_s, {{u"n"_s, -writes}});
            ++writes;
        }
        return true;
    };
    qint64 written = 0;
    QVERIFY_SQL(written = exportList(list, r));
    QCOMPARE(writes, 10);
    QCOMPARE(written, qint64(rows));
    bool bom = false;
    const QList<QStringList> read = readCsv(r.fileName, &bom);
    QCOMPARE(read.size(), rows + 1);
    for (int i = 1; i <= rows; ++i)
        QCOMPARE(read.at(i), QStringList{QString::number(i)});
}

void TestListExport::rowsOnlyTheListsConnectionSeesWrittenWhole_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("temporary");
    for (const QString &backend : dbtest::backends()) {
        QTest::newRow(qPrintable(backend + u", a temporary table"_s)) << backend << true;
        QTest::newRow(qPrintable(backend + u", rows of a write not yet committed"_s))
            << backend << false;
    }
}

// A list of rows that only its own connection sees (a temporary table of that connection, rows
// of its write still open) is written whole all the same: no other connection reads it.
void TestListExport::rowsOnlyTheListsConnectionSeesWrittenWhole()
{
    QFETCH(QString, backend);
    QFETCH(bool, temporary);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    const QString table = temporary ? u"#part"_s : u"part"_s;
    TCommand cmd(db.connection());
    QVERIFY_SQL(cmd.executeDirect(u"create table "_s + table + u" (n int)"_s));
    // Longer than a list read on the window's connection alone.
    int rows = 30000;
    QVERIFY_SQL(insertNumbers(cmd, table, 1, rows));
    std::optional<WriteTransaction> write;
    if (!temporary) {
        QVERIFY_SQL(write.emplace(db.connection()));
        QVERIFY_SQL(insertNumbers(cmd, table, rows + 1, rows + 40));
        rows += 40;
    }
    TPagedDataSet list(db.connection());
    list.setSource({{u"n"_s, {}}}, table);
    list.setOrder({TOrderKey(u"n"_s)});
    list.setPageSize(50);
    QVERIFY_SQL(list.open());
    ExportRequest r = request(ExportFormat::Csv, db.folder() + u"part.csv"_s);
    r.columns = {{u"n"_s, u"n"_s, 0}};
    qint64 written = 0;
    QVERIFY_SQL(written = exportList(list, r));
    QCOMPARE(written, qint64(rows));
    bool bom = false;
    const QList<QStringList> read = readCsv(r.fileName, &bom);
    QCOMPARE(read.size(), rows + 1);
    for (int i = 1; i <= rows; ++i)
        QCOMPARE(read.at(i), QStringList{QString::number(i)});
}

void TestListExport::anotherStationWritesDuringTheExport_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("onDemand");
    for (const QString &backend : dbtest::backends()) {
        QTest::newRow(qPrintable(backend)) << backend << false;
        QTest::newRow(qPrintable(backend + u", counted on demand"_s)) << backend << true;
    }
}

// Another station adds and removes rows of the list while it is written: the file holds the
// list as it stood when the export began, every row of it once, and nothing else.
void TestListExport::anotherStationWritesDuringTheExport()
{
    QFETCH(QString, backend);
    QFETCH(bool, onDemand);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    auto second = db.openSecondConnection();
    QVERIFY2(second, qPrintable(db.errorText()));
    TPagedDataSet list(db.connection());
    list.setSource({{u"id"_s, {}}, {u"name"_s, {}}}, u"items"_s);
    list.setOrder({TOrderKey(u"name"_s), TOrderKey(u"id"_s)});
    list.setPageSize(kPage);
    list.setCountOnDemand(onDemand);
    QVERIFY_SQL(list.open());
    TDataSet before(db.connection());
    before.setSQL(u"select id from items order by name, id"_s);
    QVERIFY_SQL(before.open());
    QStringList expected{u"id"_s};
    for (before.first(); !before.eof(); before.next())
        expected << before.field(0).toString();

    ExportRequest r = request(ExportFormat::Csv, db.folder() + u"moving.csv"_s);
    r.columns = {{u"id"_s, u"id"_s, 0}};
    int writes = 0;
    r.progress = [&](qint64 done, qint64) {
        if (done > 0 && writes < 20) {
            // Rows before, among and after those written so far, and rows not yet written gone.
            TCommand other(second.get());
            for (const QString &name : {u"آ"_s, u"پرند"_s, u"ی"_s})
                other.execute(u"insert into items (id, name, n) values (:id, :name, 1)"_s,
                              {{u"id"_s, qint64(1000 + writes)}, {u"name"_s, name}});
            other.execute(u"delete from items where id=:id"_s, {{u"id"_s, qint64(kRows - writes)}});
            ++writes;
        }
        return true;
    };
    qint64 written = 0;
    try {
        written = exportList(list, r);
    } catch (const DbError &e) {
        QFAIL(qPrintable(dbtest::describe(e)));
    }
    QVERIFY(writes > 3);
    bool bom = false;
    QList<QStringList> read = readCsv(r.fileName, &bom);
    QStringList ids;
    for (const QStringList &line : std::as_const(read))
        ids << line.value(0);
    QCOMPARE(written, qint64(ids.size() - 1));
    QCOMPARE(ids, expected);
}

// Which columns hold serials comes from the list: a sheet keeps a 16-digit gap bound of the
// missing-number list and a 19-digit one as text, digit for digit, and so the void list's
// serials; a count stays a number. (The void list's ticket lies in the first entry's range: a
// serial the stock holds is not missing.)
void TestListExport::serialsAreTextAsTheirListsSay()
{
    QFETCH(QString, backend);
    if (!haveOpenpyxl())
        QSKIP("python3-openpyxl is not installed: the XLSX read-back needs it "
              "(tools/install-deps.sh installs it)");
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TCommand cmd(db.connection());
    const QList<QList<qint64>> entries = {{4000000000000001LL, 4000000000000050LL},
                                          {4000000000000101LL, 4000000000000150LL},
                                          {9223372036854770001LL, 9223372036854770010LL},
                                          {9223372036854775001LL, 9223372036854775010LL}};
    for (qsizetype i = 0; i < entries.size(); ++i)
        QVERIFY_SQL(cmd.execute(
            u"insert into Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, Tickfnum, "
            "Ticklnum, artkind, Tnumin) values (:id, '1403/01/05', :k, 'H1', 'CO', :f, :l, 11, "
            ":n)"_s,
            {{u"id"_s, int(i + 1)},
             {u"k"_s, i < 2 ? u"K1"_s : u"K2"_s},
             {u"f"_s, entries.at(i).at(0)},
             {u"l"_s, entries.at(i).at(1)},
             {u"n"_s, int(entries.at(i).at(1) - entries.at(i).at(0) + 1)}}));
    QVERIFY_SQL(cmd.execute(u"insert into Ticketdb (Ticknum, Tkind, Tickercode, custcode, "
                            "serialid, act, waysold) values (4000000000000050, 'K1', 'H1', 'CO', "
                            "1, 11, 0)"_s));

    TDataSet gaps(db.connection());
    QVERIFY_SQL(openSerialGaps(gaps));
    QCOMPARE(gaps.recordCount(), 2);
    ExportRequest r = request(ExportFormat::Xlsx, db.folder() + u"gaps.xlsx"_s);
    r.columns = {{u"gapfirst"_s, u"از شماره"_s, 0},
                 {u"gaplast"_s, u"تا شماره"_s, 0},
                 {u"gapsize"_s, u"تعداد"_s, 0}};
    QVERIFY_SQL(exportList(gaps, r));
    QJsonArray rows = readXlsx(r.fileName).at(0).toObject().value(u"rows"_s).toArray();
    QCOMPARE(rows.size(), 3);
    const auto cell = [&rows](int row, int column) {
        return rows.at(row).toArray().at(column).toObject();
    };
    QCOMPARE(cell(1, 0).value(u"t"_s).toString(), u"str"_s);
    QCOMPARE(cell(1, 0).value(u"v"_s).toString(), u"4000000000000051"_s);
    QCOMPARE(cell(1, 1).value(u"v"_s).toString(), u"4000000000000100"_s);
    QCOMPARE(cell(1, 2).value(u"t"_s).toString(), u"int"_s);
    QCOMPARE(cell(1, 2).value(u"v"_s).toInteger(), 50);
    QCOMPARE(cell(2, 0).value(u"t"_s).toString(), u"str"_s);
    QCOMPARE(cell(2, 0).value(u"v"_s).toString(), u"9223372036854770011"_s);
    QCOMPARE(cell(2, 1).value(u"v"_s).toString(), u"9223372036854775000"_s);

    TPagedDataSet tickets(db.connection());
    setVoidListSource(tickets);
    QVERIFY_SQL(tickets.open());
    r.fileName = db.folder() + u"void.xlsx"_s;
    r.columns = {{u"Ticknum"_s, u"شماره"_s, 0}};
    QVERIFY_SQL(exportList(tickets, r));
    rows = readXlsx(r.fileName).at(0).toObject().value(u"rows"_s).toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(cell(1, 0).value(u"t"_s).toString(), u"str"_s);
    QCOMPARE(cell(1, 0).value(u"v"_s).toString(), u"4000000000000050"_s);
}

void TestListExport::fullDiskIsToldInPersian_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("csv") << int(ExportFormat::Csv);
    QTest::newRow("xlsx") << int(ExportFormat::Xlsx);
}

// A disk that fills up while the file is written: the user reads, in Persian, which file was
// not written and that the disk is full; nothing of the file is left on the disk.
void TestListExport::fullDiskIsToldInPersian()
{
    QFETCH(int, format);
    QTemporaryDir disk;
    QVERIFY(disk.isValid());
    // A file system of one page: only root may make one (a container without the right skips).
    if (QProcess::execute(
            u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=4k"_s, u"tmpfs"_s, disk.path()}) != 0)
        QSKIP("a small file system cannot be mounted here (needs root)");
    const auto unmount = qScopeGuard([&disk] { QProcess::execute(u"umount"_s, {disk.path()}); });

    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    TDataSet rows(db.connection());
    rows.setSQL(u"select * from items order by id"_s);
    QVERIFY_SQL(rows.open());
    const QString name = format == int(ExportFormat::Csv) ? u"list.csv"_s : u"list.xlsx"_s;
    QString message;
    try {
        exportList(rows, request(ExportFormat(format), disk.filePath(name)));
    } catch (const ExportError &e) {
        message = e.message();
    }
    QCOMPARE(message, u"فايل «\u200E"_s + name + u"\u200E» نوشته نشد: فضاي ديسک پر است"_s);
    QVERIFY(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestListExport::systemErrorsInPersian_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full by number") << ENOSPC << QString() << u"فضاي ديسک پر است"_s;
    QTest::newRow("disk full in the system's words, number lost")
        << 0 << QString::fromLocal8Bit(std::strerror(ENOSPC)) << u"فضاي ديسک پر است"_s;
    QTest::newRow("disk failing") << EIO << u"Unknown error"_s << u"خطاي خواندن يا نوشتن ديسک"_s;
    QTest::newRow("no permission")
        << EACCES << QString() << u"اجازه نوشتن در اين پوشه يا فايل نيست"_s;
    QTest::newRow("anything else keeps the system's words")
        << 0 << u"Zip generic error"_s << u"خطاي نوشتن فايل (\u200EZip generic error\u200E)"_s;
}

// Every reason a file is not written is told in Persian with the file named; what the system
// said is kept, left to right, only where no Persian reason says it.
void TestListExport::systemErrorsInPersian()
{
    QFETCH(int, error);
    QFETCH(QString, systemText);
    QFETCH(QString, reason);
    QCOMPARE(fileNotWrittenText(u"/tmp/exp/moves.csv"_s, error, systemText),
             u"فايل «\u200Emoves.csv\u200E» نوشته نشد: "_s + reason);
}

void TestListExport::fileNameTakesTheFormatsExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("written");
    const int xlsx = int(ExportFormat::Xlsx), csv = int(ExportFormat::Csv);
    QTest::newRow("workbook named csv") << u"/d/movements.csv"_s << xlsx << u"/d/movements.xlsx"_s;
    QTest::newRow("csv named xlsx") << u"/d/movements.XLSX"_s << csv << u"/d/movements.csv"_s;
    QTest::newRow("no extension") << u"/d/movements"_s << xlsx << u"/d/movements.xlsx"_s;
    QTest::newRow("a dot in the name") << u"/d/list 1403.05"_s << csv << u"/d/list 1403.05.csv"_s;
    QTest::newRow("already right") << u"/d/a.Csv"_s << csv << u"/d/a.Csv"_s;
}

void TestListExport::fileNameTakesTheFormatsExtension()
{
    QFETCH(QString, typed);
    QFETCH(int, format);
    QFETCH(QString, written);
    QCOMPARE(exportFileName(typed, ExportFormat(format)), written);
}

QTEST_GUILESS_MAIN(TestListExport)
#include "tst_listexport.moc"
