#pragma once

// One offscreen screen of the run's size for the tests of how windows fit: QUILLON_TEST_SCREEN
// names it ("1920x1080"), 1366x768 unless told; windows are drawn with a frame.

#include <QApplication>
#include <QFile>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace testscreen {

inline QSize size()
{
    const QStringList parts = qEnvironmentVariable("QUILLON_TEST_SCREEN").split(u'x');
    if (parts.size() == 2 && parts.at(0).toInt() > 0 && parts.at(1).toInt() > 0)
        return {parts.at(0).toInt(), parts.at(1).toInt()};
    return {1366, 768};
}

// Runs the test object on that screen: the platform is chosen before the application is made.
template <typename Test> int exec(int argc, char **argv)
{
    using namespace Qt::StringLiterals;
    QTemporaryDir dir;
    const QString config = dir.filePath(u"screens.json"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    const QSize screen = size();
    file.write(u"{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"screen\", \"x\": 0, "
               "\"y\": 0, \"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
               "\"logicalBaseDpi\": 96, \"dpr\": 1}]}"_s.arg(screen.width())
                   .arg(screen.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace testscreen
