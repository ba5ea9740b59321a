/*
 * Drives the start of the program from the login file to the open main window. The splash reads
 * Config.ini from the working folder and either stops or opens the main window, which checks the
 * version in the database when it first shows and then offers two windows according to the user's
 * rights. The tests share the global cur, the working folder, the splash's host check and one
 * dialog answerer, which is installed before the first test and collects each dialog's text in
 * m_messages. The folder, the host check and the messages are put back after each test, while cur
 * is not, so a test sets the fields of cur it relies on.
 */
#include "app/logou.h"
#include "app/mainu.h"
#include "app/startdoneu.h"
#include "base/datau.h"
#include "base/inifile.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "eticket/Eticketu.h"
#include "locale/FarDialogs.h"
#include "stock/Tickdoneu.h"
#include "support/dbfixture.h"
#include "support/windowtest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The main windows that exist now.
QList<TmainForm *> livingMainWindows()
{
    // topLevelWidgets() also returns hidden windows, so a main window that was closed but not
    // destroyed still counts. The pointers are borrowed and hold only until the event loop
    // destroys a form.
    QList<TmainForm *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TmainForm *>(w))
            found << form;
    return found;
}

// These texts are compared character by character. The trailing blanks count, and so does the
// letter form: this one is written with the Persian yeh, the two below partly with the Arabic one.
const QString outdated = u"سیستم شما بروز نیست "_s;
const QString notAllowed = u"کاربر مجاز نيست "_s;
const QString mainTitle = u"سيستم رزرواسيون بليت و تور"_s;

// How a row of the hand-off table spells "path".
enum class PathForm
{
    // The working folder as the program spells it, with its closing separator.
    Exact,
    // The same path in upper case, or in lower case when upper case changes nothing.
    OtherCase,
    // The path without its last character, the separator.
    NoSeparator
};

// What the user sees happen when an entry of the main window is chosen.
struct EntryOutcome
{
    // When both flags stay false, neither window was the active modal one at the time of the
    // check.
    bool operationsOpened = false;
    bool eticketOpened = false;
    QStringList messages;
};

// Whether the e-ticket entry "عملیات Eticket" reads in its own order where the menu and the
// launcher draw it, in a left-to-right line: the Persian word on the right, read first.
bool readsPersianFirst(const QString &text)
{
    // Direction marks, embeddings, overrides and isolates are taken out of a copy only. The entry
    // may carry whichever of them it needs, as long as the visible words are exact.
    QString plain = text;
    plain.remove(
        QRegularExpression(u"[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"_s));
    // Past this point both words are known to be in the text, so the searches below find them.
    if (plain != u"عملیات Eticket"_s)
        return false;
    // The layout gets the text with its marks, because they decide the order drawn. Without them a
    // left-to-right line would put the Persian word on the left, as the first run, and the result
    // would be false.
    QTextLayout layout(text, QFont(u"Tahoma"_s));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough for both words to stay on the one line created; a wrapped word would have no
    // position of its own on it.
    line.setLineWidth(1000);
    layout.endLayout();
    // A place inside each word, away from the boundaries between the directions.
    const int persian = int(text.indexOf(u'ع')) + 1;
    // Counted in the marked text, as the layout counts. One past the first letter lies between two
    // letters of the same direction, where a cursor has a single x; at a boundary between
    // directions it could have two.
    const int latin = int(text.indexOf(u"Eticket"_s)) + 1;
    // The larger x is further to the right, where a Persian reader begins.
    return line.cursorToX(persian) > line.cursorToX(latin);
}

} // namespace

// Needed for PathForm to be a column of test data. The macro has to stand at global scope, outside
// the namespace above.
Q_DECLARE_METATYPE(PathForm)

#define CHOOSE(outcome, window, ...)                                                               \
    do {                                                                                           \
        choose(window, __VA_ARGS__, outcome);                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class tst_startup : public QObject
{
    Q_OBJECT

    QStringList m_messages; // every dialog text shown, in order
    // The working folder before the first test; handoff() moves the process into its database's
    // folder and cleanup() returns here.
    QString m_startFolder;

    // Runs one action of the main window and reports whether the operations or the e-ticket
    // window came up (it is closed again at once) and which messages were shown meanwhile.
    void choose(QWidget *window, const std::function<void()> &action, EntryOutcome &outcome)
    {
        // Callers use one outcome for several choices in a row, so nothing of the choice before
        // may remain.
        outcome = {};
        // The window a closed modal window leaves behind is active again, as on a desktop.
        window->activateWindow();
        // A failure here returns from choose() alone. CHOOSE then looks at currentTestFailed() and
        // leaves the test itself.
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Emptied only now, so that messages shown earlier, while the window opened for example,
        // are not counted as the action's.
        m_messages.clear();
        bool checked = false;
        // Has to be queued before the action: a modal window keeps action() from returning, and
        // the timer then fires inside that window's own event loop. Queued afterwards, it would
        // never get to close the window.
        QTimer::singleShot(0, this, [&] {
            checked = true;
            if (auto *ops = qobject_cast<TTickdoneform *>(QApplication::activeModalWidget())) {
                outcome.operationsOpened = true;
                ops->reject();
            }
            // Asks for the active modal window afresh, since the rejection above may have changed
            // it.
            if (auto *et = qobject_cast<TEticketForm *>(QApplication::activeModalWidget())) {
                outcome.eticketOpened = true;
                et->reject();
            }
        });
        action();
        // When no modal window opened, the timer has not fired yet and fires during this wait. The
        // wait also keeps checked and outcome alive until the lambda, which holds references to
        // them, has run.
        QTRY_VERIFY(checked);
        outcome.messages = m_messages;
    }

private slots:
    void initTestCase()
    {
        // The tests close their windows one after another; by default the last one closed would
        // ask the application to quit and disturb the event loops of later tests.
        QApplication::setQuitOnLastWindowClosed(false);
        m_startFolder = QDir::currentPath();
        // Stays installed for all tests. Each dialog is answered with modalResult 1 and its text
        // kept in the order shown.
        setDialogAnswerer([this](const DialogRequest &request) {
            m_messages << request.text;
            DialogAnswer answer;
            answer.modalResult = 1;
            return answer;
        });
    }

    void cleanup()
    {
        // The check set by handoff() refers to that test's local variables, so it must not outlive
        // the test. cleanup() also runs after a failed test.
        Tlogoform::setHostCheck({});
        QDir::setCurrent(m_startFolder);
        m_messages.clear();
    }

    // The answerer holds a pointer to this object and is removed before the object goes.
    void cleanupTestCase() { setDialogAnswerer({}); }

    // The values the host writes for the login, as the program converts them.
    void loginValues_data()
    {
        // The first two columns are the texts written to the file, the last two the values
        // expected from them. Rows with accepted false carry 0 and false there as fillers that are
        // not compared.
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("useradmin");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("userid");
        QTest::addColumn<bool>("admin");

        QTest::newRow("1 sets the flag") << u"3"_s << u"1"_s << true << 3 << true;
        QTest::newRow("true sets the flag") << u"3"_s << u"true"_s << true << 3 << true;
        QTest::newRow("TRUE sets the flag") << u"3"_s << u"TRUE"_s << true << 3 << true;
        QTest::newRow("False clears it") << u"3"_s << u"False"_s << true << 3 << false;
        QTest::newRow("0 clears it") << u"3"_s << u"0"_s << true << 3 << false;
        // Any number other than zero counts as true, a negative one too.
        QTest::newRow("any other number sets it") << u"3"_s << u"-2"_s << true << 3 << true;
        QTest::newRow("negative id") << u"-7"_s << u"0"_s << true << -7 << false;
        QTest::newRow("yes is no Boolean") << u"3"_s << u"yes"_s << false << 0 << false;
        QTest::newRow("empty flag") << u"3"_s << QString() << false << 0 << false;
        QTest::newRow("id x") << u"x"_s << u"1"_s << false << 0 << false;
        QTest::newRow("empty id") << QString() << u"1"_s << false << 0 << false;
        // Refused as a whole rather than cut down to 3.
        QTest::newRow("id with a fraction") << u"3.5"_s << u"1"_s << false << 0 << false;
    }

    void loginValues()
    {
        QFETCH(QString, userID);
        QFETCH(QString, useradmin);
        QFETCH(bool, accepted);
        QFETCH(int, userid);
        QFETCH(bool, admin);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Ends in a separator because the file name is appended to it directly.
        const QString folder = dir.path() + u'/';
        TIniFile ini(folder + u"Config.ini"_s);
        QVERIFY(ini.WriteString(u"Last"_s, u"Server"_s, u"srv"_s));
        QVERIFY(ini.WriteString(u"Last"_s, u"userID"_s, userID));
        QVERIFY(ini.WriteString(u"Last"_s, u"useradmin"_s, useradmin));
        QVERIFY(ini.WriteString(u"Last"_s, u"Activeuser"_s, u"مریم کاظمی"_s));

        // New for each row, so a server name read for an earlier row cannot satisfy the check
        // below.
        current session;
        QCOMPARE(readLogin(folder, session), accepted);
        QCOMPARE(session.server, u"srv"_s); // read before the values that may fail
        // After a refusal only the server is compared; the test asks nothing of the other fields
        // then.
        if (accepted) {
            QCOMPARE(session.userid, userid);
            QCOMPARE(session.useradmin, admin);
            QCOMPARE(session.activeuser, u"مریم کاظمی"_s);
        }
    }

    // The whole start through the splash: a refused or abandoned hand-off ends the program
    // without a word and without the main window; an accepted one runs the main window.
    void handoff_data()
    {
        QTest::addColumn<PathForm>("pathForm");
        QTest::addColumn<QString>("log"); // null: the key is absent
        QTest::addColumn<bool>("host");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("useradmin");
        QTest::addColumn<Tlogoform::State>("expected");
        QTest::addColumn<bool>("admin");

        using S = Tlogoform::State;
        // The row the others vary: each later row changes the path, the log, the host or the login
        // values. The admin column is compared only where Ended is expected.
        QTest::newRow("accepted") << PathForm::Exact << u"yes"_s << true << u"2"_s << u"0"_s
                                  << S::Ended << false;
        QTest::newRow("path in other case")
            << PathForm::OtherCase << u"yes"_s << true << u"2"_s << u"0"_s << S::Refused << false;
        QTest::newRow("path without separator")
            << PathForm::NoSeparator << u"yes"_s << true << u"2"_s << u"0"_s << S::Refused << false;
        QTest::newRow("log no") << PathForm::Exact << u"no"_s << true << u"2"_s << u"0"_s
                                << S::Refused << false;
        // Only the lower-case "no" stops the start; the comparison minds the letter case.
        QTest::newRow("log No goes on")
            << PathForm::Exact << u"No"_s << true << u"2"_s << u"0"_s << S::Ended << false;
        // A null text makes handoff() leave the key out of the file altogether.
        QTest::newRow("log absent goes on")
            << PathForm::Exact << QString() << true << u"2"_s << u"0"_s << S::Ended << false;
        QTest::newRow("no host") << PathForm::Exact << u"yes"_s << false << u"2"_s << u"0"_s
                                 << S::Refused << false;
        // Path, log and host lead to Refused; login values that cannot be converted lead to
        // Abandoned, after the host has been asked.
        QTest::newRow("userID x") << PathForm::Exact << u"yes"_s << true << u"x"_s << u"0"_s
                                  << S::Abandoned << false;
        QTest::newRow("useradmin yes")
            << PathForm::Exact << u"yes"_s << true << u"1"_s << u"yes"_s << S::Abandoned << false;
        QTest::newRow("useradmin 1")
            << PathForm::Exact << u"yes"_s << true << u"1"_s << u"1"_s << S::Ended << true;
        QTest::newRow("useradmin true")
            << PathForm::Exact << u"yes"_s << true << u"1"_s << u"true"_s << S::Ended << true;
    }

    void handoff()
    {
        QFETCH(PathForm, pathForm);
        QFETCH(QString, log);
        QFETCH(bool, host);
        QFETCH(QString, userID);
        QFETCH(QString, useradmin);
        QFETCH(Tlogoform::State, expected);
        QFETCH(bool, admin);

        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
        // The program folder is the working directory, whatever folder that is.
        QVERIFY(QDir::setCurrent(db.folder()));
        // Read after the folder change, so it names the database's folder. The spellings of the
        // path below are all derived from it.
        const QString apppath = workingFolderPath();
        QVERIFY(apppath.endsWith(QDir::separator()));

        QString path = apppath;
        // For example "/tmp/ab/" becomes "/TMP/AB/", while a folder already in capitals is put in
        // lower case instead.
        if (pathForm == PathForm::OtherCase)
            path = apppath.toUpper() == apppath ? apppath.toLower() : apppath.toUpper();
        else if (pathForm == PathForm::NoSeparator)
            path.chop(1);
        // Stops a row from passing for the wrong reason: in a folder name without letters both
        // cases are equal, and the path would be the exact one.
        QVERIFY(path != apppath || pathForm == PathForm::Exact);

        TIniFile ini(apppath + u"Config.ini"_s);
        QVERIFY(ini.WriteString(u"Last"_s, u"path"_s, path));
        if (!log.isNull())
            QVERIFY(ini.WriteString(u"Last"_s, u"log"_s, log));
        // Taken from the test database's own settings, so that an accepted start works with that
        // server.
        QVERIFY(ini.WriteString(u"Last"_s, u"Server"_s, db.settings().server));
        QVERIFY(ini.WriteString(u"Last"_s, u"userID"_s, userID));
        QVERIFY(ini.WriteString(u"Last"_s, u"useradmin"_s, useradmin));
        QVERIFY(ini.WriteString(u"Last"_s, u"Activeuser"_s, u"مریم کاظمی"_s));

        // Tells a refusal before the host question from one after it. The "no host" row expects
        // true here, the "log no" row false, and an absent log counts as anything but "no".
        bool hostAsked = false;
        Tlogoform::setHostCheck([&] {
            hostAsked = true;
            return host;
        });

        int mainWindows = 0;
        QString caption;
        bool adminSeen = false;
        qint32 useridSeen = 0;
        TestWindows windows;
        // Built only once the folder, the file and the host check are in place; cur.apppath must
        // already name the folder when the constructor returns.
        Tlogoform splash(windows.context());
        QCOMPARE(cur.apppath, apppath);
        // Copies the login out of cur while the main window exists, and checks that the splash has
        // made way for exactly one such window.
        connect(&splash, &Tlogoform::mainWindowOpened, this, [&](TmainForm *form) {
            ++mainWindows;
            adminSeen = cur.useradmin;
            useridSeen = cur.userid;
            QVERIFY(!splash.isVisible());
            QVERIFY(livingMainWindows() == QList<TmainForm *>{form});
            // Left to a later turn of the event loop, after the handlers of this signal have
            // returned. With form as its context, the call is dropped if the form is destroyed
            // first. Closing the form lets the splash reach its end.
            QTimer::singleShot(0, form, [&caption, form] {
                caption = form->windowTitle();
                form->close();
            });
        });
        // Connected before the splash shows, so that even an immediate refusal is counted.
        QSignalSpy ended(&splash, &Tlogoform::ended);
        splash.show();
        // Waits longer than the usual five seconds, because an accepted row opens and closes a
        // whole main window in between.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 15000);

        QCOMPARE(splash.state(), expected);
        QCOMPARE(ended.first().first().value<Tlogoform::State>(), expected);
        QVERIFY(!splash.isVisible());
        // Holds for accepted rows as well: the version check finds nothing to report in the demo
        // database.
        QVERIFY(m_messages.isEmpty());
        QVERIFY(livingMainWindows().isEmpty()); // destroyed once it closed
        // The host is only asked once the file itself lets the start go on.
        QCOMPARE(hostAsked, pathForm == PathForm::Exact && log != u"no"_s);
        // Only a completed start has a main window whose login and caption can be compared.
        if (expected == Tlogoform::State::Ended) {
            QCOMPARE(mainWindows, 1);
            QCOMPARE(adminSeen, admin);
            QCOMPARE(useridSeen, userID.toInt());
            QCOMPARE(cur.activeuser, u"مریم کاظمی"_s);
            QCOMPARE(caption, formcaption(mainTitle));
        } else {
            QCOMPARE(mainWindows, 0);
        }
    }

    // The host counts as running whatever the letter case of its process name.
    void hostProcessInAnyCase()
    {
        const QString sleeper = QStandardPaths::findExecutable(u"sleep"_s);
        if (sleeper.isEmpty())
            QSKIP("no sleep program to run under the host's name");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A harmless program copied under the host's name in capitals, so that the process list
        // shows that spelling.
        const QString fake = dir.filePath(u"HOSTORA.EXE"_s);
        QVERIFY(QFile::copy(sleeper, fake));
        QProcess process;
        // Sixty seconds outlast the check, and the process ends by itself if nobody stops it.
        process.start(fake, {u"60"_s});
        QVERIFY(process.waitForStarted());
        Tlogoform::setHostCheck({}); // the real process list
        QTRY_VERIFY(Tlogoform::hostRunning());
        // The program must be gone before its folder is removed. Since process is declared after
        // dir, it is also destroyed first when the check above fails.
        process.kill();
        process.waitForFinished();
    }

    // The version check when the main window first shows: only "12.4.4" exactly lets the
    // program go on; the caption is set in every case.
    void version_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QVariant>("appver"); // null: paramdb empty
        QTest::addColumn<bool>("ends");

        // Every case runs on both databases, under names such as "sqlite: older".
        for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
            const QByteArray b = backend.toUtf8();
            QTest::newRow(QByteArray(b + ": 12.4.4").constData())
                << backend << QVariant(u"12.4.4"_s) << false;
            QTest::newRow(QByteArray(b + ": trailing blank").constData())
                << backend << QVariant(u"12.4.4 "_s) << true;
            QTest::newRow(QByteArray(b + ": older").constData())
                << backend << QVariant(u"12.4.3"_s) << true;
            QTest::newRow(QByteArray(b + ": paramdb empty").constData())
                << backend << QVariant() << true;
        }
    }

    void version()
    {
        QFETCH(QString, backend);
        QFETCH(QVariant, appver);
        QFETCH(bool, ends);

        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
        // cur outlives the row before, whose company would otherwise satisfy the checks below; the
        // values must come from this window's first show.
        cur.companycode.clear();
        cur.companyname.clear();
        cur.companykind.clear();
        cur.activeuser = u"علی رضایی"_s;
        if (appver.isNull())
            QVERIFY_SQL(DataMod->CommandTmp->execute(u"delete from paramdb"_s));
        else
            QVERIFY_SQL(DataMod->CommandTmp->execute(u"update paramdb set appver=:v"_s,
                                                     {{u"v"_s, appver}}));

        TestWindows windows;
        TmainForm form(windows.context());
        // Before the first show the window still has its design caption, trailing blank included.
        QCOMPARE(form.windowTitle(), u"سيستم رزرواسيون "_s);
        form.show();
        // No event loop runs between show() and this line, so the version check has to be
        // finished, message included, when show() returns.
        QCOMPARE(m_messages, ends ? QStringList{outdated} : QStringList{});
        QCOMPARE(form.terminateRequested(), ends);
        QCOMPARE(form.windowTitle(), formcaption(mainTitle));
        // With paramdb empty there is no company to read, yet the caption above has been set all
        // the same.
        if (appver.isNull()) {
            QVERIFY(cur.companyname.isEmpty());
        } else {
            QCOMPARE(cur.companycode, u"C1"_s);
            QCOMPARE(cur.companyname, u"آژانس مسافرتی نمونه"_s);
            QCOMPARE(cur.companykind, u"آژانس"_s);
            QVERIFY(form.windowTitle().contains(u"آژانس مسافرتی نمونه"_s));
        }
        // The window is not expected to be closed when show() returns, only soon after, hence the
        // wait.
        if (ends)
            QTRY_VERIFY(!form.isVisible());
        else
            QVERIFY(form.isVisible());
    }

    // Without a connection the window stays open under its design caption, with no check.
    void noConnection()
    {
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
        // Removes the settings of the working database first; the new file then names only the
        // backend, and Config.ini points to a folder that does not exist.
        QVERIFY(QFile::remove(db.folder() + u"Database.ini"_s));
        TIniFile database(db.folder() + u"Database.ini"_s);
        QVERIFY(database.WriteString(u"Database"_s, u"Backend"_s, u"sqlite"_s));
        TIniFile config(db.folder() + u"Config.ini"_s);
        QVERIFY(config.WriteString(u"Last"_s, u"Dbname"_s, u"no such folder/db"_s));

        TestWindows windows;
        TmainForm form(windows.context());
        form.show();
        // Only the version message is ruled out; other messages may appear when the connection
        // fails.
        QVERIFY(!m_messages.contains(outdated));
        QVERIFY(!form.terminateRequested());
        QCOMPARE(form.windowTitle(), u"سيستم رزرواسيون "_s);
        QVERIFY(form.isVisible());
    }

    // The parts a user meets, named as the rest of the program finds them.
    void layout()
    {
        TestWindows windows;
        TmainForm form(windows.context());
        QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
        // Set by the constructor already, as the form is not shown in this test.
        QVERIFY(form.windowState() & Qt::WindowMaximized);
        QCOMPARE(form.font().family(), u"Tahoma"_s);
        QCOMPARE(form.ticketMenu->title(), u"بليت"_s);
        const QList<QAction *> items = form.ticketMenu->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0), form.operationsAction);
        QVERIFY(items.at(1)->isSeparator());
        QCOMPARE(items.at(1)->objectName(), u"N1"_s);
        QCOMPARE(items.at(2), form.eticketAction);
        QCOMPARE(form.operationsAction->text(), u"عمليات"_s);
        QCOMPARE(form.operationsAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
        QVERIFY(readsPersianFirst(form.eticketAction->text()));
        QCOMPARE(form.exitAction->text(), u"خروج"_s);
        const QList<QAction *> bar = form.menus->actions();
        QCOMPARE(bar.size(), 2);
        QCOMPARE(bar.at(0), form.ticketMenu->menuAction());
        QCOMPARE(bar.at(1), form.exitAction);
        QCOMPARE(form.launcherPages->count(), 1);
        QCOMPARE(form.launcherPages->widget(0), form.ticketPage);
        // The blanks on both sides belong to the tab's title.
        QCOMPARE(form.launcherPages->tabText(0), u"         بليت         "_s);
        QCOMPARE(form.launcher->count(), 3);
        QCOMPARE(form.launcher->item(0)->text(), u"عمليات بليت"_s);
        QVERIFY(readsPersianFirst(form.launcher->item(1)->text()));
        QVERIFY(form.launcher->item(2)->text().startsWith(u"هشدار کمبود موجودي"_s));
        for (const char *name :
             {"MainMenu1", "PageControl1", "TabSheet2", "ListView2", "StatusBar1"})
            QVERIFY2(form.findChild<QWidget *>(QString::fromLatin1(name)), name);

        Tlogoform splash(windows.context());
        QCOMPARE(splash.size(), QSize(500, 380));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash.versionLabel->text(), u"Ver:12.4.4"_s);
        QVERIFY(!splash.picture->pixmap().isNull());
        QVERIFY(splash.picture->hasScaledContents());
        // The splash is built but not shown, and its timer must not run yet.
        QVERIFY(!splash.timer->isActive());
        QCOMPARE(splash.timer->interval(), 1000);
    }

    // Each way into the two windows checks its right: the operations window silently, the
    // e-ticket window with a message.
    void rights_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("userid");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("operations");
        QTest::addColumn<bool>("eticket");

        for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
            const QByteArray b = backend.toUtf8();
            // The administrator needs no rows at all.
            QTest::newRow(QByteArray(b + ": administrator").constData())
                << backend << 999 << true << true << true;
            QTest::newRow(QByteArray(b + ": clerk").constData())
                << backend << 2 << false << true << true;
            // The viewer may open one window and not the other, which shows that the two rights
            // are checked separately.
            QTest::newRow(QByteArray(b + ": viewer").constData())
                << backend << 3 << false << true << false;
            QTest::newRow(QByteArray(b + ": no rights").constData())
                << backend << 4 << false << false << false;
            // Has the administrator's id, 999, so the admin flag alone accounts for the different
            // result.
            QTest::newRow(QByteArray(b + ": unknown user").constData())
                << backend << 999 << false << false << false;
        }
    }

    void rights()
    {
        QFETCH(QString, backend);
        QFETCH(int, userid);
        QFETCH(bool, admin);
        QFETCH(bool, operations);
        QFETCH(bool, eticket);

        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
        cur.userid = userid;
        cur.useradmin = admin;

        TestWindows windows;
        TmainForm form(windows.context());
        form.show();
        // Shortcuts such as Ctrl+T reach their action only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(m_messages.isEmpty());

        const QStringList refusal = eticket ? QStringList{} : QStringList{notAllowed};
        // Chooses a launcher row as the keyboard does: row 0 is the operations entry, row 1 the
        // e-ticket entry.
        const auto pickEntry = [&](int row) {
            form.launcher->setCurrentRow(row);
            QTest::keyClick(form.launcher, Qt::Key_Return);
        };

        EntryOutcome o;
        CHOOSE(o, &form, [&] { form.operationsAction->trigger(); });
        QCOMPARE(o.operationsOpened, operations);
        // Excludes this one text and not every message, so a message of the operations window
        // itself does not fail the test.
        QVERIFY(!o.messages.contains(notAllowed));
        // The key goes to the launcher, not to the menu: the shortcut has to work from a control
        // inside the window.
        CHOOSE(o, &form, [&] { QTest::keyClick(form.launcher, Qt::Key_T, Qt::ControlModifier); });
        QCOMPARE(o.operationsOpened, operations);
        QVERIFY(!o.messages.contains(notAllowed));
        CHOOSE(o, &form, [&] { pickEntry(0); });
        QCOMPARE(o.operationsOpened, operations);
        QVERIFY(!o.messages.contains(notAllowed));

        CHOOSE(o, &form, [&] { form.eticketAction->trigger(); });
        QVERIFY(!o.operationsOpened);
        QCOMPARE(o.eticketOpened, eticket);
        // Compares the whole list: one refusal and nothing else, or no message at all when the
        // window opened.
        QCOMPARE(o.messages, refusal);
        CHOOSE(o, &form, [&] { pickEntry(1); });
        QVERIFY(!o.operationsOpened);
        QCOMPARE(o.eticketOpened, eticket);
        QCOMPARE(o.messages, refusal);
        CHOOSE(o, &form, [&] {
            form.launcher->setCurrentRow(1);
            // The item's rectangle is in the viewport's coordinates, and the viewport is what
            // receives a list's mouse events.
            const QRect cell = form.launcher->visualItemRect(form.launcher->item(1));
            QTest::mouseDClick(form.launcher->viewport(), Qt::LeftButton, {}, cell.center());
        });
        QCOMPARE(o.eticketOpened, eticket);
        QCOMPARE(o.messages, refusal);

        QVERIFY(form.isVisible()); // a refusal leaves the window usable
    }

    // Enter with nothing chosen does nothing; Esc from a control and "خروج" close the window.
    void keysAndExit()
    {
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
        // With every right granted, a missing right cannot be the reason why nothing opens below.
        cur.useradmin = true;

        TestWindows windows;
        TmainForm form(windows.context());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.launcher->clearSelection();
        // Clearing the selection leaves the current item in place, and Enter could still act on
        // that one.
        form.launcher->setCurrentItem(nullptr);
        EntryOutcome o;
        CHOOSE(o, &form, [&] { QTest::keyClick(form.launcher, Qt::Key_Return); });
        QVERIFY(!o.operationsOpened);
        QVERIFY(o.messages.isEmpty());

        // Esc on an open menu closes the menu alone; with nothing open it closes the window.
        form.menus->setActiveAction(form.ticketMenu->menuAction());
        QTRY_VERIFY(form.ticketMenu->isVisible());
        QTest::keyClick(form.ticketMenu, Qt::Key_Escape);
        QTRY_VERIFY(!form.ticketMenu->isVisible());
        QVERIFY(form.isVisible());
        // Closing the menu may leave the keyboard focus on the menu bar; one more Esc gives it up,
        // and the window must survive that one too.
        if (form.menus->hasFocus()) {
            QTest::keyClick(form.menus, Qt::Key_Escape); // leaves the menu bar
            QVERIFY(form.isVisible());
        }
        QTest::keyClick(form.launcher, Qt::Key_Escape);
        // Checked without waiting: the window closes while the key is being handled.
        QVERIFY(!form.isVisible());

        // The first window is closed by now, so the exit entry is tried on another one.
        TmainForm second(windows.context());
        second.show();
        QVERIFY(second.isVisible());
        second.exitAction->trigger();
        QVERIFY(!second.isVisible());
    }
};

#include "tst_startup.moc"

// Supplies main() with an application object and runs the test slots in the order declared, each
// once per row where a _data slot provides rows.
QTEST_MAIN(tst_startup)
