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
#include "support/dbfixture.h"
#include "support/stockfixture.h"

#include <QAction>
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
    QVERIFY(save(s, u"E1000-1009"_s) && save(s, u"E1020-1029"_s) && save(s, u"E1015-1016"_s));
    // The template as the program folder ships it.
    QVERIFY(QDir().mkpath(s.db.folder() + u"Reports"_s));
    QVERIFY(QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR "/Reports/frmissingrep.html"),
                        s.db.folder() + u"Reports/frmissingrep.html"_s));
    QStringList previews;
    setDialogAnswerer([&previews](const DialogRequest &r) {
        if (r.dialog && r.dialog->inherits("TReportPreview"))
            previews << r.text;
        return DialogAnswer{1, {}};
    });
    TTickmissingform form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.DataSet1->recordCount(), 2); // 1010-1014 and 1017-1019
    // The window says what it calls missing: nobody holds it, whichever holder.
    QVERIFY(form.meaninglabel->isVisible());
    QVERIFY2(form.meaninglabel->text().contains(u"هيچ بليتي"_s) &&
                 form.meaninglabel->text().contains(u"صاحب امتياز ديگري"_s),
             qPrintable(form.meaninglabel->text()));
    form.DataSet1->setRecNo(2);
    QCOMPARE(form.edit2->text(), u"K1"_s);
    QCOMPARE(form.edit3->text(), u"1017"_s);
    QCOMPARE(form.edit4->text(), u"1019"_s);
    QCOMPARE(form.DataSet2
                 ->value(form.DataSet2->recordCount() - 1, form.DataSet2->fieldIndex(u"tickets"_s))
                 .toInt(),
             3);

    form.edit3->setText(u"1000"_s);
    form.edit4->setText(u"1029"_s);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QVERIFY2(form.totallabel->text().contains(u"30"_s), qPrintable(form.totallabel->text()));
    QTest::mouseClick(form.Button3, Qt::LeftButton);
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
        TTickauditform form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.DataSet1->recordCount(), 0);
        QVERIFY2(form.resultlabel->text().contains(u"درست"_s),
                 qPrintable(form.resultlabel->text()));

        TCommand(s.connection())
            .executeDirect(
                u"update Ticketdb set serialid=42 where Ticknum between 1003 and 1004"_s);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.DataSet1->recordCount(), 1);
        QCOMPARE(form.DataSet1->fieldByName(u"Tickfnum"_s).toLongLong(), qint64(1003));
        QCOMPARE(form.DataSet1->fieldByName(u"Ticklnum"_s).toLongLong(), qint64(1004));
        QCOMPARE(form.DataSet1->fieldByName(u"artid"_s).toInt(), 42);
        QCOMPARE(form.resultlabel->text(), u"1 خطا، 2 بليت"_s);
        QCOMPARE(form.DBGrid->contextMenuPolicy(), Qt::CustomContextMenu);
        QVERIFY(form.Button2->menu() && form.Button2->menu()->actions().size() == 2);
    }
}

void TestAuditWindows::openedFromTheOperationsWindow()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    setDialogAnswerer([](const DialogRequest &) { return DialogAnswer{1, {}}; });
    Tcustlistform picker;
    TTickdoneform ops;
    ops.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ops));
    QStringList opened;
    for (QAction *entry : {ops.N43, ops.N44}) {
        QTimer::singleShot(0, [&opened] {
            for (QDialog *w :
                 {static_cast<QDialog *>(Tickmissingform), static_cast<QDialog *>(Tickauditform)})
                if (w) {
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
