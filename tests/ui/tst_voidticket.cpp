// The void window driven as its user drives it: the list of unsold tickets, the toggle by click
// and Space, the search box, the keys, the colours; a toggle over a ticket another station
// changed meanwhile, a toggle the database refuses and a mark with no value. The operations
// window opens it, and the search window, as modal windows of its own.
#include "base/datau.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "stock/Tickdoneu.h"
#include "stock/Ticksearchu.h"
#include "stock/voidTicketu.h"
#include "stock/voidticket.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"
#include "support/sqlserverstatements.h"
#include "support/windowtest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString msgBadKey = u"ورودي صحيح نيست"_s;
const QString msgChanged =
    u"وضعيت ابطال اين بليت در اين فاصله در ايستگاه ديگري تغيير کرده است؛ وضعيت ذخيره شده نمايش داده شد"_s;
const QString msgGone = u"اين بليت در اين فاصله فروخته يا حذف شده است؛ ابطال آن ثبت نشد"_s;

// A ticket as the list shows it: "serial/kind".
QString ticket(qint64 num, const QString &kind)
{
    return QString::number(num) + u'/' + kind;
}

// One void window on a fresh demo database, shown and active, its dialogs answered and kept.
class VoidFixture : public WindowUnderTest<TvoidTicketform>
{
public:
    void exec(const QString &sql, const QVariantMap &params = {})
    {
        TCommand(db.connection()).execute(sql, params);
    }
    void addTicket(qint64 num, const QString &kind, const QString &holderNow, int voided,
                   int waysold = 0)
    {
        exec(u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,act,waysold,void) "
             "values (:n,:k,'AIR1',:c,1,21,:w,:v)"_s,
             {{u"n"_s, QVariant::fromValue(num)},
              {u"k"_s, kind},
              {u"c"_s, holderNow},
              {u"w"_s, waysold},
              {u"v"_s, voided}});
    }
    // The mark as stored: 0, 1, or null.
    QVariant stored(qint64 num, const QString &kind)
    {
        TDataSet ds(db.connection());
        ds.setSQL(u"select void from Ticketdb where Ticknum=:n and Tkind=:k"_s);
        ds.setParam(u"n"_s, QVariant::fromValue(num));
        ds.setParam(u"k"_s, kind);
        ds.open();
        return ds.isEmpty() ? QVariant(u"no row"_s) : ds.field(0);
    }

    QTableView *grid() const { return form->ticketGrid; }
    TPagedDataSet *list() const { return form->tickets; }
    QStringList listed() const
    {
        QStringList out;
        for (int r = 0; r < list()->recordCount(); ++r)
            out << ticket(list()->value(r, 0).toLongLong(), list()->value(r, 1).toString());
        return out;
    }
    QString current() const
    {
        if (list()->recNo() < 1)
            return QString();
        return ticket(list()->fieldByName(u"Ticknum"_s).toLongLong(),
                      list()->fieldByName(u"Tkind"_s).toString());
    }
    // The mark the list shows for its current row.
    bool shownMark() const { return voidFlag(list()->fieldByName(u"void"_s)); }
    void clickCell(int row, int column)
    {
        const QRect cell = grid()->visualRect(grid()->model()->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
};

// Three unsold tickets in list order 3/T1, 5/T1, 5/T2, and a sold one that is never listed.
void addThreeTickets(VoidFixture &fx)
{
    fx.addTicket(5, u"T2"_s, u"AG1"_s, 0);
    fx.addTicket(5, u"T1"_s, u"AG2"_s, 1);
    fx.addTicket(3, u"T1"_s, u"AG3"_s, 0);
    fx.addTicket(4, u"T1"_s, u"AG1"_s, 1, 1);
}

#define OPEN_VOID_WINDOW(fx, backend, fill)                                                        \
    VoidFixture fx;                                                                                \
    QUILLON_CREATE_TEST_DB(fx.db, backend, dbtest::TestDatabase::Demo);                            \
    QVERIFY_SQL(fill(fx));                                                                         \
    QVERIFY2(fx.open(), "the void window did not become active")

} // namespace

class VoidTicketTest : public QObject
{
    Q_OBJECT

private slots:
    void opensOnEveryUnsoldTicket_data() { dbtest::addBackendColumn(); }
    void opensOnEveryUnsoldTicket();
    void clickOnAnyCellTogglesAndMovesOn_data();
    void clickOnAnyCellTogglesAndMovesOn();
    void spaceTakesTheMarkAwayAndStaysOnTheLastTicket_data() { dbtest::addBackendColumn(); }
    void spaceTakesTheMarkAwayAndStaysOnTheLastTicket();
    void markWithoutValueCountsAsNotVoided_data() { dbtest::addBackendColumn(); }
    void markWithoutValueCountsAsNotVoided();
    void ticketChangedAtAnotherStation_data();
    void ticketChangedAtAnotherStation();
    void refusedToggleIsShownInTheErrorWindow_data() { dbtest::addBackendColumn(); }
    void refusedToggleIsShownInTheErrorWindow();
    void searchBoxFindsTheExactSerialOnTheServer_data() { dbtest::addBackendColumn(); }
    void searchBoxFindsTheExactSerialOnTheServer();
    void searchBoxTakesOnlyNumberKeys();
    void coloursAndCheckBoxes();
    void escapeClosesAndF3GoesToTheSearchBox();
    void operationsWindowOpensItsWindowsModally_data();
    void operationsWindowOpensItsWindowsModally();
    void gridKeepsItsRowsWhileAnotherStationWrites_data() { dbtest::addBackendColumn(); }
    void gridKeepsItsRowsWhileAnotherStationWrites();
};

void VoidTicketTest::opensOnEveryUnsoldTicket()
{
    QFETCH(QString, backend);
    OPEN_VOID_WINDOW(fx, backend, addThreeTickets);
    TvoidTicketform *f = fx.form.get();
    QCOMPARE(f->windowTitle(), u"پرونده بليتهاي ابطال شده"_s);
    QCOMPARE(f->size(), QSize(416, 570));
    QCOMPARE(f->layoutDirection(), Qt::RightToLeft);
    // Serial then kind; the sold ticket 4 is not there whatever its mark.
    QCOMPARE(fx.listed(), (QStringList{u"3/T1"_s, u"5/T1"_s, u"5/T2"_s}));
    QCOMPARE(fx.focusName(), u"DBGrid"_s);
    QCOMPARE(fx.current(), u"3/T1"_s);
    // The holder-now of the current ticket, by name.
    QCOMPARE(f->holderNameBox->text(), u"آژانس گردشگری البرز"_s);
    QVERIFY(f->holderNameBox->isReadOnly());
    QCOMPARE(f->holderNameBox->focusPolicy() & Qt::TabFocus, 0);

    const QStringList titles = {u"شماره"_s, u" "_s, u"آژانس"_s, u"ابطال"_s};
    const QList<int> widths = {96, 55, 63, 55};
    QHeaderView *header = fx.grid()->horizontalHeader();
    QCOMPARE(fx.grid()->model()->columnCount(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(fx.grid()->model()->headerData(i, Qt::Horizontal).toString(), titles.at(i));
        QVERIFY(header->sectionSize(i) >= widths.at(i));
        QCOMPARE(fx.grid()->model()->index(0, i).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
    }
    QCOMPARE(fx.grid()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(fx.grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(fx.dialogs.errors.isEmpty());
}

void VoidTicketTest::clickOnAnyCellTogglesAndMovesOn_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("column");
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        QTest::newRow(qPrintable(backend + u"/agency cell"_s)) << backend << 2;
        QTest::newRow(qPrintable(backend + u"/void cell"_s)) << backend << 3;
    }
}

void VoidTicketTest::clickOnAnyCellTogglesAndMovesOn()
{
    QFETCH(QString, backend);
    QFETCH(int, column);
    OPEN_VOID_WINDOW(fx, backend, addThreeTickets);
    fx.clickCell(0, column);
    QCOMPARE(fx.stored(3, u"T1"_s).toInt(), 1);
    QVERIFY(voidFlag(fx.list()->value(0, 2)));
    // The cursor is on the next ticket; the name is still the toggled ticket's holder's.
    QCOMPARE(fx.current(), u"5/T1"_s);
    QCOMPARE(fx.grid()->currentIndex().row(), 1);
    QCOMPARE(fx.form->holderNameBox->text(), u"آژانس گردشگری البرز"_s);
    // The row kept its place and no other ticket changed.
    QCOMPARE(fx.listed(), (QStringList{u"3/T1"_s, u"5/T1"_s, u"5/T2"_s}));
    QCOMPARE(fx.stored(5, u"T1"_s).toInt(), 1);
    QCOMPARE(fx.stored(5, u"T2"_s).toInt(), 0);
    QVERIFY(fx.dialogs.errors.isEmpty());
    QVERIFY(fx.dialogs.errorWindows.isEmpty());
}

void VoidTicketTest::spaceTakesTheMarkAwayAndStaysOnTheLastTicket()
{
    QFETCH(QString, backend);
    OPEN_VOID_WINDOW(fx, backend, addThreeTickets);
    QTest::keyClick(fx.grid(), Qt::Key_Down);
    QCOMPARE(fx.current(), u"5/T1"_s);
    QCOMPARE(fx.form->holderNameBox->text(),
             u"آژانس سفرهای ستاره"_s); // a key release reads the name
    QVERIFY(fx.shownMark());
    QTest::keyClick(fx.grid(), Qt::Key_Space);
    QCOMPARE(fx.stored(5, u"T1"_s).toInt(), 0);
    QVERIFY(!voidFlag(fx.list()->value(1, 2)));
    QCOMPARE(fx.current(), u"5/T2"_s);

    // On the last ticket the mark is stored and the cursor stays.
    QTest::keyClick(fx.grid(), Qt::Key_Space);
    QCOMPARE(fx.stored(5, u"T2"_s).toInt(), 1);
    QCOMPARE(fx.current(), u"5/T2"_s);
    QVERIFY(fx.shownMark());
    QVERIFY(fx.dialogs.errors.isEmpty());
}

void VoidTicketTest::markWithoutValueCountsAsNotVoided()
{
    QFETCH(QString, backend);
    VoidFixture fx;
    QUILLON_CREATE_TEST_DB(fx.db, backend, dbtest::TestDatabase::Demo);
    // A database whose void column admits no value, as an older installation's may.
    QVERIFY_SQL({
        const sqlserverstatements::Unrecorded
            testsOwn; // the column changed in the backend's own way
        TCommand cmd(fx.db.connection());
        if (backend == u"postgres"_s) {
            cmd.executeDirect(u"alter table Ticketdb alter column void drop not null"_s);
        } else {
            cmd.executeDirect(u"drop table Ticketdb"_s);
            cmd.executeDirect(u"create table Ticketdb (Ticknum bigint not null, Tkind varchar(5) "
                              "not null, Tickercode varchar(5), custcode varchar(5), serialid "
                              "integer, act smallint, waysold smallint default 0, void integer)"_s);
        }
        cmd.executeDirect(u"insert into Ticketdb(Ticknum,Tkind,custcode,waysold,void) values "
                          "(7,'T1','AG1',0,null)"_s);
        fx.addTicket(8, u"T1"_s, u"AG1"_s, 0);
    });
    QVERIFY(fx.stored(7, u"T1"_s).isNull());
    QVERIFY2(fx.open(), "the void window did not become active");
    QCOMPARE(fx.current(), u"7/T1"_s);
    QVERIFY(!fx.shownMark());
    QTest::keyClick(fx.grid(), Qt::Key_Space);
    QCOMPARE(fx.stored(7, u"T1"_s).toInt(), 1);
    QVERIFY(voidFlag(fx.list()->value(0, 2)));
    QCOMPARE(fx.current(), u"8/T1"_s);
    QVERIFY(fx.dialogs.errors.isEmpty());
}

void VoidTicketTest::ticketChangedAtAnotherStation_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("change"); // what the other station does to 5/T1 (shown voided)
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("listed");
    const QStringList all = {u"3/T1"_s, u"5/T1"_s, u"5/T2"_s};
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        QTest::newRow(qPrintable(backend + u"/took the mark away"_s))
            << backend << u"toggle"_s << msgChanged << QVariant(0) << all;
        QTest::newRow(qPrintable(backend + u"/sold it"_s))
            << backend << u"sell"_s << msgGone << QVariant(1) << QStringList{u"3/T1"_s, u"5/T2"_s};
        QTest::newRow(qPrintable(backend + u"/removed it"_s))
            << backend << u"remove"_s << msgGone << QVariant(u"no row"_s)
            << QStringList{u"3/T1"_s, u"5/T2"_s};
    }
}

void VoidTicketTest::ticketChangedAtAnotherStation()
{
    QFETCH(QString, backend);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, listed);
    OPEN_VOID_WINDOW(fx, backend, addThreeTickets);
    QTest::keyClick(fx.grid(), Qt::Key_Down);
    QCOMPARE(fx.current(), u"5/T1"_s);
    QVERIFY(fx.shownMark());

    // The other station works on the same ticket after this list was read.
    std::unique_ptr<TConnection> other = fx.db.openSecondConnection();
    QVERIFY2(other, qPrintable(fx.db.errorText()));
    QVERIFY_SQL({
        if (change == u"toggle"_s) {
            ScriptedPrompt prompt;
            QCOMPARE(toggleVoid(other.get(), prompt, {5, u"T1"_s, true}),
                     VoidToggleResult::Toggled);
            QVERIFY(prompt.isSilent());
        } else if (change == u"sell"_s) {
            TCommand(other.get())
                .execute(u"update Ticketdb set waysold=1 where Ticknum=5 and Tkind='T1'"_s);
        } else {
            TCommand(other.get()).execute(u"delete from Ticketdb where Ticknum=5 and Tkind='T1'"_s);
        }
    });

    // This station toggles what it still shows: it is told, and sees what is stored.
    fx.clickCell(1, 3);
    QCOMPARE(fx.dialogs.errors, QStringList{message});
    QVERIFY(fx.dialogs.errorWindows.isEmpty());
    QCOMPARE(fx.stored(5, u"T1"_s).toString(), stored.toString());
    QCOMPARE(fx.listed(), listed);
    if (change == u"toggle"_s) {
        QCOMPARE(fx.current(), u"5/T1"_s); // the cursor stays on the ticket
        QVERIFY(!fx.shownMark());
    }
}

void VoidTicketTest::refusedToggleIsShownInTheErrorWindow()
{
    QFETCH(QString, backend);
    OPEN_VOID_WINDOW(fx, backend, addThreeTickets);
    // The database refuses every change of a mark (a lost lock, a constraint, a trigger).
    QVERIFY_SQL({
        QSqlQuery q(fx.db.connection()->database());
        if (backend == u"postgres"_s) {
            QVERIFY(q.exec(u"create function refuse_void() returns trigger language plpgsql as "
                           "$$ begin raise exception 'void refused'; end $$"_s));
            QVERIFY(q.exec(u"create trigger refuse_void before update on Ticketdb for each row "
                           "execute function refuse_void()"_s));
        } else {
            QVERIFY(q.exec(u"create trigger refuse_void before update on Ticketdb begin "
                           "select raise(abort, 'void refused'); end"_s));
        }
    });
    fx.clickCell(0, 3);
    QCOMPARE(fx.dialogs.errorWindows.size(), 1);
    QVERIFY2(fx.dialogs.errorWindows.first().contains(u"void refused"_s),
             qPrintable(fx.dialogs.errorWindows[0]));
    QVERIFY(fx.dialogs.errors.isEmpty());
    // Nothing was written, the list shows what is stored and the cursor stays.
    QCOMPARE(fx.stored(3, u"T1"_s).toInt(), 0);
    QCOMPARE(fx.current(), u"3/T1"_s);
    QVERIFY(!fx.shownMark());
}

void VoidTicketTest::searchBoxFindsTheExactSerialOnTheServer()
{
    QFETCH(QString, backend);
    // Enough tickets that the ones sought lie beyond the pages the grid has read.
    const auto fill = [](VoidFixture &fx) {
        for (qint64 n = 1; n <= 700; ++n)
            fx.addTicket(n * 10, u"T1"_s, u"AG1"_s, 0);
        fx.addTicket(5005, u"T2"_s, u"AG2"_s, 0); // one serial, two kinds
        fx.addTicket(5005, u"T1"_s, u"AG3"_s, 0);
        fx.addTicket(9000000000005LL, u"T1"_s, u"AG1"_s, 0); // beyond 32 bits
        fx.addTicket(6001, u"T1"_s, u"AG1"_s, 0, 1);         // sold
    };
    OPEN_VOID_WINDOW(fx, backend, fill);
    QLineEdit *box = fx.form->serialSearchBox;
    const auto seek = [&](const QString &text) {
        QTest::keyClick(fx.grid(), Qt::Key_F3);
        QCOMPARE(fx.focusName(), u"Edit1"_s);
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(fx.focusName(), u"DBGrid"_s);
    };
    seek(u"5005"_s);
    QCOMPARE(fx.current(), u"5005/T1"_s); // the kind that sorts first
    QCOMPARE(fx.grid()->currentIndex().row(), fx.list()->recNo() - 1);
    QCOMPARE(fx.form->holderNameBox->text(), u"آژانس گردشگری البرز"_s);
    seek(u"9000000000005"_s);
    QCOMPARE(fx.current(), u"9000000000005/T1"_s);
    // No partial match, no sold ticket, no such serial: the cursor stays.
    for (const QString &text : {u"90000"_s, u"6001"_s, u"12345"_s, QString()}) {
        seek(text);
        QCOMPARE(fx.current(), u"9000000000005/T1"_s);
    }
    // Leaving the box by Tab seeks as well.
    QTest::keyClick(fx.grid(), Qt::Key_F3);
    box->clear();
    QTest::keyClicks(box, u"70"_s);
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(fx.current(), u"70/T1"_s);
    QVERIFY(fx.dialogs.errors.isEmpty());
    QVERIFY(fx.dialogs.errorWindows.isEmpty());
}

void VoidTicketTest::searchBoxTakesOnlyNumberKeys()
{
    OPEN_VOID_WINDOW(fx, u"sqlite"_s, addThreeTickets);
    QLineEdit *box = fx.form->serialSearchBox;
    box->setFocus();
    QTest::keyClicks(box, u"12"_s);
    QTest::keyClick(box, Qt::Key_A);
    QCOMPARE(box->text(), u"12"_s);
    QCOMPARE(fx.dialogs.errors.size(), 1);
    QVERIFY2(fx.dialogs.errors.first().startsWith(msgBadKey), qPrintable(fx.dialogs.errors[0]));
    // A pasted text is checked as if typed.
    QGuiApplication::clipboard()->setText(u"5x"_s);
    QTest::keySequence(box, QKeySequence::Paste);
    QCOMPARE(box->text(), u"12"_s);
    QCOMPARE(fx.dialogs.errors.size(), 2);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), u"1"_s);
    QCOMPARE(fx.dialogs.errors.size(), 2);
}

void VoidTicketTest::coloursAndCheckBoxes()
{
    OPEN_VOID_WINDOW(fx, u"sqlite"_s, addThreeTickets);
    QTest::keyClick(fx.grid(), Qt::Key_Down);
    QTest::keyClick(fx.grid(), Qt::Key_Down); // the cursor on record 3
    QTableView *grid = fx.grid();
    const QImage image = grid->viewport()->grab().toImage();
    const auto cell = [&](int row, int column) {
        return grid->visualRect(grid->model()->index(row, column));
    };
    const auto colourAt = [&](int row, int column) {
        const QRect r = cell(row, column);
        return QColor(image.pixel(r.left() + 3, r.top() + 3));
    };
    QCOMPARE(colourAt(0, 2), QToolTip::palette().color(QPalette::ToolTipBase)); // record 1, odd
    QCOMPARE(colourAt(1, 2), QColor(Qt::white));                                // record 2, even
    QCOMPARE(colourAt(2, 2), QColor(166, 202, 240));                            // the cursor
    QCOMPARE(grid->palette().color(QPalette::Base), QColor(253, 254, 214));
    // Below the last row the grid's own colour shows.
    const QRect last = cell(2, 0);
    QCOMPARE(QColor(image.pixel(last.left() + 3, last.bottom() + 10)), QColor(253, 254, 214));

    // The void column holds a check box, no text: checked for 5/T1, empty for 3/T1 and 5/T2.
    const auto box = [&](int row) {
        const QRect r = cell(row, 3).adjusted(30, 2, -2, -2);
        return image.copy(r);
    };
    QVERIFY(box(0) != box(1));
    QVERIFY(box(1) != box(2));
    const auto sameColour = [&](const QRect &r) {
        const QImage part = image.copy(r);
        const QRgb first = part.pixel(0, 0);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (part.pixel(x, y) != first)
                    return false;
        return true;
    };
    // The strip left of the box is the row's colour alone: no value is written there.
    for (int row = 0; row < 3; ++row) {
        const QRect r = cell(row, 3);
        QVERIFY2(sameColour(QRect(r.left() + 1, r.top() + 1, 28, r.height() - 2)),
                 qPrintable(u"row %1"_s.arg(row)));
        QVERIFY(!sameColour(r.adjusted(30, 2, -2, -2)));
    }
    // The data cells carry their text.
    QVERIFY(!sameColour(cell(0, 0).adjusted(1, 1, -1, -1)));
}

void VoidTicketTest::escapeClosesAndF3GoesToTheSearchBox()
{
    OPEN_VOID_WINDOW(fx, u"sqlite"_s, addThreeTickets);
    QTest::keyClick(fx.grid(), Qt::Key_F3);
    QCOMPARE(fx.focusName(), u"Edit1"_s);
    QTest::keyClicks(fx.form->serialSearchBox, u"5"_s);
    QTest::keyClick(fx.form->serialSearchBox, Qt::Key_Escape);
    QVERIFY(!fx.form->isVisible());
    QVERIFY(!fx.list()->active());
    QVERIFY(fx.dialogs.errors.isEmpty());
}

void VoidTicketTest::operationsWindowOpensItsWindowsModally_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    QTest::newRow("menu entry N20") << u"N20"_s << u"voidTicketform"_s;
    QTest::newRow("button BitBtn2") << u"BitBtn2"_s << u"voidTicketform"_s;
    QTest::newRow("menu entry N15") << u"N15"_s << u"Ticksearchform"_s;
}

void VoidTicketTest::operationsWindowOpensItsWindowsModally()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    VoidFixture fx;
    QUILLON_CREATE_TEST_DB(fx.db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    TestWindows windows;
    TTickdoneform operations(windows.context());
    operations.show();
    QApplication::setActiveWindow(&operations);
    QVERIFY(QTest::qWaitForWindowActive(&operations));

    QString seen;
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = modal->objectName();
        if (modal->parentWidget() != &operations || !modal->isModal())
            seen += u" (not owned or not modal)"_s;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    if (command == u"BitBtn2"_s)
        QTest::mouseClick(operations.findChild<QPushButton *>(command), Qt::LeftButton);
    else
        operations.findChild<QAction *>(command)->trigger();
    QCOMPARE(seen, window);
    // Closed means gone.
    QVERIFY(operations.findChildren<TvoidTicketform *>().isEmpty());
    QVERIFY(operations.findChildren<TTicksearchform *>().isEmpty());
    QVERIFY(operations.findChildren<TListWindow *>().isEmpty());
    QVERIFY(fx.dialogs.errors.isEmpty());
}

// 3000 unsold tickets, serials 5000000 to 5002999 of kind T1, in place of the demo's.
void addManyTickets(VoidFixture &fx)
{
    fx.exec(u"delete from Ticketdb"_s);
    const sqlserverstatements::Unrecorded testsOwn; // the tickets made in one statement
    fx.exec(fx.db.connection()->dialect().backend() == Backend::Postgres
                ? u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,act,waysold,"
                  "void) select n,'T1','AIR1','C1',1,11,0,0 from generate_series(5000000, "
                  "5002999) n"_s
                : u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,act,waysold,"
                  "void) with recursive s(n) as (select 5000000 union all select n + 1 from s "
                  "where n < 5002999) select n,'T1','AIR1','C1',1,11,0,0 from s"_s);
}

// Scrolled up from the middle of the list while another station takes tickets away before the
// rows shown: every screen shows the tickets that follow one another, none blank, and when the
// list learns that rows before went, the grid goes with its rows instead of jumping.
void VoidTicketTest::gridKeepsItsRowsWhileAnotherStationWrites()
{
    QFETCH(QString, backend);
    OPEN_VOID_WINDOW(fx, backend, addManyTickets);
    auto other = fx.db.openSecondConnection();
    QVERIFY2(other, qPrintable(fx.db.errorText()));
    QTableView *grid = fx.grid();
    QScrollBar *bar = grid->verticalScrollBar();
    const auto paint = [grid] {
        QApplication::processEvents();
        grid->viewport()->grab();
        QApplication::processEvents();
    };
    const auto topSerial = [grid] {
        return grid->model()->index(grid->rowAt(0), 0).data().toLongLong();
    };
    // The list counts its first pages; a drag far down reads the page there.
    QVERIFY_SQL(fx.list()->exactCount());
    bar->setValue(1500);
    paint();
    const qint64 startTop = topSerial();
    QVERIFY2(startTop > 5001000, qPrintable(QString::number(startTop)));
    // The ticket the user works on is one on screen.
    fx.clickCell(grid->rowAt(0) + 3, 0);
    paint();
    const QString picked = fx.current();
    QVERIFY_SQL(
        TCommand(other.get())
            .execute(u"delete from Ticketdb where Ticknum < 5000100 and Ticknum >= 5000000"_s));
    const int step = 10;
    qint64 previous = startTop;
    int screens = 0;
    while (bar->value() > 0 && screens < 400) {
        bar->setValue(bar->value() - step);
        paint();
        ++screens;
        const qint64 top = topSerial();
        const int shown = grid->rowAt(grid->viewport()->height() - 2) - grid->rowAt(0) + 1;
        for (int r = 0; r < shown; ++r) {
            const QModelIndex cell = grid->model()->index(grid->rowAt(0) + r, 0);
            QVERIFY2(!cell.data().toString().isEmpty(), "a blank row on screen");
            if (top >= 5000100)
                QCOMPARE(cell.data().toLongLong(), top + r);
        }
        if (top >= 5000100 && previous - step >= 5000100)
            QCOMPARE(top, previous - step);
        previous = top;
    }
    QCOMPARE(bar->value(), 0);
    // The tickets taken away are not shown; the picked one is still the current one.
    QCOMPARE(grid->model()->index(0, 0).data().toLongLong(), 5000100);
    QCOMPARE(fx.current(), picked);
    QCOMPARE(grid->currentIndex().row(), fx.list()->recNo() - 1);
}

QTEST_MAIN(VoidTicketTest)
#include "tst_voidticket.moc"
