#include "data/dataset.h"
#include "locale/FarDialogs.h"
#include "widgets/listwindow.h"
#include "widgets/numberbox.h"
#include "widgets/popups.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Types text into a widget one character at a time, as a keyboard of that language would:
// QTest::keyClicks cannot send characters outside Latin-1.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

class TestWidgets : public QObject
{
    Q_OBJECT

    QStringList m_errors; // the error messages shown, in order

private slots:
    void init()
    {
        m_errors.clear();
        setDialogAnswerer([this](const DialogRequest &request) {
            if (request.type == mtError)
                m_errors << request.text;
            DialogAnswer answer;
            answer.modalResult = 1;
            return answer;
        });
    }
    void cleanup() { setDialogAnswerer({}); }

    void numberBoxTyping_data();
    void numberBoxTyping();
    void numberBoxPaste();
    void searchBoxes();
    void countsShowTheirThousands();
    void escapeBelongsToAnOpenPopup();
};

void TestWidgets::numberBoxTyping_data()
{
    QTest::addColumn<int>("maxDigits");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("reason"); // empty: nothing refused

    const QString onlyDigits = u"فقط رقم"_s;
    const QString limit19 = u"حداکثر 19 رقم"_s;
    const QString limit3 = u"حداکثر 3 رقم"_s;
    QTest::newRow("ascii digits") << 19 << u"1000001"_s << u"1000001"_s << QString();
    QTest::newRow("persian digits") << 19 << u"۱۲۳۴۵۶۷۸۹۰"_s << u"1234567890"_s << QString();
    QTest::newRow("arabic-indic digits") << 19 << u"٠١٢٣٤٥٦٧٨٩"_s << u"0123456789"_s << QString();
    QTest::newRow("mixed") << 3 << u"1۲٣"_s << u"123"_s << QString();
    QTest::newRow("a letter") << 19 << u"12a3"_s << u"123"_s << onlyDigits;
    QTest::newRow("a persian letter") << 19 << u"۱ب"_s << u"1"_s << onlyDigits;
    QTest::newRow("a space") << 19 << u"1 2"_s << u"12"_s << onlyDigits;
    // A keyboard's direction mark types nothing.
    QTest::newRow("direction marks") << 19 << u"\u200F1\u200E2\u061C"_s << u"12"_s << QString();
    QTest::newRow("a minus") << 19 << u"-5"_s << u"5"_s << onlyDigits;
    QTest::newRow("a count past 3") << 3 << u"5001"_s << u"500"_s << limit3;
    QTest::newRow("persian past 3") << 3 << u"۱۲۳۴"_s << u"123"_s << limit3;
    QTest::newRow("a serial of 19")
        << 19 << u"9223372036854775807"_s << u"9223372036854775807"_s << QString();
    QTest::newRow("a serial past 19")
        << 19 << u"92233720368547758070"_s << u"9223372036854775807"_s << limit19;
}

void TestWidgets::numberBoxTyping()
{
    QFETCH(int, maxDigits);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, reason);

    QLineEdit box;
    new NumberBox(&box, u"ازشماره"_s, maxDigits);
    typeText(&box, typed);
    QCOMPARE(box.text(), shown);
    if (reason.isEmpty()) {
        QCOMPARE(m_errors, QStringList());
        return;
    }
    // One refusal per refused key, naming the field and why, after the windows' own words.
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(m_errors.first().startsWith(u"ورودي صحيح نيست"_s));
    QVERIFY2(m_errors.first().contains(u"ازشماره"_s), qPrintable(m_errors.first()));
    QVERIFY2(m_errors.first().contains(reason), qPrintable(m_errors.first()));
}

void TestWidgets::numberBoxPaste()
{
    QLineEdit box;
    new NumberBox(&box, u"تعداد"_s, NumberBox::countDigits);
    QClipboard *clipboard = QGuiApplication::clipboard();

    // Ctrl+V is checked as typing: digits are converted, the direction marks and blanks a copy
    // from a right-to-left text brings along are left out, anything else refused whole.
    clipboard->setText(u"\u200F۱ ۲\u200E"_s);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.text(), u"12"_s);
    QVERIFY(m_errors.isEmpty());
    box.clear();
    clipboard->setText(u"۴۵"_s);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.text(), u"45"_s);
    QVERIFY(m_errors.isEmpty());
    clipboard->setText(u"1-2"_s);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.text(), u"45"_s);
    QCOMPARE(m_errors.size(), 1);
    // Pasting over a selection counts what stays, not what it replaces.
    box.selectAll();
    clipboard->setText(u"٥٠٠"_s);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.text(), u"500"_s);
    QCOMPARE(m_errors.size(), 1);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier); // no room left
    QCOMPARE(box.text(), u"500"_s);
    QCOMPARE(m_errors.size(), 2);
    QVERIFY(m_errors.last().contains(u"حداکثر 3 رقم"_s));

    // The context menu's paste goes by no key: it is converted or undone all the same.
    box.clear();
    clipboard->setText(u"۷۸"_s);
    box.paste();
    QCOMPARE(box.text(), u"78"_s);
    clipboard->setText(u"x9"_s);
    box.paste();
    QCOMPARE(box.text(), u"78"_s);

    // Editing keys and short-cuts that type nothing still work.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.text(), u"7"_s);
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box.selectedText(), u"7"_s);
    QCOMPARE(m_errors.size(), 2);
    box.clear();
    clipboard->setText(u"\u2066٣ ٤\u2069"_s);
    box.paste();
    QCOMPARE(box.text(), u"34"_s);
}

// A numeric search box converts as a number box does but leaves other characters for the search
// to refuse; a name search is no longer than the names it searches.
void TestWidgets::searchBoxes()
{
    QLineEdit serial;
    makeNumericSearch(&serial);
    typeText(&serial, u"\u200F۱۰ ۰۰\u200E"_s);
    QCOMPARE(serial.text(), u"1000"_s);
    serial.clear();
    QGuiApplication::clipboard()->setText(u"\u200E12a"_s);
    serial.paste();
    QCOMPARE(serial.text(), u"12a"_s);
    serial.clear();
    serial.insert(QString(10000, u'9'));
    QCOMPARE(serial.text(), QString()); // a text no serial is, pasted whole, is not taken
    QVERIFY(m_errors.isEmpty());

    QLineEdit name;
    makeNameSearch(&name);
    name.insert(QString(1 << 20, u'ن'));
    QCOMPARE(name.text().size(), nameSearchLength);
}

// A list's counts show their thousands apart; serials and ids are read digit by digit.
void TestWidgets::countsShowTheirThousands()
{
    TDataSet rows(nullptr);
    rows.openRows({u"Tnumin"_s, u"gapsize"_s, u"Ticknum"_s, u"artid"_s},
                  {{qint64(999960), qint64(12), qint64(9000000000000000001LL), 123456}});
    QWidget window;
    QTableView *grid =
        TListWindow::makeGrid(&window, u"grid"_s, TListWindow::Selection::SingleRow, {});
    TListWindow::showRows(grid, &rows,
                          {{u"Tnumin"_s, u"ورود"_s, 60, true},
                           {u"gapsize"_s, u"تعداد"_s, 60, true},
                           {u"Ticknum"_s, u"شماره"_s, 150, true},
                           {u"artid"_s, u"حرکت"_s, 60, true}});
    QStringList shown;
    for (int c = 0; c < 4; ++c)
        shown << grid->model()->index(0, c).data().toString();
    QCOMPARE(shown, (QStringList{u"999,960"_s, u"12"_s, u"9000000000000000001"_s, u"123456"_s}));
}

void TestWidgets::escapeBelongsToAnOpenPopup()
{
    QDialog window;
    auto *bar = new QMenuBar(&window);
    QMenu *menu = bar->addMenu(u"بليت"_s);
    menu->addAction(u"عمليات"_s);
    auto *combo = new QComboBox(&window);
    combo->addItems({u"ورود"_s, u"ارسال"_s});
    auto *layout = new QVBoxLayout(&window);
    layout->setMenuBar(bar);
    layout->addWidget(combo);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!popupOpen(combo));

    combo->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QVERIFY(popupOpen(combo));
    combo->hidePopup();
    QTRY_VERIFY(!popupOpen(combo));

    bar->setActiveAction(menu->menuAction());
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(popupOpen(menu));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
