// The history window lists what the recorder wrote, filtered by date, user and movement, and
// the operations window opens it on the picked movement.
#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "stock/Tickdoneu.h"
#include "stock/Tickhistoryu.h"
#include "stock/history.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"
#include "support/stockfixture.h"
#include "support/windowtest.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// The column of the history grid showing `field`, as text, row by row.
QStringList column(const TTickhistoryform &form, const QString &field)
{
    // The values come from the dataset, not the painted grid, in dataset order, so comparing the
    // result with a list checks the order of rows as well as their content.
    QStringList out;
    const int f = form.history->fieldIndex(field);
    for (int row = 0; row < form.history->recordCount(); ++row)
        out << form.history->value(row, f).toString();
    return out;
}

} // namespace

// Each test builds its own database from the demo data, records movements through MovementRecorder
// and then reads the history window's dataset back. The signed-in user is the global cur, which
// outlives a test, so the tests set the parts of it they rely on before recording.
class TestTickHistory : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test row, even when a failed check has returned early. The
    // answerers capture a local string list by reference, so one left installed would write into a
    // list that no longer exists.
    void cleanup() { setDialogAnswerer({}); }
    // Supplies the backend rows that QFETCH reads, so the same test body runs once for each
    // backend.
    void filters_data() { dbtest::addBackendColumn(); }
    void filters();
    void operationsWindowOpensThePickedMovement();
    void idTakenAgainShowsItsOwnLife_data() { dbtest::addBackendColumn(); }
    void idTakenAgainShowsItsOwnLife();
    void beforeAndAfterReadWhole();
};

void TestTickHistory::filters()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    // The row counts below are exact, so the history has to start empty.
    TCommand(db.connection()).executeDirect(u"delete from Tickhistorydb"_s);
    cur.useradmin = true;
    cur.userid = 1;
    ScriptedPrompt prompt;
    prompt.setDefaultAnswer(false);
    // A copy of cur with another user number lets the second movement be recorded under user 2
    // while the windows still run as user 1.
    current clerk = cur;
    clerk.useradmin = true;
    clerk.userid = 2;
    MovementForm f = movementForm(mkEntry, 500000, 500009);
    f.agency = cur.companycode;
    QVERIFY(MovementRecorder(db.connection(), cur, prompt).save(f).written);
    const qint32 second = [&] {
        MovementForm g = movementForm(mkEntry, 600000, 600004);
        g.agency = cur.companycode;
        return MovementRecorder(db.connection(), clerk, prompt).save(g).artid;
    }();
    QVERIFY(second > 0);
    QStringList messages;
    // Answers a dialog at once and keeps its text, so a refused filter neither waits for a click
    // nor goes unnoticed.
    setDialogAnswerer([&messages](const DialogRequest &r) {
        messages << r.text;
        return DialogAnswer{1, {}};
    });

    TestWindows windows;
    TTickhistoryform form(windows.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.history->recordCount(), 2);
    QCOMPARE(column(form, u"actionname"_s), (QStringList{u"ثبت"_s, u"ثبت"_s}));
    // Row 1 belongs to the second save, so the list runs from oldest to newest.
    QCOMPARE(column(form, u"username"_s).at(1), usercodename(u"2"_s));
    // Without this, an empty name for user 2 on both sides would let the comparison above pass.
    QVERIFY(!usercodename(u"2"_s).isEmpty());

    form.userBox->setText(u"2"_s);
    // The name follows the typed code at once; the list itself is filtered only by the apply
    // button.
    QCOMPARE(form.userNameBox->text(), usercodename(u"2"_s));
    QTest::mouseClick(form.applyButton, Qt::LeftButton);
    QCOMPARE(column(form, u"artid"_s), QStringList{QString::number(second)});

    TDataSet clock(db.connection());
    // Today is taken through the database connection, and its digits are turned to ASCII like
    // those in the dates written out below.
    const QString today = asciiDigits(longhdate(serverNow(clock)));
    struct Case
    {
        QString from, to, user, artid;
        int rows; // -1: refused, the list keeps what it showed
        QString message;
    };
    // Today as both bounds still finds the two rows, so both ends of the range are included. An
    // end date of 1300/01/01 finds none. Month 13 and a start later than the end are refused with
    // the same message, and the user x1 with another.
    const QList<Case> cases = {
        {today, today, {}, {}, 2, {}},
        {{}, u"1300/01/01"_s, {}, {}, 0, {}},
        {today, {}, {}, QString::number(second), 1, {}},
        {u"1403/13/01"_s, {}, {}, {}, -1, u"تاريخ صحيح نيست"_s},
        {u"1403/02/01"_s, u"1403/01/01"_s, {}, {}, -1, u"تاريخ صحيح نيست"_s},
        {{}, {}, u"x1"_s, {}, -1, u"ورودي صحيح نيست"_s},
    };
    for (const Case &c : cases) {
        messages.clear();
        QTest::mouseClick(form.clearButton, Qt::LeftButton); // clear: every row again
        QCOMPARE(form.history->recordCount(), 2);
        form.fromDateBox->setText(c.from);
        form.toDateBox->setText(c.to);
        form.userBox->setText(c.user);
        form.movementBox->setText(c.artid);
        QTest::mouseClick(form.applyButton, Qt::LeftButton);
        // A refused filter must leave the two rows that clearing brought back: rows is -1 there,
        // so 2 is expected, while an accepted case expects its own count.
        QCOMPARE(form.history->recordCount(), c.rows < 0 ? 2 : c.rows);
        // The whole list is compared, so an accepted filter must raise no dialog and a refused one
        // exactly one.
        QCOMPARE(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

// The operations window's entry opens the history of the picked movement only.
void TestTickHistory::operationsWindowOpensThePickedMovement()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    ScriptedPrompt prompt;
    prompt.setDefaultAnswer(false);
    QList<qint32> ids;
    // Two movements are needed, or an unfiltered history would look the same as one opened on the
    // picked movement.
    for (qint64 first : {700000, 710000}) {
        MovementForm f = movementForm(mkEntry, first, first + 9);
        f.agency = cur.companycode;
        ids << MovementRecorder(db.connection(), cur, prompt).save(f).artid;
    }
    TestWindows windows;
    TTickdoneform ops(windows.context());
    QStringList seen;
    setDialogAnswerer([&seen](const DialogRequest &r) {
        seen << r.text;
        return DialogAnswer{1, {}};
    });
    ops.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ops));
    QVERIFY(ops.movements->locate(u"artid"_s, ids.first()));
    ops.showPickedMovement();
    QCOMPARE(ops.pickedArtid, ids.first());

    QStringList listed;
    QString filterBox;
    // The action opens a modal window and does not return until it closes, so the check is queued
    // first and runs inside that window's event loop. It copies out what it needs before closing
    // the window, which is what lets trigger return.
    QTimer::singleShot(0, [&] {
        auto *history = qobject_cast<TTickhistoryform *>(QApplication::activeModalWidget());
        QVERIFY(history);
        listed = column(*history, u"artid"_s);
        filterBox = history->movementBox->text();
        history->close();
    });
    ops.movementHistoryAction->trigger();
    QCOMPARE(filterBox, QString::number(ids.first()));
    QCOMPARE(listed, QStringList{QString::number(ids.first())});
    // The window lived as long as it was open.
    QVERIFY(ops.findChildren<TTickhistoryform *>().isEmpty());
    QVERIFY(seen.isEmpty());
}

// A deleted last movement's id is taken again by the next movement: the history of the movement
// stored now is its own life (its save and its reference correction), and the rows of the
// movement id tell the two lives apart.
void TestTickHistory::idTakenAgainShowsItsOwnLife()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    TCommand(db.connection()).executeDirect(u"delete from Tickhistorydb"_s);
    cur.useradmin = true;
    cur.userid = 1;
    ScriptedPrompt prompt;
    MovementRecorder recorder(db.connection(), cur, prompt);
    prompt.setDefaultAnswer(true);
    MovementForm first = movementForm(mkEntry, 700000, 700009);
    first.agency = cur.companycode;
    const qint32 id = recorder.save(first).artid;
    QVERIFY(id > 0);
    QVERIFY(recorder.remove(pickedForm(db.connection(), id)).written);
    MovementForm second = movementForm(mkEntry, 710000, 710004);
    second.agency = cur.companycode;
    // The rest of the test depends on the id really being reused, so that is checked first.
    QCOMPARE(recorder.save(second).artid, id);
    QVERIFY(recorder.correctReference(pickedForm(db.connection(), id), u"R2"_s).written);

    TestWindows windows;
    // Opened with an id, the window shows the life of the movement stored now, so the first
    // movement's save and deletion are absent.
    TTickhistoryform form(windows.context(), nullptr, id);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(column(form, u"actionname"_s), (QStringList{u"ثبت"_s, u"اصلاح عطف"_s}));
    // Both lives begin with a save, and the serial 710000 shows that this one is the second
    // movement's.
    QVERIFY(column(form, u"newvalues"_s).first().contains(u"710000"_s));
    const QStringList life = column(form, u"lifeid"_s);
    QCOMPARE(life.at(0), life.at(1));

    // The movement id typed again: every row of the id, each life under its own number.
    form.movementBox->setText(QString::number(id));
    // A typed id filters by number alone, so the four rows cover both lives: save and deletion,
    // then save and correction.
    QTest::mouseClick(form.applyButton, Qt::LeftButton);
    QCOMPARE(column(form, u"actionname"_s),
             (QStringList{u"ثبت"_s, u"حذف"_s, u"ثبت"_s, u"اصلاح عطف"_s}));
    const QStringList lives = column(form, u"lifeid"_s);
    QCOMPARE(lives.at(0), lives.at(1));
    QVERIFY(lives.at(1) != lives.at(2));
    // The later life keeps the number it showed when the window was opened on the id.
    QCOMPARE(lives.at(2), life.at(0));
    QCOMPARE(lives.at(3), life.at(0));
}

// The values before and after a change, the longest a movement has (19-digit serials, a long
// reference), are read whole in the window as wide as a 1366x768 screen gives it.
void TestTickHistory::beforeAndAfterReadWhole()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    ScriptedPrompt prompt;
    prompt.setDefaultAnswer(false);
    // The serials have 19 digits and still fit a signed 64-bit integer, whose largest value is
    // 9223372036854775807.
    MovementForm f = movementForm(mkEntry, 9000000000000000001LL, 9000000000000000500LL);
    f.agency = cur.companycode;
    f.reference = u"REF-123456789"_s;
    const qint32 id = MovementRecorder(db.connection(), cur, prompt).save(f).artid;
    QVERIFY(id > 0);
    QVERIFY(MovementRecorder(db.connection(), cur, prompt)
                .correctReference(pickedForm(db.connection(), id), u"REF-987654321"_s)
                .written);

    TestWindows windows;
    TTickhistoryform form(windows.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(1366 - 16, 700);
    // The resize has to be worked through before column widths and row heights are read.
    QCoreApplication::processEvents();
    QTableView *grid = form.historyGrid;
    const auto *model = grid->model();
    int checked = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = static_cast<const TDataSetModel *>(model)->fieldNameOf(c);
        if (field != u"oldvalues"_s && field != u"newvalues"_s)
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, c).data().toString();
            // The text gets the column width less 8 pixels, so a 300 pixel column leaves 292. The
            // height of 10000 is only a generous limit, letting the wrapped text show the height
            // it really needs.
            const QRect room(0, 0, grid->columnWidth(c) - 8, 10000);
            const QRect needed =
                grid->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text);
            // Height catches wrapped lines cut off by the row: a row of 60 leaves 56 for text.
            // Width catches a long unbroken word, which word wrapping cannot split.
            QVERIFY2(needed.height() <= grid->rowHeight(row) - 4 && needed.width() <= room.width(),
                     qPrintable(u"%1 wide, %2 high for %3 in %4x%5"_s.arg(needed.width())
                                    .arg(needed.height())
                                    .arg(text)
                                    .arg(grid->columnWidth(c))
                                    .arg(grid->rowHeight(row))));
            ++checked;
        }
    }
    // Keeps the test from passing when the loop found neither column and so compared nothing.
    QVERIFY(checked >= 2);
}

// The generated main creates the QApplication the windows need; the moc file is included because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTickHistory)
#include "tst_tickhistory.moc"
