// Every grid offers its rows to a spreadsheet file; the file holds what the grid shows, in its
// column order, order and filter.
#include "base/datau.h"
#include "base/strtools.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "export/exportmenu.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "stock/Tickdoneu.h"
#include "stock/voidTicketu.h"
#include "support/dbfixture.h"
#include "support/exportread.h"
#include "support/sqlserverstatements.h"
#include "support/windowtest.h"
#include "widgets/listwindow.h"
#include "widgets/statustext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace exporttest;

namespace {

// What a grid shows: its titles, then every row's cells as text, in the grid's column order.
QList<QStringList> gridText(const QTableView *grid)
{
    const QAbstractItemModel *model = grid->model();
    const QHeaderView *header = grid->horizontalHeader();
    QList<QStringList> out;
    QStringList titles;
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        columns << logical;
        titles << model->headerData(logical, Qt::Horizontal).toString();
    }
    out << titles;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList line;
        for (int c : columns)
            line << model->index(row, c).data().toString();
        out << line;
    }
    return out;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Answers the save dialog with `file` (or cancels it when empty) and every message with OK.
struct SaveAnswer
{
    QString file;
    QStringList messages;
    DialogAnswer operator()(const DialogRequest &r)
    {
        if (r.kind == DialogRequest::SaveFile)
            return {file.isEmpty() ? 0 : 1, file};
        messages << r.text;
        // A question is answered No.
        return {r.buttons.contains(mbYes) ? 7 : 1, {}};
    }
};

} // namespace

class TestExportMenu : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setDialogAnswerer({}); }
    void operationsListFromItsMenu_data() { dbtest::addBackendColumn(); }
    void operationsListFromItsMenu();
    void everyGridOffersIt();
    void cancelledDialogWritesNothing();
    void voidListWrittenWhole_data() { dbtest::addBackendColumn(); }
    void voidListWrittenWhole();
    void fileNameFollowsTheFormat();
};

// The print menu's entry writes the movement list as filtered and ordered, every row of the
// paged list, and the status bar says how many.
void TestExportMenu::operationsListFromItsMenu()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    TCommand cmd(db.connection());
    // More movements than a page of the list, half of them sendings.
    for (int i = 0; i < 600; ++i) {
        const int kind = i % 2 ? 21 : 11;
        QVERIFY_SQL(cmd.execute(
            u"insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,"
            "artkind,Tnumin,Tnumsend,refer) values (:id,'1403/05/01','K9','H9',:ag,:f,:l,:kind,"
            ":tin,:tsend,'R')"_s,
            {{u"id"_s, 1000 + i},
             {u"ag"_s, kind == 21 ? u"A%1"_s.arg(i % 3) : cur.companycode},
             {u"f"_s, qint64(9000000000000000000LL + i * 10)},
             {u"l"_s, qint64(9000000000000000009LL + i * 10)},
             {u"kind"_s, kind},
             {u"tin"_s, kind == 11 ? 10 : 0},
             {u"tsend"_s, kind == 21 ? 10 : 0}}));
        if (i < 3)
            QVERIFY_SQL(cmd.execute(u"insert into custdb(custcode,custname,custkind,kindname) "
                                    "values (:c,'آژانس, نمونه',0,'x')"_s,
                                    {{u"c"_s, u"A%1"_s.arg(i)}}));
    }
    TestWindows windows;
    TTickdoneform form(windows.context());
    SaveAnswer answer{db.folder() + u"movements.csv"_s, {}};
    setDialogAnswerer([&answer](const DialogRequest &r) { return answer(r); });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.kindFilterBox->setCurrentIndex(1); // sendings
    form.applyFilter(u"custcode"_s);
    TDataSet sendings(db.connection());
    sendings.setSQL(u"select count(*) from Tickserialdb inner join custdb on "
                    "Tickserialdb.custcode=custdb.custcode where artkind=21"_s);
    QVERIFY_SQL(sendings.open());
    const int listed = sendings.value(0, 0).toInt();
    QVERIFY(listed >= 300);
    QCOMPARE(form.movements->recordCount(), listed);

    QMenu *print = form.menus->actions().first()->menu();
    QAction *csv = actionNamed(print, u"ذخيره در فايل CSV"_s);
    QVERIFY(csv);
    QVERIFY(actionNamed(print, u"ذخيره در فايل اکسل"_s));
    csv->trigger();

    bool bom = false;
    const QList<QStringList> read = readCsv(answer.file, &bom);
    QVERIFY(bom);
    QCOMPARE(read, gridText(form.movementGrid));
    QCOMPARE(read.size(), listed + 1);
    QVERIFY(answer.messages.isEmpty());
    // The count with its thousands apart; the path left to right inside the Persian sentence,
    // so that its slashes stay where they are.
    QCOMPARE(statusText(&form), u"%1 رديف در فايل \u200E%2\u200E ذخيره شد"_s.arg(
                                    countText(listed), QDir::toNativeSeparators(answer.file)));
}

// A workbook asked for under a CSV name is written under the workbook's name; a file of that
// name is replaced only once the user agrees.
void TestExportMenu::fileNameFollowsTheFormat()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    QWidget window;
    QTableView *grid =
        TListWindow::makeGrid(&window, u"grid"_s, TListWindow::Selection::SingleRow, {});
    TDataSet parties(db.connection());
    parties.setSQL(u"select custcode from custdb"_s);
    QVERIFY_SQL(parties.open());
    TListWindow::showRows(grid, &parties, {{u"custcode"_s, u"کد"_s, 60, true}});

    SaveAnswer answer{db.folder() + u"movements.csv"_s, {}};
    setDialogAnswerer([&answer](const DialogRequest &r) { return answer(r); });
    QCOMPARE(exportGrid(grid, ExportFormat::Xlsx), qint64(parties.recordCount()));
    QVERIFY(!QFile::exists(db.folder() + u"movements.csv"_s));
    QFile book(db.folder() + u"movements.xlsx"_s);
    QVERIFY(book.open(QIODevice::ReadOnly));
    QVERIFY(book.read(2) == "PK"); // a zip, as every workbook is
    book.close();
    QVERIFY(answer.messages.isEmpty());

    // Again: the workbook of that name now exists, and the answer to replacing it is No.
    const qint64 size = book.size();
    QCOMPARE(exportGrid(grid, ExportFormat::Xlsx), qint64(-1));
    QCOMPARE(answer.messages.size(), 1);
    QVERIFY2(answer.messages.first().contains(u"movements.xlsx"_s),
             qPrintable(answer.messages.first()));
    QCOMPARE(QFileInfo(book).size(), size);
}

// A list window's grid and a picker's grid both carry the menu; the file follows the grid's
// column order and leaves hidden columns out.
void TestExportMenu::everyGridOffersIt()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    SaveAnswer answer{db.folder() + u"parties.csv"_s, {}};
    setDialogAnswerer([&answer](const DialogRequest &r) { return answer(r); });

    TestWindows windows;
    Tcustlistform picker(windows.context());
    auto *pickerGrid = picker.findChild<QTableView *>(u"DBGrid"_s);
    QVERIFY(pickerGrid);
    QCOMPARE(pickerGrid->contextMenuPolicy(), Qt::CustomContextMenu);

    QWidget window;
    QTableView *grid =
        TListWindow::makeGrid(&window, u"grid"_s, TListWindow::Selection::SingleRow, {});
    TDataSet parties(db.connection());
    parties.setSQL(u"select custcode, custname, custkind from custdb order by custcode"_s);
    QVERIFY_SQL(parties.open());
    TListWindow::showRows(grid, &parties,
                          {{u"custcode"_s, u"کد"_s, 60, true},
                           {u"custname"_s, u"نام"_s, 150, false},
                           {u"custkind"_s, u"نوع"_s, 40, true}});
    QCOMPARE(grid->contextMenuPolicy(), Qt::CustomContextMenu);
    grid->horizontalHeader()->moveSection(1, 0); // the name first
    grid->setColumnHidden(2, true);

    const QList<ExportColumn> columns = gridColumns(grid);
    QCOMPARE(columns.size(), 2);
    QCOMPARE(columns.at(0).field, u"custname"_s);
    QCOMPARE(columns.at(1).field, u"custcode"_s);
    QCOMPARE(exportGrid(grid, ExportFormat::Csv), qint64(parties.recordCount()));
    bool bom = false;
    QCOMPARE(readCsv(answer.file, &bom), gridText(grid));
    QVERIFY(parties.recordCount() > 0);
}

// A cancelled file dialog writes nothing and says nothing; a grid with no list says so.
void TestExportMenu::cancelledDialogWritesNothing()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    SaveAnswer answer;
    setDialogAnswerer([&answer](const DialogRequest &r) { return answer(r); });
    QWidget window;
    QTableView *grid =
        TListWindow::makeGrid(&window, u"grid"_s, TListWindow::Selection::SingleRow, {});
    TDataSet parties(db.connection());
    TListWindow::showRows(grid, &parties, {{u"custcode"_s, u"کد"_s, 60, true}});
    QCOMPARE(exportGrid(grid, ExportFormat::Xlsx), qint64(-1));
    QCOMPARE(answer.messages, QStringList{u"فهرستي براي ذخيره نيست"_s});

    parties.setSQL(u"select custcode from custdb"_s);
    QVERIFY_SQL(parties.open());
    answer.messages.clear();
    QCOMPARE(exportGrid(grid, ExportFormat::Xlsx), qint64(-1));
    QVERIFY(answer.messages.isEmpty());
    QVERIFY(QDir(db.folder()).entryList({u"*.xlsx"_s}).isEmpty());
}

// The void list, which opens on its first tickets and counts only its first pages, is written
// to its last unsold ticket, and the status bar says how many the file holds.
void TestExportMenu::voidListWrittenWhole()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    {
        const sqlserverstatements::Unrecorded testsOwn; // the tickets made in one statement
        QVERIFY_SQL(
            TCommand(db.connection())
                .executeDirect(
                    db.connection()->dialect().backend() == Backend::Postgres
                        ? u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,"
                          "act,waysold,void) select n,'T1','AIR1','C1',1,11,0,0 from "
                          "generate_series(7000000, 7002999) n"_s
                        : u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,"
                          "act,waysold,void) with recursive s(n) as (select 7000000 union "
                          "all select n + 1 from s where n < 7002999) select n,'T1','AIR1',"
                          "'C1',1,11,0,0 from s"_s));
    }
    const int unsold =
        dbtest::scalar(db.connection(), u"select count(*) from Ticketdb where waysold=0"_s).toInt();
    QVERIFY(unsold >= 3000);
    SaveAnswer answer{db.folder() + u"void.csv"_s, {}};
    setDialogAnswerer([&answer](const DialogRequest &r) { return answer(r); });
    TestWindows windows;
    TvoidTicketform form(windows.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.tickets->recordCount() < unsold); // counted as far as shown
    QCOMPARE(exportGrid(form.ticketGrid, ExportFormat::Csv), qint64(unsold));
    bool bom = false;
    const QList<QStringList> read = readCsv(answer.file, &bom);
    QCOMPARE(read.size(), unsold + 1);
    QCOMPARE(read.last().first(), u"7002999"_s);
    QVERIFY(answer.messages.isEmpty());
    QCOMPARE(statusText(&form), u"%1 رديف در فايل \u200E%2\u200E ذخيره شد"_s.arg(
                                    countText(unsold), QDir::toNativeSeparators(answer.file)));
}

QTEST_MAIN(TestExportMenu)
#include "tst_exportmenu.moc"
