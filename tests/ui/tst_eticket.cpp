// The e-ticket window driven as its user drives it: boxes and buttons found by name, keys typed,
// the pickers and message dialogs answered through the dialog seam; then the tables read back.
#include "base/datau.h"
#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "eticket/Eticketu.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "lookup/userlistu.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"
#include "support/windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The messages are compared character by character. They mix two forms of the letter ye, as in
// صحیح here and صحيح in msgBadRange, so unifying the spelling would make the comparisons fail.
const QString msgBadData = u"اطلاعات صحیح نیست"_s;
const QString msgDuplicate = u"شماره تکراری موجود است"_s;
const QString msgBadRange = u"شماره سريال صحيح نيست"_s;
const QString msgOutOfRange = u"شماره باید عددی از 0 تا 2147483647 باشد"_s;
const QString msgBadDate = u"تاريخ صحيح نيست"_s;
const QString msgUsed = u"شماره استفاده شده وجود دارد"_s;
const QString msgConfirmDelete = u"آیا رکورد حذف شود ؟"_s;
const QString msgChanged =
    u"این تخصیص در این فاصله تغییر کرده یا حذف شده است؛ فهرست دوباره خوانده می شود"_s;
const QString msgLongId = u"کد انتخاب شده بیش از 5 کاراکتر است و در کادر گیرنده جا نمی شود"_s;
const QString msgBadKey = u"ورودي صحيح نيست"_s;

// Answers every dialog the window opens and keeps what it was shown: questions from a queue
// (No when it runs dry), a picker with a queued code (none: cancelled), messages with OK.
struct Answerer
{
    // One dialog as it was when it opened. What belongs to a picker is copied out here, because
    // the tests look at it after the dialog has closed.
    struct Seen
    {
        DialogRequest::Kind kind;
        TMsgDlgType type;
        QString text;
        QString picker;     // the picker's object name
        int kindEntry = -1; // the agency picker's kind entry when it was shown
    };
    // In the order the dialogs opened. Errors and questions share the list, so its size also shows
    // that nothing unexpected was asked.
    QList<Seen> seen;
    // Both queues are used up from the front: one entry for each question and one for each picker.
    QList<bool> answers;
    QStringList picks;

    DialogAnswer operator()(const DialogRequest &r)
    {
        // Starts without a picker name and with -1 as the kind entry, which no real entry of a
        // list has, so a dialog that is not the agency picker can be told apart.
        Seen s{r.kind, r.type, r.text, {}, -1};
        DialogAnswer a;
        if (r.kind == DialogRequest::Picker) {
            s.picker = r.dialog->objectName();
            if (auto *agencies = qobject_cast<Tcustlistform *>(r.dialog))
                s.kindEntry = agencies->kindSearchBox->currentIndex();
            // The result is decided before the code is taken out; the other way round, a queue
            // with one code would look empty and the pick would count as cancelled.
            a.modalResult = picks.isEmpty() ? QDialog::Rejected : QDialog::Accepted;
            a.fileName = picks.isEmpty() ? QString() : picks.takeFirst();
        } else if (r.buttons.contains(mbYes)) {
            // A dialog counts as a question when it has a Yes button, whatever its type. 6 stands
            // for Yes and 7 for No. The test for an empty queue comes first because takeFirst
            // needs an entry.
            a.modalResult = (!answers.isEmpty() && answers.takeFirst()) ? 6 : 7;
        } else {
            a.modalResult = 1;
        }
        seen.append(s);
        return a;
    }
    // Filters by dialog kind as well as type, so pickers are left out of the error and question
    // lists.
    QStringList texts(TMsgDlgType type) const
    {
        QStringList out;
        for (const Seen &s : seen)
            if (s.kind == DialogRequest::Message && s.type == type)
                out.append(s.text);
        return out;
    }
    QStringList errors() const { return texts(mtError); }
    // Goes by the warning type and not by the buttons, so a warning with just an OK button would
    // be counted here too.
    QStringList questions() const { return texts(mtWarning); }
};

// One e-ticket window on a fresh demo database, shown and active.
class Window
{
public:
    // Declared first so that it is destroyed last, after the form and the windows that work on it.
    dbtest::TestDatabase db;
    std::unique_ptr<TestWindows> windows;
    std::unique_ptr<TEticketForm> form;
    // Shared with the function given to setDialogAnswerer, which holds its own copy of the
    // pointer. The record therefore stays valid as long as either side needs it.
    std::shared_ptr<Answerer> answerer = std::make_shared<Answerer>();

    // Call it once, after the database exists and holds the test's rows. The answerer is set
    // before the window is made, so a dialog raised while it opens is answered too. The window
    // must become active, since the tests ask the application for the focused box.
    bool open()
    {
        cur.useradmin = true;
        setDialogAnswerer([a = answerer](const DialogRequest &r) { return (*a)(r); });
        windows = std::make_unique<TestWindows>();
        form = std::make_unique<TEticketForm>(windows->context());
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }
    // Takes things down in the reverse order of open: the form before the windows whose context it
    // uses, and the answerer last, so a dialog raised while closing still gets an answer. As a
    // destructor it also runs when a failed check leaves the test early.
    ~Window()
    {
        form.reset();
        windows.reset();
        setDialogAnswerer({});
    }

    // Finds a control by object name and type. A missing one stops the whole test program, so
    // callers use the result without checking it; the names are therefore part of what the window
    // must keep.
    template <typename T = QWidget> T *w(const QString &name) const
    {
        T *found = form->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QLineEdit *box(const QString &name) const { return w<QLineEdit>(name); }

    void exec(const QString &sql, const QVariantMap &params = {})
    {
        TCommand(db.connection()).execute(sql, params);
    }
    qint64 count(const QString &sql, const QVariantMap &params = {})
    {
        return dbtest::scalar(db.connection(), sql, params).toLongLong();
    }
    // Both allocation tables, to show that nothing changed.
    QStringList dump() const
    {
        // Both queries have a fixed order, so two dumps taken around an action can be compared as
        // they are.
        return stocktest::tableDump(db.connection(),
                                    {u"select * from Etickserialdb order by id"_s,
                                     u"select * from Eticketdb order by Ticknum"_s});
    }
    // An allocation as an earlier session left it; numbers: its number rows are written too.
    void addAllocation(const QString &code, qint64 first, qint64 last, int agency,
                       bool numbers = true)
    {
        // Tnum is not written here, yet the list shows a count for these rows: 20 for 2000-2019.
        // The tests also rely on ids that count from 1 in the order of these calls.
        exec(u"insert into Etickserialdb(artdate,custcode,Efnum,Elnum) values "
             "('1403/02/01',:c,:f,:l)"_s,
             {{u"c"_s, code}, {u"f"_s, qint32(first)}, {u"l"_s, qint32(last)}});
        // Both ends belong to the range: 1000-1049 gives 50 rows. With numbers false the loop does
        // not start, which leaves an allocation with no number rows and its agency value stored
        // nowhere.
        for (qint64 n = first; numbers && n <= last; ++n)
            exec(u"insert into Eticketdb(Ticknum,custcode,agency) values (:n,:c,:a)"_s,
                 {{u"n"_s, qint32(n)}, {u"c"_s, code}, {u"a"_s, agency}});
    }
    void reopen()
    {
        form->fillFilterLists();
        form->openList();
    }

    // Types into the focused box and presses Enter, as a user moving through the form.
    void type(const QString &text)
    {
        // Typing goes to whatever has the focus, so a test has to follow the window's own order of
        // boxes. Without a focused widget the check leaves this helper, and the test runs on as
        // failed.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (!text.isEmpty())
            QTest::keyClicks(focus, text);
        // The focus is asked for again, in case the typing has moved it. An empty text sends Enter
        // alone, which accepts the box as it stands or presses a focused button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QString focusName() const
    {
        // An empty name means that nothing has the focus, so a comparison fails with a readable
        // text instead of a crash.
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
    // The list's rows as "code:first-last", in list order.
    QStringList listed() const
    {
        // Reads the row source behind the grid and not the painted cells. Rows count from 0 here,
        // while recNo() counts from 1.
        QStringList rows;
        TRowSource *ds = form->allocations;
        const int code = ds->fieldIndex(u"custcode"_s);
        const int first = ds->fieldIndex(u"Efnum"_s);
        const int last = ds->fieldIndex(u"Elnum"_s);
        for (int r = 0; r < ds->recordCount(); ++r)
            rows << ds->value(r, code).toString() + u':' + ds->value(r, first).toString() + u'-' +
                        ds->value(r, last).toString();
        return rows;
    }
    QStringList entries(const QString &combo) const
    {
        QStringList out;
        auto *c = w<QComboBox>(combo);
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    void clickRow(int row)
    {
        auto *grid = w<QTableView>(u"DBGrid1"_s);
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // grid. Rows count from 0 in list order, and the row has to be scrolled into view.
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void clickTitle(int column)
    {
        QHeaderView *header = w<QTableView>(u"DBGrid1"_s)->horizontalHeader();
        // The middle of the title, well away from the section edges, where a click would be taken
        // for resizing.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // Chooses an entry of a filter list and leaves it with Enter, as a user does.
    void chooseFilter(const QString &combo, const QString &entry)
    {
        auto *c = w<QComboBox>(combo);
        c->setFocus(Qt::TabFocusReason);
        // Setting the index is the choice; the Enter that follows leaves the list and makes the
        // filter count. An entry that is not offered gives index -1, so nothing would be chosen.
        c->setCurrentIndex(c->findText(entry));
        QTest::keyClick(c, Qt::Key_Return);
    }
    void fill(const QString &first, const QString &last, const QString &receiver)
    {
        // Sets from, to and receiver without key presses, so values that typing would refuse, such
        // as 25 digits, get into the boxes. The count box is left alone.
        box(u"Edit1"_s)->setText(first);
        box(u"Edit3"_s)->setText(last);
        box(u"Edit4"_s)->setText(receiver);
    }
    void press(const QString &button) { QTest::mouseClick(w(button), Qt::LeftButton); }
};

// Makes each row twice, named "sqlite/..." and "postgres/...". The backend is written first and
// fill adds the rest, so "backend" has to be the first column and the others must follow in the
// order fill writes them.
void backendRows(const QList<std::pair<const char *, std::function<void(QTestData &)>>> &rows)
{
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (const auto &[name, fill] : rows) {
            QTestData &row = QTest::newRow(qPrintable(backend + u'/' + QLatin1String(name)));
            row << backend;
            fill(row);
        }
}

// Opens a window named win on a new demo database. The last argument runs between the two steps,
// so the window's first read already finds those rows; it is variadic because a block with commas
// would otherwise be split into several arguments. A macro and not a function, so that a failed
// check leaves the test itself.
#define OPEN_WINDOW(win, backend, ...)                                                             \
    Window win;                                                                                    \
    QUILLON_CREATE_TEST_DB(win.db, backend, dbtest::TestDatabase::Demo);                           \
    __VA_ARGS__;                                                                                   \
    QVERIFY2(win.open(), "the e-ticket window did not become active")

} // namespace

// Each test makes its own window and database, so none depends on what another left behind. Four
// of them (filling the boxes, refused keys, sorting and Esc) run on sqlite alone; the others take
// the backend from their data rows.
class EticketTest : public QObject
{
    Q_OBJECT

    static void backends() { dbtest::addBackendColumn(); }

private slots:
    void opensOnEveryAllocation_data() { backends(); }
    void opensOnEveryAllocation();
    void allocationThroughTheKeyboard_data();
    void allocationThroughTheKeyboard();
    void countAndToFillEachOther_data();
    void countAndToFillEachOther();
    void numberBoxesRefuseOtherKeys();
    void saveRefusesAndWritesNothing_data();
    void saveRefusesAndWritesNothing();
    void largeRangeIsConfirmedFirst_data();
    void largeRangeIsConfirmedFirst();
    void receiverPickers_data();
    void receiverPickers();
    void selectingAnAllocation_data() { backends(); }
    void selectingAnAllocation();
    void filters_data() { backends(); }
    void filters();
    void vanishedFilterFallsBackToEveryAllocation_data() { backends(); }
    void vanishedFilterFallsBackToEveryAllocation();
    void titleClicksSort();
    void deleteGuards_data();
    void deleteGuards();
    void deleteOfAStaleSelectionTouchesNothing_data() { backends(); }
    void deleteOfAStaleSelectionTouchesNothing();
    void escapeCloses();
};

void EticketTest::opensOnEveryAllocation()
{
    QFETCH(QString, backend);
    // Stored out of number order on purpose: the ids follow the order of these calls, while the
    // list has to follow the first number.
    OPEN_WINDOW(win, backend, {
        win.addAllocation(u"AG2"_s, 3000, 3009, 1);
        win.addAllocation(u"2"_s, 1000, 1004, 0);
        win.addAllocation(u"AG1"_s, 2000, 2019, 1);
    });
    TEticketForm *f = win.form.get();
    QCOMPARE(f->windowTitle(), u"تخصیص حواله بلیت (Eticket)"_s);
    QCOMPARE(f->layoutDirection(), Qt::RightToLeft);
    // Every allocation, by first number, the cursor on the last one; the boxes empty.
    QCOMPARE(win.listed(), (QStringList{u"2:1000-1004"_s, u"AG1:2000-2019"_s, u"AG2:3000-3009"_s}));
    // The cursor stands on a row, yet pickedId is 0: a current row is not a selected allocation
    // until the user enters the list.
    QCOMPARE(f->allocations->recNo(), 3);
    QCOMPARE(f->pickedId, 0);
    QVERIFY(win.box(u"Edit1"_s)->text().isEmpty());
    QCOMPARE(win.focusName(), u"Edit1"_s);
    QCOMPARE(win.w<QComboBox>(u"custkind"_s)->currentIndex(), 1);
    QCOMPARE(win.w<QComboBox>(u"custkind"_s)->currentText(), u"مشتریان"_s);
    QVERIFY(!win.w(u"prog"_s)->isVisible());
    // Checks the form of the date and not the day, so the test does not depend on when it runs:
    // ten characters, such as 1403/02/01, with a year that starts with 14.
    QVERIFY(f->dateBox->displayText().startsWith(u"14"_s));
    QCOMPARE(f->dateBox->displayText().size(), 10);
    // The filter lists hold the codes of each kind and the blank entry, which is chosen.
    QCOMPARE(win.entries(u"custcode"_s), (QStringList{u"AG1"_s, u"AG2"_s, u" "_s}));
    QCOMPARE(win.entries(u"usercode"_s), (QStringList{u"2"_s, u" "_s}));
    for (const char *name : {"custcode", "usercode"})
        QCOMPARE(win.w<QComboBox>(QLatin1String(name))->currentText(), u" "_s);
    // The five centred columns with their titles.
    auto *grid = win.w<QTableView>(u"DBGrid1"_s);
    const QStringList titles = {u"تاریخ"_s, u"کد"_s, u"از شماره"_s, u"تا شماره"_s, u"تعداد"_s};
    QCOMPARE(grid->model()->columnCount(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(grid->model()->headerData(i, Qt::Horizontal).toString(), titles.at(i));
        QCOMPARE(grid->model()->data(grid->model()->index(0, i), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
    }
    // Row 1 is the allocation 2000-2019, and the last column is its count: 2019 - 2000 + 1 = 20.
    QCOMPARE(grid->model()->data(grid->model()->index(1, 4)).toString(), u"20"_s);
}

void EticketTest::allocationThroughTheKeyboard_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("name");
    // The customer code is typed in small letters to show that the box turns it into capitals
    // before it is looked up and stored.
    backendRows(
        {{"to a customer", [](QTestData &r) { r << 1 << u"ag1"_s << u"آژانس پرواز آبی"_s; }},
         {"to a user", [](QTestData &r) { r << 0 << u"2"_s << u"مریم کاظمی"_s; }}});
}

// From, count, receiver, save: the allocation row and one number row per number, the list
// showing the new allocation last, the filter lists holding its code, the boxes ready again.
void EticketTest::allocationThroughTheKeyboard()
{
    QFETCH(QString, backend);
    QFETCH(int, kind);
    QFETCH(QString, receiver);
    QFETCH(QString, name);
    // An older allocation with ten numbers, so the test also shows that the new one is added after
    // it and changes nothing of it.
    OPEN_WINDOW(win, backend, win.addAllocation(u"AG3"_s, 900, 909, 1));
    // Kind 1, customers, is the starting choice; one step up gives 0, users. The focus then has to
    // go back to the first box, because type() writes wherever the focus is.
    if (kind == 0) {
        QTest::keyClick(win.w(u"custkind"_s), Qt::Key_Up); // chosen from the list
        QCOMPARE(win.w<QComboBox>(u"custkind"_s)->currentIndex(), 0);
        win.box(u"Edit1"_s)->setFocus(Qt::TabFocusReason);
    }
    win.type(u"1000"_s);
    QCOMPARE(win.focusName(), u"Edit2"_s);
    win.type(u"50"_s);
    // The count includes the first number: 1000 + 50 - 1 = 1049.
    QCOMPARE(win.box(u"Edit3"_s)->text(), u"1049"_s);
    QCOMPARE(win.focusName(), u"Edit3"_s);
    win.type({});
    QCOMPARE(win.focusName(), u"Edit4"_s);
    win.type(receiver);
    QCOMPARE(win.box(u"Edit4"_s)->text(), receiver.toUpper());
    QCOMPARE(win.box(u"Edit5"_s)->text(), name);
    QCOMPARE(win.focusName(), u"Button1"_s);
    // Read before the save, to compare the stored date with what the user saw.
    const QString date = win.form->dateBox->displayText();
    win.type({}); // Enter on save
    // No dialog at all: no error, and no question for a range of only 50 numbers.
    QCOMPARE(win.answerer->seen.size(), 0);

    const QString code = receiver.toUpper();
    QCOMPARE(win.count(u"select count(*) from Etickserialdb where artdate=:d and custcode=:c and "
                       "Efnum=1000 and Elnum=1049 and Tnum=50"_s,
                       {{u"d"_s, date}, {u"c"_s, code}}),
             1);
    // The agency column repeats the kind, 1 for a customer and 0 for a user, and there is one row
    // for each number from 1000 to 1049.
    QCOMPARE(win.count(u"select count(*) from Eticketdb where custcode=:c and agency=:a and "
                       "Ticknum between 1000 and 1049"_s,
                       {{u"c"_s, code}, {u"a"_s, kind}}),
             50);
    // 10 numbers of the older allocation and 50 new ones; a larger total would mean rows outside
    // the range.
    QCOMPARE(win.count(u"select count(*) from Eticketdb"_s), 60);
    QCOMPARE(win.listed(), (QStringList{u"AG3:900-909"_s, code + u":1000-1049"_s}));
    QCOMPARE(win.form->allocations->recNo(), 2);
    QVERIFY(win.entries(kind == 1 ? u"custcode"_s : u"usercode"_s).contains(code));
    QVERIFY(win.box(u"Edit1"_s)->text().isEmpty());
    QVERIFY(win.box(u"Edit4"_s)->text().isEmpty());
    QCOMPARE(win.form->pickedId, 0);
    QCOMPARE(win.focusName(), u"Edit1"_s);
    QVERIFY(!win.w(u"prog"_s)->isVisible());
    QVERIFY(win.w(u"Button1"_s)->isEnabled());
    // The save must take back its wait cursor; one left behind would stay over the whole program.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void EticketTest::countAndToFillEachOther_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("typeInto");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("errors");
    const QString one = u"1000"_s;
    // The two boxes follow from each other: to = from + count - 1, here 1000 + 10 - 1 = 1009, and
    // count = to - from + 1.
    QTest::newRow("count gives the to number")
        << one << u"Edit2"_s << u"10"_s << u"Edit3"_s << u"1009"_s << QStringList();
    QTest::newRow("to number gives the count")
        << one << u"Edit3"_s << u"1009"_s << u"Edit2"_s << u"10"_s << QStringList();
    QTest::newRow("to equal to from: one number")
        << one << u"Edit3"_s << u"1000"_s << u"Edit2"_s << u"1"_s << QStringList();
    // A count of 0 would put the to number below from (999), so the box keeps the 777 that the
    // test placed there.
    QTest::newRow("count 0 leaves the to number")
        << one << u"Edit2"_s << u"0"_s << u"Edit3"_s << u"777"_s << QStringList();
    // 990 lies below 1000, so the message comes and the count box keeps its 7.
    QTest::newRow("to below from is refused")
        << one << u"Edit3"_s << u"990"_s << u"Edit2"_s << u"7"_s << QStringList{msgBadRange};
    // Past the top of the 32-bit columns the sum is shown as it is, not wrapped round.
    QTest::newRow("count past 32 bits") << u"2147483000"_s << u"Edit2"_s << u"1000"_s << u"Edit3"_s
                                        << u"2147483999"_s << QStringList();
    // 4294967396 - 100 + 1 = 4294967297, which is 2^32 + 1. Worked out in 32 bits it would come
    // out as 1 and look like a good count.
    QTest::newRow("to past 32 bits") << u"100"_s << u"Edit3"_s << u"4294967396"_s << u"Edit2"_s
                                     << u"4294967297"_s << QStringList();
}

void EticketTest::countAndToFillEachOther()
{
    QFETCH(QString, from);
    QFETCH(QString, typeInto);
    QFETCH(QString, typed);
    QFETCH(QString, filled);
    QFETCH(QString, expected);
    QFETCH(QStringList, errors);
    OPEN_WINDOW(win, u"sqlite"_s);
    win.box(u"Edit1"_s)->setText(from);
    // 7 and 777 fit none of the ranges used here, so a box that still shows them was not filled in
    // by the window.
    win.box(u"Edit2"_s)->setText(u"7"_s);
    win.box(u"Edit3"_s)->setText(u"777"_s);
    win.box(typeInto)->setFocus(Qt::TabFocusReason);
    // Emptied first because the typed keys are added to what the box already holds. Enter in
    // type() then leaves the box, and that fills the other one.
    win.box(typeInto)->clear();
    win.type(typed);
    QCOMPARE(win.box(filled)->text(), expected);
    QCOMPARE(win.answerer->errors(), errors);
    // A refused to number keeps the focus in the to box.
    QCOMPARE(win.focusName(),
             errors.isEmpty() ? (typeInto == u"Edit2" ? u"Edit3"_s : u"Edit4"_s) : u"Edit3"_s);
}

// The number boxes take digits, Persian ones as the digits they are, up to the ten digits of a
// 32-bit number; a letter or an eleventh digit is refused naming the box.
void EticketTest::numberBoxesRefuseOtherKeys()
{
    OPEN_WINDOW(win, u"sqlite"_s);
    const QStringList captions = {u"از شماره"_s, u"تعداد"_s, u"تاشماره"_s};
    const QStringList names = {u"Edit1"_s, u"Edit2"_s, u"Edit3"_s};
    for (int i = 0; i < names.size(); ++i) {
        QLineEdit *edit = win.box(names.at(i));
        edit->setFocus();
        edit->clear(); // leaving the box before filled this one in
        // The letter is the first refusal: 12 stays in the box and one message appears.
        QTest::keyClicks(edit, u"12a"_s);
        // Sent as a key event that carries its own text, since keyClicks is made for Latin
        // characters. The Persian digit must arrive in the box as a plain 3.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, u"۳"_s, {});
        QCOMPARE(edit->text(), u"123"_s);
        // With 123 already there these eight digits make eleven; the last one is refused, which is
        // the second message.
        QTest::keyClicks(edit, u"45678901"_s);
        QCOMPARE(edit->text(), u"1234567890"_s);
        const QStringList errors = win.answerer->errors();
        // The answerer keeps the messages of the earlier boxes, so the total grows by two: 2, 4,
        // 6. mid(2 * i) picks the two that belong to this box, which must carry its caption.
        QCOMPARE(errors.size(), 2 * (i + 1));
        for (const QString &e : errors.mid(2 * i))
            QVERIFY2(e.contains(msgBadKey) && e.contains(captions.at(i)), qPrintable(e));
    }
}

void EticketTest::saveRefusesAndWritesNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString ok = u"1403/03/01"_s;
    struct Row
    {
        const char *name;
        int kind;
        QString from, to, receiver, date, message, focus;
    };
    // Each row has one fault, and its focus column names the box to be put right; empty means that
    // the focus is not checked. The test stores 500-509 first, so 490-500 meets it in the single
    // number 500. 2147483648 is one above the largest 32-bit number. The 25-digit number must be
    // reported as out of range, before its to number of 1 is found to be too low. The seventh
    // month of the Persian calendar has 30 days, so 1403/07/31 does not exist.
    const QList<Row> rows = {
        {"no from", 1, {}, u"1049"_s, u"AG1"_s, ok, msgBadData, u"Edit1"_s},
        {"no to", 1, u"1000"_s, {}, u"AG1"_s, ok, msgBadData, u"Edit1"_s},
        {"to below from", 1, u"1050"_s, u"1000"_s, u"AG1"_s, ok, msgBadRange, u"Edit3"_s},
        {"overlapping a stored range", 1, u"490"_s, u"500"_s, u"AG1"_s, ok, msgDuplicate, {}},
        {"unknown customer", 1, u"1000"_s, u"1049"_s, u"ZZ9"_s, ok, msgBadData, u"Edit1"_s},
        {"a customer code as a user", 0, u"1000"_s, u"1049"_s, u"AG1"_s, ok, msgBadData,
         u"Edit1"_s},
        {"from past 32 bits", 1, u"2147483648"_s, u"2147483649"_s, u"AG1"_s, ok, msgOutOfRange,
         u"Edit1"_s},
        {"to past 32 bits", 1, u"2147483000"_s, u"2147483999"_s, u"AG1"_s, ok, msgOutOfRange,
         u"Edit3"_s},
        {"from of 25 digits", 1, u"1234567890123456789012345"_s, u"1"_s, u"AG1"_s, ok,
         msgOutOfRange, u"Edit1"_s},
        {"no such day", 1, u"1000"_s, u"1049"_s, u"AG1"_s, u"1403/07/31"_s, msgBadDate, u"hdate"_s},
        {"no date", 1, u"1000"_s, u"1049"_s, u"AG1"_s, {}, msgBadDate, u"hdate"_s},
    };
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u'/' + QLatin1String(r.name)))
                << backend << r.kind << r.from << r.to << r.receiver << r.date << r.message
                << r.focus;
}

// Each refusal shows its message, puts the focus where the fault is and writes nothing.
void EticketTest::saveRefusesAndWritesNothing()
{
    QFETCH(QString, backend);
    QFETCH(int, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, receiver);
    QFETCH(QString, date);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    OPEN_WINDOW(win, backend, win.addAllocation(u"AG2"_s, 500, 509, 1));
    win.w<QComboBox>(u"custkind"_s)->setCurrentIndex(kind);
    // Set as text, so a day that does not exist and an empty date reach the check made by the
    // save.
    win.form->dateBox->setText(date);
    win.fill(from, to, receiver);
    // No row expects the focus in this box, so finding it in the expected one shows that the
    // refusal moved it there.
    win.w(u"Edit4"_s)->setFocus();
    const QStringList before = win.dump();
    win.press(u"Button1"_s);
    const QStringList errors = win.answerer->errors();
    QCOMPARE(errors.size(), 1);
    // The first line is the message itself; details, where there are any, come on the lines after
    // it.
    QCOMPARE(errors.first().section(u'\n', 0, 0), message);
    // An overlap names the allocation it meets, under the message.
    if (message == msgDuplicate)
        QCOMPARE(errors.first().section(u'\n', 1),
                 u"شماره 500 قبلا تخصيص داده شده است: تخصيص 1، از 500 تا 509 به «AG2» در تاريخ "_s
                 u"1403/02/01"_s);
    else
        QVERIFY2(!errors.first().contains(u'\n'), qPrintable(errors.first()));
    if (!focus.isEmpty())
        QCOMPARE(win.focusName(), focus);
    // Compares both tables, so an allocation row written without its numbers, or numbers without
    // their allocation, would show too.
    QCOMPARE(win.dump(), before);
    // The boxes keep what was typed, to be put right.
    QCOMPARE(win.box(u"Edit1"_s)->text(), from);
    QCOMPARE(win.box(u"Edit4"_s)->text(), receiver);
    QVERIFY(win.w(u"Button1"_s)->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void EticketTest::largeRangeIsConfirmedFirst_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<qint64>("stored");
    // The limit lies between 10000 and 10001. An unexpected question in the first row would be
    // answered No by the empty queue, and both the number of questions and the stored rows would
    // then be wrong.
    backendRows({{"10000 numbers: no question",
                  [](QTestData &r) { r << qint64(10000) << QList<bool>{} << 0 << qint64(10000); }},
                 {"10001 numbers, No",
                  [](QTestData &r) { r << qint64(10001) << QList<bool>{false} << 1 << qint64(0); }},
                 {"10001 numbers, Yes", [](QTestData &r) {
                      r << qint64(10001) << QList<bool>{true} << 1 << qint64(10001);
                  }}});
}

void EticketTest::largeRangeIsConfirmedFirst()
{
    QFETCH(QString, backend);
    QFETCH(qint64, count);
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(qint64, stored);
    OPEN_WINDOW(win, backend);
    win.answerer->answers = answers;
    // The to number includes the first: 100000 + 10000 - 1 = 109999 asks nothing, 100000 + 10001 -
    // 1 = 110000 does.
    win.fill(u"100000"_s, QString::number(100000 + count - 1), u"AG1"_s);
    win.press(u"Button1"_s);
    const QStringList asked = win.answerer->questions();
    QCOMPARE(asked.size(), questions);
    // The question must name the size of the range, written the way countText writes it.
    if (questions)
        QVERIFY2(asked.first().contains(countText(count)), qPrintable(asked.first()));
    QCOMPARE(win.count(u"select count(*) from Eticketdb"_s), stored);
    // One allocation row or none, in step with its numbers: a No leaves both tables empty.
    QCOMPARE(win.count(u"select count(*) from Etickserialdb"_s), stored ? 1 : 0);
    QVERIFY(!win.w(u"prog"_s)->isVisible());
}

void EticketTest::receiverPickers_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("focus");
    backendRows({
        {"an agency",
         [](QTestData &r) {
             r << 1 << QStringList{u"AG2"_s} << u"custlistform"_s << u"AG2"_s
               << u"آژانس سفرهای ستاره"_s << QStringList() << u"Button1"_s;
         }},
        {"a user",
         [](QTestData &r) {
             r << 0 << QStringList{u"3"_s} << u"userlistform"_s << u"3"_s << u"علی رضایی"_s
               << QStringList() << u"Button1"_s;
         }},
        {"cancelled",
         [](QTestData &r) {
             // Cancelling does not bring back the "1" that the box held: receiver and name end up
             // empty, and the focus still moves on to the save button.
             r << 0 << QStringList() << u"userlistform"_s << QString() << QString() << QStringList()
               << u"Button1"_s;
         }},
        // A user id longer than the box is refused whole, never cut to another user's id.
        {"a user id too long for the box",
         [](QTestData &r) {
             // The box keeps its earlier "1" with the name of that user, and the focus stays there
             // for another try.
             r << 0 << QStringList{u"123456"_s} << u"userlistform"_s << u"1"_s << u"مدیر سیستم"_s
               << QStringList{msgLongId} << u"Edit4"_s;
         }},
    });
}

void EticketTest::receiverPickers()
{
    QFETCH(QString, backend);
    QFETCH(int, kind);
    QFETCH(QStringList, picks);
    QFETCH(QString, picker);
    QFETCH(QString, receiver);
    QFETCH(QString, name);
    QFETCH(QStringList, errors);
    QFETCH(QString, focus);
    // 123456 is one character too long for the box, and its first five characters are the id of
    // the other user added here. A code cut to fit would therefore name a real but wrong user
    // without any error.
    OPEN_WINDOW(win, backend, {
        win.exec(u"insert into userdb(userid,name) values (123456,'x'), (12345,'y')"_s);
    });
    // For an agency the picker's kind entry is moved to 3 beforehand, so finding 0 when it opens
    // shows that the window sets it and does not just meet the starting value.
    win.w<QComboBox>(u"custkind"_s)->setCurrentIndex(kind);
    if (kind == 1)
        win.windows->agencyPicker().kindSearchBox->setCurrentIndex(3);
    QLineEdit *edit4 = win.box(u"Edit4"_s);
    edit4->setText(u"1"_s); // what the box held before the picker
    edit4->setFocus();
    win.answerer->picks = picks;
    QTest::keyClick(edit4, Qt::Key_F1);
    // One picker, and one message for each expected error.
    QCOMPARE(win.answerer->seen.size(), 1 + errors.size());
    QCOMPARE(win.answerer->seen.first().picker, picker);
    if (kind == 1)
        QCOMPARE(win.answerer->seen.first().kindEntry, 0); // travel agencies
    QCOMPARE(win.answerer->errors(), errors);
    QCOMPARE(edit4->text(), receiver);
    QCOMPARE(win.box(u"Edit5"_s)->text(), name);
    QCOMPARE(win.focusName(), focus);
}

// Clicking an allocation copies it into the boxes with its kind; the keyboard moves the
// selection; a save of the selected range unchanged is refused as a duplicate; add clears.
void EticketTest::selectingAnAllocation()
{
    QFETCH(QString, backend);
    // The ids are 1, 2 and 3 in this order, and so are the list rows, counted from 0.
    OPEN_WINDOW(win, backend, {
        win.addAllocation(u"AG1"_s, 1000, 1049, 1);
        win.addAllocation(u"2"_s, 2000, 2009, 0);
        win.addAllocation(u"AG3"_s, 3000, 3004, 0, false); // its numbers are gone
    });
    // A failed check inside the lambda leaves the lambda alone; the test is marked as failed and
    // goes on.
    const auto expect = [&](int kind, const QString &from, const QString &count, const QString &to,
                            const QString &receiver, int id) {
        QCOMPARE(win.w<QComboBox>(u"custkind"_s)->currentIndex(), kind);
        QCOMPARE(win.box(u"Edit1"_s)->text(), from);
        QCOMPARE(win.box(u"Edit2"_s)->text(), count);
        QCOMPARE(win.box(u"Edit3"_s)->text(), to);
        QCOMPARE(win.box(u"Edit4"_s)->text(), receiver);
        QCOMPARE(win.form->pickedId, id);
    };
    // The kind is not in the allocation row. It comes from the agency value of the first number's
    // row, here 0 for a user.
    win.clickRow(1);
    expect(0, u"2000"_s, u"10"_s, u"2009"_s, u"2"_s, 2);
    QCOMPARE(win.box(u"Edit5"_s)->text(), u"مریم کاظمی"_s);
    // An allocation without a number row at its first number counts as a customer's.
    win.clickRow(2);
    expect(1, u"3000"_s, u"5"_s, u"3004"_s, u"AG3"_s, 3);
    auto *grid = win.w<QTableView>(u"DBGrid1"_s);
    // Two steps up from row 2 reach row 0; the boxes follow the keyboard as they follow a click.
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);
    expect(1, u"1000"_s, u"50"_s, u"1049"_s, u"AG1"_s, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(win.focusName(), u"Edit1"_s);

    const QStringList before = win.dump();
    // The boxes hold 1000-1049 exactly as stored, so the range overlaps itself. A save adds an
    // allocation and does not change the selected one.
    win.press(u"Button1"_s);
    QCOMPARE(win.answerer->errors().size(), 1);
    QCOMPARE(win.answerer->errors().first().section(u'\n', 0, 0), msgDuplicate);
    QCOMPARE(win.dump(), before);

    // Clears the boxes and the selection, and the kind returns to customers.
    win.press(u"Button2"_s);
    expect(1, {}, {}, {}, {}, 0);
    QCOMPARE(win.focusName(), u"Edit1"_s);
    // With nothing selected delete does nothing and asks nothing.
    win.press(u"Button3"_s);
    // Still the one duplicate message from before, so the delete button did not even ask.
    QCOMPARE(win.answerer->seen.size(), 1);
    QCOMPARE(win.dump(), before);
}

// The filter list left last decides the list: a customer code shows that customer's allocations
// (those whose first number is a customer's), a user code that user's; the other list goes back
// to its blank entry.
void EticketTest::filters()
{
    QFETCH(QString, backend);
    // The code "2" stands for a user at 2000 and for a customer at 5000. The code alone cannot
    // tell them apart, so each filter also has to look at the kind of the first number.
    OPEN_WINDOW(win, backend, {
        win.addAllocation(u"AG1"_s, 1000, 1009, 1);
        win.addAllocation(u"2"_s, 2000, 2009, 0);
        win.addAllocation(u"AG1"_s, 3000, 3009, 1);
        win.addAllocation(u"AG2"_s, 4000, 4009, 1);
        win.addAllocation(u"2"_s, 5000, 5009, 1); // "2" as a customer code
    });
    win.chooseFilter(u"custcode"_s, u"AG1"_s);
    QCOMPARE(win.listed(), (QStringList{u"AG1:1000-1009"_s, u"AG1:3000-3009"_s}));
    QCOMPARE(win.focusName(), u"DBGrid1"_s);

    // Choosing a user takes the customer filter back to its blank entry, so the two do not narrow
    // the list together. With both in force nothing would be listed.
    win.chooseFilter(u"usercode"_s, u"2"_s);
    QCOMPARE(win.listed(), (QStringList{u"2:2000-2009"_s}));
    QCOMPARE(win.w<QComboBox>(u"custcode"_s)->currentText(), u" "_s);

    win.chooseFilter(u"custcode"_s, u"2"_s);
    QCOMPARE(win.listed(), (QStringList{u"2:5000-5009"_s}));
    QCOMPARE(win.w<QComboBox>(u"usercode"_s)->currentText(), u" "_s);

    // The blank entry is a choice as well: it lifts the filter, and all five allocations come
    // back.
    win.chooseFilter(u"custcode"_s, u" "_s);
    QCOMPARE(win.listed().size(), 5);
}

// A filter code whose allocations were all deleted is no longer offered after the next save;
// the list then shows every allocation instead of none.
void EticketTest::vanishedFilterFallsBackToEveryAllocation()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(win, backend, {
        win.addAllocation(u"AG1"_s, 1000, 1009, 1);
        win.addAllocation(u"AG2"_s, 2000, 2009, 1);
    });
    win.chooseFilter(u"custcode"_s, u"AG1"_s);
    QCOMPARE(win.listed(), QStringList{u"AG1:1000-1009"_s});
    win.clickRow(0);
    win.answerer->answers = {true};
    win.press(u"Button3"_s);
    // Empty because the filter still stands on AG1; the allocation of AG2 is stored but not shown.
    QVERIFY(win.listed().isEmpty());
    QCOMPARE(win.w<QComboBox>(u"custcode"_s)->currentText(), u"AG1"_s); // a delete keeps it

    // The save fills the filter lists again. AG1 has no allocation left and drops out, so the
    // choice falls back to the blank entry and the list shows AG2 and the new AG3.
    win.fill(u"3000"_s, u"3009"_s, u"AG3"_s);
    win.press(u"Button1"_s);
    QCOMPARE(win.answerer->errors(), QStringList());
    QCOMPARE(win.entries(u"custcode"_s), (QStringList{u"AG2"_s, u"AG3"_s, u" "_s}));
    QCOMPARE(win.w<QComboBox>(u"custcode"_s)->currentText(), u" "_s);
    QCOMPARE(win.listed(), (QStringList{u"AG2:2000-2009"_s, u"AG3:3000-3009"_s}));
}

// The first title click sorts ascending, every further click, on any column, flips the order.
void EticketTest::titleClicksSort()
{
    // The counts are 10, 5 and 20, and the codes stand in yet another order than the first
    // numbers, so sorting by code or by count changes the order the list opens with.
    OPEN_WINDOW(win, u"sqlite"_s, {
        win.addAllocation(u"AG2"_s, 1000, 1009, 1);
        win.addAllocation(u"AG3"_s, 2000, 2004, 1);
        win.addAllocation(u"AG1"_s, 3000, 3019, 1);
    });
    win.clickTitle(1);
    QCOMPARE(win.form->allocations->sort(), u"custcode ASC"_s);
    QCOMPARE(win.listed(),
             (QStringList{u"AG1:3000-3019"_s, u"AG2:1000-1009"_s, u"AG3:2000-2004"_s}));
    win.clickTitle(1);
    QCOMPARE(win.listed(),
             (QStringList{u"AG3:2000-2004"_s, u"AG2:1000-1009"_s, u"AG1:3000-3019"_s}));
    // The third click changes the column and flips the order back to ascending. By count this is
    // 5, 10, 20, the same rows as by code descending, so the sort text above the list check is
    // what shows that the column changed.
    win.clickTitle(4);
    QCOMPARE(win.form->allocations->sort(), u"Tnum ASC"_s);
    QCOMPARE(win.listed(),
             (QStringList{u"AG3:2000-2004"_s, u"AG2:1000-1009"_s, u"AG1:3000-3019"_s}));
    win.clickTitle(4);
    QCOMPARE(win.listed(),
             (QStringList{u"AG1:3000-3019"_s, u"AG2:1000-1009"_s, u"AG3:2000-2004"_s}));
    QCOMPARE(win.focusName(), u"DBGrid1"_s);
}

void EticketTest::deleteGuards_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sold"); // the sale kind of a sale of number 1020; empty: none
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("deleted");
    // A sale of kind "0" blocks the delete with a message and no question, even with a Yes waiting
    // in the queue. The same number sold under kind "1" does not count as used.
    backendRows({
        {"unused, confirmed",
         [](QTestData &r) { r << QString() << true << QStringList{msgConfirmDelete} << true; }},
        {"unused, not confirmed",
         [](QTestData &r) { r << QString() << false << QStringList{msgConfirmDelete} << false; }},
        {"a number sold",
         [](QTestData &r) { r << u"0"_s << true << QStringList{msgUsed} << false; }},
        {"a sale of another kind",
         [](QTestData &r) { r << u"1"_s << true << QStringList{msgConfirmDelete} << true; }},
    });
}

// Only an allocation none of whose numbers is sold goes, once confirmed, with exactly its own
// numbers; the neighbours keep theirs. The list is read again with the focus in it.
void EticketTest::deleteGuards()
{
    QFETCH(QString, backend);
    QFETCH(QString, sold);
    QFETCH(bool, yes);
    QFETCH(QStringList, shown);
    QFETCH(bool, deleted);
    // The neighbours end at 999 and begin at 1050, so a delete that reaches one number too far on
    // either side would take one of theirs. The sold number, 1020, lies inside the range and not
    // at its edge.
    OPEN_WINDOW(win, backend, {
        win.addAllocation(u"AG2"_s, 990, 999, 1);
        win.addAllocation(u"AG1"_s, 1000, 1049, 1);
        win.addAllocation(u"2"_s, 1050, 1059, 0);
        if (!sold.isEmpty())
            win.exec(u"insert into seldb(ticknum,tkind) values (1020,:k)"_s, {{u"k"_s, sold}});
    });
    win.clickRow(1);
    // The second allocation stored has id 2, which the queries below use.
    QCOMPARE(win.form->pickedId, 2);
    win.answerer->answers = {yes};
    win.press(u"Button3"_s);
    QStringList seen;
    for (const auto &s : std::as_const(win.answerer->seen))
        seen << s.text;
    // Compares all dialogs in order, so an extra message or a question after the refusal would
    // fail here.
    QCOMPARE(seen, shown);
    QCOMPARE(win.count(u"select count(*) from Etickserialdb where id=2"_s), deleted ? 0 : 1);
    QCOMPARE(win.count(u"select count(*) from Eticketdb where Ticknum between 1000 and 1049"_s),
             deleted ? 0 : 50);
    // The 20 are the two neighbours with ten numbers each, which must be there in every case.
    QCOMPARE(win.count(u"select count(*) from Eticketdb"_s), (deleted ? 0 : 50) + 20);
    if (deleted) {
        QCOMPARE(win.listed(), (QStringList{u"AG2:990-999"_s, u"2:1050-1059"_s}));
        QCOMPARE(win.focusName(), u"DBGrid1"_s);
        // Entering the list selected its current allocation.
        QCOMPARE(win.form->pickedId, win.form->allocations->fieldByName(u"id"_s).toInt());
    }
}

// The list showed an allocation that another station has since deleted and allocated again
// (a new id over the same numbers): the delete says so, reads the list again and deletes
// nothing of the new owner's.
void EticketTest::deleteOfAStaleSelectionTouchesNothing()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(win, backend, win.addAllocation(u"AG1"_s, 1000, 1049, 1));
    win.clickRow(0);
    QCOMPARE(win.form->pickedId, 1);

    // A connection of its own stands for the other station, so the open window learns nothing of
    // these changes and still holds id 1.
    std::unique_ptr<TConnection> other = win.db.openSecondConnection();
    QVERIFY2(other, qPrintable(win.db.errorText()));
    TCommand cmd(other.get());
    QVERIFY_SQL(cmd.execute(u"delete from Eticketdb where Ticknum between 1000 and 1049"_s));
    QVERIFY_SQL(cmd.execute(u"delete from Etickserialdb where id=1"_s));
    // The new allocation covers the old range and ten numbers more, under a new id. A delete that
    // went by the remembered range alone would take 50 numbers from AG2.
    QVERIFY_SQL(cmd.execute(u"insert into Etickserialdb(artdate,custcode,Efnum,Elnum) values "
                            "('1403/02/02','AG2',1000,1059)"_s));
    for (int n = 1000; n <= 1059; ++n)
        QVERIFY_SQL(cmd.execute(u"insert into Eticketdb(Ticknum,custcode,agency) values "
                                "(:n,'AG2',1)"_s,
                                {{u"n"_s, n}}));
    other.reset();
    // Taken after the other station's writes: this is the state that the refused delete must leave
    // as it is.
    const QStringList before = win.dump();

    // A Yes is waiting, so if the window asks, the refusal cannot come from the user's answer.
    win.answerer->answers = {true};
    win.press(u"Button3"_s);
    QCOMPARE(win.answerer->errors(), QStringList{msgChanged});
    QCOMPARE(win.dump(), before);
    QCOMPARE(win.count(u"select count(*) from Eticketdb where custcode='AG2'"_s), 60);
    // The list shows what is stored now, and the selection is the new allocation.
    QCOMPARE(win.listed(), QStringList{u"AG2:1000-1059"_s});
    QCOMPARE(win.focusName(), u"DBGrid1"_s);
    // The selection moves from id 1 to id 2 with the list read again, so the boxes no longer stand
    // for an allocation that is gone.
    QCOMPARE(win.form->pickedId, 2);
}

void EticketTest::escapeCloses()
{
    OPEN_WINDOW(win, u"sqlite"_s);
    win.box(u"Edit1"_s)->setFocus();
    // Sent to a number box, which refuses keys other than digits; Esc must still get through to
    // the window and close it.
    QTest::keyClick(win.box(u"Edit1"_s), Qt::Key_Escape);
    QVERIFY(!win.form->isVisible());
}

QTEST_MAIN(EticketTest)
#include "tst_eticket.moc"
