/*
 * Drives the ticket operations window with simulated keys and clicks on a demo database, then
 * checks the form, the movement list and the stored rows against each other. WindowFixture owns
 * the database, the window and the helpers that seed and read rows; Answerer stands in for the
 * user at dialogs, so its answers must be queued before the key or click that raises the question.
 * Rows added after the window opens stay unlisted until reload() or a filter reads them. Movement
 * kinds run through everything as 11 entry, 21 sending, 31 return and 41 delivery, and ComboBox4
 * holds them as items 0 to 3.
 */
#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/transaction.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "printing/report.h"
#include "stock/Tickdoneu.h"
#include "stock/movementlist.h"
#include "support/dbfixture.h"
#include "support/windowtest.h"
#include "widgets/lockwaitnotice.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Tests compare this one as a prefix, because the window adds details about the refused key after
// it. The range message is compared whole, and the incomplete one together with its second line.
const QString msgBadKey = u"ورودي صحيح نيست"_s;
const QString msgBadRange = u"شماره سريال صحيح نيست"_s;
const QString msgIncomplete = u"اطلاعات کامل نيست"_s;

// Answers every dialog the window opens and keeps what it was shown: questions from a queue
// (No when it runs dry), the agency picker with a queued code, everything else with OK.
struct Answerer
{
    // One dialog as it was requested. A null summemo marks a dialog that is not a receipt preview,
    // and previews() and notices() tell the two apart by that alone.
    struct Seen
    {
        DialogRequest::Kind kind;
        TMsgDlgType type;
        QString text;
        QString summemo; // a receipt preview: the total it shows
    };
    QList<Seen> seen;
    QList<bool> answers;
    QStringList picks;

    // Called by the window in place of showing a dialog. The request is recorded before the answer
    // is worked out, so seen also holds questions that were answered No because the queue was
    // empty.
    DialogAnswer operator()(const DialogRequest &r)
    {
        seen.append({r.kind, r.type, r.text, {}});
        // The total is read during the call, so it is the one the report holds at the moment its
        // preview opens, not what a later report may put there.
        if (isPreview(r))
            seen.last().summemo = DataMod->AgencyReports->FindObject(u"summemo"_s).text();
        DialogAnswer a;
        if (r.kind == DialogRequest::Picker) {
            // The result must be set before takeFirst() shortens the queue. With one code left,
            // the other order would find the list empty and report a cancelled picker along with a
            // chosen code.
            a.modalResult = picks.isEmpty() ? 0 : 1;
            a.fileName = picks.isEmpty() ? QString() : picks.takeFirst();
        } else if (r.buttons.contains(mbYes)) {
            // 6 stands for Yes and 7 for No. The emptiness test comes first because takeFirst() on
            // an empty list is not allowed; a dry queue therefore means No, and a test that wants
            // something deleted has to queue true.
            a.modalResult = (!answers.isEmpty() && answers.takeFirst()) ? 6 : 7;
        } else {
            a.modalResult = 1;
        }
        return a;
    }
    // Recognises the preview by class name through the meta-object. The dialog pointer is tested
    // first, since message boxes may be requested without one.
    static bool isPreview(const DialogRequest &r)
    {
        return r.dialog && r.dialog->inherits("TReportPreview");
    }
    // The totals of the receipts previewed so far, in the order they were opened. An empty list
    // means that no receipt was shown.
    QStringList previews() const
    {
        QStringList out;
        for (const Seen &s : seen)
            if (!s.summemo.isNull())
                out.append(s.summemo);
        return out;
    }
    // Plain notices are messages of type mtCustom. Previews are left out by their summemo, so a
    // receipt is never counted as a notice as well.
    QStringList notices() const
    {
        QStringList out;
        for (const Seen &s : seen)
            if (s.kind == DialogRequest::Message && s.type == mtCustom && s.summemo.isNull())
                out.append(s.text);
        return out;
    }
    // Full texts of the error messages in the order shown. Many tests join them with '|' as the
    // failure text, so a refused save says why in the test log.
    QStringList errors() const
    {
        QStringList out;
        for (const Seen &s : seen)
            if (s.kind == DialogRequest::Message && s.type == mtError)
                out.append(s.text);
        return out;
    }
};

// One operations window on a fresh demo database, shown and active.
class WindowFixture
{
public:
    // Declared first and so destroyed last: the window and its context are gone before the
    // database they read goes away.
    dbtest::TestDatabase db;
    std::unique_ptr<TestWindows> windows;
    std::unique_ptr<TTickdoneform> form;
    std::shared_ptr<Answerer> answerer = std::make_shared<Answerer>();

    // Creates and shows the window, and returns false if it does not become active in time. Rows
    // seeded before this call are in the list from the start; later ones need reload().
    bool open()
    {
        // cur is global and outlives a test. Setting the right here keeps a test that takes it
        // away, as the status bar test does, from affecting the next one.
        cur.useradmin = true;
        // Installed before the window is built, so that a dialog raised during construction is
        // answered too. The lambda holds its own shared_ptr, which keeps the answerer alive as
        // long as the handler is set.
        setDialogAnswerer([a = answerer](const DialogRequest &r) { return (*a)(r); });
        windows = std::make_unique<TestWindows>();
        form = std::make_unique<TTickdoneform>(windows->context());
        form->show();
        // Key presses go to QApplication::focusWidget(), which is null unless a window of the
        // application is active.
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }
    // The form was built from the context in windows, so it goes first. The handler is removed
    // last, so a dialog raised while closing still gets an answer instead of blocking the run.
    ~WindowFixture()
    {
        form.reset();
        windows.reset();
        setDialogAnswerer({});
    }

    // Finds a control by its object name, which is case sensitive: "edit6" but "Edit10". If it is
    // absent or of another type, the warning names it before the caller gets a null pointer.
    template <typename T = QWidget> T *w(const QString &name) const
    {
        T *found = form->findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }

    // Writes behind the window's back, straight to the database. The form and the list keep
    // showing what they read before, which the tests with another station's changes rely on.
    void exec(const QString &sql, const QVariantMap &params = {})
    {
        TCommand(db.connection()).execute(sql, params);
    }
    // Reads a whole result into memory, one list of values for each row, in the order of the
    // selected columns.
    QList<QVariantList> rows(const QString &sql, const QVariantMap &params = {})
    {
        TDataSet ds(db.connection());
        ds.setSQL(sql);
        // Parameters are bound after the statement is set and before it is opened, by the names
        // used in it without the colon.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        QList<QVariantList> out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QVariantList row;
            for (int i = 0; i < ds.fieldCount(); ++i)
                row.append(ds.field(i));
            out.append(row);
        }
        return out;
    }
    // First column of the first row, or an invalid QVariant when there is none. toInt() turns that
    // into 0, so a missing row looks like a zero count; the tests use it on count(*) or on a row
    // they expect to exist.
    QVariant scalar(const QString &sql, const QVariantMap &params = {})
    {
        const auto r = rows(sql, params);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

    // A movement row as the host or an earlier session left it.
    void addMovement(int artid, int kind, const QString &tkind, const QString &holder,
                     const QString &agency, qint64 first, qint64 last, const QString &refer = {})
    {
        // Both ends belong to the range: 2000 to 2019 gives 2019 - 2000 + 1 = 20 tickets.
        const int n = int(last - first + 1);
        // The count goes into the one column that fits the kind and the other three get 0, so a
        // sending of 20 has Tnumsend 20. Only the movement is written: no ticket appears in
        // Ticketdb, and tests that delete or compare tickets must insert them as well.
        exec(u"insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,"
             "artkind,Tnumin,Tnumsend,Tnumback,Tnumout,refer) values (:artid,'1403/05/01',:tkind,"
             ":holder,:agency,:first,:last,:kind,:tin,:tsend,:tback,:tout,:refer)"_s,
             {{u"artid"_s, artid},
              {u"tkind"_s, tkind},
              {u"holder"_s, holder},
              {u"agency"_s, agency},
              {u"first"_s, first},
              {u"last"_s, last},
              {u"kind"_s, kind},
              {u"tin"_s, kind == 11 ? n : 0},
              {u"tsend"_s, kind == 21 ? n : 0},
              {u"tback"_s, kind == 31 ? n : 0},
              {u"tout"_s, kind == 41 ? n : 0},
              {u"refer"_s, refer}});
    }
    void addParty(const QString &code, const QString &name)
    {
        // Movements whose agency is not in custdb are left out of the list, so an agency that the
        // demo data lacks must be added here before its movements can be expected there.
        exec(u"insert into custdb(custcode,custname,custkind,kindname) values (:c,:n,0,'x')"_s,
             {{u"c"_s, code}, {u"n"_s, name}});
    }
    // Reads the list again in its present order, which is how movements added with addMovement()
    // become visible and clickable.
    void reload() { form->applyFilter(form->listOrder); }

    // Types into the focused box and presses Enter, as a user moving through the form.
    void type(const QString &text)
    {
        // A failed QVERIFY here leaves only type(), not the calling test. The test is marked as
        // failed but goes on to its next line.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // type({}) passes a null string: nothing is typed, the box keeps its content and Enter
        // alone moves on.
        if (!text.isNull())
            QTest::keyClicks(focus, text);
        // The focus is looked up again, because typing may already have moved it away from the box
        // found above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Returns an empty name when nothing has the focus, so a comparison fails with readable text
    // instead of a crash.
    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
    // Reads by row number instead of stepping through the list. Moving the cursor would pick other
    // movements and spoil the later checks of recNo() and pickedArtid.
    QList<qint32> listedArtids() const
    {
        QList<qint32> ids;
        TRowSource *ds = form->movements;
        const int col = ds->fieldIndex(u"artid"_s);
        for (int r = 0; r < ds->recordCount(); ++r)
            ids.append(ds->value(r, col).toInt());
        return ids;
    }
};

// Types text key by key; characters beyond ASCII arrive as a Persian keyboard sends them.
void typeKeys(QWidget *widget, const QString &text)
{
    // Persian and Arabic-Indic digits lie beyond 127 and have no key code of their own here. They
    // are sent as Key_unknown with the character as the event's text, so the box has to judge the
    // text and not the key.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
    }
}

// Runs each database case on every backend; PostgreSQL rows skip without a test server.
void newBackendRows(const char *name, const std::function<void(QTestData &)> &fill)
{
    // The caller must have added "backend" as its first column, since that value goes in first;
    // fill then appends the rest in the order of the columns. Row names combine both, as in
    // "sqlite/entry".
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        QTestData &row = QTest::newRow(qPrintable(backend + u'/' + QLatin1String(name)));
        row << backend;
        fill(row);
    }
}

// A macro, because QVERIFY2 returns from the function it stands in: on failure the test itself
// ends, which a helper function could not bring about. It declares fx in the test's own scope, and
// the database has to exist before open() builds the window on it.
#define OPEN_WINDOW(fx, backend)                                                                   \
    WindowFixture fx;                                                                              \
    QUILLON_CREATE_TEST_DB(fx.db, backend, dbtest::TestDatabase::Demo);                            \
    QVERIFY2(fx.open(), "the operations window did not become active")

} // namespace

// Qt Test runs each private slot as a test. A slot with the same name plus "_data" runs before it
// and supplies the rows, and the test then runs once for each row.
class TickdoneTest : public QObject
{
    Q_OBJECT

    static void backendRows() { dbtest::addBackendColumn(); }

private slots:
    void opensReadyForANewMovement();
    void typicalSendingThroughTheKeyboard_data();
    void typicalSendingThroughTheKeyboard();
    void countAndLastSerialFillEachOther_data();
    void countAndLastSerialFillEachOther();
    void numberBoxesRefuseOtherKeys_data();
    void numberBoxesRefuseOtherKeys();
    void lastBelowFirstIsReported();
    void unknownKindRefusesSaveAndKeepsTheForm();
    void pickingARowLoadsTheMovement_data();
    void pickingARowLoadsTheMovement();
    void filters_data();
    void filters();
    // Tests that vary in nothing but the database get their single "backend" column from
    // backendRows() right here, so they have no data function further down.
    void agencyTitleSortsByMovementAgencyThenKind_data() { backendRows(); }
    void movementsOfAgenciesCustdbLacksAreNeitherListedNorCounted_data() { backendRows(); }
    void movementsOfAgenciesCustdbLacksAreNeitherListedNorCounted();
    void agencyTitleSortsByMovementAgencyThenKind();
    void rowColours();
    void dateBoxSteps_data();
    void dateBoxSteps();
    void agencyPickerFillsTheBox_data();
    void agencyPickerFillsTheBox();
    void receiptOfPickedOrSelectedMovements_data();
    void receiptOfPickedOrSelectedMovements();
    void deleteAndCorrectReferenceActOnThePickedMovement_data() { backendRows(); }
    void deleteAndCorrectReferenceActOnThePickedMovement();
    void staleMovementIsLeftAlone_data();
    void staleMovementIsLeftAlone();
    void escapeCloses();
    void escapeWithAMenuOpenClosesTheMenuOnly();
    void aFilterThatHidesThePickedMovementClearsTheForm_data() { backendRows(); }
    void aFilterThatHidesThePickedMovementClearsTheForm();
    void doubleClickOnSaveSavesOnce_data() { backendRows(); }
    void doubleClickOnSaveSavesOnce();
    void statusBarSaysWhatWasDoneAndRefused();
    void saveAfterARefusalReadsEveryField_data();
    void saveAfterARefusalReadsEveryField();
    void saveWhileAnotherStationWritesWaitsAndDropsClicks_data() { backendRows(); }
    void saveWhileAnotherStationWritesWaitsAndDropsClicks();
};

void TickdoneTest::opensReadyForANewMovement()
{
    WindowFixture fx;
    QUILLON_CREATE_TEST_DB(fx.db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    // Inserted as 2, 1, 3 so that a list in order of id shows that it was sorted. The rows must be
    // there before open(), which is why OPEN_WINDOW is not used.
    fx.addMovement(2, 21, u"T1"_s, u"AIR1"_s, u"AG1"_s, 1, 5);
    fx.addMovement(1, 11, u"T1"_s, u"AIR1"_s, u"C1"_s, 1, 10);
    fx.addMovement(3, 31, u"T1"_s, u"AIR1"_s, u"AG1"_s, 1, 2);
    QVERIFY2(fx.open(), "the operations window did not become active");
    TTickdoneform *f = fx.form.get();
    // Every movement is listed by id, the cursor on the last one; the form stays empty.
    QCOMPARE(fx.listedArtids(), (QList<qint32>{1, 2, 3}));
    // recNo() counts from 1, so 3 is the last of three rows.
    QCOMPARE(f->movements->recNo(), 3);
    QVERIFY(fx.w<QLineEdit>(u"edit1"_s)->text().isEmpty());
    QVERIFY(f->windowTitle().startsWith(u"عمليات آماري بليت"_s));
    QCOMPARE(f->layoutDirection(), Qt::RightToLeft);
    // A full date in the form yyyy/mm/dd takes ten characters. The box starts with one in a year
    // 14xx of the Persian calendar.
    QCOMPARE(f->dateText().size(), 10);
    QVERIFY(f->dateText().startsWith(u"14"_s));
    QCOMPARE(fx.focusName(), u"hdate"_s);
    QCOMPARE(f->formKind, 11);
    // The list's cursor is on movement 3, yet nothing counts as picked. That is why the receipt
    // button and the menu action checked next are not offered.
    QCOMPARE(f->pickedArtid, 0);
    QVERIFY(!fx.w(u"BitBtn1"_s)->isVisible());
    QVERIFY(!fx.form->findChild<QAction *>(u"N13"_s)->isEnabled());
    QVERIFY(!fx.w(u"Prog"_s)->isVisible());
    // An entry: the holder is typed, the agency is the company itself.
    QVERIFY(fx.w(u"edit6"_s)->isEnabled());
    QVERIFY(!fx.w(u"edit7"_s)->isEnabled());
    // These are the filter boxes for holder, agency and kind. Their last entry is the one that
    // filters nothing, so all three standing on it gives the full list.
    for (const char *name : {"ComboBox1", "ComboBox2", "ComboBox3"}) {
        auto *box = fx.w<QComboBox>(QLatin1String(name));
        QCOMPARE(box->currentIndex(), box->count() - 1);
    }
    QCOMPARE(fx.w<QComboBox>(u"ComboBox4"_s)->currentIndex(), 0);
    // The list's columns in their order, with their titles.
    auto *grid = fx.w<QTableView>(u"dbGrid"_s);
    const QStringList titles = {u"تاريخ"_s,   u"صاحب امتياز"_s, u"نوع بليت"_s,  u"از شماره"_s,
                                u"تاشماره"_s, u"ورود"_s,        u"ارسال"_s,     u"برگشت"_s,
                                u"خروج"_s,    u"آژانس"_s,       u"نام آژانس"_s, u"عطف"_s};
    QCOMPARE(grid->model()->columnCount(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(grid->model()->headerData(i, Qt::Horizontal).toString(), titles.at(i));
        // A column may be wider than its definition says, but not narrower.
        QVERIFY(grid->horizontalHeader()->sectionSize(i) >= movementListColumns().at(i).width);
    }
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TickdoneTest::typicalSendingThroughTheKeyboard_data()
{
    // The columns are added in the order newBackendRows() fills them: the backend first, then the
    // values from the lambda.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("receipt");
    newBackendRows("without receipt", [](QTestData &r) { r << false; });
    newBackendRows("with receipt", [](QTestData &r) { r << true; });
}

// Records two movements with the keyboard alone, first the entry of tickets 1000 to 1049 and then
// their sending to AG1. The sending depends on the entry, because its holder is filled in from the
// tickets in stock.
void TickdoneTest::typicalSendingThroughTheKeyboard()
{
    QFETCH(QString, backend);
    QFETCH(bool, receipt);
    OPEN_WINDOW(fx, backend);
    // The receipt template is looked for in the database's folder. The directory is made first
    // because QFile::copy() does not create one, and copy() also fails if the target exists, so
    // this relies on a fresh folder.
    QDir().mkpath(fx.db.folder() + u"Reports"_s);
    QVERIFY(QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR "/Reports/frTickrecrep.html"),
                        fx.db.folder() + u"Reports/frTickrecrep.html"_s));

    // The entry of 50 blank tickets from the airline AIR1.
    fx.type({}); // hdate -> edit1
    QCOMPARE(fx.focusName(), u"edit1"_s);
    fx.type(u"t1"_s); // typed in lower case, kept upper case
    QCOMPARE(fx.w<QLineEdit>(u"edit1"_s)->text(), u"T1"_s);
    QCOMPARE(fx.w<QLineEdit>(u"edit5"_s)->text(), u"بلیت داخلی"_s);
    fx.type(u"1000"_s);
    fx.type(u"50"_s);
    // Last serial = first + count - 1, here 1000 + 50 - 1 = 1049.
    QCOMPARE(fx.w<QLineEdit>(u"edit4"_s)->text(), u"1049"_s);
    fx.type({}); // edit4 -> ComboBox4
    QCOMPARE(fx.focusName(), u"ComboBox4"_s);
    // Blank tickets come into the company's own stock, so for an entry the window fills the agency
    // with the company code and leaves it out of the Enter path.
    QCOMPARE(fx.w<QLineEdit>(u"edit7"_s)->text(), cur.companycode);
    fx.type({}); // an entry goes on to the holder
    QCOMPARE(fx.focusName(), u"edit6"_s);
    fx.type(u"AIR1"_s);
    QCOMPARE(fx.focusName(), u"Edit10"_s);
    fx.type({});
    QCOMPARE(fx.focusName(), u"button2"_s);
    fx.type({}); // Enter on Save
    QVERIFY2(fx.answerer->errors().isEmpty(), qPrintable(fx.answerer->errors().join(u'|')));
    // An entry writes one Ticketdb row for each ticket, held by the company, besides the single
    // movement row.
    QCOMPARE(fx.scalar(u"select count(*) from Ticketdb where Tkind='T1' and custcode=:c"_s,
                       {{u"c"_s, cur.companycode}})
                 .toInt(),
             50);
    // After a save the form is empty again and starts over at the date, so the next movement can
    // be typed without touching the mouse.
    QCOMPARE(fx.focusName(), u"hdate"_s);
    QVERIFY(fx.w<QLineEdit>(u"edit1"_s)->text().isEmpty());

    // The sending of the same 50 tickets to the agency AG1.
    fx.type({});
    fx.type(u"T1"_s);
    fx.type(u"1000"_s);
    fx.type(u"50"_s);
    fx.type({});
    QCOMPARE(fx.focusName(), u"ComboBox4"_s);
    // One step down goes from item 0, entry, to item 1, sending. A real key press makes the box
    // report the change itself, so formKind follows without the signal being emitted by hand.
    QTest::keyClick(fx.w(u"ComboBox4"_s), Qt::Key_Down);
    QCOMPARE(fx.w<QComboBox>(u"ComboBox4"_s)->currentText(), u"ارسال به آژانس"_s);
    QCOMPARE(fx.form->formKind, 21);
    fx.type({}); // a sending goes on to the agency
    QCOMPARE(fx.focusName(), u"edit7"_s);
    // Leaving the kind filled the holder and the present holder of ticket 1049.
    QCOMPARE(fx.w<QLineEdit>(u"edit6"_s)->text(), u"AIR1"_s);
    // For a sending the holder is a fact of the stock, so the box is filled and locked, and only
    // the agency is left to type.
    QVERIFY(!fx.w(u"edit6"_s)->isEnabled());
    fx.type(u"AG1"_s);
    QCOMPARE(fx.w<QLineEdit>(u"edit7"_s)->text(), u"AG1"_s);
    QCOMPARE(fx.w<QLineEdit>(u"edit9"_s)->text(), u"آژانس پرواز آبی"_s);
    fx.type({});
    // Saving asks about the receipt while the Enter below is still being handled, so the answer
    // has to be queued before it.
    fx.answerer->answers = {receipt};
    fx.type({});
    QVERIFY2(fx.answerer->errors().isEmpty(), qPrintable(fx.answerer->errors().join(u'|')));
    // The receipt asked for is the new sending's: its 50 tickets.
    QCOMPARE(fx.answerer->previews(), receipt ? QStringList{u"50"_s} : QStringList());

    // The 50 tickets are changed in place: they now belong to AG1 and carry the sending's kind,
    // 21.
    QCOMPARE(fx.scalar(u"select count(*) from Ticketdb where Tkind='T1' and custcode='AG1' "
                       "and act=21 and Ticknum between 1000 and 1049"_s)
                 .toInt(),
             50);
    // The list shows the new movement last, and the form is ready for the next one.
    TRowSource *list = fx.form->movements;
    QCOMPARE(list->recordCount(), 2);
    QCOMPARE(list->recNo(), 2);
    QCOMPARE(list->fieldByName(u"tnumsend"_s).toInt(), 50);
    QCOMPARE(list->fieldByName(u"custcode"_s).toString(), u"AG1"_s);
    QCOMPARE(list->fieldByName(u"artdate"_s).toString(), fx.form->dateText());
    // The grid counts rows from 0 and the data set from 1, so row 1 is record 2.
    QCOMPARE(fx.w<QTableView>(u"dbGrid"_s)->currentIndex().row(), 1);
    // The cursor is on the new movement but it is not picked. Otherwise the next entry would start
    // from a loaded form.
    QCOMPARE(fx.form->pickedArtid, 0);
    QCOMPARE(fx.focusName(), u"hdate"_s);
    QVERIFY(fx.w(u"button2"_s)->isEnabled());
    // The save must leave no wait cursor behind; overrideCursor() is null once each one set has
    // been restored.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TickdoneTest::countAndLastSerialFillEachOther_data()
{
    QTest::addColumn<QString>("typeInto");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("expected");
    // 1000 + 10 - 1 = 1009.
    QTest::newRow("count gives the last serial")
        << u"edit3"_s << u"10"_s << u"edit4"_s << u"1009"_s;
    // The other way round: 1009 - 1000 + 1 = 10.
    QTest::newRow("last serial gives the count")
        << u"edit4"_s << u"1009"_s << u"edit3"_s << u"10"_s;
    // First and last serial may be equal: 1000 - 1000 + 1 = 1.
    QTest::newRow("a single ticket") << u"edit4"_s << u"1000"_s << u"edit3"_s << u"1"_s;
}

void TickdoneTest::countAndLastSerialFillEachOther()
{
    QFETCH(QString, typeInto);
    QFETCH(QString, typed);
    QFETCH(QString, filled);
    QFETCH(QString, expected);
    OPEN_WINDOW(fx, u"sqlite"_s);
    fx.w<QLineEdit>(u"edit1"_s)->setFocus();
    fx.type(u"T1"_s);
    fx.type(u"1000"_s);
    // The focus goes straight to the box under test. For the last serial this skips the count,
    // which stays empty and so is there to be filled.
    fx.w(typeInto)->setFocus(Qt::TabFocusReason);
    fx.type(typed);
    QCOMPARE(fx.w<QLineEdit>(filled)->text(), expected);
    // Filling in either direction is silent: no dialog of any sort may have appeared.
    QVERIFY(fx.answerer->seen.isEmpty());
}

void TickdoneTest::numberBoxesRefuseOtherKeys_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("refusals");
    // The refused key is dropped and typing goes on, so "12a3" keeps "123" and gives one refusal.
    QTest::newRow("letter in the first serial") << u"edit2"_s << u"12a3"_s << u"123"_s << 1;
    QTest::newRow("minus in the count") << u"edit3"_s << u"-5"_s << u"5"_s << 1;
    // The point and the blank are refused one by one, hence two messages for "1.0 1".
    QTest::newRow("point and blank in the last serial")
        << u"edit4"_s << u"1.0 1"_s << u"101"_s << 2;
    // Digits of other scripts are replaced by their ASCII equals and not refused, so the box holds
    // plain digits only.
    QTest::newRow("Persian digit taken as its digit") << u"edit2"_s << u"1۲3"_s << u"123"_s << 0;
    QTest::newRow("Arabic-Indic digits") << u"edit3"_s << u"٤٥"_s << u"45"_s << 0;
    // The count box takes three digits. The fourth key of "5001" is refused with a message, and
    // "500" stays.
    QTest::newRow("a count of four digits") << u"edit3"_s << u"5001"_s << u"500"_s << 1;
    QTest::newRow("digits only") << u"edit2"_s << u"4711"_s << u"4711"_s << 0;
}

void TickdoneTest::numberBoxesRefuseOtherKeys()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(int, refusals);
    OPEN_WINDOW(fx, u"sqlite"_s);
    auto *edit = fx.w<QLineEdit>(box);
    edit->setFocus();
    // typeKeys() is needed instead of type() for the digits beyond ASCII, and because no Enter may
    // follow: leaving the box would start other checks.
    typeKeys(edit, typed);
    QCOMPARE(edit->text(), kept);
    // Each refusal says what was wrong, starting as the windows always did.
    const QStringList errors = fx.answerer->errors();
    QCOMPARE(errors.size(), refusals);
    for (const QString &e : errors)
        QVERIFY2(e.startsWith(msgBadKey), qPrintable(e));
    // Backspace is a number box key too.
    QTest::keyClick(edit, Qt::Key_Backspace);
    // "123" becomes "12", and the number of refusals stays as it was.
    QCOMPARE(edit->text(), kept.chopped(1));
    QCOMPARE(fx.answerer->errors().size(), refusals);
}

void TickdoneTest::lastBelowFirstIsReported()
{
    OPEN_WINDOW(fx, u"sqlite"_s);
    fx.w(u"edit1"_s)->setFocus();
    fx.type(u"T1"_s);
    fx.type(u"1000"_s);
    // The count is left empty, so the last serial is the value that settles the range.
    fx.type({});
    // 990 is below 1000 and would give the count 990 - 1000 + 1 = -9. The window reports the
    // range, goes back to the first serial and leaves the count empty.
    fx.type(u"990"_s);
    QCOMPARE(fx.answerer->errors(), QStringList{msgBadRange});
    QCOMPARE(fx.focusName(), u"edit2"_s);
    QVERIFY(fx.w<QLineEdit>(u"edit3"_s)->text().isEmpty());
}

// A kind code that the system does not know may be typed and passed, and is refused at Save at the
// latest. The refusal must not cost the user anything already typed.
void TickdoneTest::unknownKindRefusesSaveAndKeepsTheForm()
{
    OPEN_WINDOW(fx, u"sqlite"_s);
    fx.w(u"edit1"_s)->setFocus();
    fx.type(u"ZZ9"_s);
    QVERIFY(fx.w<QLineEdit>(u"edit5"_s)->text().isEmpty());
    fx.type(u"1000"_s);
    // The last serial is worked out even without a known kind: 1000 + 5 - 1 = 1004, which is
    // expected among the kept values below.
    fx.type(u"5"_s);
    fx.type({}); // no kind name: leaving the last serial fills and reports nothing
    QVERIFY(fx.answerer->seen.isEmpty());
    QCOMPARE(fx.w<QLineEdit>(u"edit7"_s)->text(), QString());
    fx.type({});
    fx.type(u"AIR1"_s);
    fx.type(u"R1"_s);
    QTest::mouseClick(fx.w(u"button2"_s), Qt::LeftButton);
    // The message, then the box at fault.
    QCOMPARE(fx.answerer->errors(),
             QStringList{msgIncomplete + u"\nکد «ZZ9» در «نوع» شناخته نشد"_s});
    QCOMPARE(fx.focusName(), u"edit6"_s);
    // Both tables are checked, because a save writes a movement and its tickets; a refused one may
    // leave neither.
    QCOMPARE(fx.scalar(u"select count(*) from Tickserialdb"_s).toInt(), 0);
    QCOMPARE(fx.scalar(u"select count(*) from Ticketdb"_s).toInt(), 0);
    // Everything typed is still there.
    const QStringList kept = {u"ZZ9"_s, u"1000"_s, u"5"_s, u"1004"_s, u"AIR1"_s, u"R1"_s};
    const QStringList boxes = {u"edit1"_s, u"edit2"_s, u"edit3"_s,
                               u"edit4"_s, u"edit6"_s, u"Edit10"_s};
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(fx.w<QLineEdit>(boxes.at(i))->text(), kept.at(i));
    QVERIFY(fx.w(u"button2"_s)->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TickdoneTest::pickingARowLoadsTheMovement_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("holderEnabled");
    QTest::addColumn<bool>("agencyEnabled");
    // Values after the backend: grid row, movement kind, ComboBox4 item, count, holder box
    // enabled, agency box enabled. Only an entry lets the holder be changed and only a sending the
    // agency; a return allows neither.
    newBackendRows("entry", [](QTestData &r) { r << 0 << 11 << 0 << u"20"_s << true << false; });
    newBackendRows("sending", [](QTestData &r) { r << 1 << 21 << 1 << u"20"_s << false << true; });
    newBackendRows("return", [](QTestData &r) { r << 2 << 31 << 2 << u"5"_s << false << false; });
}

void TickdoneTest::pickingARowLoadsTheMovement()
{
    QFETCH(QString, backend);
    QFETCH(int, row);
    QFETCH(int, kind);
    QFETCH(int, item);
    QFETCH(QString, count);
    QFETCH(bool, holderEnabled);
    QFETCH(bool, agencyEnabled);
    OPEN_WINDOW(fx, backend);
    // The ids 1 to 3 match the order of the list, so grid row r shows movement r + 1. The return
    // takes 2015 to 2019, five of the twenty tickets sent.
    fx.addMovement(1, 11, u"T1"_s, u"AIR1"_s, cur.companycode, 2000, 2019, u"E1"_s);
    fx.addMovement(2, 21, u"T1"_s, u"AIR1"_s, u"AG2"_s, 2000, 2019, u"S1"_s);
    fx.addMovement(3, 31, u"T1"_s, u"AIR1"_s, u"AG2"_s, 2015, 2019, u"B1"_s);
    fx.reload();

    auto *grid = fx.w<QTableView>(u"dbGrid"_s);
    const QRect cell = grid->visualRect(grid->model()->index(row, 3));
    // The click goes to the viewport, because an item view receives its mouse events there and
    // visualRect() is measured in it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

    // The expected texts come from the database, so the form is compared with what is stored and
    // not with a second copy of the seeded values.
    const QVariantList movement =
        fx.rows(u"select artid,Tkind,Tickfnum,Ticklnum,Tickercode,custcode,"
                "refer from Tickserialdb where artid=:id"_s,
                {{u"id"_s, row + 1}})
            .first();
    QCOMPARE(fx.form->pickedArtid, row + 1);
    QCOMPARE(fx.form->formKind, kind);
    QCOMPARE(fx.w<QComboBox>(u"ComboBox4"_s)->currentIndex(), item);
    QCOMPARE(fx.w<QLineEdit>(u"edit3"_s)->text(), count);
    QCOMPARE(fx.w<QLineEdit>(u"edit1"_s)->text(), movement.at(1).toString());
    QCOMPARE(fx.w<QLineEdit>(u"edit2"_s)->text(), movement.at(2).toString());
    QCOMPARE(fx.w<QLineEdit>(u"edit4"_s)->text(), movement.at(3).toString());
    QCOMPARE(fx.w<QLineEdit>(u"edit6"_s)->text(), movement.at(4).toString());
    QCOMPARE(fx.w<QLineEdit>(u"edit7"_s)->text(), movement.at(5).toString());
    QCOMPARE(fx.w<QLineEdit>(u"Edit10"_s)->text(), movement.at(6).toString());
    QCOMPARE(fx.w(u"edit6"_s)->isEnabled(), holderEnabled);
    QCOMPARE(fx.w(u"edit7"_s)->isEnabled(), agencyEnabled);
    // The ticket kind and the serials of a recorded movement are fixed. The boxes show them but do
    // not take input until Add starts a new movement.
    for (const char *name : {"edit1", "edit2", "edit3", "edit4"})
        QVERIFY(!fx.w(QLatin1String(name))->isEnabled());
    QVERIFY(fx.w(u"BitBtn1"_s)->isVisible());
    QVERIFY(fx.form->findChild<QAction *>(u"N13"_s)->isEnabled());

    // Moving in the list with the keyboard picks the row it lands on; Enter goes to the reference.
    QTest::keyClick(grid, row == 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(fx.form->pickedArtid, row == 0 ? 2 : row);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(fx.focusName(), u"Edit10"_s);

    // Add leaves the picked movement for a new one.
    QTest::mouseClick(fx.w(u"button1"_s), Qt::LeftButton);
    QCOMPARE(fx.form->pickedArtid, 0);
    QVERIFY(fx.w(u"edit2"_s)->isEnabled());
    QVERIFY(fx.w<QLineEdit>(u"edit2"_s)->text().isEmpty());
    QVERIFY(!fx.w(u"BitBtn1"_s)->isVisible());
    QCOMPARE(fx.focusName(), u"hdate"_s);
}

void TickdoneTest::filters_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("agency");
    QTest::addColumn<int>("kindItem");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QList<qint32>>("listed");
    // A single blank is the text of the entry that filters nothing, in the holder list as well as
    // in the agency list.
    const QString all = u" "_s;
    // The conditions are joined in a fixed order: holder, agency, kind. Movement 3 has the same
    // holder and agency but is a return, so only 2 is left.
    newBackendRows("holder agency and kind", [](QTestData &r) {
        r << u"X1"_s << u"A2"_s << 1
          << u"(Tickercode=:Tickercode)and(Tickserialdb.custcode=:custcode)and(artkind=21)"_s
          << QList<qint32>{2};
    });
    // Item 1 is sendings, so the entry 1 and the return 3 drop out. Item 4, used in the rows
    // without a kind, stands for every kind.
    newBackendRows("kind alone", [all](QTestData &r) {
        r << all << all << 1 << u"(artkind=21)"_s << QList<qint32>{2, 4, 5};
    });
    newBackendRows("holder alone", [all](QTestData &r) {
        r << u"X1"_s << all << 4 << u"(Tickercode=:Tickercode)"_s << QList<qint32>{1, 2, 3};
    });
    newBackendRows("agency and kind", [all](QTestData &r) {
        r << all << u"A3"_s << 1 << u"(Tickserialdb.custcode=:custcode)and(artkind=21)"_s
          << QList<qint32>{4};
    });
    // The condition has the same text as for a holder without a quote. The value travels as a
    // parameter, so X'1 finds movement 5 and neither breaks the statement nor matches X1.
    newBackendRows("a quote matches literally", [all](QTestData &r) {
        r << u"X'1"_s << all << 4 << u"(Tickercode=:Tickercode)"_s << QList<qint32>{5};
    });
    newBackendRows("no filter", [all](QTestData &r) {
        r << all << all << 4 << QString() << QList<qint32>{1, 2, 3, 4, 5};
    });
}

void TickdoneTest::filters()
{
    QFETCH(QString, backend);
    QFETCH(QString, holder);
    QFETCH(QString, agency);
    QFETCH(int, kindItem);
    QFETCH(QString, where);
    QFETCH(QList<qint32>, listed);
    OPEN_WINDOW(fx, backend);
    fx.addParty(u"A2"_s, u"آژانس دوم"_s);
    fx.addParty(u"A3"_s, u"آژانس سوم"_s);
    fx.addMovement(1, 11, u"T1"_s, u"X1"_s, cur.companycode, 1, 10);
    fx.addMovement(2, 21, u"T1"_s, u"X1"_s, u"A2"_s, 1, 5);
    fx.addMovement(3, 31, u"T1"_s, u"X1"_s, u"A2"_s, 1, 2);
    fx.addMovement(4, 21, u"T2"_s, u"X2"_s, u"A3"_s, 1, 5);
    fx.addMovement(5, 21, u"T2"_s, u"X'1"_s, u"A2"_s, 6, 9);
    // The filter lists hold the holders and agencies found in the data when they are read, so this
    // must come after the rows are added.
    QTest::mouseClick(fx.w(u"Button6"_s), Qt::LeftButton); // the filter lists from the data
    auto *holders = fx.w<QComboBox>(u"ComboBox1"_s);
    QCOMPARE(holders->itemText(holders->count() - 1), u" "_s);
    QVERIFY(holders->findText(u"X'1"_s) >= 0);

    // The holder is typed into its box, the agency chosen from its list, then the kind.
    holders->lineEdit()->setFocus();
    holders->lineEdit()->clear();
    QTest::keyClicks(holders->lineEdit(), holder);
    QTest::keyClick(holders->lineEdit(), Qt::Key_Return);
    auto *agencies = fx.w<QComboBox>(u"ComboBox2"_s);
    agencies->setCurrentIndex(agencies->findText(agency));
    // findText() gives -1 for a missing entry, and choosing that would quietly leave the box
    // without a selection.
    QVERIFY(agencies->currentIndex() >= 0);
    auto *kinds = fx.w<QComboBox>(u"ComboBox3"_s);
    kinds->setCurrentIndex(kindItem);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user.
    // Emitting it applies the filter, and the agency set above without a signal is read at the
    // same time.
    emit kinds->activated(kindItem);

    QCOMPARE(fx.form->listFilter().where, where);
    QCOMPARE(fx.listedArtids(), listed);
    QCOMPARE(fx.focusName(), u"dbGrid"_s);

    // Clearing the filter lists everything again.
    QTest::mouseClick(fx.w(u"Button5"_s), Qt::LeftButton);
    QCOMPARE(fx.form->listFilter().where, QString());
    QCOMPARE(fx.listedArtids().size(), 5);
}

void TickdoneTest::agencyTitleSortsByMovementAgencyThenKind()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(fx, backend);
    fx.addParty(u"A2"_s, u"آژانس دوم"_s);
    // The ids run against the expected order, so a list still sorted by id, 1, 2, 3, 4, cannot
    // pass for one sorted by agency.
    fx.addMovement(1, 31, u"T1"_s, u"AIR1"_s, u"A2"_s, 1, 2);
    fx.addMovement(2, 21, u"T1"_s, u"AIR1"_s, u"AG3"_s, 1, 5);
    fx.addMovement(3, 21, u"T1"_s, u"AIR1"_s, u"A2"_s, 1, 5);
    fx.addMovement(4, 11, u"T1"_s, u"AIR1"_s, cur.companycode, 1, 10);
    fx.reload();

    auto *grid = fx.w<QTableView>(u"dbGrid"_s);
    QHeaderView *header = grid->horizontalHeader();
    // The column is found by position, so its title is checked first. If columns are moved, the
    // test then fails here and not with a puzzling order.
    const int column = 9;
    QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), u"آژانس"_s);
    // The middle of the section is used, because a press near its edge would start a resize
    // instead of a click.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));

    QCOMPARE(fx.form->listOrder, u"Tickserialdb.custcode"_s);
    // A2 (sending before return), AG3, then the company's own entry C1.
    QCOMPARE(fx.listedArtids(), (QList<qint32>{3, 1, 2, 4}));
    QCOMPARE(fx.focusName(), u"dbGrid"_s);
    QCOMPARE(fx.form->pickedArtid, 4); // the cursor stays on the last row and the form shows it
}

void TickdoneTest::movementsOfAgenciesCustdbLacksAreNeitherListedNorCounted()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(fx, backend);
    fx.addParty(u"A2"_s, u"آژانس دوم"_s);
    fx.addParty(u"A3"_s, u"آژانس سوم"_s);
    fx.addMovement(1, 21, u"T1"_s, u"X1"_s, u"A2"_s, 1, 5);
    fx.addMovement(2, 21, u"T1"_s, u"X1"_s, u"ZZ9"_s, 6, 9);
    fx.addMovement(3, 21, u"T1"_s, u"X1"_s, u"A3"_s, 10, 12);
    fx.addMovement(4, 31, u"T1"_s, u"X1"_s, u"A2"_s, 1, 2);
    // addMovement() stores the agency it is given as text, so a movement without an agency has to
    // be made by an update afterwards.
    fx.exec(u"update Tickserialdb set custcode=null where artid=3"_s);
    fx.addMovement(5, 21, u"T1"_s, u"X1"_s, u"A3"_s, 13, 14);
    QTest::mouseClick(fx.w(u"Button6"_s), Qt::LeftButton); // the filter lists from the data
    // Only a code that custdb lacks is remembered here. The movement whose agency is null is left
    // out of the list too, but adds no code.
    QCOMPARE(fx.form->unlistedAgencies, QStringList{u"ZZ9"_s});
    QCOMPARE(fx.listedArtids(), (QList<qint32>{1, 4, 5}));
    auto *kinds = fx.w<QComboBox>(u"ComboBox3"_s);
    kinds->setCurrentIndex(1); // sendings
    emit kinds->activated(1);
    QCOMPARE(fx.listedArtids(), (QList<qint32>{1, 5}));

    // The host drops an agency after the lists were read: the list finds its count wrong and
    // counts again, looking each agency up.
    fx.exec(u"delete from custdb where custcode='A2'"_s);
    kinds->setCurrentIndex(kinds->count() - 1); // every kind
    emit kinds->activated(kinds->count() - 1);
    // The recount may come after activated() has returned, so the comparison is repeated while
    // events are processed until it holds or times out.
    QTRY_COMPARE(fx.listedArtids(), QList<qint32>{5});
}

// Checks the row colours in a picture of the grid. Records count from 1, so the first grid row is
// an odd one.
void TickdoneTest::rowColours()
{
    OPEN_WINDOW(fx, u"sqlite"_s);
    fx.addMovement(1, 11, u"T1"_s, u"AIR1"_s, cur.companycode, 1, 10);
    fx.addMovement(2, 11, u"T2"_s, u"AIR1"_s, cur.companycode, 1, 10);
    fx.addMovement(3, 11, u"T1"_s, u"AIR2"_s, cur.companycode, 11, 20);
    fx.reload(); // the cursor, and so the selection, is on the last row
    auto *grid = fx.w<QTableView>(u"dbGrid"_s);
    const QImage image = grid->viewport()->grab().toImage();
    const auto colourOf = [&](int row) {
        // Column 11 is the reference, which these movements leave empty. Three pixels in from the
        // corner is past the cell's border, so the pixel shows plain background.
        const QRect cell = grid->visualRect(grid->model()->index(row, 11));
        return QColor(image.pixel(cell.left() + 3, cell.top() + 3));
    };
    QCOMPARE(colourOf(0), QColor(242, 240, 145)); // record 1, odd
    QCOMPARE(colourOf(1), QColor(253, 254, 214)); // record 2, even
    // This is record 3, an odd one, so the selection colour has to win over the stripe.
    QCOMPARE(colourOf(2), QColor(140, 165, 247)); // selected
}

void TickdoneTest::dateBoxSteps_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    // The sixth month of the Persian calendar has 31 days, so the next day is the first of the
    // seventh.
    QTest::newRow("next day") << u"1403/06/31"_s << int(Qt::Key_Up) << u"1403/07/01"_s;
    // 1403 is a leap year, so its twelfth month has a day 30; in a common year the step would lead
    // to the next year.
    QTest::newRow("leap year end") << u"1403/12/29"_s << int(Qt::Key_Up) << u"1403/12/30"_s;
    // The same year end crossed backwards: the month before 1404/01 has 30 days.
    QTest::newRow("previous day") << u"1404/01/01"_s << int(Qt::Key_Down) << u"1403/12/30"_s;
    // An empty date is shown as blanks between the two separators, still ten characters long. A
    // step must not turn it into a date or raise a message.
    QTest::newRow("empty box stays empty") << QString() << int(Qt::Key_Up) << u"    /  /  "_s;
}

void TickdoneTest::dateBoxSteps()
{
    QFETCH(QString, date);
    QFETCH(int, key);
    QFETCH(QString, expected);
    OPEN_WINDOW(fx, u"sqlite"_s);
    auto *box = fx.w<QLineEdit>(u"hdate"_s);
    box->setText(date);
    box->setFocus();
    QTest::keyClick(box, Qt::Key(key));
    QCOMPARE(fx.form->dateText(), expected);
    QVERIFY(fx.answerer->seen.isEmpty());
    QCOMPARE(fx.focusName(), u"hdate"_s);
}

void TickdoneTest::agencyPickerFillsTheBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("kindItem");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("next");
    QTest::newRow("kind") << u"edit1"_s << 0 << u"T2"_s << u"edit5"_s << u"edit2"_s;
    QTest::newRow("holder") << u"edit6"_s << 0 << u"AIR2"_s << u"edit8"_s << u"Edit10"_s;
    // The agency box is enabled for a sending only, so this row needs kind item 1.
    QTest::newRow("agency") << u"edit7"_s << 1 << u"AG3"_s << u"edit9"_s << u"Edit10"_s;
    // With no code queued the answerer cancels the picker. The box then ends up empty, and the
    // text typed before is not put back.
    QTest::newRow("cancelled empties") << u"edit6"_s << 0 << QString() << u"edit8"_s << u"Edit10"_s;
}

void TickdoneTest::agencyPickerFillsTheBox()
{
    QFETCH(QString, box);
    QFETCH(int, kindItem);
    QFETCH(QString, pick);
    QFETCH(QString, name);
    QFETCH(QString, next);
    OPEN_WINDOW(fx, u"sqlite"_s);
    auto *kinds = fx.w<QComboBox>(u"ComboBox4"_s);
    kinds->setCurrentIndex(kindItem);
    emit kinds->activated(kindItem);
    auto *edit = fx.w<QLineEdit>(box);
    edit->setFocus();
    // Some text is typed first, so that the check shows the picked code replacing it and not being
    // appended.
    QTest::keyClicks(edit, u"AIR1"_s);
    if (!pick.isEmpty())
        fx.answerer->picks = {pick};
    QTest::keyClick(edit, Qt::Key_F1);
    QCOMPARE(fx.answerer->seen.size(), 1);
    QCOMPARE(fx.answerer->seen.first().kind, DialogRequest::Picker);
    QCOMPARE(edit->text(), pick);
    // The name beside the box is filled exactly when a code was picked. An old name must not stay
    // next to an emptied box.
    QCOMPARE(fx.w<QLineEdit>(name)->text().isEmpty(), pick.isEmpty());
    QCOMPARE(fx.focusName(), next);
    if (fx.windows->agencyPicker().kindSearchBox)
        QCOMPARE(fx.windows->agencyPicker().kindSearchBox->currentIndex(), 0);
}

void TickdoneTest::receiptOfPickedOrSelectedMovements_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("agencyFilter");
    QTest::addColumn<int>("kindFilter");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("total");
    const QString all = u" "_s;
    // Without a filter the grid rows 0, 1, 2 are movements 1, 2, 3. Row 1 is the sending of
    // serials 1 to 10, so its receipt totals 10.
    newBackendRows("one picked sending",
                   [all](QTestData &r) { r << all << 4 << QList<int>{1} << QString() << u"10"_s; });
    // Several rows make one receipt only when filters ensure that they belong together. The kind
    // is asked for first, here with neither filter set.
    newBackendRows("two rows without a kind filter", [all](QTestData &r) {
        r << all << 4 << QList<int>{1, 2} << u"لطفا فیلتر نوع عملیات را انتخاب نمایید"_s
          << QString();
    });
    newBackendRows("two sendings without an agency filter", [all](QTestData &r) {
        r << all << 1 << QList<int>{0, 1} << u"لطفا فیلتر آژانس را انتخاب نمایید"_s << QString();
    });
    // With both filters set the entry is gone, and rows 0 and 1 are the two sendings: 10 + 5 = 15
    // tickets on one receipt.
    newBackendRows("two sendings to one agency", [](QTestData &r) {
        r << u"AG2"_s << 1 << QList<int>{0, 1} << QString() << u"15"_s;
    });
}

void TickdoneTest::receiptOfPickedOrSelectedMovements()
{
    QFETCH(QString, backend);
    QFETCH(QString, agencyFilter);
    QFETCH(int, kindFilter);
    QFETCH(QList<int>, rows);
    QFETCH(QString, notice);
    QFETCH(QString, total);
    OPEN_WINDOW(fx, backend);
    QDir().mkpath(fx.db.folder() + u"Reports"_s);
    QVERIFY(QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR "/Reports/frTickrecrep.html"),
                        fx.db.folder() + u"Reports/frTickrecrep.html"_s));
    fx.addMovement(1, 11, u"T1"_s, u"AIR1"_s, cur.companycode, 1, 30);
    fx.addMovement(2, 21, u"T1"_s, u"AIR1"_s, u"AG2"_s, 1, 10);
    fx.addMovement(3, 21, u"T1"_s, u"AIR1"_s, u"AG2"_s, 11, 15);
    QTest::mouseClick(fx.w(u"Button6"_s), Qt::LeftButton);
    auto *agencies = fx.w<QComboBox>(u"ComboBox2"_s);
    agencies->setCurrentIndex(agencies->findText(agencyFilter));
    auto *kinds = fx.w<QComboBox>(u"ComboBox3"_s);
    kinds->setCurrentIndex(kindFilter);
    // One signal is enough for both filters, since the agency chosen above is read along with the
    // kind.
    emit kinds->activated(kindFilter);

    // The first row is picked by a click, the others added with Ctrl.
    auto *grid = fx.w<QTableView>(u"dbGrid"_s);
    for (int i = 0; i < rows.size(); ++i)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton,
                          i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                          grid->visualRect(grid->model()->index(rows.at(i), 2)).center());
    // Makes sure that the clicks really selected the rows. A lost Ctrl would leave one row, and
    // the receipt of a single movement would be tested instead.
    QCOMPARE(grid->selectionModel()->selectedRows().size(), rows.size());
    // Remembered before the receipt is made, because printing may move the list's cursor, which
    // has to be back on this movement afterwards.
    const qint32 picked = fx.form->pickedArtid;
    QVERIFY(picked > 0);
    QVERIFY(fx.w(u"BitBtn1"_s)->isVisible());
    QTest::mouseClick(fx.w(u"BitBtn1"_s), Qt::LeftButton);

    QVERIFY2(fx.answerer->errors().isEmpty(), qPrintable(fx.answerer->errors().join(u'|')));
    QCOMPARE(fx.answerer->notices(), notice.isEmpty() ? QStringList() : QStringList{notice});
    QCOMPARE(fx.answerer->previews(), total.isEmpty() ? QStringList() : QStringList{total});
    if (!total.isEmpty()) {
        // Back from the preview the list stands on the picked movement and has the focus.
        QCOMPARE(fx.form->movements->fieldByName(u"artid"_s).toInt(), picked);
        QCOMPARE(fx.focusName(), u"dbGrid"_s);
    }
}

void TickdoneTest::deleteAndCorrectReferenceActOnThePickedMovement()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(fx, backend);
    // An entry and a sending of 1..5 recorded through the window's own recorder.
    fx.addMovement(1, 11, u"T1"_s, u"AIR1"_s, cur.companycode, 1, 5);
    // The tickets are written directly as AG1's, with serialid 2 for the sending, since
    // addMovement() does not touch Ticketdb. Deleting movement 2 needs them there to give back.
    for (int n = 1; n <= 5; ++n)
        fx.exec(u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid,act) "
                "values (:n,'T1','AIR1',:c,2,21)"_s,
                {{u"n"_s, n}, {u"c"_s, u"AG1"_s}});
    fx.addMovement(2, 21, u"T1"_s, u"AIR1"_s, u"AG1"_s, 1, 5, u"OLD"_s);
    fx.reload();
    auto *grid = fx.w<QTableView>(u"dbGrid"_s);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 2)).center());
    QCOMPARE(fx.form->pickedArtid, 2);

    // The reference is corrected in place; the list keeps its cursor on that movement.
    auto *reference = fx.w<QLineEdit>(u"Edit10"_s);
    reference->setFocus();
    // Selecting everything makes the typed text replace "OLD" instead of being added to it.
    reference->selectAll();
    QTest::keyClicks(reference, u"new"_s);
    QTest::mouseClick(fx.w(u"Button4"_s), Qt::LeftButton);
    // Typed in lower case, stored in upper case.
    QCOMPARE(fx.scalar(u"select refer from Tickserialdb where artid=2"_s).toString(), u"NEW"_s);
    QCOMPARE(fx.form->movements->fieldByName(u"artid"_s).toInt(), 2);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(fx.focusName(), u"dbGrid"_s);

    // Deleting the sending gives the tickets back to the company.
    QCOMPARE(fx.form->pickedArtid, 2);
    // Delete asks first. Without this the answerer would say No and the movement would stay.
    fx.answerer->answers = {true};
    QTest::mouseClick(fx.w(u"button3"_s), Qt::LeftButton);
    QVERIFY2(fx.answerer->errors().isEmpty(), qPrintable(fx.answerer->errors().join(u'|')));
    QCOMPARE(fx.scalar(u"select count(*) from Tickserialdb where artid=2"_s).toInt(), 0);
    // The tickets do not just lose their agency: they return to the state the entry left, with act
    // 11 and serialid 1, the id of that entry.
    QCOMPARE(fx.scalar(u"select count(*) from Ticketdb where custcode=:c and act=11 "
                       "and serialid=1"_s,
                       {{u"c"_s, cur.companycode}})
                 .toInt(),
             5);
    QCOMPARE(fx.listedArtids(), QList<qint32>{1});
    QCOMPARE(fx.form->pickedArtid, 0);
    // The panel and the progress bar must be back to their resting state once the deletion is
    // over.
    QVERIFY(fx.w(u"Panel2"_s)->isEnabled());
    QVERIFY(!fx.w(u"Prog"_s)->isVisible());
    QCOMPARE(fx.focusName(), u"hdate"_s);
}

void TickdoneTest::staleMovementIsLeftAlone_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("reference");
    newBackendRows("delete", [](QTestData &row) { row << false; });
    newBackendRows("reference", [](QTestData &row) { row << true; });
}

// Another station replaced the picked movement (its id handed out again): neither Delete nor
// Correct reference touches the new one; the user is told, the form cleared, the list reloaded.
void TickdoneTest::staleMovementIsLeftAlone()
{
    QFETCH(QString, backend);
    QFETCH(bool, reference);
    OPEN_WINDOW(fx, backend);
    fx.addMovement(1, 11, u"T1"_s, u"AIR1"_s, cur.companycode, 1, 5);
    fx.exec(u"insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) "
            "select Ticknum,'T1','AIR1',:c,1 from (select 1 as Ticknum union all select 2 "
            "union all select 3 union all select 4 union all select 5) t"_s,
            {{u"c"_s, cur.companycode}});
    // The sending takes tickets 1 and 2 out of the entry's five, and the update after it moves
    // those tickets to AG1 to match.
    fx.addMovement(2, 21, u"T1"_s, u"AIR1"_s, u"AG1"_s, 1, 2, u"OLD"_s);
    fx.exec(u"update Ticketdb set custcode='AG1', serialid=2, act=21 where Ticknum<=2"_s);
    fx.reload();
    auto *grid = fx.w<QTableView>(u"dbGrid"_s);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 2)).center());
    QCOMPARE(fx.form->pickedArtid, 2);

    // Meanwhile: sending 2 deleted, and a sending of the same serials to AG2 recorded as 2.
    fx.exec(u"delete from Tickserialdb where artid=2"_s);
    fx.addMovement(2, 21, u"T1"_s, u"AIR1"_s, u"AG2"_s, 1, 2, u"NEWER"_s);
    fx.exec(u"update Ticketdb set custcode='AG2' where Ticknum<=2"_s);

    // Yes is queued so that a confirmation cannot be what stops the deletion; the only thing left
    // to stop it is the window noticing the change.
    fx.answerer->answers = {true};
    if (reference) {
        fx.w<QLineEdit>(u"Edit10"_s)->setText(u"X"_s);
        QTest::mouseClick(fx.w(u"Button4"_s), Qt::LeftButton);
    } else {
        QTest::mouseClick(fx.w(u"button3"_s), Qt::LeftButton);
    }
    QCOMPARE(fx.answerer->errors(),
             QStringList{u"اين عمليات در اين فاصله تغيير کرده است؛ فهرست دوباره خوانده مي شود"_s});
    // Both the reference and the agency of the newer sending must be untouched, and its two
    // tickets must still be with AG2.
    QCOMPARE(fx.rows(u"select custcode, refer from Tickserialdb where artid=2"_s),
             (QList<QVariantList>{{u"AG2"_s, u"NEWER"_s}}));
    QCOMPARE(fx.scalar(u"select count(*) from Ticketdb where custcode='AG2'"_s).toInt(), 2);
    QCOMPARE(fx.form->pickedArtid, 0);
    QCOMPARE(fx.w<QLineEdit>(u"edit2"_s)->text(), QString());
    QCOMPARE(fx.focusName(), u"hdate"_s);
    // The list shows the stock as it stands.
    fx.form->movements->locate(u"artid"_s, 2);
    QCOMPARE(fx.form->movements->fieldByName(u"custcode"_s).toString(), u"AG2"_s);
}

// Escape pressed in any ordinary box has to close the window. The list is closed with it, so no
// data set stays open behind a hidden form.
void TickdoneTest::escapeCloses()
{
    OPEN_WINDOW(fx, u"sqlite"_s);
    auto *edit = fx.w<QLineEdit>(u"edit3"_s);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!fx.form->isVisible());
    QVERIFY(!fx.form->movements->active());
}

void TickdoneTest::escapeWithAMenuOpenClosesTheMenuOnly()
{
    OPEN_WINDOW(fx, u"sqlite"_s);
    fx.w<QLineEdit>(u"edit1"_s)->setFocus();
    QTest::keyClicks(fx.w(u"edit1"_s), u"T1"_s);
    auto *bar = fx.w<QMenuBar>(u"MainMenu1"_s);
    QMenu *menu = bar->actions().at(1)->menu(); // "عمليات"
    // popup() returns at once, where exec() would block until the menu closes and the key below
    // could not be sent.
    menu->popup(QPoint(20, 20));
    QTRY_VERIFY(menu->isVisible());
    // The key goes to the menu, which receives the keyboard while it is open. The window must not
    // take the same press as its own.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    // The half-typed form is still there; Esc with nothing open closes the window.
    QVERIFY(fx.form->isVisible());
    QCOMPARE(fx.w<QLineEdit>(u"edit1"_s)->text(), u"T1"_s);
    QTest::keyClick(fx.w(u"edit1"_s), Qt::Key_Escape);
    QVERIFY(!fx.form->isVisible());
}

void TickdoneTest::aFilterThatHidesThePickedMovementClearsTheForm()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(fx, backend);
    fx.addMovement(1, 11, u"T1"_s, u"AIR1"_s, cur.companycode, 1, 10);
    fx.addMovement(2, 11, u"T2"_s, u"AIR2"_s, cur.companycode, 1, 10);
    fx.reload();
    auto *grid = fx.w<QTableView>(u"dbGrid"_s);
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
    QCOMPARE(fx.form->pickedArtid, 1);
    // A holder filter that lists only the other movement: the form no longer shows one the
    // list holds, so nothing can delete or print it by mistake.
    auto *holders = fx.w<QComboBox>(u"ComboBox1"_s);
    // Reads the holders from the data, so that AIR2 is in the list for findText() to find.
    QTest::mouseClick(fx.w(u"Button6"_s), Qt::LeftButton);
    holders->setCurrentIndex(holders->findText(u"AIR2"_s));
    emit holders->activated(holders->currentIndex());
    QCOMPARE(fx.listedArtids(), (QList<qint32>{2}));
    QCOMPARE(fx.form->pickedArtid, 2); // the list's own row, picked as the list is entered
    // A filter that empties the list leaves nothing picked.
    holders->setEditText(u"NONE"_s);
    QTest::keyClick(holders->lineEdit(), Qt::Key_Return);
    QCOMPARE(fx.listedArtids(), QList<qint32>());
    QCOMPARE(fx.form->pickedArtid, 0);
    // With Yes waiting, the only reason for both movements to survive is that nothing is picked.
    fx.answerer->answers = {true};
    QTest::mouseClick(fx.w(u"button3"_s), Qt::LeftButton);
    QCOMPARE(fx.scalar(u"select count(*) from Tickserialdb"_s).toInt(), 2);
}

void TickdoneTest::doubleClickOnSaveSavesOnce()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(fx, backend);
    // One call for each box in turn: date, kind, first serial, count, last serial, movement kind
    // and holder. This leaves the focus on the reference.
    fx.type({});
    fx.type(u"T1"_s);
    fx.type(u"1000"_s);
    fx.type(u"10"_s);
    fx.type({});
    fx.type({});
    fx.type(u"AIR1"_s);
    QCOMPARE(fx.focusName(), u"Edit10"_s);
    auto *save = fx.w(u"button2"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton); // the second click of a double click
    // The first click saves and empties the form. A second one that was acted on would meet empty
    // boxes and raise an error, or store a second movement; neither may happen.
    QVERIFY2(fx.answerer->errors().isEmpty(), qPrintable(fx.answerer->errors().join(u'|')));
    QCOMPARE(fx.scalar(u"select count(*) from Tickserialdb"_s).toInt(), 1);
    QCOMPARE(fx.scalar(u"select count(*) from Ticketdb"_s).toInt(), 10);
}

void TickdoneTest::statusBarSaysWhatWasDoneAndRefused()
{
    OPEN_WINDOW(fx, u"sqlite"_s);
    auto *status = fx.w<QLabel>(u"StatusText"_s);
    fx.type({});
    fx.type(u"T1"_s);
    fx.type(u"1000"_s);
    fx.type(u"10"_s);
    fx.type({});
    fx.type({});
    fx.type(u"AIR1"_s);
    fx.type({});
    fx.type({}); // Enter on Save
    QCOMPARE(status->text(), u"10 بليت خام از صاحب امتياز دريافت شد"_s);
    // The same range again is refused: the refusal stays readable below the form.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    fx.type({});
    fx.type(u"T1"_s);
    fx.type(u"1000"_s);
    fx.type(u"10"_s);
    fx.type({});
    fx.type({});
    fx.type(u"AIR1"_s);
    fx.type({});
    fx.type({});
    QCOMPARE(fx.answerer->errors().size(), 1);
    // A message can have several lines: the first is the general refusal, the rest say what it is
    // about.
    QCOMPARE(fx.answerer->errors().first().section(u'\n', 0, 0), u"بليت ثبت شده موجود است"_s);
    // On one line, what it is about after the message.
    QVERIFY2(status->text().startsWith(u"بليت ثبت شده موجود است؛ سريال 1000 از قبل ثبت شده است"_s),
             qPrintable(status->text()));
    // The next action starts without it.
    QTest::mouseClick(fx.w(u"button1"_s), Qt::LeftButton);
    QCOMPARE(status->text(), QString());

    // A save without the right shows no message box; the status line says why nothing happened.
    cur.useradmin = false;
    cur.userid = 3; // may open the window, not record
    // The error of the refused duplicate is still recorded. Clearing it lets the check below
    // demand that no dialog at all appeared.
    fx.answerer->seen.clear();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    fx.type({});
    fx.type(u"T1"_s);
    // Serials 2000 to 2009 are not in stock, so the refusal cannot come from a duplicate and must
    // come from the missing right.
    fx.type(u"2000"_s);
    fx.type(u"10"_s);
    fx.type({});
    fx.type({});
    fx.type(u"AIR1"_s);
    fx.type({});
    fx.type({});
    QVERIFY(fx.answerer->seen.isEmpty());
    QCOMPARE(status->text(), u"کاربر مجاز به اين عمليات نيست؛ چيزي ثبت نشد"_s);
    QCOMPARE(fx.scalar(u"select count(*) from Tickserialdb where Tickfnum=2000"_s).toInt(), 0);
}

void TickdoneTest::saveAfterARefusalReadsEveryField_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("changed");
    // One row for each pair of backend and field, with both in its name, as in "sqlite/date".
    for (const QString &backend : dbtest::backends())
        for (const QString &changed : {u"date"_s, u"kind"_s})
            QTest::newRow(qPrintable(backend + u'/' + changed)) << backend << changed;
}

// A save refused for the date or the kind of movement, then that field alone put right and
// Save pressed again at once: the second press is a new save, not the second click of a double
// click on the form the first one left.
void TickdoneTest::saveAfterARefusalReadsEveryField()
{
    QFETCH(QString, backend);
    QFETCH(QString, changed);
    OPEN_WINDOW(fx, backend);
    const QString today = fx.form->dateBox->text();
    // Starts at the ticket kind and so leaves the date box as it is, which lets an impossible date
    // stand until Save reads it.
    const auto typeEntry = [&fx] {
        fx.w(u"edit1"_s)->setFocus();
        fx.type(u"T1"_s);
        fx.type(u"1000"_s);
        fx.type(u"5"_s);
        fx.type({});
        fx.type({});
        fx.type(u"AIR1"_s);
    };
    auto *save = fx.w(u"button2"_s);
    // The number of movements that should exist. Ids are handed out from 1 upwards, so it is also
    // the id of the latest one, which the last query uses.
    int stored = 0;
    if (changed == u"kind") {
        // Tickets in stock, for an entry of them to be refused and their delivery to be taken.
        typeEntry();
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(fx.scalar(u"select count(*) from Tickserialdb"_s).toInt(), ++stored);
        // This save succeeded, so the press after it would be dropped as a double click if it came
        // too soon.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    } else {
        // There is no month 13 and no day 40, so the save must be refused for the date.
        fx.form->dateBox->setText(u"1403/13/40"_s);
    }
    typeEntry();
    // Refused in both cases: for the impossible date, or because tickets 1000 to 1004 are already
    // in stock.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(fx.answerer->errors().size(), 1);
    if (changed == u"date") {
        fx.form->dateBox->setText(today);
    } else {
        auto *kind = fx.w<QComboBox>(u"ComboBox4"_s);
        kind->setFocus();
        kind->setCurrentIndex(3); // delivery
        emit kind->activated(3);
        save->setFocus(); // leaving the kind fills the parties from the stock: the same ones
    }
    // No wait before this one, on purpose. Only a save that succeeded may cause the next press to
    // be dropped.
    QTest::mouseClick(save, Qt::LeftButton);
    // Still the one error from before, so the second save went through without a new one.
    QCOMPARE(fx.answerer->errors().size(), 1);
    QCOMPARE(fx.scalar(u"select count(*) from Tickserialdb"_s).toInt(), ++stored);
    // With the date corrected, movement 1 is the entry, kind 11. With the kind corrected, movement
    // 2 is the delivery, kind 41.
    QCOMPARE(fx.scalar(u"select artkind from Tickserialdb where artid=:id"_s, {{u"id"_s, stored}})
                 .toInt(),
             changed == u"date" ? 11 : 41);
}

void TickdoneTest::saveWhileAnotherStationWritesWaitsAndDropsClicks()
{
    QFETCH(QString, backend);
    OPEN_WINDOW(fx, backend);
    // A time-out of one second bounds the wait to one second.
    ConnectionSettings quick = fx.db.settings();
    quick.timeoutSeconds = 1;
    // The window's own connection is opened again with the short limit. The handler that shows the
    // notice is installed on that connection afterwards.
    QVERIFY(DataMod->MainConnection->open(quick));
    installLockWaitNotice(DataMod->MainConnection);
    // Runs on every way out of the test, also after a failed check, and before fx is destroyed, so
    // no handler is left on the shared connection.
    const auto uninstall = qScopeGuard([] { DataMod->MainConnection->setLockWaitHandler({}); });
    auto other = fx.db.openSecondConnection();
    QVERIFY2(other, qPrintable(fx.db.errorText()));
    // An open write transaction on a second connection plays the other station, so the save has to
    // wait. Declared after the connection, it is destroyed before it.
    WriteTransaction held(other.get());

    fx.type({});
    fx.type(u"T1"_s);
    fx.type(u"1000"_s);
    fx.type(u"10"_s);
    fx.type({});
    fx.type({});
    fx.type(u"AIR1"_s);
    // While the save waits: the notice shows, and a click on a button of the window is dropped
    // rather than run afterwards.
    auto *probe = new QPushButton(u"probe"_s, fx.w(u"Panel2"_s));
    probe->show();
    int probeClicks = 0;
    connect(probe, &QPushButton::clicked, this, [&probeClicks] { ++probeClicks; });
    bool noticeSeen = false;
    QTimer watch;
    // The save below does not return until its wait is over, so the notice can only be seen from a
    // timer that fires during the wait. It looks every 50 ms.
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"LockWaitNotice"_s && w->isVisible())
                noticeSeen = true;
    });
    watch.start(50);
    // 400 ms lies well inside the wait of one second, so the click arrives while the save is
    // blocked.
    QTimer::singleShot(400, this, [&] { QTest::mouseClick(probe, Qt::LeftButton); });
    QTest::mouseClick(fx.w(u"button2"_s), Qt::LeftButton);
    watch.stop();
    QVERIFY(noticeSeen);
    // A click that had merely been held back would be delivered now. The count has to stay 0 even
    // after that.
    QApplication::processEvents();
    QCOMPARE(probeClicks, 0);
    QTest::mouseClick(probe, Qt::LeftButton); // input counts again once the wait is over
    QCOMPARE(probeClicks, 1);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!(w->objectName() == u"LockWaitNotice"_s && w->isVisible()));
    // Releases the lock before the tables are read. The save gave up at its time limit, so neither
    // a movement nor a ticket may have been stored.
    held.rollback();
    QCOMPARE(fx.scalar(u"select count(*) from Tickserialdb"_s).toInt(), 0);
    QCOMPARE(fx.scalar(u"select count(*) from Ticketdb"_s).toInt(), 0);
}

// Creates the QApplication and runs the test class. The .moc file has to be included here because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TickdoneTest)
#include "tst_tickdone.moc"
