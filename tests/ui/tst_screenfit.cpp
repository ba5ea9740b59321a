// Every window on a screen of 1366x768 (and, run again with QUILLON_TEST_SCREEN=1920x1080, on a
// larger one): each fits the work area with the title bar and borders a usual desktop draws
// around it, and the list windows use the room a larger screen gives.
#include "base/datau.h"
#include "data/datamodu.h"
#include "support/dbfixture.h"
#include "support/everywindow.h"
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
    const auto windows = everywindow::windows();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows.at(i).shown)
            QTest::newRow(windows.at(i).name) << int(i);
    }
}

void TestScreenFit::everyWindowFits()
{
    QFETCH(int, index);
    const everywindow::Window kind = everywindow::windows().at(index);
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
