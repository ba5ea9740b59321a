// Every window on a screen of 1366x768 (and, run again with QUILLON_TEST_SCREEN=1920x1080, on a
// larger one): each fits the work area with the title bar and borders a usual desktop draws
// around it, and the list windows use the room a larger screen gives.
#include "app/Errors.h"
#include "base/datau.h"
#include "data/datamodu.h"
#include "eticket/Eticketu.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "lookup/userlistu.h"
#include "reports/TickTickerrepu.h"
#include "reports/Tickagbacku.h"
#include "reports/Tickageingu.h"
#include "reports/Tickagrepu.h"
#include "reports/Tickagu.h"
#include "reports/Ticklowstocku.h"
#include "reports/Tickmissingu.h"
#include "reports/Tickoverviewu.h"
#include "stock/Tickauditu.h"
#include "stock/Tickdoneu.h"
#include "stock/Tickhistoryu.h"
#include "stock/Ticksearchu.h"
#include "stock/voidTicketu.h"
#include "support/dbfixture.h"
#include "support/testscreen.h"
#include "support/windowtest.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The title bar and borders a desktop draws around a window; the platform here draws none.
constexpr int titleBar = 30;
constexpr int border = 4;

struct Window
{
    const char *name;
    std::function<QWidget *(const WindowContext &)> make;
    bool grows; // takes more room on a larger screen
};

QList<Window> windows()
{
    return {
        {"operations", [](const WindowContext &c) { return new TTickdoneform(c); }, true},
        {"agency report", [](const WindowContext &c) { return new TTickagrepform(c); }, true},
        {"holder report", [](const WindowContext &c) { return new TTickTickerrepform(c); }, true},
        {"remaining tickets", [](const WindowContext &c) { return new TTickagbackform(c); }, false},
        {"other agencies' tickets", [](const WindowContext &c) { return new TTickagForm(c); },
         true},
        {"ticket search", [](const WindowContext &c) { return new TTicksearchform(c); }, false},
        {"void tickets", [](const WindowContext &c) { return new TvoidTicketform(c); }, false},
        {"history", [](const WindowContext &c) { return new TTickhistoryform(c); }, true},
        {"missing numbers", [](const WindowContext &c) { return new TTickmissingform(c); }, true},
        {"audit", [](const WindowContext &c) { return new TTickauditform(c); }, true},
        {"stock overview", [](const WindowContext &c) { return new TTickoverviewform(c); }, true},
        {"ticket ageing", [](const WindowContext &c) { return new TTickageingform(c); }, true},
        {"low stock", [](const WindowContext &c) { return new TTicklowstockform(c); }, true},
        {"e-tickets", [](const WindowContext &c) { return new TEticketForm(c); }, false},
        {"agency picker", [](const WindowContext &c) { return new Tcustlistform(c); }, false},
        {"user picker", [](const WindowContext &c) { return new Tuserlistform(c); }, false},
        {"error window", [](const WindowContext &) { return new Terrorsform; }, false},
        {"message box",
         [](const WindowContext &) {
             return CreateMessageDialog(QString(40, u'x') + u" "_s +
                                            QStringList(60, u"اطلاعات کامل نيست"_s).join(u' '),
                                        mtError, {mbOK}, mbYes);
         },
         false},
    };
}

// The screen the run is for: "WIDTHxHEIGHT" in QUILLON_TEST_SCREEN, 1366x768 without it.
} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), testscreen::size());
    }
    void everyWindowFits_data();
    void everyWindowFits();
};

void TestScreenFit::everyWindowFits_data()
{
    QTest::addColumn<int>("index");
    for (qsizetype i = 0; i < windows().size(); ++i)
        QTest::newRow(windows().at(i).name) << int(i);
}

void TestScreenFit::everyWindowFits()
{
    QFETCH(int, index);
    const Window kind = windows().at(index);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    setDialogAnswerer([](const DialogRequest &) { return DialogAnswer{1, {}}; });
    const auto uninstall = qScopeGuard([] { setDialogAnswerer({}); });

    const TestWindows programWindows;
    std::unique_ptr<QWidget> w(kind.make(programWindows.context()));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCoreApplication::processEvents();
    // A window's position is its frame's: the frame a desktop draws starts there and holds the
    // title bar above the window's own area and a border around it.
    const QRect area = w->screen()->availableGeometry();
    // A maximised window is laid out by the window manager, frame and all.
    const QRect outer =
        w->isMaximized()
            ? w->frameGeometry()
            : QRect(w->pos(), w->size().grownBy(QMargins(border, titleBar, border, border)));
    QVERIFY2(area.contains(outer),
             qPrintable(u"%1 on %2x%3: frame at %4,%5, %6x%7"_s.arg(QLatin1String(kind.name))
                            .arg(area.width())
                            .arg(area.height())
                            .arg(outer.x())
                            .arg(outer.y())
                            .arg(outer.width())
                            .arg(outer.height())));
    // On a larger screen a list window is taller than a 1366x768 screen could hold it.
    if (kind.grows && area.width() > 1366 && area.height() > 768)
        QVERIFY2(w->height() > 768 - titleBar - border,
                 qPrintable(u"%1x%2"_s.arg(w->width()).arg(w->height())));
}

int main(int argc, char **argv)
{
    return testscreen::exec<TestScreenFit>(argc, argv);
}

#include "tst_screenfit.moc"
