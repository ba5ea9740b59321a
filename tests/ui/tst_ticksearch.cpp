// The ticket search driven as its user drives it: a serial typed and the box left lists every
// movement covering it, by kind and then in time order; a text that is no serial is refused
// without a query; leaving the box because the window closes or another window took the focus
// searches nothing; a code cell's name as the tooltip.
#include "base/datau.h"
#include "data/dataset.h"
#include "stock/Ticksearchu.h"
#include "support/dbfixture.h"
#include "support/windowtest.h"
#include "widgets/statustext.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString msgNotASerial = u"شماره بليت را فقط با رقم وارد کنيد"_s;

// One search window on a fresh demo database, shown and active, its dialogs answered and kept.
class SearchFixture : public WindowUnderTest<TTicksearchform>
{
public:
    // A movement of `kind` (11, 21, 31, 41) of serials first..last.
    void addMovement(int artid, int kind, const QString &tkind, qint64 first, qint64 last,
                     const QString &agency = u"AG1"_s)
    {
        const int n = int(last - first + 1);
        TCommand(db.connection())
            .execute(u"insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,"
                     "Ticklnum,artkind,Tnumin,Tnumsend,Tnumback,Tnumout,refer) values (:a,:d,:t,"
                     "'AIR1',:c,:f,:l,:k,:i,:s,:b,:o,'')"_s,
                     {{u"a"_s, artid},
                      {u"d"_s, u"1403/05/%1"_s.arg(artid, 2, 10, QLatin1Char('0'))},
                      {u"t"_s, tkind},
                      {u"c"_s, agency},
                      {u"f"_s, QVariant::fromValue(first)},
                      {u"l"_s, QVariant::fromValue(last)},
                      {u"k"_s, kind},
                      {u"i"_s, kind == 11 ? n : 0},
                      {u"s"_s, kind == 21 ? n : 0},
                      {u"b"_s, kind == 31 ? n : 0},
                      {u"o"_s, kind == 41 ? n : 0}});
    }

    // Types into the search box and leaves it with Enter.
    void search(const QString &text)
    {
        QLineEdit *box = form->serialBox;
        box->setFocus(Qt::TabFocusReason);
        box->clear();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), {});
        QTest::keyClick(box, Qt::Key_Return);
    }
    // "artid kind-name" of every listed row, in order.
    QStringList listed() const
    {
        QStringList out;
        const TDataSet *ds = form->movements;
        const int artid = ds->fieldIndex(u"artid"_s);
        const int kind = ds->fieldIndex(u"kind"_s);
        for (int row = 0; row < ds->recordCount(); ++row)
            out << ds->value(row, artid).toString() + u' ' + ds->value(row, kind).toString();
        return out;
    }
    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
};

// T1 1000..1009 entered (1), sent to AG1 (2), returned (3), sent to AG2 (4), delivered (5); T2
// 1005..1014 entered (6); an article of a kind the program does not know (7); T1 2000..2009
// entered (8).
void addMovements(SearchFixture &fx)
{
    fx.addMovement(4, 21, u"T1"_s, 1000, 1009, u"AG2"_s);
    fx.addMovement(1, 11, u"T1"_s, 1000, 1009, u"C1"_s);
    fx.addMovement(3, 31, u"T1"_s, 1000, 1009);
    fx.addMovement(2, 21, u"T1"_s, 1000, 1009);
    fx.addMovement(5, 41, u"T1"_s, 1000, 1009);
    fx.addMovement(6, 11, u"T2"_s, 1005, 1014, u"C1"_s);
    fx.addMovement(7, 51, u"T2"_s, 1009, 1009);
    fx.addMovement(8, 11, u"T1"_s, 2000, 2009, u"C1"_s);
}

#define OPEN_SEARCH_WINDOW(fx, backend)                                                            \
    SearchFixture fx;                                                                              \
    QUILLON_CREATE_TEST_DB(fx.db, backend, dbtest::TestDatabase::Demo);                            \
    QVERIFY_SQL(addMovements(fx));                                                                 \
    QVERIFY2(fx.open(), "the search window did not become active")

} // namespace

class TicksearchTest : public QObject
{
    Q_OBJECT

private slots:
    void opensEmptyWithTheBoxFocused();
    void listsEveryMovementCoveringTheSerial_data();
    void listsEveryMovementCoveringTheSerial();
    void textThatIsNoSerialRunsNoQuery_data();
    void textThatIsNoSerialRunsNoQuery();
    void leavingTheBoxAgainSearchesAgain_data() { dbtest::addBackendColumn(); }
    void leavingTheBoxAgainSearchesAgain();
    void noSearchWhenTheWindowClosesOrLosesTheFocus_data();
    void noSearchWhenTheWindowClosesOrLosesTheFocus();
    void codeCellsShowTheirNames();
};

void TicksearchTest::opensEmptyWithTheBoxFocused()
{
    OPEN_SEARCH_WINDOW(fx, u"sqlite"_s);
    TTicksearchform *f = fx.form.get();
    QVERIFY(f->windowTitle().startsWith(u"جستجوي بليت"_s));
    QCOMPARE(f->windowTitle(), formcaption(u"جستجوي بليت"_s));
    QCOMPARE(f->size(), QSize(740, 394));
    QCOMPARE(f->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(fx.focusName(), u"Edit1"_s);
    QVERIFY(f->serialBox->text().isEmpty());
    QVERIFY(!f->movements->active());
    QTableView *grid = f->movementGrid;
    QCOMPARE(grid->palette().color(QPalette::Base), QColor(249, 245, 254));
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    const QStringList titles = {u"تاريخ"_s,      u"نوع بليت"_s, u"صاحب امتياز"_s, u"آژانس"_s,
                                u"نوع عمليات"_s, u"از شماره"_s, u"تا شماره"_s};
    const QList<int> widths = {96, 88, 96, 83, 132, 95, 88};
    QCOMPARE(grid->model()->columnCount(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(grid->model()->headerData(i, Qt::Horizontal).toString(), titles.at(i));
        QVERIFY(grid->horizontalHeader()->sectionSize(i) >= widths.at(i));
    }
    // Every showing starts with an empty box.
    f->serialBox->setText(u"1000"_s);
    f->hide();
    f->show();
    QVERIFY(f->serialBox->text().isEmpty());
}

void TicksearchTest::listsEveryMovementCoveringTheSerial_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    const QStringList allOf1000 = {u"1 دريافت"_s, u"2 ارسال"_s, u"4 ارسال"_s, u"3 برگشت"_s,
                                   u"5 تحويل"_s};
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        const auto row = [&backend](const char *name) {
            return &QTest::newRow(qPrintable(backend + u'/' + QLatin1String(name)));
        };
        // Entries, sendings (in time order), returns, deliveries.
        *row("first serial of a range") << backend << u"1000"_s << allOf1000;
        *row("blanks around the serial") << backend << u" 1001 "_s << allOf1000;
        *row("two kinds, and a kind without a name")
            << backend << u"1009"_s
            << QStringList{u"1 دريافت"_s, u"6 دريافت"_s, u"2 ارسال"_s, u"4 ارسال"_s,
                           u"3 برگشت"_s,  u"5 تحويل"_s,  u"7 "_s};
        *row("last serial of a range") << backend << u"2009"_s << QStringList{u"8 دريافت"_s};
        *row("Persian digits") << backend << u"۲۰۰۰"_s << QStringList{u"8 دريافت"_s};
        // As a serial copied out of a right-to-left text arrives.
        *row("right-to-left mark") << backend << u"\u200F2000"_s << QStringList{u"8 دريافت"_s};
        *row("left-to-right marks and a blank inside")
            << backend << u"\u200E2 000\u200E"_s << QStringList{u"8 دريافت"_s};
        *row("Arabic-Indic digits in an isolate")
            << backend << u"\u2068٢٠٠٠\u2069"_s << QStringList{u"8 دريافت"_s};
        *row("no movement covers it") << backend << u"1999"_s << QStringList();
        *row("empty box") << backend << QString() << QStringList();
    }
}

void TicksearchTest::listsEveryMovementCoveringTheSerial()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    OPEN_SEARCH_WINDOW(fx, backend);
    fx.search(typed);
    QCOMPARE(fx.listed(), rows);
    QCOMPARE(fx.form->movementGrid->model()->rowCount(), rows.size());
    // A serial that nothing covers is said so below the list.
    QCOMPARE(statusText(fx.form.get()),
             rows.isEmpty() && !typed.isEmpty() ? u"بليت %1 پيدا نشد"_s.arg(typed) : QString());
    QCOMPARE(fx.focusName(), u"DBGrid"_s);
    QVERIFY2(fx.dialogs.messages().isEmpty(), qPrintable(fx.dialogs.messages().join(u'|')));
    QVERIFY(fx.dialogs.errorWindows.isEmpty());
    if (!rows.isEmpty()) {
        // The kind's name shows in its column, and one cell is picked, not the row.
        QCOMPARE(fx.form->movementGrid->model()->index(0, 4).data().toString(),
                 rows.first().section(u' ', 1));
        QCOMPARE(fx.form->movementGrid->selectionModel()->selectedIndexes().size(), 1);
    }
}

void TicksearchTest::textThatIsNoSerialRunsNoQuery_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("typed");
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        for (const QString &typed :
             {u"10a0"_s, u"1000'--"_s, u"-1000"_s, u"1.000"_s, u"99999999999999999999"_s}) {
            QTest::newRow(qPrintable(backend + u'/' + typed)) << backend << typed;
        }
    }
}

void TicksearchTest::textThatIsNoSerialRunsNoQuery()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    OPEN_SEARCH_WINDOW(fx, backend);
    fx.search(u"1000"_s);
    QCOMPARE(fx.listed().size(), 5);
    // Any statement on the movements would fail now: none may run.
    QVERIFY_SQL(TCommand(fx.db.connection()).executeDirect(u"drop table Tickserialdb"_s));
    fx.search(typed);
    QCOMPARE(fx.dialogs.messages(), QStringList{msgNotASerial});
    QVERIFY(fx.dialogs.errorWindows.isEmpty());
    QVERIFY(!fx.form->movements->active());
    QCOMPARE(fx.form->movementGrid->model()->rowCount(), 0);
    // The focus is back in the box, which keeps the text.
    QCOMPARE(fx.focusName(), u"Edit1"_s);
    QCOMPARE(fx.form->serialBox->text(), typed);
}

void TicksearchTest::leavingTheBoxAgainSearchesAgain()
{
    QFETCH(QString, backend);
    OPEN_SEARCH_WINDOW(fx, backend);
    fx.search(u"2005"_s);
    QCOMPARE(fx.listed(), QStringList{u"8 دريافت"_s});
    QVERIFY_SQL(fx.addMovement(9, 21, u"T1"_s, 2000, 2009));
    // Back into the box and out again by Tab, text unchanged.
    QTest::keyClick(fx.form->movementGrid, Qt::Key_F3);
    QCOMPARE(fx.focusName(), u"Edit1"_s);
    QTest::keyClick(fx.form->serialBox, Qt::Key_Tab);
    QCOMPARE(fx.listed(), (QStringList{u"8 دريافت"_s, u"9 ارسال"_s}));
}

void TicksearchTest::noSearchWhenTheWindowClosesOrLosesTheFocus_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    for (const QString &typed : {u"1000"_s, u"10a0"_s}) {
        QTest::newRow(qPrintable(typed + u"/Esc"_s)) << typed << u"escape"_s;
        QTest::newRow(qPrintable(typed + u"/closed"_s)) << typed << u"close"_s;
        QTest::newRow(qPrintable(typed + u"/another window active"_s)) << typed << u"other"_s;
    }
}

void TicksearchTest::noSearchWhenTheWindowClosesOrLosesTheFocus()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    OPEN_SEARCH_WINDOW(fx, u"sqlite"_s);
    QLineEdit *box = fx.form->serialBox;
    QTest::keyClicks(box, typed);
    QCOMPARE(fx.focusName(), u"Edit1"_s);
    QWidget other;
    if (how == u"escape"_s) {
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!fx.form->isVisible());
    } else if (how == u"close"_s) {
        fx.form->close();
        QVERIFY(!fx.form->isVisible());
    } else {
        // A message box or another window taking the focus for a while.
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!box->hasFocus());
    }
    QVERIFY2(fx.dialogs.messages().isEmpty(), qPrintable(fx.dialogs.messages().join(u'|')));
    QVERIFY(fx.dialogs.errorWindows.isEmpty());
    QVERIFY(!fx.form->movements->active());
}

void TicksearchTest::codeCellsShowTheirNames()
{
    OPEN_SEARCH_WINDOW(fx, u"sqlite"_s);
    fx.search(u"1000"_s);
    QTableView *grid = fx.form->movementGrid;
    const auto click = [&](int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
        // A cell, not its row, is picked.
        QCOMPARE(grid->selectionModel()->selectedIndexes(),
                 QModelIndexList{grid->model()->index(row, column)});
    };
    click(0, 2); // holder AIR1
    QCOMPARE(fx.form->toolTip(), u"شرکت هواپیمایی آسمان نمونه"_s);
    click(1, 3); // agency AG1
    QCOMPARE(fx.form->toolTip(), u"آژانس پرواز آبی"_s);
    click(0, 1); // ticket kind T1
    QCOMPARE(fx.form->toolTip(), u"بلیت داخلی"_s);
    click(1, 0); // a date: no name
    QVERIFY(fx.form->toolTip().isEmpty());
    click(2, 3); // agency AG2, then a serial
    QCOMPARE(fx.form->toolTip(), u"آژانس سفرهای ستاره"_s);
    click(2, 5);
    QVERIFY(fx.form->toolTip().isEmpty());
    QVERIFY(fx.dialogs.messages().isEmpty());

    // Esc closes the window from the list as well.
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!fx.form->isVisible());
    QVERIFY(!fx.form->movements->active());
}

QTEST_MAIN(TicksearchTest)
#include "tst_ticksearch.moc"
