// Recording, deleting and correcting stock movements, on every test backend.
#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/transaction.h"
#include "stock/ageingcounts.h"
#include "stock/movements.h"
#include "stock/stockcheck.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"
#include "support/sqlserverstatements.h"
#include "support/stockfixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// The users' texts, written out here so that a changed text in the program shows.
const QHash<QString, QString> texts = {
    {u"toomany"_s, u"لطفا حداکثر500 طغري بليت  ثبت شود"_s},
    {u"incomplete"_s, u"اطلاعات کامل نيست"_s},
    {u"registered"_s, u"بليت ثبت شده موجود است"_s},
    {u"badagency"_s, u"کد آژانس براي ارسال صحيح نيست"_s},
    {u"badserial"_s, u"سريال بليت صحيح نيست"_s},
    {u"returned"_s, u"بليت برگشتي موجود است"_s},
    {u"sent"_s, u"بليت ارسالي موجود است"_s},
    {u"sentordelivered"_s, u"بليت ارسالي يا تحويل شده موجود است"_s},
    {u"reregistered"_s, u"بليت ثبت شده مجدد موجود است"_s},
    {u"badinput"_s, u"ورودي صحيح نيست"_s},
    {u"badrange"_s, u"شماره سريال صحيح نيست"_s},
    {u"baddate"_s, u"تاريخ صحيح نيست"_s},
    {u"changed"_s, u"اين عمليات در اين فاصله تغيير کرده است؛ فهرست دوباره خوانده مي شود"_s},
};
// Asked before an entry when some of its serials are registered for other agencies.
const QString otherAgenciesQuestion =
    u"بليت ذخيره شده در بليتهاي ذخيره شده ساير آژانس ها وجوددارد آيا ورود بليت انجام شود ؟"_s;
const QString receiptText = u"آيا رسيد تحويل صادر گردد ؟"_s;
const QString deleteQuestion = u"آیا رکورد حذف شود ؟"_s;
// Shown in the outcome's status, not through the prompt; rights() therefore looks for it in
// out.status and expects no message.
const QString noRightStatus = u"کاربر مجاز به اين عمليات نيست؛ چيزي ثبت نشد"_s;

// Registers serial n of kind K1 and holder H1 for agency AG9, with the use mark that an entry of
// the same serial is to take over. The row goes into Ticketagdb, not into the stock's own
// Ticketdb.
void addAgencyTicket(qint64 n, int waysold)
{
    DataMod->CommandTmp->execute(
        u"insert into Ticketagdb (Ticknum,Tkind,Tickercode,custcode,waysold) values (:n,'K1','H1','AG9',:w)"_s,
        {{u"n"_s, QVariant::fromValue<qint64>(n)}, {u"w"_s, waysold}});
}

// Reads the date as it stands in the table. A missing movement gives an empty text, which can't be
// mistaken for a stored date in the comparison.
QString storedDate(TConnection *connection, qint32 artid)
{
    TDataSet q(connection);
    q.setSQL(u"select artdate from Tickserialdb where artid=:id"_s);
    q.setParam(u"id"_s, artid);
    q.open();
    return q.recordCount() == 1 ? q.fieldByName(u"artdate"_s).toString() : QString();
}

bool articleExists(TConnection *connection, qint32 artid)
{
    TDataSet q(connection);
    q.setSQL(u"select artid from Tickserialdb where artid=:id"_s);
    q.setParam(u"id"_s, artid);
    q.open();
    return q.recordCount() == 1;
}

} // namespace

// Each test opens its own Station for the backend of its row, drives the MovementRecorder with
// forms, and then checks three things: the returned outcome, what the ScriptedPrompt was told or
// asked, and the tables themselves. The tables are compared by stockDump() before and after where
// nothing may change, and VERIFY_SOUND checks that the stock still agrees with itself.
class TestMovements : public QObject
{
    Q_OBJECT

private slots:
    void countLimit_data();
    void countLimit();
    void refusals_data();
    void refusals();
    void scripts_data();
    void scripts();
    void otherAgencies_data();
    void otherAgencies();
    void receiptQuestion_data();
    void receiptQuestion();
    void pickedMovement_data() { dbtest::addBackendColumn(); }
    void pickedMovement();
    void rights_data();
    void rights();
    void correctReference_data() { dbtest::addBackendColumn(); }
    void correctReference();
    void dates_data();
    void dates();
    void pickedMovementChanged_data();
    void pickedMovementChanged();
    void deleteOverLongRange_data() { dbtest::addBackendColumn(); }
    void deleteOverLongRange();
    void deleteOverManyEarlierMovements_data() { dbtest::addBackendColumn(); }
    void deleteOverManyEarlierMovements();
};

// The two counts lie on either side of the limit: 500 is the last one accepted and 501 the first
// one refused.
void TestMovements::countLimit_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("count");
    for (const QString &backend : dbtest::backends()) {
        QTest::newRow(qPrintable(backend + u" 500"_s)) << backend << 500;
        QTest::newRow(qPrintable(backend + u" 501"_s)) << backend << 501;
    }
}

// 500 tickets are one movement; 501 are refused before anything else is looked at.
void TestMovements::countLimit()
{
    QFETCH(QString, backend);
    QFETCH(int, count);
    Station s;
    CREATE_STATION(s, backend);

    // Both ends belong to the range, hence the - 1: 500 tickets are 1000 to 1499.
    MovementForm f = movementForm(mkEntry, 1000, 1000 + count - 1);
    if (count > 500) {
        f.kindName.clear();    // incomplete too,
        cur.useradmin = false; // and without any right: the count is still what is told
    }
    MovementOutcome out;
    QVERIFY_SQL(out = s.recorder->save(f));

    // The query is opened after the save, so it counts what was really stored whichever way the
    // save ended.
    TDataSet q(s.connection());
    q.setSQL(u"select count(*) as n from Ticketdb"_s);
    QVERIFY_SQL(q.open());
    if (count > 500) {
        QCOMPARE(s.prompt.texts(), QStringList{texts[u"toomany"_s]});
        QCOMPARE(s.prompt.messages().first().kind, ScriptedPrompt::Notice);
        QCOMPARE(out.focus, FocusTarget::Count);
        QVERIFY(!out.written && !out.clearForm);
        QCOMPARE(q.fieldByName(u"n"_s).toInt(), 0);
        return;
    }
    QVERIFY2(s.prompt.isSilent(), qPrintable(describe(s.prompt)));
    QVERIFY(out.written && out.clearForm && out.reloadList);
    QCOMPARE(out.focus, FocusTarget::Date);
    // The first movement in an empty stock gets id 1, and its tickets point to it through
    // serialid.
    QCOMPARE(out.artid, 1);
    QCOMPARE(q.fieldByName(u"n"_s).toInt(), 500);
    // The bar is set up once for 500 steps. Its positions count from 0, so the last one is 499.
    QCOMPARE(s.progressShown, QList<int>{500});
    QCOMPARE(s.progressLast, 499);
    // Written in batches, and the bar moves with each of them.
    QVERIFY2(s.progressPositions.size() > 1,
             qPrintable(QString::number(s.progressPositions.size())));
    // The positions may repeat but must not run backwards, and the bar is hidden exactly once.
    QVERIFY(std::is_sorted(s.progressPositions.cbegin(), s.progressPositions.cend()));
    QCOMPARE(s.progressHidden, 1);
    // The last serial of the range shows that the final batch was written too. An entry leaves its
    // tickets at the company (CO) under their holder H1, without a use mark.
    const TicketRow last = ticketRow(s.connection(), 1499);
    QVERIFY(last.found);
    QCOMPARE(last.custcode, u"CO"_s);
    QCOMPARE(last.holder, u"H1"_s);
    QCOMPARE(last.serialid, 1);
    QCOMPARE(last.waysold, 0);
    VERIFY_SOUND(s);
}

void TestMovements::refusals_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("setup");   // steps recorded first
    QTest::addColumn<QString>("step");    // the refused movement
    QTest::addColumn<QString>("change");  // what is wrong in its form beyond the step
    QTest::addColumn<QString>("message"); // key of the expected text
    QTest::addColumn<int>("focus");
    // What the line under the message says ("|" between the parts it holds); empty: no line.
    QTest::addColumn<QString>("detail");
    struct Row
    {
        const char *name, *setup, *step, *change, *message;
        FocusTarget focus;
        const char *detail;
    };
    // E, S, R and D stand for entry, sending, return and delivery, and the part after the colon is
    // the agency. Movement numbers in the details count the setup steps. The serial named is the
    // first one at fault: with 1000-1009 registered, sending 1005-1014 is refused at 1010. "1O"
    // and "1OOO" are typed with the letter O. In the last row 1000 to 1600 is 601 serials, so the
    // limit is what gets told.
    const Row rows[] = {
        {"entry overlapping one registered serial", "E1000-1009", "E1009-1020", "", "registered",
         FocusTarget::FirstSerial, "سريال 1009 از قبل ثبت شده است|حرکت 1 (ورود، 1403/01/05)"},
        {"sending to the company", "E1000-1009", "S1000-1004:CO", "", "badagency",
         FocusTarget::Agency, ""},
        {"sending to the holder", "E1000-1009", "S1000-1004:H1", "", "badagency",
         FocusTarget::Agency, ""},
        {"second sending", "E1000-1009 S1000-1004:AG1", "S1000-1004:AG2", "", "badserial",
         FocusTarget::FirstSerial, "سريال 1000 اکنون نزد «AG1»|حرکت 2 (ارسال"},
        {"sending with one ticket delivered", "E1000-1009 D1004-1004", "S1000-1009:AG2", "",
         "badserial", FocusTarget::FirstSerial, "سريال 1004 اکنون نزد «H1»|حرکت 2 (تحويل"},
        {"sending of unregistered serials", "E1000-1009", "S1005-1014:AG1", "", "badserial",
         FocusTarget::FirstSerial, "سريال 1010 ثبت نشده است"},
        {"return of stock still at the company", "E1000-1009", "R1000-1004:AG1", "", "returned",
         FocusTarget::FirstSerial, "سريال 1000 اکنون نزد انبار شرکت|حرکت 1 (ورود"},
        {"second return", "E1000-1009 S1000-1009:AG1 R1000-1004:AG1", "R1000-1004:AG1", "",
         "badserial", FocusTarget::FirstSerial, "سريال 1000 اکنون نزد انبار شرکت|حرکت 3 (برگشت"},
        {"return from the wrong agency", "E1000-1009 S1000-1009:AG1", "R1000-1004:AG2", "",
         "badserial", FocusTarget::FirstSerial, "سريال 1000 اکنون نزد «AG1»|حرکت 2 (ارسال"},
        {"second delivery", "E1000-1009 D1000-1004", "D1000-1004", "", "badserial",
         FocusTarget::FirstSerial, "سريال 1000 اکنون نزد «H1»|حرکت 2 (تحويل"},
        {"delivery of tickets at an agency", "E1000-1009 S1000-1009:AG1", "D1000-1004", "",
         "badserial", FocusTarget::FirstSerial, "سريال 1000 اکنون نزد «AG1»"},
        {"kind name missing", "", "E1000-1009", "noKindName", "incomplete", FocusTarget::Holder,
         "کد «K1» در «نوع» شناخته نشد"},
        {"agency name missing on a sending", "E1000-1009", "S1000-1004:AG1", "noAgencyName",
         "incomplete", FocusTarget::Agency, "کد «AG1» در «آژانس» شناخته نشد"},
        {"first serial 0", "", "E1000-1009", "first=0", "incomplete", FocusTarget::Holder,
         "«ازشماره» وارد نشده است"},
        {"last serial empty", "", "E1000-1009", "last=", "incomplete", FocusTarget::Holder,
         "«تاشماره» وارد نشده است"},
        {"last below first", "", "E1000-1009", "last=999", "badrange", FocusTarget::FirstSerial,
         ""},
        {"count differs from the range", "", "E1000-1009", "count=5", "badrange",
         FocusTarget::Count, ""},
        {"count not a number", "", "E1000-1009", "count=1O", "badinput", FocusTarget::Count, ""},
        {"serial not a number", "", "E1000-1009", "first=1OOO", "badinput",
         FocusTarget::FirstSerial, ""},
        {"range longer than 500", "", "E1000-1009", "last=1600", "toomany", FocusTarget::Count, ""},
    };
    for (const QString &backend : dbtest::backends()) {
        for (const Row &r : rows) {
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << QString::fromLatin1(r.setup) << QString::fromLatin1(r.step)
                << QString::fromLatin1(r.change) << QString::fromLatin1(r.message) << int(r.focus)
                << QString::fromUtf8(r.detail);
        }
    }
}

// A refused movement is told once, after the transaction, and leaves both tables as they were.
// The message the user knows comes first; a line of its own says which ticket it is about and
// where that ticket is, or which box is at fault.
void TestMovements::refusals()
{
    QFETCH(QString, backend);
    QFETCH(QString, setup);
    QFETCH(QString, step);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(int, focus);
    QFETCH(QString, detail);
    Station s;
    CREATE_STATION(s, backend);

    // The setup goes through the recorder as well, so the refused step meets a stock that real
    // movements have built.
    for (const QString &done : setup.split(u' ', Qt::SkipEmptyParts)) {
        MovementForm f;
        QVERIFY(parseStep(done, f));
        s.prompt.setDefaultAnswer(false); // no receipt
        QVERIFY_SQL(QVERIFY(s.recorder->save(f).written));
    }
    // Drops the receipt questions of the setup; from here on the prompt holds just what the
    // refused step says.
    s.prompt.clear();
    const QStringList before = stockDump(s.connection());

    MovementForm f;
    QVERIFY(parseStep(step, f));
    // The form starts out right for its step and is then spoiled in one place. mid() skips the
    // key: 6 characters for "first=" and "count=", 5 for "last=", so "last=" alone leaves the box
    // empty.
    if (change == u"noKindName")
        f.kindName.clear();
    else if (change == u"noAgencyName")
        f.agencyName.clear();
    else if (change.startsWith(u"first="))
        f.firstSerial = change.mid(6);
    else if (change.startsWith(u"last="))
        f.lastSerial = change.mid(5);
    else if (change.startsWith(u"count="))
        f.count = change.mid(6);
    MovementOutcome out;
    QVERIFY_SQL(out = s.recorder->save(f));

    // One message only. It has one line, or two when the row expects a detail, and each part of
    // the detail must stand in the second line.
    QCOMPARE(s.prompt.texts().size(), 1);
    const QStringList lines = s.prompt.texts().first().split(u'\n');
    QCOMPARE(lines.first(), texts.value(message));
    QCOMPARE(lines.size(), detail.isEmpty() ? 1 : 2);
    for (const QString &part : detail.split(u'|', Qt::SkipEmptyParts))
        QVERIFY2(lines.last().contains(part), qPrintable(lines.last() + u" / "_s + part));
    // Too many tickets is told as a notice; the other refusals are errors.
    QCOMPARE(s.prompt.messages().first().kind,
             message == u"toomany" ? ScriptedPrompt::Notice : ScriptedPrompt::Error);
    QCOMPARE(int(out.focus), focus);
    // The form must not be cleared, so that the user can correct what was typed instead of
    // starting again.
    QVERIFY(!out.written && !out.clearForm && !out.printReceipt);
    QCOMPARE(stockDump(s.connection()), before);
    VERIFY_SOUND(s);
}

void TestMovements::scripts_data()
{
    QTest::addColumn<QString>("backend");
    // Steps in order: a movement (see parseStep) or "X<n>", deleting the movement of step n;
    // a step ending in "!key" must be refused with that text and change nothing; "!key@m": and
    // the refusal names the movement of step m as the one to delete first.
    QTest::addColumn<QString>("script");
    // Ticket states afterwards: "first-last=custcode@step/act", "@0" no movement, "/-" no act
    // set; "first-last=none": no such ticket rows.
    QTest::addColumn<QString>("expect");
    struct Row
    {
        const char *name, *script, *expect;
    };
    // Undoing a movement hands each ticket back to the movement it came from, which may differ
    // within one range: after X5 in "deleting a return over two sendings", 1000-1004 belong to
    // step 4 again and 1005-1009 to step 2. The act is 11 once a sending is undone, even where the
    // earlier movement is a return (CO@3/11), while undoing a delivery gives 31 back. Deleting
    // steps count as steps, so the new sending after X2 is step 4.
    const Row rows[] = {
        {"entry", "E1000-1009", "1000-1009=CO@1/-"},
        {"send, return, deliver", "E1000-1009 S1000-1009:AG1 R1000-1009:AG1 D1000-1009",
         "1000-1009=H1@4/41"},
        {"deleting the delivery gives the return back",
         "E1000-1009 S1000-1009:AG1 R1000-1009:AG1 D1000-1009 X4", "1000-1009=CO@3/31"},
        {"partly returned sending cannot be deleted until its return is",
         "E1000-1009 S1000-1009:AG1 R1000-1004:AG1 X2!returned@3 X3 X2", "1000-1009=CO@1/11"},
        {"deleting a partial return gives its tickets back to the agency",
         "E1000-1009 S1000-1009:AG1 R1000-1004:AG1 X3", "1000-1009=AG1@2/21"},
        {"deleting an entry removes its tickets", "E1000-1009 E2000-2004 X1",
         "1000-1009=none 2000-2004=CO@2/-"},
        {"an entry that was sent cannot be deleted", "E1000-1009 S1000-1004:AG1 X1!sent@2",
         "1000-1004=AG1@2/21 1005-1009=CO@1/-"},
        {"a return that was delivered cannot be deleted",
         "E1000-1009 S1000-1009:AG1 R1000-1009:AG1 D1000-1009 X3!sentordelivered@4",
         "1000-1009=H1@4/41"},
        {"a delivery registered again cannot be deleted",
         "E1000-1009 D1000-1009 R1000-1009:H1 X2!reregistered@3", "1000-1009=CO@3/31"},
        {"delivered tickets registered again and sent anew",
         "E1000-1009 D1000-1009 R1000-1009:H1 S1000-1004:AG2",
         "1000-1004=AG2@4/21 1005-1009=CO@3/31"},
        // Undoing the registration of delivered tickets leaves them delivered, at their holder,
        // so a second delivery is refused and they can be registered again.
        {"deleting a return that followed a delivery",
         "E1000-1009 D1000-1009 R1000-1009:H1 X3 D1000-1009!badserial", "1000-1009=H1@2/41"},
        {"delivered tickets after the undone return come back again",
         "E1000-1009 S1000-1009:AG1 R1000-1009:AG1 D1000-1009 R1000-1009:H1 X5 R1000-1009:H1",
         "1000-1009=CO@7/31"},
        {"deleting a sending after an earlier return",
         "E1000-1009 S1000-1009:AG1 R1000-1009:AG1 S1000-1009:AG2 X4", "1000-1009=CO@3/11"},
        {"deleting a sending over two entries", "E1000-1004 E1005-1009 S1000-1009:AG1 X3",
         "1000-1004=CO@1/11 1005-1009=CO@2/11"},
        {"deleting a return over two sendings",
         "E1000-1009 S1000-1009:AG1 R1000-1004:AG1 S1000-1004:AG1 R1000-1009:AG1 X5",
         "1000-1004=AG1@4/21 1005-1009=AG1@2/21"},
        {"deleting a sending inside a returned range",
         "E1000-1009 S1000-1009:AG1 R1000-1009:AG1 S1003-1006:AG2 X4",
         "1000-1002=CO@3/31 1003-1006=CO@3/11 1007-1009=CO@3/31"},
        {"a deleted movement can be recorded again", "E1000-1009 S1000-1009:AG1 X2 S1000-1009:AG2",
         "1000-1009=AG2@4/21"},
        {"64-bit serials", "E5000000000-5000000009 S5000000000-5000000004:AG1",
         "5000000000-5000000004=AG1@2/21 5000000005-5000000009=CO@1/-"},
    };
    for (const QString &backend : dbtest::backends()) {
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << QString::fromUtf8(r.script) << QString::fromUtf8(r.expect);
    }
}

// Movements and their deletion in sequence; the stock stays sound after every step.
void TestMovements::scripts()
{
    QFETCH(QString, backend);
    QFETCH(QString, script);
    QFETCH(QString, expect);
    Station s;
    CREATE_STATION(s, backend);

    QList<qint32> ids; // artid of each step, 0 when it wrote none
    for (const QString &stepText : script.split(u' ', Qt::SkipEmptyParts)) {
        // "X2!returned@3" splits into step "X2", refusal "returned" and deleteFirst 3. Without "!"
        // the refusal is empty, and without "@" toInt() gives 0; both then mean that nothing of
        // the kind is expected.
        const QString step = stepText.section(u'!', 0, 0);
        const QString refusal = stepText.section(u'!', 1).section(u'@', 0, 0);
        const int deleteFirst = stepText.section(u'@', 1).toInt();
        // The prompt is cleared for each step, so that the messages checked below belong to this
        // step alone.
        s.prompt.clear();
        const QStringList before = stockDump(s.connection());
        MovementOutcome out;
        if (step.startsWith(u'X')) {
            // The n in "X<n>" counts from 1. A number past the list, or one of a step that wrote
            // no movement, gives 0 and is caught as a mistake in the script.
            const qint32 id = ids.value(step.mid(1).toInt() - 1);
            QVERIFY2(id > 0, qPrintable(step));
            MovementForm f;
            // The form is read from the tables just before the deletion, as if the user had picked
            // the movement in a fresh list.
            QVERIFY_SQL(f = pickedForm(s.connection(), id));
            s.prompt.answer(true);
            QVERIFY_SQL(out = s.recorder->remove(f));
            // The confirmation comes before any refusal, so even a deletion that is turned down
            // has asked first.
            QCOMPARE(s.prompt.messages().first().text, deleteQuestion);
            // The movement's own row is gone exactly when no refusal was expected.
            QCOMPARE(articleExists(s.connection(), id), !refusal.isEmpty());
        } else {
            MovementForm f;
            QVERIFY2(parseStep(step, f), qPrintable(step));
            s.prompt.setDefaultAnswer(false); // the receipt question of a sending
            QVERIFY_SQL(out = s.recorder->save(f));
        }
        // A deletion adds 0 instead of being left out. That keeps ids[n - 1] in line with step n
        // of the script, on which both "X<n>" and the "@<n>" of the expectations rely.
        ids << (out.written && !step.startsWith(u'X') ? out.artid : 0);
        if (refusal.isEmpty()) {
            QVERIFY2(out.written, qPrintable(step + u": "_s + describe(s.prompt)));
            QVERIFY(out.clearForm && out.reloadList);
            QCOMPARE(out.focus, FocusTarget::Date);
            // Questions don't count here: a sending may ask about the receipt, but a step that
            // succeeds shows neither an error nor a notice.
            const QStringList shown =
                s.prompt.texts(ScriptedPrompt::Error) + s.prompt.texts(ScriptedPrompt::Notice);
            QVERIFY2(shown.isEmpty(), qPrintable(step + u": "_s + describe(s.prompt)));
        } else {
            QVERIFY2(!out.written, qPrintable(step));
            const QStringList errors = s.prompt.texts(ScriptedPrompt::Error);
            QCOMPARE(errors.size(), 1);
            // Just the first line is compared, since a second one may name the ticket or the
            // movement that stands in the way.
            QCOMPARE(errors.first().section(u'\n', 0, 0), texts.value(refusal));
            // The script gives a step number, and the message gives the stored id; ids turns the
            // one into the other.
            if (deleteFirst > 0)
                QVERIFY2(errors.first().section(u'\n', 1).startsWith(
                             u"ابتدا حرکت %1 ("_s.arg(ids.value(deleteFirst - 1))),
                         qPrintable(errors.first()));
            // A refused step must leave the tables exactly as they were, not merely sound.
            QCOMPARE(stockDump(s.connection()), before);
        }
        VERIFY_SOUND(s);
    }

    // Groups 1 and 2 are the serials, 3 the custcode or "none", 4 the step and 5 the act or "-".
    // The part from "@" on may be missing, as in "1000-1009=none".
    static const QRegularExpression re(u"^(\\d+)-(\\d+)=(\\w+)(?:@(\\d+)/(\\d+|-))?$"_s);
    for (const QString &item : expect.split(u' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = re.match(item);
        QVERIFY2(m.hasMatch(), qPrintable(item));
        // Each serial is looked up by itself, so one ticket that differs inside the range is found
        // and named in the failure text.
        for (qint64 n = m.captured(1).toLongLong(); n <= m.captured(2).toLongLong(); ++n) {
            TicketRow row;
            QVERIFY_SQL(row = ticketRow(s.connection(), n));
            const QString where = item + u" at "_s + QString::number(n);
            if (m.captured(3) == u"none") {
                QVERIFY2(!row.found, qPrintable(where));
                continue;
            }
            QVERIFY2(row.found, qPrintable(where));
            QCOMPARE(row.custcode, m.captured(3));
            const int step = m.captured(4).toInt();
            // Step 0 stands for a ticket that belongs to no movement, stored as serialid 0;
            // otherwise the step number is turned into the artid it was given.
            QCOMPARE(row.serialid, step == 0 ? 0 : ids.value(step - 1));
            // An act that was never set must be null in the table; toInt() alone would turn null
            // into 0 and hide the difference.
            if (m.captured(5) == u"-")
                QVERIFY2(row.act.isNull(), qPrintable(where));
            else
                QCOMPARE(row.act.toInt(), m.captured(5).toInt());
        }
    }
}

void TestMovements::otherAgencies_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("yes");
    for (const QString &backend : dbtest::backends()) {
        QTest::newRow(qPrintable(backend + u" yes"_s)) << backend << true;
        QTest::newRow(qPrintable(backend + u" no"_s)) << backend << false;
    }
}

// Serials registered for other agencies: asked first; on Yes their use marks are copied.
void TestMovements::otherAgencies()
{
    QFETCH(QString, backend);
    QFETCH(bool, yes);
    Station s;
    CREATE_STATION(s, backend);
    // Two serials inside the range 1000-1009, with different marks so that a mix-up shows, and one
    // outside it that must have no effect.
    QVERIFY_SQL(addAgencyTicket(1003, 2));
    QVERIFY_SQL(addAgencyTicket(1005, 3));
    QVERIFY_SQL(addAgencyTicket(2000, 4)); // outside the range

    s.prompt.answer(yes);
    MovementOutcome out;
    QVERIFY_SQL(out = s.recorder->save(movementForm(mkEntry, 1000, 1009)));
    QCOMPARE(s.prompt.texts(), QStringList{otherAgenciesQuestion});
    QCOMPARE(out.written, yes);
    // After a No the stock is still empty, nothing further is said, and the focus isn't moved to
    // any box.
    if (!yes) {
        QCOMPARE(stockDump(s.connection()), QStringList());
        QCOMPARE(out.focus, FocusTarget::None);
        return;
    }
    // The serials without an agency ticket keep the mark 0; 1003 and 1005 take over 2 and 3.
    for (qint64 n = 1000; n <= 1009; ++n)
        QCOMPARE(ticketRow(s.connection(), n).waysold, n == 1003 ? 2 : n == 1005 ? 3 : 0);
    VERIFY_SOUND(s);
}

void TestMovements::receiptQuestion_data()
{
    // The rows are the same, each backend with a Yes and a No; here the flag is the answer to the
    // receipt question.
    otherAgencies_data();
}

// The receipt is offered once the sending is stored, outside its transaction.
void TestMovements::receiptQuestion()
{
    QFETCH(QString, backend);
    QFETCH(bool, yes);
    Station s;
    CREATE_STATION(s, backend);
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    {
        // The watch on the prompt sees an open transaction.
        WriteTransaction tx(s.connection());
        // This tests the check itself. If transactionOpen() did not report a transaction that is
        // surely open, finding none open during a question would prove nothing.
        QVERIFY(transactionOpen(s.connection()));
    }
    // The transaction above ended with its scope, without a commit, and must not linger on the
    // connection.
    QVERIFY(!transactionOpen(s.connection()));

    s.prompt.answer(yes);
    MovementOutcome out;
    QVERIFY_SQL(out = s.recorder->save(movementForm(mkSending, 1000, 1004, u"AG1"_s)));
    QCOMPARE(s.prompt.texts(), QStringList{receiptText});
    QVERIFY(out.written && out.clearForm && out.reloadList);
    // The answer decides only whether a receipt is to be printed; the sending is written either
    // way.
    QCOMPARE(out.printReceipt, yes);
    QCOMPARE(out.artid, 2);
    TDataSet q(s.connection());
    // The stored row is read back: the agency in custcode, the holder unchanged, and 1000 to 1004
    // counted as 5 tickets sent.
    q.setSQL(u"select * from Tickserialdb where artid=2"_s);
    QVERIFY_SQL(q.open());
    QCOMPARE(q.fieldByName(u"custcode"_s).toString(), u"AG1"_s);
    QCOMPARE(q.fieldByName(u"Tickercode"_s).toString(), u"H1"_s);
    QCOMPARE(q.fieldByName(u"artdate"_s).toString(), u"1403/01/05"_s);
    QCOMPARE(q.fieldByName(u"Tnumsend"_s).toInt(), 5);
    VERIFY_SOUND(s); // also: no question while the transaction was open
}

// Save with a movement picked changes nothing in either table and says nothing.
void TestMovements::pickedMovement()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    const QStringList before = stockDump(s.connection());

    // All four kinds are tried with movement 1 marked as picked. The sending would be possible on
    // this stock, so it is the picked id that stops it.
    for (int kind : {mkEntry, mkSending, mkReturn, mkDelivery}) {
        MovementForm f = movementForm(kind, 1000, 1009, u"AG1"_s);
        f.pickedArtid = 1;
        MovementOutcome out;
        QVERIFY_SQL(out = s.recorder->save(f));
        // Nothing is cleared or reloaded either: what the form and the list show stays in place.
        QVERIFY(!out.written && !out.clearForm && !out.reloadList);
    }
    QVERIFY2(s.prompt.isSilent(), qPrintable(describe(s.prompt)));
    QCOMPARE(stockDump(s.connection()), before);
    VERIFY_SOUND(s);
}

void TestMovements::rights_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("flags"); // add, edit, delete, open
    for (const QString &backend : dbtest::backends()) {
        QTest::newRow(qPrintable(backend + u" no row"_s)) << backend << QString();
        QTest::newRow(qPrintable(backend + u" open only"_s)) << backend << u"0,0,0,1"_s;
        QTest::newRow(qPrintable(backend + u" add"_s)) << backend << u"1,0,0,1"_s;
        QTest::newRow(qPrintable(backend + u" edit"_s)) << backend << u"0,1,0,1"_s;
        // The delete right is stored as 2, not 1 like the others; rights() reads the third flag
        // accordingly.
        QTest::newRow(qPrintable(backend + u" delete"_s)) << backend << u"0,0,2,1"_s;
    }
}

// Each operation needs its right; without it nothing happens and nothing is said or asked: the
// status line alone says that the user may not.
void TestMovements::rights()
{
    QFETCH(QString, backend);
    QFETCH(QString, flags);
    Station s;
    CREATE_STATION(s, backend);
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    // Switched off only after the entry, which needs a user who may add. From here on the rights
    // come from the userrolsdb row, if the test row has one.
    cur.useradmin = false;
    if (!flags.isEmpty())
        QVERIFY_SQL(DataMod->CommandTmp->execute(u"insert into userrolsdb values (7,'Tick',"_s +
                                                 flags + u")"_s));
    // With no flags the list has no usable parts, and value() gives an empty text for a missing
    // index, so all three rights come out as false.
    const QStringList f = flags.split(u',');
    const bool add = f.value(0) == u"1", edit = f.value(1) == u"1", del = f.value(2) == u"2";

    MovementOutcome out;
    s.prompt.setDefaultAnswer(false);
    // A sending stands for the right to add. Without the right even the receipt question is
    // missing, as the sending was never stored.
    QVERIFY_SQL(out = s.recorder->save(movementForm(mkSending, 1000, 1004, u"AG1"_s)));
    QCOMPARE(out.written, add);
    QCOMPARE(s.prompt.texts(), add ? QStringList{receiptText} : QStringList());
    QCOMPARE(out.status, add ? QString() : noRightStatus);

    s.prompt.clear();
    // Queued in case the question comes. Without the right to delete it stays unused, and the
    // clear() further down comes before the next operation.
    s.prompt.answer(true);
    MovementForm picked;
    QVERIFY_SQL(picked = pickedForm(s.connection(), 1));
    QVERIFY_SQL(out =
                    s.recorder->remove(picked)); // refused by the guard once the sending is stored
    // The right is looked at before the question, so a user who may not delete is not asked to
    // confirm.
    QCOMPARE(s.prompt.texts(ScriptedPrompt::Ask),
             del ? QStringList{deleteQuestion} : QStringList());
    // With both rights the entry would still stay, because the sending stored above took some of
    // its tickets. With the right to delete alone there is no such sending and the entry goes.
    const bool deleted = del && !add;
    QCOMPARE(articleExists(s.connection(), 1), !deleted);
    QCOMPARE(out.written, deleted);
    QCOMPARE(out.status, del ? QString() : noRightStatus);

    s.prompt.clear();
    // In the "delete" row movement 1 no longer exists here, yet the answer is still the missing
    // right, since that user may not edit.
    QVERIFY_SQL(out = s.recorder->correctReference(picked, u"R1"_s));
    QCOMPARE(out.status, edit ? QString() : noRightStatus);
    TDataSet q(s.connection());
    q.setSQL(u"select refer from Tickserialdb where artid=1"_s);
    QVERIFY_SQL(q.open());
    // The row may have been deleted above, so isEmpty() is checked before the field is read.
    QCOMPARE(!q.isEmpty() && q.fieldByName(u"refer"_s).toString() == u"R1", edit);
    QVERIFY(s.prompt.isSilent());
    VERIFY_SOUND(s);
}

// The reference is the one field changed in place; the text is stored exactly as typed.
void TestMovements::correctReference()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    // A second movement, so that a correction that reached more than the picked one would be seen.
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 2000, 2009)).written));

    MovementOutcome out;
    MovementForm picked;
    QVERIFY_SQL(picked = pickedForm(s.connection(), 2));
    // The quote and the semicolon would break or change a statement into which the text was
    // pasted; they must come back unchanged.
    QVERIFY_SQL(out = s.recorder->correctReference(picked, u"A'B;"_s));
    // The list is reloaded and the cursor goes back to the corrected movement, while the form
    // stays as it is. After a save or a deletion the form is cleared instead.
    QVERIFY(out.written && out.reloadList && out.locateArtid && !out.clearForm);
    QCOMPARE(out.artid, 2);
    QCOMPARE(out.focus, FocusTarget::List);
    TDataSet q(s.connection());
    q.setSQL(u"select artid, refer from Tickserialdb order by artid"_s);
    QVERIFY_SQL(q.open());
    // Movement 1 comes first by artid, and its reference is still empty.
    QCOMPARE(q.fieldByName(u"refer"_s).toString(), QString());
    q.next();
    QCOMPARE(q.fieldByName(u"refer"_s).toString(), u"A'B;"_s);

    // No movement under the cursor: nothing stored, the list is still reloaded.
    QVERIFY_SQL(out = s.recorder->correctReference(MovementForm(), u"X"_s));
    QVERIFY(!out.written && out.reloadList);
    QVERIFY(s.prompt.isSilent());
    VERIFY_SOUND(s); // the reference rewritten, the running sums as they were
}

void TestMovements::dates_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    struct Row
    {
        const char *name;
        int kind;
        const char *typed, *stored;
    };
    // Persian and Arabic-Indic digits are different characters, and both must end up as ASCII.
    // Months 1 to 6 of the calendar have 31 days and 7 to 11 have 30, so 1404/06/31 is a date and
    // 1403/07/31 is not. 1403/12/30 exists because 1403 is a leap year. "    /  /  " is a date box
    // with nothing filled in.
    const Row rows[] = {
        {"Persian digits", mkEntry, "۱۴۰۳/۰۱/۰۵", "1403/01/05"},
        {"Arabic-Indic digits", mkEntry, "١٤٠٣/١٢/٣٠", "1403/12/30"},
        {"Persian digits on a sending", mkSending, "۱۴۰۴/۰۶/۳۱", "1404/06/31"},
        {"blank box", mkEntry, "    /  /  ", ""},
        {"empty", mkEntry, "", ""},
        {"impossible month and day", mkEntry, "1405/99/99", ""},
        {"31st of month 7", mkEntry, "1403/07/31", ""},
        {"blank box on a sending", mkSending, "    /  /  ", ""},
        {"Persian digits, impossible", mkSending, "۱۴۰۵/۹۹/۹۹", ""},
    };
    for (const QString &backend : dbtest::backends()) {
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << r.kind << QString::fromUtf8(r.typed) << QString::fromUtf8(r.stored);
    }
}

// Dates are stored in ASCII digits; a blank or impossible date is refused, the focus goes to
// the date box and nothing is written.
void TestMovements::dates()
{
    QFETCH(QString, backend);
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Station s;
    CREATE_STATION(s, backend);
    // A sending needs registered tickets; without the entry it could be refused for its serials
    // rather than for its date.
    if (kind == mkSending)
        QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    const QStringList before = stockDump(s.connection());
    s.prompt.clear();
    s.prompt.setDefaultAnswer(false);

    // The agency is passed for both kinds, although only the sending goes to one.
    MovementForm f = movementForm(kind, 1000, 1009, u"AG1"_s);
    f.date = typed;
    MovementOutcome out;
    QVERIFY_SQL(out = s.recorder->save(f));
    if (stored.isEmpty()) {
        // The list must hold this one text, so a bad date isn't told together with other errors.
        QCOMPARE(s.prompt.texts(ScriptedPrompt::Error), QStringList{texts[u"baddate"_s]});
        QCOMPARE(out.focus, FocusTarget::Date);
        QVERIFY(!out.written && !out.clearForm);
        QCOMPARE(stockDump(s.connection()), before);
        return;
    }
    QVERIFY2(out.written, qPrintable(describe(s.prompt)));
    // Read from the table rather than from the outcome, because it is the stored digits that
    // count.
    QCOMPARE(storedDate(s.connection(), out.artid), stored);
    VERIFY_SOUND(s);
}

void TestMovements::pickedMovementChanged_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("reference"); // correct the reference rather than delete
    // What the other station did after this one picked movement 2 (a sending of 1000-1004 to
    // AG1): steps as in scripts(), "X2" deleting it.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("changed");
    struct Row
    {
        const char *name, *meanwhile;
        bool changed;
    };
    // In "id given to a sending to another agency" the other station deletes movement 2, and its
    // new sending gets id 2 again with the same serials, so comparing the id or the range alone
    // would miss the change. In "another movement added" movement 2 is untouched and the
    // correction or deletion must still work.
    const Row rows[] = {
        {"unchanged", "", false},
        {"deleted", "X2", true},
        {"id given to a sending to another agency", "X2 S1000-1004:AG2", true},
        {"id given to an entry elsewhere", "X2 E2000-2009", true},
        {"another movement added", "S1005-1009:AG2", false},
    };
    for (const QString &backend : dbtest::backends()) {
        // Each change is met by both operations that act on a picked movement, deleting and
        // correcting the reference.
        for (bool reference : {false, true}) {
            for (const Row &r : rows)
                QTest::newRow(qPrintable(backend + (reference ? u" reference "_s : u" delete "_s) +
                                         QLatin1String(r.name)))
                    << backend << reference << QString::fromLatin1(r.meanwhile) << r.changed;
        }
    }
}

// Ids are handed out again after a delete: a station acts on its picked movement only while the
// stored movement under that id is still the one it showed; otherwise it says so and reloads.
void TestMovements::pickedMovementChanged()
{
    QFETCH(QString, backend);
    QFETCH(bool, reference);
    QFETCH(QString, meanwhile);
    QFETCH(bool, changed);
    Station s;
    CREATE_STATION(s, backend);
    s.prompt.setDefaultAnswer(false);
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkSending, 1000, 1004, u"AG1"_s)).written));
    MovementForm picked;
    // The form is read before the other station acts and isn't refreshed afterwards: it holds what
    // this station's user still sees.
    QVERIFY_SQL(picked = pickedForm(s.connection(), 2));
    QCOMPARE(picked.pickedArtid, 2);

    // The other station, on its own connection.
    std::unique_ptr<TConnection> other = s.db.openSecondConnection();
    QVERIFY2(other, qPrintable(s.db.errorText()));
    ScriptedPrompt otherPrompt;
    // The other station says Yes to everything, which its deletions need.
    otherPrompt.setDefaultAnswer(true);
    MovementRecorder otherRecorder(other.get(), cur, otherPrompt);
    for (const QString &step : meanwhile.split(u' ', Qt::SkipEmptyParts)) {
        MovementOutcome out;
        // Movement 2 is read anew on the other connection, so this deletion works on the current
        // state.
        if (step == u"X2") {
            QVERIFY_SQL(out = otherRecorder.remove(pickedForm(other.get(), 2)));
        } else {
            MovementForm f;
            QVERIFY(parseStep(step, f));
            QVERIFY_SQL(out = otherRecorder.save(f));
        }
        QVERIFY2(out.written, qPrintable(step + u": "_s + describe(otherPrompt)));
    }
    // Taken after the other station's work: it is that state which a refused operation must leave
    // alone.
    const QStringList before = stockDump(s.connection());

    s.prompt.clear();
    // The Yes is for the delete question. Correcting a reference asks nothing, so there it stays
    // unused.
    s.prompt.answer(true);
    MovementOutcome out;
    if (reference)
        QVERIFY_SQL(out = s.recorder->correctReference(picked, u"R9"_s));
    else
        QVERIFY_SQL(out = s.recorder->remove(picked));
    if (changed) {
        QCOMPARE(s.prompt.texts(ScriptedPrompt::Error), QStringList{texts[u"changed"_s]});
        // The form shows a movement that no longer exists as shown, so it is cleared and the list
        // reloaded, and no row is looked up again under the old id.
        QVERIFY(!out.written && out.clearForm && out.reloadList && !out.locateArtid);
        QCOMPARE(out.focus, FocusTarget::Date);
        QCOMPARE(stockDump(s.connection()), before);
    } else {
        QVERIFY2(out.written, qPrintable(describe(s.prompt)));
        QVERIFY(s.prompt.texts(ScriptedPrompt::Error).isEmpty());
        // The operation is checked by its effect on movement 2: the new reference is stored, or
        // the row is gone.
        if (reference)
            QCOMPARE(pickedForm(s.connection(), 2).reference, u"R9"_s);
        else
            QVERIFY(!articleExists(s.connection(), 2));
    }
    VERIFY_SOUND(s);
}

// Movements written elsewhere need not keep to 500 tickets: deleting a sending gives its tickets
// back to a long entry whose first serial lies far below, among many later movements.
void TestMovements::deleteOverLongRange()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    s.prompt.setDefaultAnswer(false);
    TCommand cmd(s.connection());
    // Entry 1 covers 100000 to 101999, which is 2000 tickets. The recorder takes no more than 500
    // at a time, so the entry is written directly.
    QVERIFY_SQL(cmd.execute(
        u"insert into Tickserialdb (artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,"
        u"artkind,Tnumin) values (1,'1403/01/01','K1','H1','CO',100000,101999,11,2000)"_s));
    const sqlserverstatements::Unrecorded testsOwn; // a stock of the test's own, in one statement
    // Counts from 100000 to 101999 and writes one ticket for each number, at the company and
    // belonging to entry 1, with no act set.
    QVERIFY_SQL(cmd.execute(
        u"WITH RECURSIVE s(n) AS (SELECT 100000 UNION ALL SELECT n+1 FROM s WHERE n<101999) "
        u"INSERT INTO Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid) "
        u"SELECT n,'K1','H1','CO',1 FROM s"_s));
    // (The tickets written here directly: the ageing counts follow the program's own writes only:
    // counted again, as the rebuild does after the host's writes.)
    QVERIFY_SQL(fillAgeingCounts(s.connection()));
    // Later movements of the kind whose ranges start between the entry's and the sending's.
    for (qint64 first : {101100, 101200, 101300, 101400}) {
        QVERIFY_SQL(
            QVERIFY(s.recorder->save(movementForm(mkSending, first, first + 9, u"AG1"_s)).written));
    }
    MovementOutcome out;
    // The movement to be deleted. Its id is taken from the outcome, not assumed.
    QVERIFY_SQL(out = s.recorder->save(movementForm(mkSending, 101500, 101509, u"AG2"_s)));
    QVERIFY(out.written);
    s.prompt.answer(true);
    QVERIFY_SQL(QVERIFY(s.recorder->remove(pickedForm(s.connection(), out.artid)).written));
    // The first, a middle and the last ticket of the deleted sending must all belong to entry 1
    // again, at the company, with the act of an entry.
    for (qint64 n : {101500, 101505, 101509}) {
        const TicketRow row = ticketRow(s.connection(), n);
        QCOMPARE(row.serialid, 1);
        QCOMPARE(row.custcode, u"CO"_s);
        QCOMPARE(row.act.toInt(), int(mkEntry));
    }
    VERIFY_SOUND(s);
}

// A range that earlier movements split into single tickets: deleting the movement over it gives
// every ticket back to its own earlier movement.
void TestMovements::deleteOverManyEarlierMovements()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    // As an older installation left them: 500 entries and 500 sendings to AG1 of one ticket each,
    // serial 7000 + k entered by movement k + 1 and sent by movement 501 + k.
    const sqlserverstatements::Unrecorded testsOwn; // a stock of the test's own, in one statement
    TCommand cmd(s.connection());
    // Gives k from 0 to 499, one for each ticket; both inserts below start with it.
    const QString serials =
        u"WITH RECURSIVE s(k) AS (SELECT 0 UNION ALL SELECT k+1 FROM s WHERE k<499) "_s;
    // Each k is joined with sent = 0 and sent = 1, giving an entry and a sending. For k = 499
    // these are movement 500 (kind 11, at CO) and movement 1000 (kind 21, at AG1), both over the
    // single serial 7499. Tnumin and Tnumsend are 1 and 0 for the entry, and 0 and 1 for the
    // sending.
    QVERIFY_SQL(cmd.execute(
        serials +
        u"INSERT INTO Tickserialdb (artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,"
        u"artkind,Tnumin,Tnumsend) SELECT k+1+500*e.sent,'1403/01/01','K1','H1',"
        u"case when e.sent=1 then 'AG1' else 'CO' end,7000+k,7000+k,11+10*e.sent,1-e.sent,e.sent "
        u"FROM s, (SELECT 0 AS sent UNION ALL SELECT 1) e"_s));
    // Each ticket stands where its sending left it: serial 7000 + k at AG1, belonging to movement
    // 501 + k.
    QVERIFY_SQL(cmd.execute(
        serials + u"INSERT INTO Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid,act) "
                  u"SELECT 7000+k,'K1','H1','AG1',501+k,21 FROM s"_s));
    // (The tickets written here directly: the ageing counts follow the program's own writes only:
    // counted again, as the rebuild does after the host's writes.)
    QVERIFY_SQL(fillAgeingCounts(s.connection()));
    // Checks the stock written by hand first, so that a later failure can be put down to the
    // return or its deletion.
    VERIFY_SOUND(s);
    const QStringList before = stockDump(s.connection(), false);

    s.prompt.setDefaultAnswer(false);
    MovementOutcome out;
    // One return over all 500 tickets, exactly the limit, takes them from 500 different sendings
    // at once.
    QVERIFY_SQL(out = s.recorder->save(movementForm(mkReturn, 7000, 7499, u"AG1"_s)));
    QVERIFY2(out.written, qPrintable(describe(s.prompt)));
    QCOMPARE(ticketRow(s.connection(), 7499).custcode, u"CO"_s);
    s.prompt.answer(true);
    QVERIFY_SQL(QVERIFY(s.recorder->remove(pickedForm(s.connection(), out.artid)).written));
    // Each ticket has to be back at its own sending, 7000 at movement 501 and 7499 at 1000. The
    // dump shows a single ticket handed to the wrong one, even though all of them are at AG1.
    QCOMPARE(stockDump(s.connection(), false), before);
    VERIFY_SOUND(s);
}

QTEST_GUILESS_MAIN(TestMovements)
#include "tst_movements.moc"
