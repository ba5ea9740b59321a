// The missing-number and stock audit windows: what they list, a gap picked filling the range
// and its figures, the print going through the template, the audit telling a sound stock from
// a broken one; both opened from the operations window's reports menu.
#include "base/datau.h"
#include "data/dataset.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "reports/Tickmissingu.h"
#include "stock/Tickauditu.h"
#include "stock/Tickdoneu.h"
#include "stock/ageingcounts.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"
#include "support/windowtest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// Parses the short step text into a movement form and stores it through the station's recorder.
// The && stops before the recorder when the text does not parse, so a half-filled form is not
// stored; false means nothing was written.
bool save(Station &s, const QString &step)
{
    MovementForm f;
    return parseStep(step, f) && s.recorder->save(f).written;
}

} // namespace

class TestAuditWindows : public QObject
{
    Q_OBJECT

private slots:
    // The answerer is program-wide, and the one in missingNumbers holds a reference to a local
    // list. It has to go after each test, also after one that a failed check left early.
    void cleanup() { setDialogAnswerer({}); }
    void missingNumbers();
    void audit();
    void openedFromTheOperationsWindow();
};

void TestAuditWindows::missingNumbers()
{
    Station s;
    CREATE_STATION(s, u"sqlite"_s);
    s.prompt.setDefaultAnswer(false);
    // These steps leave two holes, 1010-1014 and 1017-1019. The small range is saved last, so the
    // gaps have to come from the order of the numbers, not from the order of entry.
    QVERIFY(save(s, u"E1000-1009"_s) && save(s, u"E1020-1029"_s) && save(s, u"E1015-1016"_s));
    // The template as the program folder ships it.
    QVERIFY(QDir().mkpath(s.db.folder() + u"Reports"_s));
    // QFile::copy fails when the source is missing or the target exists, so the check stops the
    // test here and not later at the preview.
    QVERIFY(QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR "/Reports/frmissingrep.html"),
                        s.db.folder() + u"Reports/frmissingrep.html"_s));
    QStringList previews;
    setDialogAnswerer([&previews](const DialogRequest &r) {
        // Other dialogs are answered too but not kept, so the size of the list counts report
        // previews alone.
        if (r.dialog && r.dialog->inherits("TReportPreview"))
            previews << r.text;
        return DialogAnswer{1, {}};
    });
    TestWindows windows;
    TTickmissingform form(windows.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.gaps->recordCount(), 2); // 1010-1014 and 1017-1019
    // The window says what it calls missing: nobody holds it, whichever holder.
    QVERIFY(form.meaningLabel->isVisible());
    QVERIFY2(form.meaningLabel->text().contains(u"هيچ بليتي"_s) &&
                 form.meaningLabel->text().contains(u"صاحب امتياز ديگري"_s),
             qPrintable(form.meaningLabel->text()));
    // Record numbers start at 1, so this is the gap 1017-1019. Moving the cursor is enough to fill
    // the boxes and the figures; the last figures row gives its tickets, 1019 - 1017 + 1 = 3.
    form.gaps->setRecNo(2);
    QCOMPARE(form.rangeKindBox->text(), u"K1"_s);
    QCOMPARE(form.rangeFirstBox->text(), u"1017"_s);
    QCOMPARE(form.rangeLastBox->text(), u"1019"_s);
    QCOMPARE(
        form.figures->value(form.figures->recordCount() - 1, form.figures->fieldIndex(u"tickets"_s))
            .toInt(),
        3);

    // The range typed by hand spans 1029 - 1000 + 1 = 30 numbers: 22 saved above and 8 in the two
    // gaps.
    form.rangeFirstBox->setText(u"1000"_s);
    form.rangeLastBox->setText(u"1029"_s);
    QTest::mouseClick(form.countButton, Qt::LeftButton);
    QVERIFY2(form.totalLabel->text().contains(u"30"_s), qPrintable(form.totalLabel->text()));
    QTest::mouseClick(form.printButton, Qt::LeftButton);
    QCOMPARE(previews.size(), 1);
    QVERIFY2(previews.first().endsWith(u"frmissingrep.html"_s), qPrintable(previews.first()));
}

void TestAuditWindows::audit()
{
    Station s;
    CREATE_STATION(s, u"sqlite"_s);
    s.prompt.setDefaultAnswer(false);
    QVERIFY(save(s, u"E1000-1009"_s));
    {
        // Declared in this order so that the form is destroyed before the windows whose context it
        // was given, and both before the station.
        TestWindows windows;
        TTickauditform form(windows.context());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.faults->recordCount(), 0);
        QVERIFY2(form.resultLabel->text().contains(u"درست"_s),
                 qPrintable(form.resultLabel->text()));

        // Two of the ten saved tickets get another serialid behind the recorder's back; "between"
        // includes both ends, so 1003 and 1004 change.
        TCommand(s.connection())
            .executeDirect(
                u"update Ticketdb set serialid=42 where Ticknum between 1003 and 1004"_s);
        // (Written directly: the ageing counts follow the program's own writes only, counted
        // again as the rebuild does after the host's writes, so that only the planted fault
        // shows.)
        fillAgeingCounts(s.connection());
        QTest::mouseClick(form.auditAgainButton, Qt::LeftButton);
        // Neighbouring tickets with the same fault make one row with a first and a last number,
        // which is why the label below says 1 fault and 2 tickets.
        QCOMPARE(form.faults->recordCount(), 1);
        QCOMPARE(form.faults->fieldByName(u"Tickfnum"_s).toLongLong(), qint64(1003));
        QCOMPARE(form.faults->fieldByName(u"Ticklnum"_s).toLongLong(), qint64(1004));
        QCOMPARE(form.faults->fieldByName(u"artid"_s).toInt(), 42);
        QCOMPARE(form.resultLabel->text(), u"1 خطا، 2 بليت"_s);
        QCOMPARE(form.faultGrid->contextMenuPolicy(), Qt::CustomContextMenu);
        QVERIFY(form.saveButton->menu() && form.saveButton->menu()->actions().size() == 2);
    }
}

void TestAuditWindows::openedFromTheOperationsWindow()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    setDialogAnswerer([](const DialogRequest &) { return DialogAnswer{1, {}}; });
    TestWindows windows;
    TTickdoneform ops(windows.context());
    ops.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ops));
    QStringList opened;
    for (QAction *entry : {ops.missingNumbersAction, ops.stockAuditAction}) {
        // Queued before the trigger because the opened window is modal: trigger() does not return
        // until it closes. The timer fires inside that window's own event loop, notes its name and
        // closes it. With no modal window nothing is noted, and the comparison at the end fails.
        QTimer::singleShot(0, [&opened] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened << w->objectName();
                w->close();
            }
        });
        entry->trigger();
    }
    QCOMPARE(opened, (QStringList{u"Tickmissingform"_s, u"Tickauditform"_s}));
}

QTEST_MAIN(TestAuditWindows)
#include "tst_auditwindows.moc"
