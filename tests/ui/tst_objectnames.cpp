// Every window's controls keep the object names that the tests and the users' scripts find them
// by: the named objects of each window, opened on the demo database, with the class they are
// and the named objects they stand in, against the list committed in objectnames.txt.
// QUILLON_WRITE_OBJECTNAMES=1 writes the list afresh from the windows as they are.
#include "base/datau.h"
#include "data/datamodu.h"
#include "support/dbfixture.h"
#include "support/everywindow.h"
#include "support/windowtest.h"

#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The Qt class an object is: the first of its classes that comes from Qt, so a control made by
// a class of the program's own reads as the control it is.
QString qtClassOf(const QObject *object)
{
    static const QRegularExpression qtName(u"^Q[A-Z]"_s);
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        if (qtName.match(name).hasMatch())
            return name;
    }
    return u"QObject"_s;
}

// "QLineEdit Tickdoneform/Panel3/edit1": the class and the names of the named objects from the
// window down to the object. Qt's own inner objects ("qt_...") are left out.
QString describe(const QObject *object, const QObject *window)
{
    QStringList path;
    for (const QObject *o = object; o; o = o->parent()) {
        if (!o->objectName().isEmpty())
            path.prepend(o->objectName());
        if (o == window)
            break;
    }
    return qtClassOf(object) + u' ' + path.join(u'/');
}

QStringList namesOf(const QObject *window)
{
    QStringList lines{describe(window, window)};
    const auto children = window->findChildren<QObject *>();
    for (const QObject *child : children)
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"_s))
            lines.append(describe(child, window));
    lines.sort();
    return lines;
}

// The committed list: a "[window]" line, then that window's lines.
QMap<QString, QStringList> readList(const QString &fileName)
{
    QMap<QString, QStringList> list;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return list;
    QString window;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'[') && line.endsWith(u']'))
            window = line.mid(1, line.size() - 2);
        else if (!line.isEmpty())
            list[window].append(line);
    }
    return list;
}

const QString listFile = QStringLiteral(QUILLON_OBJECTNAMES_FILE);

} // namespace

class TestObjectNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_expected = readList(listFile); }
    void cleanupTestCase();
    void everyWindowKeepsItsNames_data();
    void everyWindowKeepsItsNames();

private:
    QMap<QString, QStringList> m_expected;
    QMap<QString, QStringList> m_found;
};

void TestObjectNames::everyWindowKeepsItsNames_data()
{
    QTest::addColumn<int>("index");
    const auto windows = everywindow::windows();
    for (qsizetype i = 0; i < windows.size(); ++i)
        QTest::newRow(windows.at(i).name) << int(i);
}

void TestObjectNames::everyWindowKeepsItsNames()
{
    QFETCH(int, index);
    const everywindow::Window kind = everywindow::windows().at(index);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    setDialogAnswerer([](const DialogRequest &) { return DialogAnswer{1, {}}; });
    const auto uninstall = qScopeGuard([] { setDialogAnswerer({}); });

    const TestWindows programWindows;
    std::unique_ptr<QWidget> window(kind.make(programWindows.context()));
    if (kind.shown) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }
    const QStringList found = namesOf(window.get());
    m_found.insert(QString::fromLatin1(kind.name), found);
    if (qEnvironmentVariableIntValue("QUILLON_WRITE_OBJECTNAMES"))
        return;

    const QStringList expected = m_expected.value(QString::fromLatin1(kind.name));
    QVERIFY2(!expected.isEmpty(), "the window is not in objectnames.txt");
    // Counted, so that a name given twice where it was given once shows too.
    QMap<QString, int> balance;
    for (const QString &line : expected)
        ++balance[line];
    for (const QString &line : found)
        --balance[line];
    QStringList missing;
    QStringList added;
    for (auto it = balance.cbegin(); it != balance.cend(); ++it) {
        for (int i = 0; i < it.value(); ++i)
            missing.append(it.key());
        for (int i = 0; i < -it.value(); ++i)
            added.append(it.key());
    }
    QVERIFY2(missing.isEmpty() && added.isEmpty(),
             qPrintable(u"\nmissing: "_s + missing.join(u"\n         "_s) + u"\nnew:     "_s +
                        added.join(u"\n         "_s)));
}

void TestObjectNames::cleanupTestCase()
{
    if (!qEnvironmentVariableIntValue("QUILLON_WRITE_OBJECTNAMES"))
        return;
    QFile file(listFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate));
    for (const auto &window : everywindow::windows()) {
        const QString name = QString::fromLatin1(window.name);
        file.write((u'[' + name + u"]\n"_s + m_found.value(name).join(u'\n') + u"\n\n"_s).toUtf8());
    }
}

QTEST_MAIN(TestObjectNames)
#include "tst_objectnames.moc"
