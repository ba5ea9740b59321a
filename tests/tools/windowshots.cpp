// Pictures of every window as a user first sees it, on the demo database, for comparing the
// windows' look before and after a change (tools/window-shots.sh runs it on a virtual screen).
//   windowshots FOLDER             one PNG per window (and per open menu of the operations
//                                  window), the whole screen as it shows the window
//   windowshots --compare OLD NEW  the pictures of two runs side by side: prints each that
//                                  differs with the number of pixels, writes NEW/diff-NAME.png
//                                  with the differing pixels in red; exits with 1 when any does
#include "base/datau.h"
#include "data/datamodu.h"
#include "data/schemaloader.h"
#include "support/dbfixture.h"
#include "support/everywindow.h"
#include "support/windowtest.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString fileNameOf(int index, const QString &name)
{
    QString slug = name;
    slug.replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"-"_s);
    return u"%1-%2.png"_s.arg(index, 2, 10, QChar(u'0')).arg(slug);
}

// Lets the window settle (layouts, first reads, queued work) and takes the whole screen.
bool shoot(const QString &fileName)
{
    QTest::qWait(400);
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0).save(fileName);
}

int takePictures(const QString &folder)
{
    QTextStream out(stdout);
    QDir().mkpath(folder);
    // A caret that blinks would make two pictures of one window differ.
    QApplication::setCursorFlashTime(0);
    const auto windows = everywindow::windows();
    int taken = 0;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const everywindow::Window &kind = windows.at(i);
        if (!kind.shown)
            continue;
        dbtest::TestDatabase db;
        if (!db.create(u"sqlite"_s, dbtest::TestDatabase::Demo)) {
            out << "cannot make the database: " << db.errorText() << Qt::endl;
            return 2;
        }
        // The demo's movements and tickets, so the lists show rows.
        loadDemoStock(db.connection());
        cur.useradmin = true;
        setDialogAnswerer([](const DialogRequest &) { return DialogAnswer{1, {}}; });
        const TestWindows programWindows;
        std::unique_ptr<QWidget> window(kind.make(programWindows.context()));
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowExposed(window.get())) {
            out << kind.name << ": not shown" << Qt::endl;
            return 2;
        }
        const QString name = QString::fromLatin1(kind.name);
        taken += shoot(QDir(folder).filePath(fileNameOf(int(i), name)));
        // The operations window's menus, one open at a time.
        if (auto *menus = window->findChild<QMenuBar *>(u"MainMenu1"_s);
            menus && name == u"operations"_s) {
            const auto actions = menus->actions();
            for (qsizetype m = 0; m < actions.size(); ++m) {
                menus->setActiveAction(actions.at(m));
                taken += shoot(QDir(folder).filePath(
                    fileNameOf(int(i), name + u" menu "_s + QString::number(m + 1))));
                menus->setActiveAction(nullptr);
                QTest::qWait(100);
            }
        }
        window->close();
        window.reset();
        setDialogAnswerer({});
        QCoreApplication::processEvents();
    }
    out << taken << " pictures in " << folder << Qt::endl;
    return 0;
}

int compare(const QString &oldFolder, const QString &newFolder)
{
    QTextStream out(stdout);
    const QStringList names = QDir(oldFolder).entryList({u"[0-9]*.png"_s}, QDir::Files, QDir::Name);
    int differing = 0;
    for (const QString &name : names) {
        const QImage before(QDir(oldFolder).filePath(name));
        QImage after(QDir(newFolder).filePath(name));
        if (after.isNull()) {
            out << name << ": missing in " << newFolder << Qt::endl;
            ++differing;
            continue;
        }
        if (before.size() != after.size()) {
            out << name << ": size differs" << Qt::endl;
            ++differing;
            continue;
        }
        const QImage a = before.convertToFormat(QImage::Format_RGB32);
        QImage diff = after.convertToFormat(QImage::Format_RGB32);
        qint64 pixels = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != diff.pixel(x, y)) {
                    ++pixels;
                    diff.setPixel(x, y, qRgb(255, 0, 0));
                }
        if (pixels > 0) {
            out << name << ": " << pixels << " pixels differ" << Qt::endl;
            diff.save(QDir(newFolder).filePath(u"diff-"_s + name));
            ++differing;
        }
    }
    out << names.size() << " pictures compared, " << differing << " differ" << Qt::endl;
    return differing == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == u"--compare"_s)
        return compare(args.at(2), args.at(3));
    if (args.size() == 2)
        return takePictures(args.at(1));
    QTextStream(stderr) << "usage: windowshots FOLDER | windowshots --compare OLD NEW\n";
    return 2;
}
