/*
 * Drives the window of ticket registrations through real key presses and mouse clicks, and checks
 * what it lists, deletes, finds and stores in a database created for the test. Most cases build a
 * Fixture, which fills Ticketagdb, opens the window, and then reads the result from two sides: the
 * window's own datasets, and the table itself through a separate query. Dialogs are not answered
 * by hand: a recorder supplies the answers and keeps the texts for comparison. The signed-in user
 * in cur is global and outlives a test, so it has to be set before a window opens. Cases with
 * backend rows run on SQLite and PostgreSQL, the others on SQLite alone.
 */
#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "reports/Tickagu.h"
#include "stock/Tickdoneu.h"
#include "support/dbfixture.h"
#include "support/sqlserverstatements.h"
#include "support/windowtest.h"
#include "widgets/statustext.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Compared character for character with the dialog's text, so the trailing space and the Arabic
// form of yeh are part of the message.
const QString msgHasOperations = u"رکورد مورد نظر داراي عمليات مي باشد "_s;
const QString msgConfirmDelete = u"آیا رکورد حذف شود ؟"_s;

// One registration: serial, kind, holder, agency, sold mark.
struct Reg
{
    qint64 num;
    QString kind;
    QString holder;
    QString agency;
    // 0 is a registration without operations, which may be deleted; 1 makes the delete end in
    // msgHasOperations before any question is asked.
    int waysold;
};

// The window on a fresh database holding the given registrations, shown and active, opened by
// an administrator.
class Fixture : public WindowUnderTest<TTickagForm>
{
public:
    // The tests call this before open(), so that the window's first listing already holds the
    // rows. Nothing stops duplicates: two equal Regs become two equal rows, which the delete tests
    // rely on.
    void add(const QList<Reg> &regs)
    {
        for (const Reg &r : regs)
            exec(u"insert into Ticketagdb (Ticknum,Tkind,Tickercode,custcode,waysold) values "
                 "(:n,:k,:h,:a,:w)"_s,
                 {{u"n"_s, r.num},
                  {u"k"_s, r.kind},
                  {u"h"_s, r.holder},
                  {u"a"_s, r.agency},
                  {u"w"_s, r.waysold}});
    }
    // A sale names its registration by serial and kind only, without agency or holder. The other
    // columns are fixed, so tests tell sales apart by the passenger.
    void addSale(qint64 num, const QString &kind, const QString &passenger)
    {
        exec(u"insert into selw (Ticknum,Tkind,seldate,selercode,name,kind,alcode,flnum,fldate,"
             "sourcecode,destcode,userid) values (:n,:k,'1403/05/12','AG3',:p,'ADT','IR','452',"
             "'1403/05/20','THR','MHD',2)"_s,
             {{u"n"_s, num}, {u"k"_s, kind}, {u"p"_s, passenger}});
    }
    // Hides the base's open() to make the global user an administrator first. This also undoes a
    // right that an earlier test took away.
    bool open()
    {
        cur.useradmin = true;
        return WindowUnderTest::open();
    }
    // The dialogs shown: "question: ..." (the delete's), then "error: ...".
    QStringList shown() const
    {
        // Grouped by type and not by time: the recorder keeps questions and errors in two lists,
        // so the result does not prove which of the two came first.
        QStringList out;
        for (const QString &q : dialogs.otherMessages)
            out << u"question: "_s + q;
        for (const QString &e : dialogs.errors)
            out << u"error: "_s + e;
        return out;
    }
    void clearShown()
    {
        // Only the recorded texts go; the answers prepared for later questions are left as they
        // are.
        dialogs.otherMessages.clear();
        dialogs.errors.clear();
    }

    void exec(const QString &sql, const QVariantMap &params = {})
    {
        TCommand(db.connection()).execute(sql, params);
    }
    QStringList stored()
    {
        // Reads the table with a dataset of its own, so a deletion is proved by the database and
        // not by what the window lists.
        TDataSet ds(db.connection());
        // Ordering by all five columns makes the result repeatable on both backends: rows that
        // still tie are equal in every cell compared.
        ds.setSQL(u"select Ticknum,Tkind,Tickercode,custcode,waysold from Ticketagdb "
                  "order by Ticknum,Tkind,custcode,Tickercode,waysold"_s);
        ds.open();
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << row(ds, true);
        return out;
    }
    // The rows as the list shows them: "serial kind agency sold" (with the holder: "serial kind
    // holder agency sold").
    QStringList listed() const
    {
        QStringList out;
        // Read from the dataset by field name and not from the grid, so the grid's column order
        // plays no part.
        const TPagedDataSet *ds = form->registrations;
        for (int r = 0; r < ds->recordCount(); ++r) {
            QStringList cells;
            for (const char *f : {"Ticknum", "Tkind", "custcode", "waysold"})
                cells << ds->value(r, ds->fieldIndex(QLatin1String(f))).toString();
            out << cells.join(u' ');
        }
        return out;
    }
    // recNo() counts from 1, hence the minus one. On an empty list it is -1, and value(-2) gives
    // an empty string where at() would be out of range.
    QString current() const { return listed().value(form->registrations->recNo() - 1); }
    QStringList passengers() const
    {
        QStringList out;
        TDataSet *sales = form->sales;
        // A closed dataset counts as no passengers, so an empty result alone does not tell whether
        // the sales are open. The names come in the dataset's order; tests with several sales
        // compare only their number.
        if (!sales->active())
            return out;
        for (int r = 0; r < sales->recordCount(); ++r)
            out << sales->value(r, sales->fieldIndex(u"name"_s)).toString();
        return out;
    }
    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        // Null when no widget of the application has the focus. The tests expect DBGrid for the
        // list, Edit1 for the search box and Button3 for the delete button.
        return focus ? focus->objectName() : QString();
    }
    void clickRow(int row)
    {
        // Rows count from 0 here, while recNo() counts from 1. The row must be scrolled into view,
        // since visualRect() is in viewport coordinates and the click goes to the viewport.
        QTableView *grid = form->registrationGrid;
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void clickTitle(int column)
    {
        QHeaderView *header = form->registrationGrid->horizontalHeader();
        // Aims at the middle of the title, because a press near a section's edge would start
        // resizing the column instead of sorting by it.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    void search(const QString &text)
    {
        // F3 goes to the form, as a user would press it from anywhere in the window. Selecting the
        // old text lets the first character typed replace what an earlier search left.
        QTest::keyClick(form.get(), Qt::Key_F3);
        form->serialSearchBox->selectAll();
        // Characters beyond Latin-1 arrive as a Persian keyboard sends them.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, form->serialSearchBox, Qt::Key_unknown, QString(c),
                                {});
        QTest::keyClick(form->serialSearchBox, Qt::Key_Return);
    }

private:
    // Formats the record the dataset stands on, so the caller has to step it. With the holder a
    // row reads "500 K1 H1 A1 0"; without it, "500 K1 A1 0", the same form as listed().
    static QString row(const TDataSet &ds, bool holder)
    {
        QStringList cells{ds.fieldByName(u"Ticknum"_s).toString(),
                          ds.fieldByName(u"Tkind"_s).toString()};
        if (holder)
            cells << ds.fieldByName(u"Tickercode"_s).toString();
        cells << ds.fieldByName(u"custcode"_s).toString()
              << ds.fieldByName(u"waysold"_s).toString();
        return cells.join(u' ');
    }
};

// Runs each case on every backend; PostgreSQL rows skip without a test server.
void newBackendRows(const char *name, const std::function<void(QTestData &)> &fill)
{
    // Adds two rows for a name, such as "sqlite/kind" and "postgres/kind". The backend is streamed
    // first, so the caller must declare the "backend" column before its others and fill must
    // stream the rest in column order. fill runs once per backend.
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        QTestData &row = QTest::newRow(qPrintable(backend + u'/' + QLatin1String(name)));
        row << backend;
        fill(row);
    }
}

// A macro because the checks must return from the test function itself and fx must live in its
// scope. The order matters: create the schema, add the rows, then open the window on them. The
// rows are variadic so that commas inside braces do not split the argument.
#define OPEN_WINDOW(fx, backend, ...)                                                              \
    Fixture fx;                                                                                    \
    QUILLON_CREATE_TEST_DB(fx.db, backend, dbtest::TestDatabase::Schema);                          \
    QVERIFY_SQL(fx.add(__VA_ARGS__));                                                              \
    QVERIFY2(fx.open(), "the window did not become active")

// Two tickets of kind K1 under serial 100 (for agencies A2 and A1), and others around them.
const QList<Reg> someRegistrations = {
    {300, u"K1"_s, u"H1"_s, u"A1"_s, 0},  {100, u"K2"_s, u"H1"_s, u"A3"_s, 1},
    {100, u"K1"_s, u"H1"_s, u"A2"_s, 0},  {100, u"K1"_s, u"H1"_s, u"A1"_s, 0},
    {1234, u"K1"_s, u"H2"_s, u"A2"_s, 1}, {123, u"K1"_s, u"H2"_s, u"A3"_s, 0}};

} // namespace

// QList<Reg> is a column of test data, which Qt stores as a metatype. The macro specializes a Qt
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Reg)

class TickagTest : public QObject
{
    Q_OBJECT

    static void backendRows() { dbtest::addBackendColumn(); }

private slots:
    // Qt Test calls the slot ending in _data first and then runs the test once per row it added.
    // Slots without one run once. backendRows() is no slot, so it is not taken for a test.
    void opensOnTheRegistrationsInSerialOrder_data() { backendRows(); }
    void opensOnTheRegistrationsInSerialOrder();
    void salesFollowTheCurrentRegistration();
    void salesColumnsShowTheirWholeText();
    void titleClickOrdersTiesBySerialAndKind_data();
    void titleClickOrdersTiesBySerialAndKind();
    void deleteRemovesOnlyTheRowShown_data();
    void deleteRemovesOnlyTheRowShown();
    void rowSoldMeanwhileIsKept_data() { backendRows(); }
    void rowSoldMeanwhileIsKept();
    void deleteRefusals_data();
    void deleteRefusals();
    void deletingTheOnlyRegistrationLeavesAnEmptyList();
    void enterInAnEmptySearchBoxPressesNothing();
    void searchExactThenPrefix_data();
    void searchExactThenPrefix();
    void keys();
    void longListCountsTheRestOnceShown();
    void opensFromTheOperationsWindow();
};

void TickagTest::opensOnTheRegistrationsInSerialOrder()
{
    QFETCH(QString, backend);
    // Written out instead of OPEN_WINDOW because the sales must be stored before the window opens
    // and reads those of its first row.
    Fixture fx;
    QUILLON_CREATE_TEST_DB(fx.db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(fx.add(someRegistrations));
    QVERIFY_SQL(fx.addSale(100, u"K1"_s, u"مسافر یک"_s));
    QVERIFY_SQL(fx.addSale(100, u"K2"_s, u"مسافر دو"_s));
    QVERIFY2(fx.open(), "the window did not become active");
    TTickagForm *f = fx.form.get();

    QVERIFY(f->windowTitle().startsWith(u"بليتهاي ساير آژانس ها"_s));
    // Tested as a flag, since a window's state can combine several, such as maximized and active.
    QVERIFY(f->windowState() & Qt::WindowMaximized);
    QVERIFY(f->isSizeGripEnabled());
    QCOMPARE(f->layoutDirection(), Qt::RightToLeft);
    QVERIFY(f->serialSearchBox->text().isEmpty());
    QCOMPARE(fx.focusName(), u"DBGrid"_s);
    // By serial, then kind; the twins of one serial and kind as the other columns order them.
    QCOMPARE(fx.listed(), (QStringList{u"100 K1 A1 0"_s, u"100 K1 A2 0"_s, u"100 K2 A3 1"_s,
                                       u"123 K1 A3 0"_s, u"300 K1 A1 0"_s, u"1234 K1 A2 1"_s}));
    QCOMPARE(f->registrations->recNo(), 1);
    // Serial 100 has a sale under K1 and one under K2. The cursor is on 100 K1, so only the first
    // may show: serial and kind together select the sales.
    QCOMPARE(fx.passengers(), QStringList{u"مسافر یک"_s});

    const QStringList listTitles{u"شماره"_s, u"نوع"_s, u"آژانس"_s, u"رزرو"_s};
    // The title for the date stands at positions 0 and 6, and the fourth title is a single space,
    // so titles are compared by position and not looked up.
    const QStringList saleTitles{u"تاريخ"_s, u"خريدار"_s, u"نام مسافر"_s, u" "_s,    u"هواپيمايي"_s,
                                 u"پرواز"_s, u"تاريخ"_s,  u"مبدأ"_s,      u"مقصد"_s, u"کاربر"_s};
    for (const auto &[grid, titles] :
         {std::pair{f->registrationGrid, listTitles}, std::pair{f->salesGrid, saleTitles}}) {
        // The count comes first: a missing or extra column fails here, and not as a confusing
        // title mismatch further on.
        QCOMPARE(grid->model()->columnCount(), titles.size());
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(grid->model()->headerData(i, Qt::Horizontal).toString(), titles.at(i));
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    QCOMPARE(f->registrationGrid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(f->salesGrid->selectionBehavior(), QAbstractItemView::SelectItems);
    QCOMPARE(f->registrationGrid->palette().color(QPalette::Base), QColor(255, 255, 223));
    QCOMPARE(f->salesGrid->palette().color(QPalette::Base), QColor(252, 249, 207));
    QCOMPARE(f->salesPanel->height(), 97);
    // Enter never falls to a default button.
    QVERIFY(!f->deleteButton->isDefault());
    QVERIFY(!f->deleteButton->autoDefault());
}

// Moves the cursor by click, Ctrl+End and arrow key and checks the sales after each move. A click
// on the row that is already current must read them again too, although the cursor does not move.
void TickagTest::salesFollowTheCurrentRegistration()
{
    OPEN_WINDOW(fx, u"sqlite"_s, someRegistrations);
    QVERIFY_SQL(fx.addSale(100, u"K2"_s, u"مسافر دو"_s));
    QVERIFY_SQL(fx.addSale(1234, u"K1"_s, u"مسافر سه"_s));
    QVERIFY_SQL(fx.addSale(1234, u"K1"_s, u"مسافر چهار"_s));
    QVERIFY(fx.passengers().isEmpty()); // 100 K1 has no sale

    // Index 2 is the third row in serial order, after the two 100 K1 twins.
    fx.clickRow(2);
    QCOMPARE(fx.current(), u"100 K2 A3 1"_s);
    QCOMPARE(fx.passengers(), QStringList{u"مسافر دو"_s});
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(fx.current(), u"1234 K1 A2 1"_s);
    QCOMPARE(fx.passengers().size(), 2);
    // A sale the host records meanwhile shows when the row is clicked again.
    QVERIFY_SQL(fx.addSale(1234, u"K1"_s, u"مسافر پنج"_s));
    fx.clickRow(5);
    QCOMPARE(fx.passengers().size(), 3);
    // One row up from 1234 is 300 K1 A1, which has no sale, so the passengers of the row just left
    // must disappear.
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_Up);
    QVERIFY(fx.passengers().isEmpty());
}

// The short columns of the sales, the blank-titled passenger kind among them, show their whole
// text.
void TickagTest::salesColumnsShowTheirWholeText()
{
    OPEN_WINDOW(fx, u"sqlite"_s, someRegistrations);
    QVERIFY_SQL(fx.exec(u"insert into selw (Ticknum,Tkind,seldate,selercode,name,kind,alcode,"
                        "flnum,fldate,sourcecode,destcode,userid) values (100,'K2','1403/05/12',"
                        "'AG3','مسافر دو','بزرگسال','AIR12','4521','1403/05/20','THR','MHD',2)"_s));
    // The sale was added after the window opened on 100 K1, and this click on 100 K2 brings it
    // into the grid.
    fx.clickRow(2);
    QTableView *sales = fx.form->salesGrid;
    QCOMPARE(sales->model()->rowCount(), 1);
    for (int c = 0; c < sales->model()->columnCount(); ++c) {
        const QString text = sales->model()->index(0, c).data().toString();
        if (text.isEmpty() || c == 2) // the passenger's name takes what is left
            continue;
        // The text is measured in the grid's own font. The 6 pixels on top leave room for the
        // margins inside a cell, without which a text that just fits would be cut short.
        QVERIFY2(sales->columnWidth(c) >= sales->fontMetrics().horizontalAdvance(text) + 6,
                 qPrintable(u"%1 in %2 pixels"_s.arg(text).arg(sales->columnWidth(c))));
    }
}

void TickagTest::titleClickOrdersTiesBySerialAndKind_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");
    newBackendRows("kind", [](QTestData &r) {
        // The clicked column decides first, then serial, then kind. The K2 row therefore comes
        // last although its serial, 100, is the lowest.
        r << 1 << QStringList{u"100 K1 A1 0"_s, u"100 K1 A2 0"_s,  u"123 K1 A3 0"_s,
                              u"300 K1 A1 0"_s, u"1234 K1 A2 1"_s, u"100 K2 A3 1"_s};
    });
    newBackendRows("agency", [](QTestData &r) {
        // A1 holds 100 and 300, A2 holds 100 and 1234, A3 holds 100 and 123: within each agency
        // the serials rise as numbers.
        r << 2 << QStringList{u"100 K1 A1 0"_s,  u"300 K1 A1 0"_s, u"100 K1 A2 0"_s,
                              u"1234 K1 A2 1"_s, u"100 K2 A3 1"_s, u"123 K1 A3 0"_s};
    });
    // Without operations first.
    newBackendRows("sold", [](QTestData &r) {
        // Four rows have mark 0 and two have mark 1, each group by serial. The 100 K1 twins tie on
        // mark, serial and kind, and are expected in agency order.
        r << 3 << QStringList{u"100 K1 A1 0"_s, u"100 K1 A2 0"_s, u"123 K1 A3 0"_s,
                              u"300 K1 A1 0"_s, u"100 K2 A3 1"_s, u"1234 K1 A2 1"_s};
    });
}

void TickagTest::titleClickOrdersTiesBySerialAndKind()
{
    QFETCH(QString, backend);
    QFETCH(int, column);
    QFETCH(QStringList, expected);
    OPEN_WINDOW(fx, backend, someRegistrations);
    // Leaves the first row beforehand, so that recNo() being 1 after the title click shows that
    // sorting moved the cursor back to the top.
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_End, Qt::ControlModifier);

    fx.clickTitle(column);
    QCOMPARE(fx.listed(), expected);
    QCOMPARE(fx.form->registrations->recNo(), 1);
    // Back to serial order by its own title.
    fx.clickTitle(0);
    QCOMPARE(fx.listed().first(), u"100 K1 A1 0"_s);
    QCOMPARE(fx.listed().last(), u"1234 K1 A2 1"_s);
}

void TickagTest::deleteRemovesOnlyTheRowShown_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QList<Reg>>("twins");
    // The row deleted is always 500 K1 H1 A1 without operations.
    newBackendRows("twin with operations", [](QTestData &r) {
        // Same serial, kind and holder: only agency and sold mark tell the twin apart, so a delete
        // by serial and kind would take both.
        r << QList<Reg>{{500, u"K1"_s, u"H1"_s, u"A2"_s, 1}};
    });
    newBackendRows("twins without operations", [](QTestData &r) {
        r << QList<Reg>{{500, u"K1"_s, u"H1"_s, u"A2"_s, 0}, {500, u"K1"_s, u"H2"_s, u"A1"_s, 0}};
    });
    newBackendRows("same agency and holder, with operations", [](QTestData &r) {
        // Only the sold mark differs, so the mark has to take part in choosing the row to delete.
        r << QList<Reg>{{500, u"K1"_s, u"H1"_s, u"A1"_s, 1}};
    });
    // The host's table has no key: two rows alike in every column are two registrations, and
    // one is deleted.
    newBackendRows("an identical twin", [](QTestData &r) {
        r << QList<Reg>{{500, u"K1"_s, u"H1"_s, u"A1"_s, 0}};
    });
    newBackendRows("two identical twins", [](QTestData &r) {
        // Three equal rows are stored with the one shown, and two must remain.
        r << QList<Reg>{{500, u"K1"_s, u"H1"_s, u"A1"_s, 0}, {500, u"K1"_s, u"H1"_s, u"A1"_s, 0}};
    });
}

void TickagTest::deleteRemovesOnlyTheRowShown()
{
    QFETCH(QString, backend);
    QFETCH(QList<Reg>, twins);
    const Reg shown{500, u"K1"_s, u"H1"_s, u"A1"_s, 0};
    // The row shown is inserted after its twins, so it is not simply the first one stored. Serial
    // 700 gives the cursor a different last row to land on after the deletion.
    OPEN_WINDOW(fx, backend, twins + QList<Reg>{shown, {700, u"K1"_s, u"H1"_s, u"A9"_s, 0}});
    QStringList kept;
    QVERIFY_SQL(kept = fx.stored());
    // removeOne() drops a single entry even when several are equal, so identical twins stay in the
    // expected list.
    kept.removeOne(u"500 K1 H1 A1 0"_s);

    // In agency order the row is the first; a deletion lists by serial again, on the last row.
    fx.clickTitle(2);
    QCOMPARE(fx.current(), u"500 K1 A1 0"_s);
    fx.dialogs.answers = {true};
    QTest::mouseClick(fx.form->deleteButton, Qt::LeftButton);

    QCOMPARE(fx.shown(), QStringList{u"question: "_s + msgConfirmDelete});
    // The list shows no holder, so this comparison is what tells H1 from H2 when both have agency
    // A1.
    QCOMPARE(fx.stored(), kept);
    QCOMPARE(fx.listed().size(), kept.size());
    QCOMPARE(fx.current(), u"700 K1 A9 0"_s);
    QCOMPARE(fx.focusName(), u"DBGrid"_s);
    QVERIFY(fx.form->deleteButton->isEnabled());
}

void TickagTest::rowSoldMeanwhileIsKept()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(
        fx, backend,
        (QList<Reg>{{500, u"K1"_s, u"H1"_s, u"A1"_s, 0}, {600, u"K1"_s, u"H1"_s, u"A1"_s, 0}}));
    // Plays the other station on a connection of its own. The lambdas below hold it by reference,
    // so it must live for as long as questions are asked.
    std::unique_ptr<TConnection> host = fx.db.openSecondConnection(u"Host"_s);
    QVERIFY2(host, qPrintable(fx.db.errorText()));
    // The host sells the ticket while the question is on screen, after the window checked it.
    fx.dialogs.whileAsking = [&host] {
        TCommand(host.get()).execute(u"update Ticketagdb set waysold=1 where Ticknum=500"_s);
    };
    fx.dialogs.answers = {true};
    QCOMPARE(fx.current(), u"500 K1 A1 0"_s);
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_Delete);

    QCOMPARE(fx.shown(),
             (QStringList{u"question: "_s + msgConfirmDelete, u"error: "_s + msgHasOperations}));
    // The confirmed delete must find that the row is no longer as it was shown and leave it alone,
    // with its new mark; the neighbour stays untouched.
    QCOMPARE(fx.stored(), (QStringList{u"500 K1 H1 A1 1"_s, u"600 K1 H1 A1 0"_s}));
    // Read afresh: the list shows the sale, the cursor stays on the row.
    QCOMPARE(fx.listed(), (QStringList{u"500 K1 A1 1"_s, u"600 K1 A1 0"_s}));
    QCOMPARE(fx.current(), u"500 K1 A1 1"_s);

    // Deleted by another station meanwhile: the same message, the list without it.
    fx.clearShown();
    fx.dialogs.whileAsking = [&host] {
        TCommand(host.get()).execute(u"delete from Ticketagdb where Ticknum=600"_s);
    };
    fx.dialogs.answers = {true};
    // Down moves from 500 to 600, the row that the other station removes during the question.
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_Down);
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_Delete);
    // Entry 0 is the question and entry 1 the error. value() gives an empty string if no error
    // came, so the comparison fails without reading out of range.
    QCOMPARE(fx.shown().value(1), u"error: "_s + msgHasOperations);
    QCOMPARE(fx.listed(), QStringList{u"500 K1 A1 1"_s});
}

void TickagTest::deleteRefusals_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("waysold");
    QTest::addColumn<bool>("withRight");
    QTest::addColumn<QStringList>("shown");
    newBackendRows("has operations", [](QTestData &r) {
        // An error and no question: the sold mark is checked before the user is asked.
        r << 1 << true << QStringList{u"error: "_s + msgHasOperations};
    });
    newBackendRows("answered No", [](QTestData &r) {
        r << 0 << true << QStringList{u"question: "_s + msgConfirmDelete};
    });
    // An empty list expects silence, neither a question nor an error.
    newBackendRows("without the right", [](QTestData &r) { r << 0 << false << QStringList(); });
}

void TickagTest::deleteRefusals()
{
    QFETCH(QString, backend);
    QFETCH(int, waysold);
    QFETCH(bool, withRight);
    QFETCH(QStringList, shown);
    OPEN_WINDOW(fx, backend, (QList<Reg>{{500, u"K1"_s, u"H1"_s, u"A1"_s, waysold}}));
    // The window was opened by an administrator and the right goes only now, so the delete has to
    // look the rights up at the click and not rely on what held at opening.
    if (!withRight) {
        // Every right but the delete.
        cur.useradmin = false;
        cur.userid = 3;
        QVERIFY_SQL(fx.exec(u"insert into userrolsdb (userid,curact,addright,editright,"
                            "deleteright,openright) values (3,'Tick',1,1,0,1)"_s));
    }
    // Starts the focus away from both the list and the button, so the check below shows where the
    // click itself left it.
    fx.form->serialSearchBox->setFocus();
    // No answer is prepared, and a question without one counts as No.
    QTest::mouseClick(fx.form->deleteButton, Qt::LeftButton);
    QCOMPARE(fx.shown(), shown);
    QCOMPARE(fx.stored().size(), 1);
    QCOMPARE(fx.listed().size(), 1);
    // Refused by right: nothing at all happens, not even the focus moves to the list.
    QCOMPARE(fx.focusName(), withRight ? u"DBGrid"_s : u"Button3"_s);
    QVERIFY(fx.form->deleteButton->isEnabled());
}

// Deletes the one row there is, so no neighbour can take the cursor over: recNo() must become -1
// and the sales must empty with the list.
void TickagTest::deletingTheOnlyRegistrationLeavesAnEmptyList()
{
    OPEN_WINDOW(fx, u"sqlite"_s, (QList<Reg>{{500, u"K1"_s, u"H1"_s, u"A1"_s, 0}}));
    QVERIFY_SQL(fx.addSale(500, u"K1"_s, u"مسافر"_s));
    // Clicking the row that is already current reads in the sale, which was added after opening.
    fx.clickRow(0);
    QCOMPARE(fx.passengers().size(), 1);
    fx.dialogs.answers = {true};
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_Delete);
    QVERIFY(fx.stored().isEmpty());
    QVERIFY(fx.listed().isEmpty());
    QCOMPARE(fx.form->registrations->recNo(), -1);
    QVERIFY(fx.passengers().isEmpty());
    // With nothing listed the delete asks nothing.
    fx.clearShown();
    QTest::mouseClick(fx.form->deleteButton, Qt::LeftButton);
    QVERIFY(fx.shown().isEmpty());
}

void TickagTest::enterInAnEmptySearchBoxPressesNothing()
{
    OPEN_WINDOW(fx, u"sqlite"_s, someRegistrations);
    // The delete button had the focus (and, were it a default button, would now be one).
    QTest::mouseClick(fx.form->deleteButton, Qt::LeftButton);
    QCOMPARE(fx.shown().size(), 1); // answered No
    fx.clearShown();
    // Yes is ready for two questions, so if either key did press the delete button, a row would
    // really go and the count below would show it.
    fx.dialogs.answers = {true, true};
    QTest::keyClick(fx.form.get(), Qt::Key_F3);
    QCOMPARE(fx.focusName(), u"Edit1"_s);
    QTest::keyClick(fx.form->serialSearchBox, Qt::Key_Return);
    // Return and the keypad's Enter are separate key codes, so both are tried.
    QTest::keyClick(fx.form->serialSearchBox, Qt::Key_Enter);

    QVERIFY2(fx.shown().isEmpty(), qPrintable(fx.shown().join(u" | "_s)));
    QCOMPARE(fx.stored().size(), someRegistrations.size());
    QCOMPARE(fx.focusName(), u"Edit1"_s);
    QCOMPARE(fx.form->registrations->recNo(), 1);
    // In a dialog Enter may also accept and close the window, which must not happen here.
    QVERIFY(fx.form->isVisible());
}

void TickagTest::searchExactThenPrefix_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // empty: the cursor stays
    // In agency order 1234 (A2) comes before 123 (A3).
    newBackendRows("exact before an earlier prefix",
                   [](QTestData &r) { r << u"123"_s << u"123 K1 A3 0"_s; });
    // No serial is 12, while 1234 and 123 both begin with it. The first in agency order wins, not
    // the smaller number.
    newBackendRows("prefix, first in list order",
                   [](QTestData &r) { r << u"12"_s << u"1234 K1 A2 1"_s; });
    newBackendRows("prefix of a serial only",
                   [](QTestData &r) { r << u"30"_s << u"300 K1 A1 0"_s; });
    newBackendRows("Persian digits", [](QTestData &r) { r << u"۱۲۳"_s << u"123 K1 A3 0"_s; });
    // The right-to-left mark, the left-to-right mark and the trailing space must drop out, leaving
    // 123.
    newBackendRows("pasted with direction marks",
                   [](QTestData &r) { r << u"\u200F1\u200E23 "_s << u"123 K1 A3 0"_s; });
    newBackendRows("not found", [](QTestData &r) { r << u"99"_s << QString(); });
    // The text has to be refused as a whole. Cut down to its digit it would be the prefix 1 and
    // would move the cursor to 100 K1 A1.
    newBackendRows("not a number", [](QTestData &r) { r << u"1x"_s << QString(); });
}

void TickagTest::searchExactThenPrefix()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    OPEN_WINDOW(fx, backend, someRegistrations);
    fx.clickTitle(2);
    // In agency order index 2 is 100 K1 A2. That is neither the first row nor a result expected by
    // any case, so both a wrong move and a missing one are noticed.
    fx.clickRow(2);
    const QString before = fx.current();
    QCOMPARE(before, u"100 K1 A2 0"_s);

    fx.search(typed);
    QCOMPARE(fx.current(), found.isEmpty() ? before : found);
    QCOMPARE(fx.focusName(), u"DBGrid"_s);
    QVERIFY(fx.shown().isEmpty());
    // A search that finds nothing says so below the list.
    QCOMPARE(statusText(fx.form.get()),
             found.isEmpty() ? u"بليت %1 پيدا نشد"_s.arg(typed) : QString());
}

void TickagTest::keys()
{
    OPEN_WINDOW(fx, u"sqlite"_s, someRegistrations);
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_F3);
    QCOMPARE(fx.focusName(), u"Edit1"_s);
    // Letters are typed into the search box as they are.
    QTest::keyClicks(fx.form->serialSearchBox, u"a1"_s);
    QCOMPARE(fx.form->serialSearchBox->text(), u"a1"_s);
    QTest::keyClick(fx.form->serialSearchBox, Qt::Key_Escape);
    QVERIFY(!fx.form->isVisible());
    // The fixture still owns the form after it is closed, so its datasets can be asked whether
    // closing the window closed them too.
    QVERIFY(!fx.form->registrations->active());
    QVERIFY(!fx.form->sales->active());
}

void TickagTest::longListCountsTheRestOnceShown()
{
    Fixture fx;
    QUILLON_CREATE_TEST_DB(fx.db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    const sqlserverstatements::Unrecorded testsOwn; // a stock of the test's own, in one statement
    // n runs from 1 to 3000, giving serials 7001 to 10000 with marks alternating 1, 0. One
    // statement replaces 3000 single inserts.
    QVERIFY_SQL(fx.exec(u"with recursive s(n) as (select 1 union all select n + 1 from s "
                        "where n < 3000) insert into Ticketagdb (Ticknum,Tkind,Tickercode,"
                        "custcode,waysold) select 7000 + n, 'K1', 'H1', 'A1', n % 2 from s"_s));
    QVERIFY2(fx.open(), "the window did not become active");
    // Opened on its first rows without counting them all.
    TPagedDataSet *list = fx.form->registrations;
    // Must be checked before anything moves to the end of the list, which makes the count known.
    QVERIFY(!list->countKnown());
    QCOMPARE(list->recNo(), 1);
    QCOMPARE(list->fieldByName(u"Ticknum"_s).toLongLong(), 7001);
    // Ctrl+End goes to the last registration; the grid then holds them all.
    QTest::keyClick(fx.form->registrationGrid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(list->fieldByName(u"Ticknum"_s).toLongLong(), 10000);
    QCOMPARE(list->recNo(), 3000);
    // Retried for a while, since the grid may take up the new rows only as events are processed.
    QTRY_COMPARE(fx.form->registrationGrid->model()->rowCount(), 3000);
    // A search lands on the row's true number.
    QVERIFY_SQL(fx.form->openRegistrations(u"Ticknum"_s));
    fx.search(u"9500"_s);
    QCOMPARE(list->recNo(), 2500);
}

void TickagTest::opensFromTheOperationsWindow()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    // No Fixture opens this window, so the user is set by hand and does not depend on the test
    // that ran before.
    cur.useradmin = true;
    DialogRecorder dialogs;
    TestWindows windows;
    TTickdoneform operations(windows.context());
    operations.show();
    QVERIFY(QTest::qWaitForWindowActive(&operations));

    bool seen = false;
    // Queued before trigger(), which returns only once the modal window is closed: the timer fires
    // in that window's own event loop. A failed check inside leaves only the lambda, so seen tells
    // the test that the window did appear.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TTickagForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        seen = true;
        QCOMPARE(form->parent(), &operations);
        QVERIFY(form->isModal());
        QCOMPARE(form->registrations->recordCount(), 4); // the demonstration's registrations
        form->close();
    });
    operations.otherAgenciesAction->trigger();
    QVERIFY(seen);
    QVERIFY(operations.findChildren<TTickagForm *>().isEmpty()); // destroyed once closed
}

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TickagTest)
#include "tst_tickag.moc"
