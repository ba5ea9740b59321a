/*
 * Checks how TIniFile reads and writes ini files, down to the exact bytes on disk. A test puts raw
 * bytes at m_path with writeFile(), opens a TIniFile on the path it returns, and then asks the
 * object for values or compares the file's bytes through readFile(). Because readFile() goes round
 * the object, a write has to be on disk by the time its call returns. All tests share one path,
 * which init() clears before each test and data row, so none depends on what another left.
 */
#include "base/inifile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The host's hand-off as a Windows host writes it, with a Persian user name.
static const QString handOff = u"; written by the host\r\n"
                               "[Last]\r\n"
                               "path=C:\\Prog\\Hostora\\\r\n"
                               "  Server = DBSRV\\SQL2008  \r\n"
                               "userID=12\r\n"
                               "Activeuser=\u0639\u0644\u06cc \u0631\u0636\u0627\u06cc\u06cc\r\n"
                               "useradmin=True\r\n"
                               "\r\n"
                               "[Options]\r\n"
                               "AutoSaveError=1\r\n"_s;

class tst_inifile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsEveryEncoding_data();
    void readsEveryEncoding();
    void readRules_data();
    void readRules();
    void readNumbers_data();
    void readNumbers();
    void missingFile();
    void writeReplacesOnlyThatLine();
    void writeAddsKeyAndSection();
    void writeKeepsEncoding_data();
    void writeKeepsEncoding();
    void cp1256FallsBackToUtf8();
    void writeCreatesFile();
    void writeRefusesLineInjection_data();
    void writeRefusesLineInjection();
    void writeFailsInMissingFolder();

private:
    QString writeFile(const QByteArray &bytes);
    QByteArray readFile() const;

    // One folder serves the whole run and is deleted with the test object; m_path names the one
    // file in it that the tests rewrite.
    QTemporaryDir m_dir;
    QString m_path;
};

static QByteArray cp1256Bytes(const QString &text)
{
    // Independent of the reader: the few characters the fixture uses, from the code page chart.
    QByteArray out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x0639:
            out += char(0xDA);
            break;
        case 0x0644:
            out += char(0xE1);
            break;
        case 0x06CC:
            out += char(0xED);
            break; // Farsi yeh, written as Arabic yeh by 1256
        case 0x0631:
            out += char(0xD1);
            break;
        case 0x0636:
            out += char(0xD6);
            break;
        case 0x0627:
            out += char(0xC7);
            break;
        // Right for ASCII only. Another letter would be cut to its low byte, U+0686 to 0x86 where
        // the code page has 0x8D, so a fixture with new letters needs a case for each.
        default:
            out += char(c.unicode());
            break;
        }
    }
    return out;
}

// QTest calls this before every test function and every data row. The result of remove() is not
// checked, because the file is often not there yet.
void tst_inifile::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(u"Config.ini"_s);
    QFile::remove(m_path);
}

// Opening for writing empties an earlier file, and a short write counts as a failure. Failure is
// told by an empty path, since QVERIFY returns without a value and cannot be used in a function
// that returns one.
QString tst_inifile::writeFile(const QByteArray &bytes)
{
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return m_path;
}

// A file that cannot be opened reads as empty, which fails against the non-empty contents the
// tests expect.
QByteArray tst_inifile::readFile() const
{
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void tst_inifile::readsEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("user");
    const QString user = u"\u0639\u0644\u06cc \u0631\u0636\u0627\u06cc\u06cc"_s;
    // These encoders write no byte order mark unless asked to, so the rows put it in front by
    // hand.
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    QTest::newRow("utf-8") << handOff.toUtf8() << user;
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" + handOff.toUtf8()) << user;
    QTest::newRow("utf-16 le") << QByteArray("\xFF\xFE" + QByteArray(le(handOff))) << user;
    QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF" + QByteArray(be(handOff))) << user;
    // The code page has no Farsi yeh; a Windows host writes the Arabic yeh (0xED) there.
    QTest::newRow("cp1256") << cp1256Bytes(handOff) << QString(user).replace(u'\u06cc', u'\u064a');
}

void tst_inifile::readsEveryEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, user);
    // One set of expectations serves all encodings. The defaults passed below differ from the
    // expected values, so a key that was not found cannot pass for one that was read.
    TIniFile ini(writeFile(bytes));
    QCOMPARE(ini.ReadString(u"Last"_s, u"Activeuser"_s, u"-"_s), user);
    QCOMPARE(ini.ReadString(u"Last"_s, u"path"_s, u"-"_s), u"C:\\Prog\\Hostora\\"_s);
    QCOMPARE(ini.ReadInteger(u"Last"_s, u"userID"_s, -1), 12);
    QCOMPARE(ini.ReadBool(u"Options"_s, u"AutoSaveError"_s, false), true);
}

void tst_inifile::readRules_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // "<def>" when the default comes back
    QTest::newRow("backslashes as written") << u"Last"_s << u"path"_s << u"C:\\Prog\\Hostora\\"_s;
    // This line follows the path that ends in a backslash, so the row also shows that a trailing
    // backslash does not join two lines.
    QTest::newRow("blanks trimmed") << u"Last"_s << u"Server"_s << u"DBSRV\\SQL2008"_s;
    QTest::newRow("section any case") << u"LAST"_s << u"userID"_s << u"12"_s;
    QTest::newRow("key any case") << u"last"_s << u"USERID"_s << u"12"_s;
    // A key with nothing after the equals sign is present: it gives an empty string, not the
    // default.
    QTest::newRow("empty value") << u"Last"_s << u"log"_s << u""_s;
    QTest::newRow("missing key") << u"Last"_s << u"Dbname"_s << u"<def>"_s;
    QTest::newRow("missing section") << u"Other"_s << u"path"_s << u"<def>"_s;
    // The key exists under [Last], so a search that ran past its section would find it.
    QTest::newRow("key of another section") << u"Options"_s << u"path"_s << u"<def>"_s;
    // The text has this key behind a semicolon twice, once at the start of the line and once
    // indented; neither may count.
    QTest::newRow("commented out") << u"Last"_s << u"Dbname2"_s << u"<def>"_s;
    QTest::newRow("first of two") << u"Last"_s << u"twice"_s << u"first"_s;
    // Only the first equals sign divides key from value: conn=a=b;c=d gives a=b;c=d, and the
    // semicolon inside a value starts no comment.
    QTest::newRow("equals in value") << u"Last"_s << u"conn"_s << u"a=b;c=d"_s;
    QTest::newRow("quotes kept") << u"Last"_s << u"quoted"_s << u"\"x\""_s;
}

void tst_inifile::readRules()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray text = "[Last]\n"
                            "path=C:\\Prog\\Hostora\\\n"
                            "\tServer =  DBSRV\\SQL2008 \t\n"
                            "userID=12\n"
                            "log=\n"
                            ";Dbname2=commented\n"
                            "  ; Dbname2=indented comment\n"
                            "twice=first\n"
                            "twice=second\n"
                            "conn=a=b;c=d\n"
                            "quoted=\"x\"\n"
                            "[Options]\n"
                            "AutoSaveError=0\n";
    TIniFile ini(writeFile(text));
    const QString got = ini.ReadString(section, key, u"<def>"_s);
    QCOMPARE(got, value);
    // Both calls must agree on what is present. For log, ReadString gives an empty string and
    // ValueExists true; for Dbname, the marker comes back and ValueExists is false.
    QCOMPARE(ini.ValueExists(section, key), value != u"<def>"_s);
}

// A value counts as a number only as a whole, hexadecimal included: 0x10 gives 16, while 12abc
// gives the default -7 and not 12. A bool is that number tested against zero.
void tst_inifile::readNumbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("integer"); // with default -7
    // Each value is read with both defaults. A number gives the same answer twice, as 2 gives true
    // and true; text that is no number follows the default, so even the word True reads as false
    // when the default is false.
    QTest::addColumn<bool>("boolWithTrueDefault");
    QTest::addColumn<bool>("boolWithFalseDefault");
    QTest::newRow("0") << u"0"_s << 0 << false << false;
    QTest::newRow("1") << u"1"_s << 1 << true << true;
    QTest::newRow("2") << u"2"_s << 2 << true << true;
    QTest::newRow("-1") << u"-1"_s << -1 << true << true;
    QTest::newRow("hex") << u"0x10"_s << 16 << true << true;
    QTest::newRow("True") << u"True"_s << -7 << true << false;
    QTest::newRow("yes") << u"yes"_s << -7 << true << false;
    QTest::newRow("12abc") << u"12abc"_s << -7 << true << false;
    QTest::newRow("empty") << u""_s << -7 << true << false;
}

void tst_inifile::readNumbers()
{
    QFETCH(QString, value);
    QFETCH(int, integer);
    QFETCH(bool, boolWithTrueDefault);
    QFETCH(bool, boolWithFalseDefault);
    TIniFile ini(writeFile((u"[S]\r\nk="_s + value + u"\r\n"_s).toUtf8()));
    QCOMPARE(ini.ReadInteger(u"S"_s, u"k"_s, -7), integer);
    QCOMPARE(ini.ReadBool(u"S"_s, u"k"_s, true), boolWithTrueDefault);
    QCOMPARE(ini.ReadBool(u"S"_s, u"k"_s, false), boolWithFalseDefault);
}

// A file that does not exist behaves like an empty one: reads give the defaults and no key is
// present.
void tst_inifile::missingFile()
{
    TIniFile ini(m_dir.filePath(u"absent.ini"_s));
    QCOMPARE(ini.ReadString(u"Last"_s, u"path"_s, u"d"_s), u"d"_s);
    QCOMPARE(ini.ReadInteger(u"Last"_s, u"userID"_s, 5), 5);
    QVERIFY(!ini.ValueExists(u"Last"_s, u"path"_s));
}

void tst_inifile::writeReplacesOnlyThatLine()
{
    TIniFile ini(writeFile(handOff.toUtf8()));
    // Section and key are found in any case, but the line is written back with the caller's
    // spelling of the key. The header stays [Options], and false is stored as 0.
    QVERIFY(ini.WriteBool(u"options"_s, u"autosaveerror"_s, false));
    QCOMPARE(readFile(),
             QString(handOff).replace(u"AutoSaveError=1"_s, u"autosaveerror=0"_s).toUtf8());
    // The blanks around the number must not keep it from being read back as 13.
    QVERIFY(ini.WriteString(u"Last"_s, u"userID"_s, u" 13 "_s));
    QCOMPARE(ini.ReadInteger(u"Last"_s, u"userid"_s, 0), 13);
    QCOMPARE(ini.ReadString(u"Last"_s, u"path"_s, {}), u"C:\\Prog\\Hostora\\"_s);
    // The comment line, the header and the CRLF line ends before the changed lines must survive
    // both writes.
    QVERIFY(readFile().startsWith("; written by the host\r\n[Last]\r\npath="));
}

void tst_inifile::writeAddsKeyAndSection()
{
    TIniFile ini(writeFile("[Last]\nuserID=1\n\n[Other]\nx=1\n"));
    // At the end of the file this key would belong to [Other], so where it is put decides whether
    // it can be read back from [Last].
    QVERIFY(ini.WriteString(u"Last"_s, u"Dbname"_s, u"Ravindo2010"_s));
    QVERIFY(ini.WriteInteger(u"Options"_s, u"AutoSaveError"_s, 1));
    // The new key joins the end of its own section, before the blank separator; a new section
    // goes to the end; the file's LF line ends are kept.
    QCOMPARE(readFile(), QByteArray("[Last]\nuserID=1\nDbname=Ravindo2010\n\n[Other]\nx=1\n"
                                    "[Options]\nAutoSaveError=1\n"));
}

void tst_inifile::writeKeepsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The bytes the file must still begin with after a write, chosen to show its encoding.
    QTest::addColumn<QByteArray>("prefix");
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    // Uses no Farsi yeh, which the code page would give back as Arabic yeh; these three letters
    // come back unchanged from every encoding.
    const QString text = u"[Last]\r\nActiveuser=\u0639\u0644\u0627\r\n"_s;
    QTest::newRow("utf-8") << text.toUtf8() << QByteArray("[Last]");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF" + text.toUtf8())
                               << QByteArray("\xEF\xBB\xBF[");
    // The length is given because the bytes hold a zero, at which a plain C string would end.
    QTest::newRow("utf-16 le") << QByteArray("\xFF\xFE" + QByteArray(le(text)))
                               << QByteArray("\xFF\xFE[\0", 4);
    QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF" + QByteArray(be(text)))
                               << QByteArray("\xFE\xFF\0[", 4);
    // Without a byte order mark only the letters tell the code page from UTF-8, so the prefix runs
    // on through their three single bytes.
    QTest::newRow("cp1256") << cp1256Bytes(text) << QByteArray("[Last]\r\nActiveuser=\xDA\xE1\xC7");
}

void tst_inifile::writeKeepsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, prefix);
    TIniFile ini(writeFile(bytes));
    const QString name = u"\u0631\u0636\u0627"_s; // fits cp1256 too
    QVERIFY(ini.WriteString(u"Last"_s, u"Server"_s, name));
    const QByteArray written = readFile();
    QVERIFY2(written.startsWith(prefix), written.toHex().constData());
    // The old value is read again as well: a new line in another encoding than the rest would
    // spoil one of the two names.
    QCOMPARE(ini.ReadString(u"Last"_s, u"Activeuser"_s, {}), u"\u0639\u0644\u0627"_s);
    QCOMPARE(ini.ReadString(u"Last"_s, u"Server"_s, {}), name);
}

void tst_inifile::cp1256FallsBackToUtf8()
{
    TIniFile ini(writeFile(cp1256Bytes(u"[Last]\r\nActiveuser=\u0639\u0644\u0627\r\n"_s)));
    // U+0686 fits the code page, U+4E2D does not: the whole file becomes UTF-8, nothing lost.
    QVERIFY(ini.WriteString(u"Last"_s, u"a"_s, u"\u0686"_s));
    // The new key is the last line, so the file ends with its value and CRLF. One byte, 0x8D,
    // shows that the file is still in the code page; UTF-8 would need two, DA 86.
    QCOMPARE(readFile().right(3), QByteArray("\x8D\r\n"));
    QVERIFY(ini.WriteString(u"Last"_s, u"b"_s, u"\u4E2D"_s));
    // The letters already in the file are converted along with the new one, and no byte order mark
    // is added.
    QCOMPARE(readFile(),
             u"[Last]\r\nActiveuser=\u0639\u0644\u0627\r\na=\u0686\r\nb=\u4E2D\r\n"_s.toUtf8());
    // Read through the same object, which has to follow the change of encoding it made itself.
    QCOMPARE(ini.ReadString(u"Last"_s, u"Activeuser"_s, {}), u"\u0639\u0644\u0627"_s);
}

// init() has removed the file, so the write makes it, with CRLF line ends, no byte order mark and
// no blank line before the section.
void tst_inifile::writeCreatesFile()
{
    TIniFile ini(m_path);
    QVERIFY(ini.WriteString(u"Options"_s, u"AutoSaveError"_s, u"1"_s));
    QCOMPARE(readFile(), QByteArray("[Options]\r\nAutoSaveError=1\r\n"));
}

void tst_inifile::writeRefusesLineInjection_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as given, this would put a useradmin line ahead of the one in the hand-off, and the
    // first of two keys is the one that is read.
    QTest::newRow("value with line") << u"Last"_s << u"Server"_s << u"x\r\nuseradmin=1"_s;
    QTest::newRow("value with LF") << u"Last"_s << u"Server"_s << u"x\n[Last]"_s;
    // The line would become useradmin=1=x, which reads as the key useradmin with the value 1=x.
    QTest::newRow("key with =") << u"Last"_s << u"useradmin=1"_s << u"x"_s;
    // The line would be ;x=x, a comment, so the value could not be read back.
    QTest::newRow("key as comment") << u"Last"_s << u";x"_s << u"x"_s;
    QTest::newRow("empty key") << u"Last"_s << u""_s << u"x"_s;
    QTest::newRow("section with ]") << u"Last]x"_s << u"k"_s << u"x"_s;
    QTest::newRow("section with line") << u"A\nB"_s << u"k"_s << u"x"_s;
}

void tst_inifile::writeRefusesLineInjection()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TIniFile ini(writeFile(handOff.toUtf8()));
    QVERIFY(!ini.WriteString(section, key, value));
    // A refusal must leave the file byte for byte as it was, besides returning false.
    QCOMPARE(readFile(), handOff.toUtf8());
}

// A missing file is created, but missing folders are not: the write returns false.
void tst_inifile::writeFailsInMissingFolder()
{
    TIniFile ini(m_dir.filePath(u"no/such/folder/Config.ini"_s));
    QVERIFY(!ini.WriteString(u"Options"_s, u"AutoSaveError"_s, u"1"_s));
}

// Runs without an application object; these tests only read and write files and need no event
// loop.
QTEST_APPLESS_MAIN(tst_inifile)
#include "tst_inifile.moc"
