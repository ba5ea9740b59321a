/*
 * Tests the error window on its own and at the end of the path that a database error takes to it.
 * Each test works in a temporary folder that cur.apppath points to, so Config.ini, Errors.Log and
 * the error lists there belong to that test. Dialogs go to an answerer that records the request
 * and returns a prepared answer, so nothing waits for a user. A test that needs the automatic save
 * writes its key before it makes the window. The folder, the answerer and the error handlers are
 * shared state, set before and put back after each test.
 */
#include "app/Errors.h"
#include "base/datau.h"
#include "base/inifile.h"
#include "locale/FarDialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The error windows that exist now.
QList<Terrorsform *> errorWindows()
{
    // Goes through the top-level widgets whether they are visible or not, so a window that was
    // hidden but not deleted is found as well.
    QList<Terrorsform *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<Terrorsform *>(w))
            found << form;
    return found;
}

const ErrorReport kReport{{u"1 - database is locked"_s, u"2 - disk I/O error"_s},
                          {u"1 - اطلاعات قفل است"_s, u"2 - خطاي ناشناخته"_s}};

// A file that cannot be opened reads as empty. An expected log entry is not empty, so a missing
// log still fails the comparison.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The exact bytes of one log entry: both lists in UTF-8 under their headings, then a line of 100
// dashes, with plain \n line ends. Comparing a whole file with it also shows that the entry was
// written once and not appended twice.
QByteArray entryBytes(const ErrorReport &report)
{
    QByteArray bytes = "English Errors:\n";
    for (const QString &line : report.english)
        bytes += line.toUtf8() + '\n';
    bytes += "Persian Errors:\n";
    for (const QString &line : report.persian)
        bytes += line.toUtf8() + '\n';
    return bytes + QByteArray(100, '-') + '\n';
}

} // namespace

class TestErrors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowParts();
    void listsReadInTheirDirection();
    void autoSaveThenSaveByHand();
    void fileErrorKeepsWindowOpen();
    void checkBoxWritesAtOnce();
    void escCloses();
    void reportThroughErrorWindow_data();
    void reportThroughErrorWindow();

private:
    // Owned per test: made in init and removed with its files in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_savedAppPath;
    QList<DialogRequest> m_requests;
    // What the next file dialog returns. The answerer reads it at the time of the call, so a test
    // can change it between two clicks.
    DialogAnswer m_fileAnswer;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    void setAutoSave(const QString &value)
    {
        // A failed check here leaves this helper alone; the calling test is marked as failed but
        // runs on.
        QVERIFY(
            TIniFile(path(u"Config.ini"_s)).WriteString(u"Options"_s, u"AutoSaveError"_s, value));
    }
};

void TestErrors::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_savedAppPath = cur.apppath;
    // The path ends in a slash, and the save dialog's starting folder is later compared with
    // exactly this text.
    cur.apppath = m_dir->path() + u'/';
    m_requests.clear();
    m_fileAnswer = {};
    setDialogAnswerer([this](const DialogRequest &request) {
        DialogRequest kept = request;
        // The dialog may be destroyed by the time a test looks at the request, so the pointer is
        // dropped and the plain values are kept.
        kept.dialog = nullptr;
        m_requests.append(kept);
        if (request.kind == DialogRequest::SaveFile || request.kind == DialogRequest::OpenFile)
            return m_fileAnswer;
        return DialogAnswer{1, {}};
    });
}

void TestErrors::cleanup()
{
    // The answerer captures this object and a test may have installed the error window, so the
    // hooks are cleared before the folder goes. The program path is put back first too, so it does
    // not point to a removed folder.
    setDialogAnswerer({});
    setErrorReportHandler({});
    setErrorListFailureHandler({});
    cur.apppath = m_savedAppPath;
    m_dir.reset();
}

void TestErrors::windowParts()
{
    Terrorsform form;
    QCOMPARE(form.windowTitle(), u" خطا"_s);
    QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
    // With CustomizeWindowHint set, the title bar gets what the flags name, so leaving out these
    // two hints takes away the close button and the system menu.
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(form.windowFlags().testFlag(Qt::CustomizeWindowHint));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());

    QCOMPARE(form.findChild<QGroupBox *>(u"GroupBox_English"_s)->title(), u" توضيحات لاتين "_s);
    QCOMPARE(form.findChild<QGroupBox *>(u"GroupBox1"_s)->title(), u" توضيحات فارسي "_s);
    auto *english = form.findChild<QPlainTextEdit *>(u"Memo_English"_s);
    QVERIFY(english->isReadOnly());
    QCOMPARE(english->layoutDirection(), Qt::LeftToRight);
    QVERIFY(form.findChild<QPlainTextEdit *>(u"Memo_Farsi"_s)->isReadOnly());
    auto *save = form.findChild<QPushButton *>(u"BitBtnSave"_s);
    QCOMPARE(save->text(), u"ذخيره خطا"_s);
    QCOMPARE(save->toolTip(), u"ذخيره خطاي مورد نظر"_s);
    auto *exit = form.findChild<QPushButton *>(u"BitBtnExit"_s);
    QCOMPARE(exit->text(), u"خروج"_s);
    QCOMPARE(exit->toolTip(), u"خروج از فرم خطا"_s);
    QCOMPARE(form.findChild<QCheckBox *>(u"CheckBox_Auto_SaveErrors"_s)->text(),
             u"ذخيره خودکار خطاها"_s);
    // Nothing is reached with Tab.
    for (QWidget *w : form.findChildren<QWidget *>())
        QVERIFY2(!(w->focusPolicy() & Qt::TabFocus), qPrintable(w->objectName()));
}

// Each memo lays its lines out in the direction of its language and starts them on that
// language's side: the Persian list on the right, its error numbers rightmost.
void TestErrors::listsReadInTheirDirection()
{
    Terrorsform form;
    form.setReport(kReport);
    form.show();
    // The text lines read below exist once the memos are laid out, so the window has to be shown
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const QString &name : {u"Memo_Farsi"_s, u"Memo_English"_s}) {
        auto *memo = form.findChild<QPlainTextEdit *>(name);
        const QTextLine line = memo->document()->firstBlock().layout()->lineAt(0);
        QVERIFY(line.isValid());
        const bool rightToLeft = name == u"Memo_Farsi"_s;
        // The number "1" against the first letter of the text after "1 - ".
        const qreal number = line.cursorToX(1);
        // "1 - " takes four characters, so position 5 lies just behind the first letter. In the
        // Persian memo the number must have the larger x, in the English memo the smaller.
        const qreal word = line.cursorToX(5);
        QCOMPARE(number > word, rightToLeft);
        // The line's start at the memo's edge of that side.
        const qreal start = line.cursorToX(0);
        // Eight pixels are allowed between the line's start and the edge it belongs to.
        QVERIFY2(rightToLeft ? start > line.width() - 8 : start < 8,
                 qPrintable(u"starts at %1 of %2"_s.arg(start).arg(line.width())));
    }
}

void TestErrors::autoSaveThenSaveByHand()
{
    setAutoSave(u"1"_s);
    Terrorsform form;
    form.setReport(kReport);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Before the user does anything: one entry in the default log, no question asked.
    QCOMPARE(readFile(path(u"Errors.Log"_s)), entryBytes(kReport));
    QVERIFY(m_requests.isEmpty());
    QVERIFY(form.autoSaveBox->isChecked());
    QCOMPARE(form.focusWidget(), form.saveButton);

    // Cancelling the file dialog writes nothing.
    m_fileAnswer = DialogAnswer{0, {}};
    form.saveButton->click();
    QCOMPARE(m_requests.size(), 1);
    // A reference into the list, good until the next request is appended; the checks on it
    // therefore come before the second click.
    const DialogRequest &asked = m_requests.first();
    QCOMPARE(asked.kind, DialogRequest::SaveFile);
    QCOMPARE(asked.caption, u"ذخيره"_s);
    QCOMPARE(asked.filter, u"Error Log Files (*.LOG)|*.LOG|Any File (*.*)|*.*"_s);
    QCOMPARE(asked.defaultExt, u"*.LOG"_s);
    QCOMPARE(asked.initialDir, cur.apppath);

    // Saving by hand writes the same single entry to the chosen file and leaves the default log
    // with the one entry it had.
    m_fileAnswer = DialogAnswer{1, path(u"picked.LOG"_s)};
    form.saveButton->click();
    QCOMPARE(readFile(path(u"picked.LOG"_s)), entryBytes(kReport));
    QCOMPARE(readFile(path(u"Errors.Log"_s)), entryBytes(kReport));
    QVERIFY(form.isVisible());
}

void TestErrors::fileErrorKeepsWindowOpen()
{
    Terrorsform form;
    form.setReport(kReport);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The folder does not exist, so the file cannot be opened. Two requests follow: the file
    // dialog, then the error message that names the file.
    m_fileAnswer = DialogAnswer{1, path(u"no-such-folder/x.LOG"_s)};
    form.saveButton->click();

    QCOMPARE(m_requests.size(), 2);
    QCOMPARE(m_requests.last().kind, DialogRequest::Message);
    QCOMPARE(m_requests.last().type, mtError);
    QVERIFY(m_requests.last().text.contains(u"x.LOG"_s));
    QVERIFY(form.isVisible());
}

void TestErrors::checkBoxWritesAtOnce()
{
    setAutoSave(u"1"_s);
    const TIniFile ini(path(u"Config.ini"_s));
    {
        // The window starts with the box ticked from the key "1". The click must store "0" while
        // the window is still open, not when it closes.
        Terrorsform form;
        form.setReport(kReport);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.autoSaveBox, Qt::LeftButton);
        QVERIFY(!form.autoSaveBox->isChecked());
        QCOMPARE(ini.ReadString(u"Options"_s, u"AutoSaveError"_s, {}), u"0"_s);
        form.exitButton->click();
    }
    {
        // A new window has to pick up the "0" that the first one stored; ticking the box turns the
        // key back to "1".
        Terrorsform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.autoSaveBox->isChecked());
        QTest::mouseClick(form.autoSaveBox, Qt::LeftButton);
        QCOMPARE(ini.ReadString(u"Options"_s, u"AutoSaveError"_s, {}), u"1"_s);
    }
}

void TestErrors::escCloses()
{
    Terrorsform form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Sent to the child that has the focus, as a real key would be, so Esc has to work from there.
    QTest::keyClick(form.focusWidget(), Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

void TestErrors::reportThroughErrorWindow_data()
{
    // An empty value leaves Config.ini without the key. Of the four rows "1" alone writes the log;
    // a missing key and a text that is not a number count as off.
    QTest::addColumn<QString>("autoSave"); // empty: no key
    QTest::addColumn<bool>("logged");
    QTest::newRow("on") << u"1"_s << true;
    QTest::newRow("off") << u"0"_s << false;
    QTest::newRow("missing") << QString() << false;
    QTest::newRow("not a number") << u"yes"_s << false;
}

// The path a failed statement takes: reportDatabaseError builds the report and the error window
// shows it (answered by the seam, so it does not block).
void TestErrors::reportThroughErrorWindow()
{
    QFETCH(QString, autoSave);
    QFETCH(bool, logged);

    if (!autoSave.isEmpty())
        setAutoSave(autoSave);
    // Copied into the test's folder, where the error lists are looked for, so that one can be
    // removed below without touching the installed file.
    QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR "/EErrorList.txt"), path(u"EErrorList.txt"_s));
    QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR "/FErrorList.txt"), path(u"FErrorList.txt"_s));
    installErrorWindow();

    QStringList memoEnglish;
    QStringList memoPersian;
    // Replaces the answerer from init. The memo texts are copied while the window is up, because
    // it is gone when reportDatabaseError returns; the dialog pointer kept in m_requests must not
    // be used after that.
    setDialogAnswerer([&](const DialogRequest &request) {
        m_requests.append(request);
        if (auto *form = qobject_cast<Terrorsform *>(request.dialog)) {
            memoEnglish = form->englishMemo->toPlainText().split(u'\n');
            memoPersian = form->persianMemo->toPlainText().split(u'\n');
        }
        return DialogAnswer{1, {}};
    });

    reportDatabaseError({u"database is locked"_s});
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.first().caption, u" خطا"_s);
    QCOMPARE(memoEnglish, QStringList{u"1 - database is locked"_s});
    QCOMPARE(memoPersian,
             QStringList{u"1 - اطلاعات در دست کاربر ديگري است؛ کمي بعد دوباره سعي کنيد"_s});
    QCOMPARE(QFile::exists(path(u"Errors.Log"_s)), logged);
    QVERIFY(errorWindows().isEmpty()); // made for the one report and gone

    // An unreadable list is shown as an ordinary error message naming the file.
    QFile::remove(path(u"EErrorList.txt"_s));
    // The count goes from 1 to 2, so the message comes in place of the error window and not in
    // addition to it.
    reportDatabaseError({u"database is locked"_s});
    QCOMPARE(m_requests.size(), 2);
    QCOMPARE(m_requests.last().type, mtError);
    QVERIFY(m_requests.last().text.contains(u"EErrorList.txt"_s));
}

QTEST_MAIN(TestErrors)
#include "tst_errors.moc"
