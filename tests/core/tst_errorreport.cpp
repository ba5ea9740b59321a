/*
 * Checks how raw database error texts become a numbered report in English and Persian, how reports
 * are written to the log, and how they reach the handlers. Translation rests on two text files
 * read side by side: the first English line contained in an error picks the Persian line at the
 * same position. Most tests write small lists into a temporary folder, so each case controls its
 * own matching. The last test uses the installed lists instead and feeds them texts in the form
 * the drivers give. File failures are expected as std::runtime_error from the building and saving
 * functions, but as a handler call from reportDatabaseError.
 */
#include "base/datau.h"
#include "base/errorreport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The answer when no list line fits. Strings are compared code point by code point, and this one
// is spelled with the Arabic yeh (ي); typing the Persian ی instead would make the checks fail.
const QString kUnknown = u"خطاي ناشناخته"_s;

// Opens without text mode, so CR LF and byte-order marks reach the disk exactly as given. The file
// is closed when the function returns, which puts the content in place before the code under test
// reads it.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.write(bytes);
}

// Returns an empty array when the file can't be opened, so callers can't tell that from an empty
// file.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Ends every line with a line feed, the last one too. An empty string in the list therefore
// becomes a real empty line, which the empty-fragment case relies on.
QByteArray lines(const QStringList &list)
{
    QByteArray bytes;
    for (const QString &line : list)
        bytes += line.toUtf8() + '\n';
    return bytes;
}

// Builds the exact bytes one log entry should have. For "1 - x" and "1 - y" that is the English
// heading, "1 - x", the Persian heading, "1 - y" and a rule of 100 dashes, each on its own line.
QByteArray entryBytes(const QStringList &english, const QStringList &persian)
{
    return "English Errors:\n" + lines(english) + "Persian Errors:\n" + lines(persian) +
           QByteArray(100, '-') + '\n';
}

} // namespace

class TestErrorReport : public QObject
{
    Q_OBJECT

private slots:
    void translation_data();
    void translation();
    void missingListNamesTheFile_data();
    void missingListNamesTheFile();
    void newestEntryFirst();
    void unwritableLogIsAnError();
    void reportGoesToTheHandlers();
    void shippedListsTranslateDriverTexts_data();
    void shippedListsTranslateDriverTexts();
};

void TestErrorReport::translation_data()
{
    QTest::addColumn<QByteArray>("englishFile");
    QTest::addColumn<QByteArray>("persianFile");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("english");
    QTest::addColumn<QStringList>("persian");

    const QByteArray en = lines({u"UNIQUE constraint failed"_s, u"database is locked"_s});
    const QByteArray fa = lines({u"اطلاعات تکراري است"_s, u"اطلاعات قفل است"_s});

    // The list line needs to be only a part of the error. The English side of the report keeps the
    // full driver text, table and column included, and numbering starts at 1.
    QTest::newRow("two errors numbered")
        << en << fa
        << QStringList{u"UNIQUE constraint failed: Ticketdb.Ticknum"_s, u"database is locked"_s}
        << QStringList{u"1 - UNIQUE constraint failed: Ticketdb.Ticknum"_s,
                       u"2 - database is locked"_s}
        << QStringList{u"1 - اطلاعات تکراري است"_s, u"2 - اطلاعات قفل است"_s};
    // Both lines occur in "database is locked", and the one nearer the top decides, so the result
    // is the first Persian line. In a list, a specific fragment therefore has to stand above a
    // more general one.
    QTest::newRow("nearer line wins")
        << lines({u"locked"_s, u"database is locked"_s}) << lines({u"عمومي"_s, u"خاص"_s})
        << QStringList{u"database is locked"_s} << QStringList{u"1 - database is locked"_s}
        << QStringList{u"1 - عمومي"_s};
    QTest::newRow("english longer than persian")
        << lines({u"UNIQUE constraint failed"_s, u"database is locked"_s}) << lines({u"تکراري"_s})
        << QStringList{u"database is locked"_s} << QStringList{u"1 - database is locked"_s}
        << QStringList{u"1 - "_s + kUnknown};
    QTest::newRow("unknown") << en << fa << QStringList{u"disk I/O error"_s}
                             << QStringList{u"1 - disk I/O error"_s}
                             << QStringList{u"1 - "_s + kUnknown};
    QTest::newRow("case matters") << en << fa << QStringList{u"Database is Locked"_s}
                                  << QStringList{u"1 - Database is Locked"_s}
                                  << QStringList{u"1 - "_s + kUnknown};
    QTest::newRow("empty fragment matches any text")
        << lines({QString(), u"database is locked"_s}) << lines({u"همه"_s, u"قفل"_s})
        << QStringList{u"database is locked"_s, QString()}
        << QStringList{u"1 - database is locked"_s, u"2 - "_s}
        << QStringList{u"1 - همه"_s, u"2 - "_s + kUnknown};
    // Without removing the mark and the carriage returns, the first fragment would begin with an
    // invisible character and the others would end in one, so nothing would match.
    QTest::newRow("CR LF and byte-order mark")
        << QByteArray("\xEF\xBB\xBFUNIQUE constraint failed\r\ndatabase is locked\r\n")
        << QByteArray("\xEF\xBB\xBF") + u"تکراري\r\nقفل\r\n"_s.toUtf8()
        << QStringList{u"database is locked"_s} << QStringList{u"1 - database is locked"_s}
        << QStringList{u"1 - قفل"_s};
    QTest::newRow("no errors") << en << fa << QStringList() << QStringList() << QStringList();
    // A Persian line names what the English one names in double quotes (a server, a file),
    // left to right inside the Persian text; without a name the place is left out.
    const QByteArray named = lines({u"could not be written"_s});
    const QByteArray namedFa = lines({u"فايل %1 نوشته نشد"_s});
    // The quoted path takes the place of %1, set in guillemets with a left-to-right mark on each
    // side so that its slashes and dots keep their order within Persian text.
    QTest::newRow("named file")
        << named << namedFa << QStringList{u"The file \"/var/db/x.db\" could not be written."_s}
        << QStringList{u"1 - The file \"/var/db/x.db\" could not be written."_s}
        << QStringList{u"1 - فايل «\u200E/var/db/x.db\u200E» نوشته نشد"_s};
    // Together with %1 one of the two spaces around it goes as well, leaving a single space
    // between the words.
    QTest::newRow("nothing named")
        << named << namedFa << QStringList{u"The file could not be written."_s}
        << QStringList{u"1 - The file could not be written."_s}
        << QStringList{u"1 - فايل نوشته نشد"_s};
}

void TestErrorReport::translation()
{
    QFETCH(QByteArray, englishFile);
    QFETCH(QByteArray, persianFile);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, english);
    QFETCH(QStringList, persian);

    QTemporaryDir dir;
    writeFile(dir.filePath(u"EErrorList.txt"_s), englishFile);
    writeFile(dir.filePath(u"FErrorList.txt"_s), persianFile);
    // The folder is passed with its closing slash, in the same form as cur.apppath is set further
    // down.
    const ErrorReport report = buildErrorReport(errors, dir.path() + u'/');
    QCOMPARE(report.english, english);
    QCOMPARE(report.persian, persian);
}

void TestErrorReport::missingListNamesTheFile_data()
{
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("missing");
    QTest::newRow("persian list") << u"EErrorList.txt"_s << u"FErrorList.txt"_s;
    QTest::newRow("english list") << u"FErrorList.txt"_s << u"EErrorList.txt"_s;
}

void TestErrorReport::missingListNamesTheFile()
{
    QFETCH(QString, present);
    QFETCH(QString, missing);

    QTemporaryDir dir;
    // The list that exists holds a line matching the error, so the absent list is the one thing
    // that can go wrong.
    writeFile(dir.filePath(present), "x\n");
    try {
        buildErrorReport({u"x"_s}, dir.path() + u'/');
        QFAIL("a missing list must be an error");
    } catch (const std::runtime_error &e) {
        // The message has to name the absent file, so that whoever reads it knows which list to
        // restore.
        QVERIFY2(QString::fromUtf8(e.what()).contains(missing), e.what());
    }
}

// The first save creates the log. The second has to put its entry in front and keep the earlier
// bytes unchanged, which the comparison of the whole file shows.
void TestErrorReport::newestEntryFirst()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(u"Errors.Log"_s);
    const ErrorReport first{{u"1 - database is locked"_s}, {u"1 - اطلاعات قفل است"_s}};
    const ErrorReport second{{u"1 - a"_s, u"2 - b"_s}, {u"1 - الف"_s, u"2 - "_s + kUnknown}};

    saveErrorLogEntry(log, first);
    const QByteArray firstEntry = entryBytes(first.english, first.persian);
    QCOMPARE(readFile(log), firstEntry);

    saveErrorLogEntry(log, second);
    QCOMPARE(readFile(log), entryBytes(second.english, second.persian) + firstEntry);
}

void TestErrorReport::unwritableLogIsAnError()
{
    QTemporaryDir dir;
    // The subfolder is never created, so opening the log for writing fails. Saving must report
    // this and not create the folder on its own, which the last check confirms.
    const QString log = dir.filePath(u"missing-folder/Errors.Log"_s);
    try {
        saveErrorLogEntry(log, ErrorReport{{u"1 - x"_s}, {u"1 - y"_s}});
        QFAIL("saving into a missing folder must be an error");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"Errors.Log"_s), e.what());
    }
    QVERIFY(!QFile::exists(log));
}

void TestErrorReport::reportGoesToTheHandlers()
{
    QTemporaryDir dir;
    // The program folder is global state, so it is kept here and put back at the end for the tests
    // that follow.
    const QString saved = cur.apppath;
    cur.apppath = dir.path() + u'/';

    QList<ErrorReport> shown;
    QStringList failures;
    // Both handlers hold references to the local lists above. They are cleared at the end of the
    // test, since a later call would write into lists that no longer exist.
    setErrorReportHandler([&](const ErrorReport &report) { shown.append(report); });
    setErrorListFailureHandler([&](const QString &message) { failures.append(message); });

    // No lists in the program folder: the file error is shown, not the database error.
    reportDatabaseError({u"database is locked"_s});
    QCOMPARE(shown.size(), 0);
    QCOMPARE(failures.size(), 1);
    // Both lists are absent at this point, and the message has to name the Persian one.
    QVERIFY(failures.first().contains(u"FErrorList.txt"_s));

    writeFile(dir.filePath(u"EErrorList.txt"_s), "database is locked\n");
    writeFile(dir.filePath(u"FErrorList.txt"_s), u"قفل\n"_s.toUtf8());
    // The same error is reported again after the lists have appeared. It must now be translated,
    // so the earlier failure may not be remembered.
    reportDatabaseError({u"database is locked"_s});
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().persian, QStringList{u"1 - قفل"_s});

    setErrorReportHandler({});
    setErrorListFailureHandler({});
    cur.apppath = saved;
}

// Pins the wording and the line order of the installed lists. Since the first fitting line wins,
// rows named "before" guard a specific line against a general one: moving the general line up
// would change the message a user sees.
void TestErrorReport::shippedListsTranslateDriverTexts_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("persian");

    // One message shared by three rows: each database words a duplicate key differently, yet the
    // user should read the same sentence.
    const QString duplicate = u"اطلاعات تکراري است؛ رکوردي با همين کليد قبلا ثبت شده است"_s;
    const QString locked = u"اطلاعات در دست کاربر ديگري است؛ کمي بعد دوباره سعي کنيد"_s;
    QTest::newRow("sqlite unique")
        << u"UNIQUE constraint failed: Ticketdb.Tkind, Ticketdb.Ticknum Unable to fetch row"_s
        << duplicate;
    // The text spans several lines and carries a detail and a code after the part that matters;
    // matching a fragment makes these extras harmless.
    QTest::newRow("postgres unique")
        << u"ERROR:  duplicate key value violates unique constraint \"ticketdb_pkey\"\nDETAIL:  Key (tkind, ticknum)=(IR, 5) already exists.\n(23505) QPSQL: Unable to create query"_s
        << duplicate;
    QTest::newRow("sql server primary key")
        << u"[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_Ticketdb'. Cannot insert duplicate key in object 'dbo.Ticketdb'."_s
        << duplicate;
    QTest::newRow("sqlite locked") << u"database is locked Unable to fetch row"_s << locked;
    QTest::newRow("another station kept the lock")
        << u"Another station is recording in the stock; nothing was written. Try again."_s
        << u"ايستگاه ديگري در حال ثبت در انبار است؛ چيزي ثبت نشد، دوباره تلاش کنيد"_s;
    QTest::newRow("postgres lock timeout")
        << u"ERROR:  canceling statement due to lock timeout"_s << locked;
    // This text also contains the word timeout. It has to get the login message and not the one
    // about a record in use, which the lock timeout in an earlier row gets.
    QTest::newRow("login timeout before any timeout")
        << u"[FreeTDS][SQL Server]Login timeout expired"_s
        << u"مهلت ورود به سرور پايگاه داده به پايان رسيد"_s;
    QTest::newRow("server unavailable before generic connect")
        << u"[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist"_s
        << u"سرور پايگاه داده در دسترس نيست"_s;
    QTest::newRow("postgres refused")
        << u"could not connect to server: Connection refused\n\tIs the server running on host \"localhost\"?"_s
        << u"ارتباط با سرور پايگاه داده برقرار نشد"_s;
    QTest::newRow("login failed") << u"[FreeTDS][SQL Server]Login failed for user 'ravindo'."_s
                                  << u"نام کاربر يا رمز عبور پايگاه داده نادرست است"_s;
    QTest::newRow("conversion")
        << u"[FreeTDS][SQL Server]Error converting data type varchar to bigint."_s
        << u"نوع مقدار وارد شده نادرست است"_s;
    QTest::newRow("missing table") << u"[FreeTDS][SQL Server]Invalid object name 'Ticketdb'."_s
                                   << u"جدول مورد نظر در پايگاه داده وجود ندارد"_s;
    QTest::newRow("not null before does not exist")
        << u"ERROR:  null value in column \"tkind\" of relation \"ticketdb\" violates not-null constraint"_s
        << u"مقدار يکي از فيلدهاي اجباري خالي است"_s;
}

void TestErrorReport::shippedListsTranslateDriverTexts()
{
    QFETCH(QString, error);
    QFETCH(QString, persian);

    // The folder is a string literal set when the test is built, as QStringLiteral requires.
    const QString folder = QStringLiteral(QUILLON_INSTALL_DIR) + u'/';
    const ErrorReport report = buildErrorReport({error}, folder);
    QCOMPARE(report.persian, QStringList{u"1 - "_s + persian});

    // The lists are line-aligned and hold no empty line (which would match every error).
    const QList<QByteArray> en = readFile(folder + u"EErrorList.txt"_s).split('\n');
    const QList<QByteArray> fa = readFile(folder + u"FErrorList.txt"_s).split('\n');
    // A line added to one list alone would shift the translations after it, so the line counts
    // must agree.
    QCOMPARE(en.size(), fa.size());
    // The last piece is left out because a closing line feed yields an empty one: "a\nb\n" splits
    // into a, b and an empty piece, and the loop looks at the first two. Trimming makes a line
    // holding just a carriage return or blanks count as empty too.
    for (qsizetype i = 0; i + 1 < en.size(); ++i)
        QVERIFY(!en.at(i).trimmed().isEmpty() && !fa.at(i).trimmed().isEmpty());
}

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
