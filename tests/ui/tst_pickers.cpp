/*
 * Drives the customer and user list windows with simulated keys and mouse clicks, then checks the
 * rows they list, the current row and the choice they leave behind. Tests that need rows create a
 * database and seed it through DataMod before a picker is shown, and the expected lists are
 * written out by hand from that seed data. Dialog requests go to one replaceable answerer: a
 * recorder is installed before a test, and any text it collected fails the test afterwards. Tests
 * that need a picker to return a given code swap the answerer for a while and run the window's
 * exec() against it.
 */
#include "data/datamodu.h"
#include "data/dataset.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "lookup/pickerform.h"
#include "lookup/pickergrid.h"
#include "lookup/userlistu.h"
#include "support/dbfixture.h"
#include "support/windowtest.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Customers whose names sort in the same Persian order on every backend (the Persian name
// first, then the Latin ones), with a code "0" that is itself an agency, a code in mixed case
// and a name holding a quote.
void seedCustomers()
{
    // `kind` is stored as custkind and also indexes kindNames, so it must stay between 0 and 3.
    struct Row
    {
        const char16_t *code;
        const char16_t *name;
        int kind;
    };
    // Expected lists in several tests are spelled out from these rows, so adding or renaming a
    // customer means updating filterLists_data(), codeBoxEnter() and the sort tests as well.
    static const Row rows[] = {
        {u"0", u"Aaron Misc", 0},    {u"K1", u"Gamma Travel", 0},  {u"K2", u"Beta Travel", 0},
        {u"K3", u"Alpha Travel", 0}, {u"Ab5", u"O'Hara Tours", 0}, {u"P1", u"آژانس پرواز", 0},
        {u"AIR1", u"Sky Air", 1},    {u"H1", u"Grand Hotel", 2},   {u"X1", u"Other Travel", 3},
    };
    static const QStringList kindNames = {u"آژانس مسافرتي"_s, u"شرکت هواپيمايي"_s, u"هتل"_s,
                                          u"ساير"_s};
    for (const Row &row : rows) {
        // Values travel as named parameters, so the quote in O'Hara Tours needs no escaping in the
        // SQL text.
        DataMod->CommandTmp->execute(u"insert into custdb (custcode, custname, custkind, kindname) "
                                     u"values (:code, :name, :kind, :kindname)"_s,
                                     {{u"code"_s, QString::fromUtf16(row.code)},
                                      {u"name"_s, QString::fromUtf16(row.name)},
                                      {u"kind"_s, row.kind},
                                      {u"kindname"_s, kindNames.at(row.kind)}});
    }
}

// The ids and names are chosen to tell orders apart: by name the ids run 2, 10, 3, 1, by number 1,
// 2, 3, 10, and compared as text 1, 10, 2, 3.
void seedUsers()
{
    const QList<std::pair<int, QString>> users = {
        {1, u"Zed"_s}, {2, u"Adam"_s}, {3, u"Mona"_s}, {10, u"Bob"_s}};
    for (const auto &[id, name] : users)
        DataMod->CommandTmp->execute(u"insert into userdb (userid, name) values (:id, :name)"_s,
                                     {{u"id"_s, id}, {u"name"_s, name}});
}

// The first column of the grid as the user sees it, top to bottom.
QStringList shownColumn(QTableView *grid, int column = 0)
{
    QStringList out;
    // Reading the view's own model gives the rows in displayed order, including those scrolled out
    // of sight.
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, column).data().toString();
    return out;
}

// Takes column 0 of the current row whichever cell in it is current, and gives an empty string
// when no row is current.
QString currentCode(QTableView *grid)
{
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? grid->model()->index(current.row(), 0).data().toString() : QString();
}

// Aims at the middle of the section, away from the edges where a press could start a column
// resize. The section position is in viewport coordinates, so the click has to be sent to the
// header's viewport and not to the header itself.
void clickTitle(QTableView *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Returns false if the window does not become active in time. Callers wrap it in QVERIFY because
// QApplication::focusWidget() is only meaningful while one of the application's windows is active.
bool showActive(QDialog *dialog)
{
    dialog->show();
    dialog->activateWindow();
    return QTest::qWaitForWindowActive(dialog);
}

} // namespace

// Qt Test calls a slot once for each row of its `_data` slot and runs init() and cleanup() around
// each of those calls, so recorded messages never carry over from one row to the next.
class TestPickers : public QObject
{
    Q_OBJECT

private slots:
    // A failed list reaches the error box; here it fails the test instead of waiting.
    void init()
    {
        m_messages.clear();
        recordMessages();
    }
    void cleanup()
    {
        // The answerer is removed before the comparison because a failing QCOMPARE returns at
        // once, which would leave a lambda holding `this` installed.
        setDialogAnswerer({});
        QCOMPARE(m_messages, QStringList());
    }

    void windowsAsLaidOut();
    void filterLists_data();
    void filterLists();
    void nameBoxSearchesEveryKind_data() { dbtest::addBackendColumn(); }
    void nameBoxSearchesEveryKind();
    void codeBoxEnter_data();
    void codeBoxEnter();
    void chooseReturnsCurrentCode_data();
    void chooseReturnsCurrentCode();
    void leavingWithoutChoiceGivesEmpty_data();
    void leavingWithoutChoiceGivesEmpty();
    void titleClickFlipsSort_data() { dbtest::addBackendColumn(); }
    void titleClickFlipsSort();
    void rowColours_data() { dbtest::addBackendColumn(); }
    void rowColours();
    void userPickerListsEveryUserByName_data() { dbtest::addBackendColumn(); }
    void userPickerListsEveryUserByName();
    void callersAreAnsweredThroughTheSeam_data();
    void callersAreAnsweredThroughTheSeam();

private:
    // Answers each request with 1 straight away, so no box waits for a user, and keeps its text
    // for cleanup() to compare with an empty list.
    void recordMessages()
    {
        setDialogAnswerer([this](const DialogRequest &request) {
            m_messages << request.text;
            return DialogAnswer{1, {}};
        });
    }
    // Leaves `choice` as the picker's choice, as an earlier showing answered through the dialog
    // seam does.
    void leaveChoice(TPickerForm &picker, const QString &choice)
    {
        // The choice travels in the answer's second field, the one
        // callersAreAnsweredThroughTheSeam() fills as fileName. It is captured by value, so the
        // answerer does not depend on the caller's string.
        setDialogAnswerer([choice](const DialogRequest &) {
            return DialogAnswer{QDialog::Accepted, choice};
        });
        picker.exec();
        QCOMPARE(picker.chosen(), choice);
        // Puts the recorder back so that errors raised later in the same test are collected again.
        recordMessages();
    }

    // Texts of the requests the recorder has answered since init(); anything left here fails the
    // test in cleanup().
    QStringList m_messages;
};

// Runs on sqlite alone and seeds nothing, since titles, sizes, captions and column widths are the
// same whatever the tables hold.
void TestPickers::windowsAsLaidOut()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    Tcustlistform customers(testWindows().context());
    QCOMPARE(customers.windowTitle(), u"ليست مشتريان"_s);
    QCOMPARE(customers.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(customers.font().pixelSize(), 15);
    QCOMPARE(customers.minimumSize(), customers.maximumSize()); // fixed border
    auto *code = customers.findChild<QLineEdit *>(u"codesearch"_s);
    QVERIFY(code && customers.findChild<QLineEdit *>(u"namesearch"_s));
    QCOMPARE(code->maxLength(), 5);
    // Text is turned into capitals even when set from code. The lower-case entries in
    // codeBoxEnter_data() therefore reach the search as capitals: "ab5" arrives as "AB5".
    code->setText(u"ab1"_s);
    QCOMPARE(code->text(), u"AB1"_s);
    auto *kinds = customers.findChild<QComboBox *>(u"kindsearch"_s);
    // The public member must be the very widget found by name, since the other tests reach the box
    // through the member.
    QVERIFY(kinds && kinds == customers.kindSearchBox);
    QStringList entries;
    for (int i = 0; i < kinds->count(); ++i)
        entries << kinds->itemText(i);
    // The positions matter as much as the texts: 0 to 3 equal the custkind values written by
    // seedCustomers(), while 4 (empty) and 5 (one blank) are the entries that list every kind.
    QCOMPARE(entries, (QStringList{u"آژانس مسافرتي"_s, u"شرکت هواپيمايي"_s, u"هتل"_s, u"ساير"_s,
                                   QString(), u" "_s}));
    auto *grid = customers.findChild<QTableView *>(u"DBGrid"_s);
    QVERIFY(grid);
    QCOMPARE(grid->toolTip(), u"F1 "_s);
    QCOMPARE(customers.findChild<QPushButton *>(u"Button1"_s)->text(), u"انتخاب"_s);
    QCOMPARE(customers.findChild<QPushButton *>(u"Button2"_s)->text(), u"انصراف"_s);
    const QList<std::pair<QString, int>> custColumns = {
        {u"کد"_s, 75}, {u"نام"_s, 240}, {u"نوع"_s, 150}};
    // The count is compared first, so a missing or extra column fails here before the loop asks
    // the model for it.
    QCOMPARE(grid->model()->columnCount(), custColumns.size());
    for (int i = 0; i < custColumns.size(); ++i) {
        QCOMPARE(grid->model()->headerData(i, Qt::Horizontal).toString(), custColumns[i].first);
        QCOMPARE(grid->columnWidth(i), custColumns[i].second);
    }

    Tuserlistform users(testWindows().context());
    QCOMPARE(users.windowTitle(), u"ليست کاربران"_s);
    QCOMPARE(users.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(users.font().pixelSize(), 15);
    QVERIFY(users.findChild<QPushButton *>(u"Button1"_s)->isDefault());
    QCOMPARE(users.findChild<QPushButton *>(u"Button2"_s)->text(), u"انصراف"_s);
    // Having no line edit at all shows that the user window offers no search boxes.
    QVERIFY(!users.findChild<QLineEdit *>());
    auto *userGrid = users.findChild<QTableView *>(u"DBGrid"_s);
    QCOMPARE(userGrid->model()->headerData(0, Qt::Horizontal).toString(), u"کد"_s);
    QCOMPARE(userGrid->model()->headerData(1, Qt::Horizontal).toString(), u"نام"_s);
    QCOMPARE(userGrid->columnWidth(0), 60);
    QCOMPARE(userGrid->columnWidth(1), 256);
    users.show();
    // The position is compared only after show(), once the window has been placed on the screen.
    QCOMPARE(users.pos(), QPoint(234, 122));
}

// `kind` is an index into kindSearchBox, with -1 for no selection, and `nameAfter` is the text the
// name box must hold once the list has been filled.
void TestPickers::filterLists_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codes"); // as listed, top to bottom
    QTest::addColumn<QString>("nameAfter");

    // Code "0" is missing on purpose: its name, Aaron Misc, would otherwise come second, right
    // after the Persian one.
    const QStringList everyoneByName = {u"P1"_s, u"K3"_s,  u"K2"_s, u"K1"_s,
                                        u"H1"_s, u"Ab5"_s, u"X1"_s, u"AIR1"_s};
    struct Case
    {
        const char *tag;
        int kind;
        QString name;
        QStringList codes;
        QString nameAfter;
    };
    // The empty results carry the proof. As wildcards, "Gamma_Travel" would match K1 and "a%l"
    // would match Alpha Travel; a quote that ended the pattern would let the rest of the text
    // match every name. The long text has 1 << 20 = 1048576 letters and must come back as 50. With
    // kind 3, "Travel" leaves X1 alone, although three agencies also match the name.
    const QList<Case> cases = {
        {"agencies without code 0, by name",
         0,
         {},
         {u"P1"_s, u"K3"_s, u"K2"_s, u"K1"_s, u"Ab5"_s},
         {}},
        {"airlines", 1, {}, {u"AIR1"_s}, {}},
        {"blank entry lists every kind", 4, {}, everyoneByName, {}},
        {"blank-only name is emptied and matches all", 5, u"   "_s, everyoneByName, {}},
        {"name part in another case, trimmed",
         4,
         u"  travel "_s,
         {u"K3"_s, u"K2"_s, u"K1"_s, u"X1"_s},
         u"travel"_s},
        {"name with a quote is searched literally", 4, u"O'Hara"_s, {u"Ab5"_s}, u"O'Hara"_s},
        {"quote cannot end the pattern",
         4,
         u"x' or custname like '%"_s,
         {},
         u"x' or custname like '%"_s},
        {"Persian name part", 4, u"پرواز"_s, {u"P1"_s}, u"پرواز"_s},
        // "_" and "%" are letters to look for, not wildcards.
        {"underscore is no wildcard", 4, u"Gamma_Travel"_s, {}, u"Gamma_Travel"_s},
        {"percent is no wildcard", 4, u"a%l"_s, {}, u"a%l"_s},
        {"bracket is no wildcard", 4, u"[G]amma"_s, {}, u"[G]amma"_s},
        // A text longer than any name is cut to a name's length, never sent whole.
        {"a megabyte of text", 4, QString(1 << 20, u'x'), {}, QString(50, u'x')},
        {"name together with the kind", 3, u"Travel"_s, {u"X1"_s}, u"Travel"_s},
        {"no kind selected lists nothing", -1, {}, {}, {}},
    };
    // Crossing 14 cases with two backends gives 28 rows; the backend in front, as in "sqlite:
    // airlines", keeps their tags distinct.
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (const Case &c : cases)
            QTest::newRow(qPrintable(backend + u": "_s + QLatin1String(c.tag)))
                << backend << c.kind << c.name << c.codes << c.nameAfter;
}

void TestPickers::filterLists()
{
    QFETCH(QString, backend);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, codes);
    QFETCH(QString, nameAfter);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(seedCustomers());

    Tcustlistform picker(testWindows().context());
    // Kind and name are set before the window is shown, as a caller would do, and the showing has
    // to pick both up.
    picker.kindSearchBox->setCurrentIndex(kind);
    picker.nameSearchBox->setText(name);
    // Without an earlier choice, the check for an empty one below would pass even if showing the
    // window did not clear it.
    leaveChoice(picker, u"left over"_s);
    QVERIFY(showActive(&picker));
    QVERIFY(picker.chosen().isEmpty());
    QCOMPARE(shownColumn(picker.codeGrid), codes);
    QCOMPARE(picker.nameSearchBox->text(), nameAfter);
    QCOMPARE(QApplication::focusWidget(), picker.codeGrid);
}

void TestPickers::nameBoxSearchesEveryKind()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(seedCustomers());

    Tcustlistform picker(testWindows().context());
    // Starting from the agencies makes the later jump to entry 4 visible.
    picker.kindSearchBox->setCurrentIndex(0);
    QVERIFY(showActive(&picker));

    // Enter in the name box leaves it: the name is searched over every kind.
    picker.nameSearchBox->setFocus();
    QTest::keyClicks(picker.nameSearchBox, u"Travel"_s);
    QTest::keyClick(picker.nameSearchBox, Qt::Key_Return);
    QCOMPARE(picker.kindSearchBox->currentIndex(), 4);
    // X1 is of kind 3, so its presence shows that the agency filter no longer applies.
    QCOMPARE(shownColumn(picker.codeGrid), (QStringList{u"K3"_s, u"K2"_s, u"K1"_s, u"X1"_s}));
    QCOMPARE(QApplication::focusWidget(), picker.codeGrid);

    // Choosing a kind drops the name.
    picker.kindSearchBox->setFocus();
    // Keys are used instead of setCurrentIndex() because only a kind picked by the user drops the
    // name; the call before the next showing must leave it alone. Entry 4 is current here, so Down
    // goes to 5 and Home to 0.
    QTest::keyClick(picker.kindSearchBox, Qt::Key_Down); // entry 5
    QTest::keyClick(picker.kindSearchBox, Qt::Key_Home); // entry 0
    QCOMPARE(picker.kindSearchBox->currentIndex(), 0);
    QVERIFY(picker.nameSearchBox->text().isEmpty());
    QCOMPARE(shownColumn(picker.codeGrid),
             (QStringList{u"P1"_s, u"K3"_s, u"K2"_s, u"K1"_s, u"Ab5"_s}));
    QCOMPARE(QApplication::focusWidget(), picker.codeGrid);

    // The window is reused: a name typed in one showing still filters the next one, together
    // with the kind the caller selects.
    picker.nameSearchBox->setFocus();
    QTest::keyClicks(picker.nameSearchBox, u"Travel"_s);
    // Escape closes the window while "Travel" is still in the box, which sets up the next showing.
    QTest::keyClick(picker.nameSearchBox, Qt::Key_Escape);
    QVERIFY(!picker.isVisible());
    picker.kindSearchBox->setCurrentIndex(0);
    QVERIFY(showActive(&picker));
    QCOMPARE(picker.kindSearchBox->currentIndex(), 0);
    // Both filters apply: X1 matches the name but is of another kind, while P1 and Ab5 are
    // agencies without "Travel" in their names.
    QCOMPARE(shownColumn(picker.codeGrid), (QStringList{u"K3"_s, u"K2"_s, u"K1"_s}));
}

// A row with a `chosen` code expects the window to close, so its `current` is left empty and not
// compared.
void TestPickers::codeBoxEnter_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");  // the choice after Enter
    QTest::addColumn<QString>("current"); // the grid's row while the window stays open

    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        // The row already holds its backend when it is returned, so each line below streams just
        // the other three columns, in the order they were added.
        const auto row = [&](const char *tag) -> QTestData & {
            return QTest::newRow(qPrintable(backend + u": "_s + QLatin1String(tag))) << backend;
        };
        row("code in another letter case chooses") << u"ab5"_s << u"Ab5"_s << QString();
        row("code with blanks around chooses") << u" k2 "_s << u"K2"_s << QString();
        // A whole code matches in any letter case, but a prefix does not. "k" becomes "K" and
        // lands on K1; "ab" becomes "AB", which does not begin "Ab5", so the first row, "0", stays
        // current.
        row("prefix lands on the first match") << u"k"_s << QString() << u"K1"_s;
        row("prefix compares letter case") << u"ab"_s << QString() << u"0"_s;
        row("unknown code stays on the first row") << u"ZZ"_s << QString() << u"0"_s;
    }
}

void TestPickers::codeBoxEnter()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QString, current);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(seedCustomers());

    Tcustlistform picker(testWindows().context());
    picker.kindSearchBox->setCurrentIndex(0);
    QVERIFY(showActive(&picker));
    // F1 in the grid is the way to the code box, so the focus is checked before anything is typed.
    QTest::keyClick(picker.codeGrid, Qt::Key_F1);
    QCOMPARE(QApplication::focusWidget(), picker.codeSearchBox);
    QTest::keyClicks(picker.codeSearchBox, typed);
    QTest::keyClick(picker.codeSearchBox, Qt::Key_Return);

    QCOMPARE(picker.chosen(), chosen);
    // A full match chooses and closes the window, which leaves no list to check.
    if (!chosen.isEmpty()) {
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        return;
    }
    // Without a full match the window stays open and the agency list gives way to all nine
    // customers. AIR1 stands before Ab5 because capitals come before small letters in this order;
    // ignoring case would put Ab5 first.
    QVERIFY(picker.isVisible());
    // Every customer, code "0" and other kinds included, by code.
    QCOMPARE(shownColumn(picker.codeGrid),
             (QStringList{u"0"_s, u"AIR1"_s, u"Ab5"_s, u"H1"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"P1"_s,
                          u"X1"_s}));
    QCOMPARE(currentCode(picker.codeGrid), current);
    // Choosing now returns the row the box landed on.
    picker.chooseButton->click();
    QCOMPARE(picker.chosen(), current);
}

// Two backends and three ways of choosing give six rows, and each must end with the same code.
void TestPickers::chooseReturnsCurrentCode_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("how");
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (const QString &how : {u"button"_s, u"enter in grid"_s, u"double click"_s})
            QTest::newRow(qPrintable(backend + u": "_s + how)) << backend << how;
}

void TestPickers::chooseReturnsCurrentCode()
{
    QFETCH(QString, backend);
    QFETCH(QString, how);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(seedCustomers());

    Tcustlistform picker(testWindows().context());
    picker.kindSearchBox->setCurrentIndex(0);
    QVERIFY(showActive(&picker));
    // The agencies by name are P1, K3, K2, K1, Ab5, so two steps down from the first row reach K2.
    QTest::keyClick(picker.codeGrid, Qt::Key_Down);
    QTest::keyClick(picker.codeGrid, Qt::Key_Down);
    QCOMPARE(currentCode(picker.codeGrid), u"K2"_s);

    if (how == u"button"_s) {
        QTest::mouseClick(picker.chooseButton, Qt::LeftButton);
    } else if (how == u"enter in grid"_s) {
        QTest::keyClick(picker.codeGrid, Qt::Key_Return);
    } else {
        // Row 2 is the row the keys reached. The cell is in the name column, which shows that the
        // code is returned whichever column is clicked.
        const QRect cell = picker.codeGrid->visualRect(picker.codeGrid->model()->index(2, 1));
        // An item view reports a double click only on a cell it has already seen pressed, so a
        // plain click has to come first.
        QTest::mouseClick(picker.codeGrid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(picker.codeGrid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QCOMPARE(picker.chosen(), u"K2"_s);
    QVERIFY(!picker.isVisible());
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QVERIFY(!picker.dataSet()->active()); // the list is closed with the window

    // An empty list chooses nothing.
    picker.kindSearchBox->setCurrentIndex(-1);
    QVERIFY(showActive(&picker));
    picker.chooseButton->click();
    QVERIFY(picker.chosen().isEmpty());
}

void TestPickers::leavingWithoutChoiceGivesEmpty_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("how");
    // Two backends, two windows and three ways out give 12 rows.
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (const QString &window : {u"customers"_s, u"users"_s})
            for (const QString &how : {u"Esc"_s, u"cancel"_s, u"close"_s})
                QTest::newRow(qPrintable(backend + u": "_s + window + u" "_s + how))
                    << backend << window << how;
}

void TestPickers::leavingWithoutChoiceGivesEmpty()
{
    QFETCH(QString, backend);
    QFETCH(QString, window);
    QFETCH(QString, how);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(seedCustomers());
    QVERIFY_SQL(seedUsers());

    Tcustlistform customers(testWindows().context());
    customers.kindSearchBox->setCurrentIndex(0);
    Tuserlistform users(testWindows().context());
    const bool cust = window == u"customers"_s;
    // The two windows are different types, so one side is cast to the shared base and the other
    // converts to it. The same steps can then run on either window.
    QDialog *dialog = cust ? static_cast<QDialog *>(&customers) : &users;
    QTableView *grid = cust ? customers.codeGrid : users.codeGrid;
    TPickerForm &picker = cust ? static_cast<TPickerForm &>(customers) : users;
    QPushButton *cancel = picker.cancelButton;

    leaveChoice(picker, u"left over"_s);
    QVERIFY(showActive(dialog));
    QVERIFY(picker.chosen().isEmpty());
    // Moving off the first row gives the window a deliberate selection, which leaving must still
    // not turn into a choice.
    QTest::keyClick(grid, Qt::Key_Down); // a row other than the first is current
    QVERIFY(grid->model()->rowCount() > 1);
    if (how == u"Esc"_s)
        QTest::keyClick(grid, Qt::Key_Escape);
    else if (how == u"cancel"_s)
        QTest::mouseClick(cancel, Qt::LeftButton);
    else
        QVERIFY(dialog->close());
    QVERIFY(!dialog->isVisible());
    QVERIFY(picker.chosen().isEmpty());
    // Esc, the cancel button and closing the window must look the same to a caller: an empty
    // choice and Rejected.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

void TestPickers::titleClickFlipsSort()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(seedCustomers());
    QVERIFY_SQL(seedUsers());

    Tcustlistform customers(testWindows().context());
    customers.kindSearchBox->setCurrentIndex(0);
    QVERIFY(showActive(&customers));
    struct Step
    {
        int column;
        QString sort;
        QStringList codes;
    };
    // The steps share one window and depend on their order. A first click on a title sorts
    // ascending, a second on the same title flips it, and moving to another title starts ascending
    // again.
    const QList<Step> steps = {
        {0, u"custcode ASC"_s, {u"Ab5"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"P1"_s}},
        {0, u"custcode DESC"_s, {u"P1"_s, u"K3"_s, u"K2"_s, u"K1"_s, u"Ab5"_s}},
        // The list sorts text as a Persian reader does: Persian letters before Latin ones.
        {1, u"custname ASC"_s, {u"P1"_s, u"K3"_s, u"K2"_s, u"K1"_s, u"Ab5"_s}},
        {1, u"custname DESC"_s, {u"Ab5"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"P1"_s}},
    };
    for (const Step &step : steps) {
        clickTitle(customers.codeGrid, step.column);
        QCOMPARE(customers.dataSet()->sort(), step.sort);
        QCOMPARE(shownColumn(customers.codeGrid), step.codes);
        QCOMPARE(QApplication::focusWidget(), customers.codeGrid);
    }
    // A new showing lists by name again and the next click sorts ascending.
    customers.close();
    QVERIFY(showActive(&customers));
    QCOMPARE(shownColumn(customers.codeGrid),
             (QStringList{u"P1"_s, u"K3"_s, u"K2"_s, u"K1"_s, u"Ab5"_s}));
    // The list is already ordered by name here, yet the click gives ascending and not descending:
    // the opening order does not count as an earlier click.
    clickTitle(customers.codeGrid, 1);
    QCOMPARE(customers.dataSet()->sort(), u"custname ASC"_s);

    // User ids sort as numbers.
    Tuserlistform users(testWindows().context());
    QVERIFY(showActive(&users));
    clickTitle(users.codeGrid, 0);
    // Sorted as text, 10 would come straight after 1.
    QCOMPARE(shownColumn(users.codeGrid), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"10"_s}));
    clickTitle(users.codeGrid, 0);
    QCOMPARE(users.dataSet()->sort(), u"userid DESC"_s);
    QCOMPARE(shownColumn(users.codeGrid), (QStringList{u"10"_s, u"3"_s, u"2"_s, u"1"_s}));
}

// Grabs the grid as an image and compares single pixels, so the colours are checked as painted and
// not as the model reports them.
void TestPickers::rowColours()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(seedCustomers());

    Tcustlistform picker(testWindows().context());
    picker.kindSearchBox->setCurrentIndex(0);
    QVERIFY(showActive(&picker));
    QTest::keyClick(picker.codeGrid, Qt::Key_Down); // the second row is the current one
    // As after moving through the window with the keyboard, when styles draw their focus frame.
    picker.setAttribute(Qt::WA_KeyboardFocusChange);
    const QImage image = picker.codeGrid->viewport()->grab().toImage();
    // Records count from 1 and rows from 0, so row 0 is odd. Row 1 is record 2 and would be even,
    // but the current row's colour takes precedence.
    const QList<std::pair<int, QColor>> expected = {
        {0, picker::oddColour},      // record 1
        {1, picker::selectedColour}, // current
        {2, picker::oddColour},      // record 3
        {3, picker::evenColour},     // record 4
    };
    for (const auto &[row, colour] : expected) {
        // A point of the kind column away from its right-aligned text.
        const QRect cell = picker.codeGrid->visualRect(picker.codeGrid->model()->index(row, 2));
        // The window runs right to left, so four pixels in from the left edge there is only
        // background.
        const QPoint at(cell.left() + 4, cell.center().y());
        const qreal ratio = image.devicePixelRatio();
        // Cell positions are in logical pixels and the image in device pixels, hence the factor:
        // at a ratio of 2, a point at x = 10 is read at x = 20.
        QCOMPARE(image.pixelColor(at * ratio).rgb(), colour.rgb());
    }
    // The focused current cell is in its row's colour, not darker, with a dotted outline.
    const QModelIndex current = picker.codeGrid->currentIndex();
    QCOMPARE(current.row(), 1);
    QVERIFY(picker.codeGrid->hasFocus());
    const QRect cell = picker.codeGrid->visualRect(current);
    const qreal ratio = image.devicePixelRatio();
    QCOMPARE(image.pixelColor(QPoint(cell.left() + 4, cell.center().y()) * ratio).rgb(),
             picker::selectedColour.rgb());
    // A second point near the top corner would catch shading that covers only part of the cell.
    QCOMPARE(image.pixelColor(QPoint(cell.left() + 4, cell.top() + 4) * ratio).rgb(),
             picker::selectedColour.rgb());
    // Counts black pixels along the top edge, each comparison adding 0 or 1. A dotted line has
    // gaps, so more than a quarter of the width is enough: for a cell 75 pixels wide, at least 19.
    int outline = 0;
    for (int x = cell.left(); x <= cell.right(); ++x)
        outline += image.pixelColor(QPoint(x, cell.top()) * ratio).rgb() == QColor(Qt::black).rgb();
    QVERIFY2(outline > cell.width() / 4, "the current cell has no focus outline");
}

void TestPickers::userPickerListsEveryUserByName()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(seedUsers());

    Tuserlistform users(testWindows().context());
    leaveChoice(users, u"left over"_s);
    QVERIFY(showActive(&users));
    QVERIFY(users.chosen().isEmpty());
    // Ids follow the order of the names: Adam 2, Bob 10, Mona 3, Zed 1.
    QCOMPARE(shownColumn(users.codeGrid), (QStringList{u"2"_s, u"10"_s, u"3"_s, u"1"_s}));
    QCOMPARE(shownColumn(users.codeGrid, 1),
             (QStringList{u"Adam"_s, u"Bob"_s, u"Mona"_s, u"Zed"_s}));
    QCOMPARE(QApplication::focusWidget(), users.codeGrid);

    // The id of the current row, as text; Enter in the grid chooses.
    QTest::keyClick(users.codeGrid, Qt::Key_Down);
    QTest::keyClick(users.codeGrid, Qt::Key_Return);
    QCOMPARE(users.chosen(), u"10"_s);
    QVERIFY(!users.isVisible());
    QCOMPARE(users.result(), int(QDialog::Accepted));

    // Shown again: emptied, and the default button chooses the first row.
    QVERIFY(showActive(&users));
    QVERIFY(users.chosen().isEmpty());
    users.chooseButton->click();
    // Getting 2 and not 10 shows that a new showing starts on the first row again instead of
    // staying on Bob.
    QCOMPARE(users.chosen(), u"2"_s);
}

// Only a modal result of 1 may hand the answer over. "customer cancelled" pairs the result 2 with
// a filled-in code to show that the code is then ignored.
void TestPickers::callersAreAnsweredThroughTheSeam_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("modalResult");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("customer chosen") << u"customers"_s << 1 << u"AG1"_s << u"AG1"_s;
    QTest::newRow("customer cancelled") << u"customers"_s << 2 << u"AG1"_s << QString();
    QTest::newRow("user chosen") << u"users"_s << 1 << u"3"_s << u"3"_s;
    QTest::newRow("user cancelled") << u"users"_s << 0 << QString() << QString();
}

// No database is created here: exec() is answered through the seam, and AG1 is returned although
// no customer with that code was seeded.
void TestPickers::callersAreAnsweredThroughTheSeam()
{
    QFETCH(QString, window);
    QFETCH(int, modalResult);
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    Tcustlistform customers(testWindows().context());
    Tuserlistform users(testWindows().context());
    const bool cust = window == u"customers"_s;
    QDialog *dialog = cust ? static_cast<QDialog *>(&customers) : &users;
    TPickerForm &picker = cust ? static_cast<TPickerForm &>(customers) : users;
    // An earlier choice is left behind so that the cancelled rows prove it is emptied.
    leaveChoice(picker, u"left over"_s);

    QList<DialogRequest> requests;
    setDialogAnswerer([&](const DialogRequest &request) {
        requests << request;
        // Nothing waits on a modal window: the picker is not on screen while it is answered.
        DialogAnswer a;
        // If the picker were visible, the answer would be -1 in place of the row's result, and a
        // row expecting a code would fail.
        a.modalResult = request.dialog && request.dialog->isVisible() ? -1 : modalResult;
        a.fileName = answer;
        return a;
    });
    const int shown = dialog->exec();
    // One exec() must ask exactly once, and the request must name this window and carry its title.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().kind, DialogRequest::Picker);
    QCOMPARE(requests.first().dialog, dialog);
    QCOMPARE(requests.first().caption, dialog->windowTitle());
    QCOMPARE(picker.chosen(), expected);
    // The return value is reduced to the two standard results: an answer of 2 comes back as
    // Rejected, which is 0.
    QCOMPARE(shown, expected.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
