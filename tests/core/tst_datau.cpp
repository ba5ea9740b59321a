/*
 * Checks small helper functions: the window caption, the key filter for whole numbers, a substring
 * test, the search for a running program and the path of the current folder. Most are plain tables
 * of input and expected result. Some tests change state of the whole process, namely the global
 * cur, the current directory or a child process. They put it back before the first check that
 * could end the test early.
 */
#include "base/datau.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Several slots bear the name of the function they test, and inside the class that name means the
// slot. The leading :: in the calls reaches the real function.
class tst_datau : public QObject
{
    Q_OBJECT

private slots:
    void formcaption_data();
    void formcaption();
    void trueint_data();
    void trueint();
    void FindString_data();
    void FindString();
    void existsfileSeesRunningHost();
    void existsfileUnknownName();
    void workingFolderPath_data();
    void workingFolderPath();
};

void tst_datau::formcaption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("caption");
    // Written as escapes because the first letter is the Arabic kaf, U+0643, which looks much like
    // the Persian one, U+06A9, but has other bytes.
    const QString userWord = u"\u0643\u0627\u0631\u0628\u0631 :"_s;
    QTest::newRow("filled") << u"T"_s << u"K"_s << u"N"_s << u"U"_s
                            << u"T(  K  N  "_s + userWord + u"  U )"_s;
    // Nothing is trimmed: blanks of the title and the fields stay where they are.
    QTest::newRow("blanks kept") << u"\u0633\u064a\u0633\u062a\u0645 "_s << u" K"_s << u"N "_s
                                 << u""_s
                                 << u"\u0633\u064a\u0633\u062a\u0645 (   K  N   "_s + userWord +
                                        u"   )"_s;
    // Shows the fixed blanks alone: two before each of kind, name and the user word make six, then
    // two before the user and one before the bracket make three.
    QTest::newRow("all empty") << QString() << QString() << QString() << QString()
                               << u"(      "_s + userWord + u"   )"_s;
}

void tst_datau::formcaption()
{
    QFETCH(QString, title);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, user);
    QFETCH(QString, caption);
    const current saved = cur;
    cur.companykind = kind;
    cur.companyname = name;
    cur.activeuser = user;
    const QString result = ::formcaption(title);
    // Restored before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the changed cur to later tests.
    cur = saved;
    QCOMPARE(result, caption);
    // The user word as the windows have always shown it, byte for byte.
    QVERIFY(result.toUtf8().contains("\xd9\x83\xd8\xa7\xd8\xb1\xd8\xa8\xd8\xb1 :"));
}

// Accepts the ASCII digits and four control codes, 8, 9, 13 and 27. A minus sign and a dot are
// refused, so only unsigned whole numbers can be typed.
void tst_datau::trueint_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("accepted");
    for (char16_t c = u'0'; c <= u'9'; ++c)
        QTest::addRow("digit %c", char(c)) << int(c) << true;
    QTest::newRow("backspace") << 8 << true;
    QTest::newRow("tab") << 9 << true;
    QTest::newRow("enter") << 13 << true;
    QTest::newRow("esc") << 27 << true;
    QTest::newRow("minus") << int(u'-') << false;
    QTest::newRow("dot") << int(u'.') << false;
    QTest::newRow("blank") << int(u' ') << false;
    QTest::newRow("letter") << int(u'a') << false;
    QTest::newRow("nul") << 0 << false;
    QTest::newRow("line feed") << 10 << false;
    // The low byte of 0x130 is 0x30, the code of '0', and that of 0x10D is 13. Both must fail, so
    // the whole 16-bit code has to be compared, not a narrowed one.
    QTest::newRow("code 0x130 ('0' in the low byte)") << 0x130 << false;
    QTest::newRow("code 0x10D (Enter in the low byte)") << 0x10D << false;
    QTest::newRow("Persian zero") << 0x06F0 << false;
    QTest::newRow("Persian nine") << 0x06F9 << false;
    QTest::newRow("Arabic-Indic five") << 0x0665 << false;
}

void tst_datau::trueint()
{
    QFETCH(int, code);
    QFETCH(bool, accepted);
    QCOMPARE(::trueint(QChar(char16_t(code))), accepted);
}

// St1 is the text looked for and St2 the text searched, with case respected.
void tst_datau::FindString_data()
{
    QTest::addColumn<QString>("St1");
    QTest::addColumn<QString>("St2");
    QTest::addColumn<bool>("found");
    QTest::newRow("at the very end") << u"timeout"_s << u"Login timeout"_s << true;
    QTest::newRow("at the start") << u"Login"_s << u"Login timeout"_s << true;
    QTest::newRow("case differs") << u"TIMEOUT"_s << u"Login timeout"_s << false;
    QTest::newRow("cut off at the end") << u"timeouts"_s << u"Login timeout"_s << false;
    QTest::newRow("longer than text") << u"abc"_s << u"ab"_s << false;
    QTest::newRow("equal") << u"ab"_s << u"ab"_s << true;
    QTest::newRow("Persian") << u"\u062e\u0637\u0627"_s
                             << u"\u0627\u06cc\u0646 \u062e\u0637\u0627"_s << true;
    // An empty St1 counts as found in any text that has characters, but an empty St2 contains
    // nothing, not even an empty St1.
    QTest::newRow("empty St1") << QString() << u"x"_s << true;
    QTest::newRow("empty St2") << u"x"_s << QString() << false;
    QTest::newRow("both empty") << QString() << QString() << false;
}

void tst_datau::FindString()
{
    QFETCH(QString, St1);
    QFETCH(QString, St2);
    QFETCH(bool, found);
    QCOMPARE(::FindString(St1, St2), found);
}

void tst_datau::existsfileSeesRunningHost()
{
#ifdef Q_OS_WIN
    QSKIP("Starts a copy of /bin/sleep");
#else
    // A copy of sleep under another name gives a process whose name is known. The folder is
    // declared before the process object, so it is removed last.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString exe = dir.filePath(u"HOSTORA.EXE"_s);
    QVERIFY(QFile::copy(u"/bin/sleep"_s, exe));
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner));

    QProcess host;
    host.start(exe, {u"60"_s});
    QVERIFY(host.waitForStarted());
    // The three answers are stored first and checked only after the process is killed, so a failed
    // check cannot leave it running.
    const bool seen = existsfile(u"Hostora.exe"_s);
    const bool seenUpper = existsfile(u"HOSTORA.EXE"_s);
    // The name as started (argv[0], the whole path here) counts too, in any letter case.
    const bool seenByPath = existsfile(exe.toLower());
    host.kill();
    host.waitForFinished();
    QVERIFY(seen);
    QVERIFY(seenUpper);
    QVERIFY(seenByPath);
    QVERIFY(!existsfile(u"HOSTORA"_s)); // the extension is part of the name
#endif
}

void tst_datau::existsfileUnknownName()
{
    QVERIFY(!existsfile(u"NobodyRunsThis-7f3c.exe"_s));
    QVERIFY(!existsfile(QString()));
}

void tst_datau::workingFolderPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("temp") << QString();
    QTest::newRow("root") << QDir::rootPath();
}

void tst_datau::workingFolderPath()
{
    QFETCH(QString, folder);
    QTemporaryDir temp;
    // An empty folder stands for the temporary one, whose path is known only while the test runs.
    const QString target = folder.isEmpty() ? temp.path() : folder;
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(target));
    const QString path = ::workingFolderPath();
    QDir::setCurrent(saved);
    // The temporary path may lead through a symbolic link while the current directory is reported
    // resolved, so the canonical path is compared.
    const QString expected =
        QDir::toNativeSeparators(QDir(target).canonicalPath()) + QDir::separator();
    QCOMPARE(path, expected);
    // The separator is added even where the path already ends in one: "/" becomes "//".
    if (folder == QDir::rootPath())
        QCOMPARE(path, QDir::toNativeSeparators(QDir::rootPath()) + QDir::separator());
}

QTEST_APPLESS_MAIN(tst_datau)
#include "tst_datau.moc"
