/*
 * Checks how a connection is configured, opened and reported on, and how its write transactions
 * behave on each test backend. The first tests need no stored data: they compare connection
 * strings, filtered messages, split provider errors and settings read from ini files with expected
 * values. The openConnection tests prepare a program folder, catch the error reports through a
 * handler and then look at the globals MainCon, DataMod and cur. The transaction tests use one or
 * two connections to the same database, and there the order of taking the lock, writing and
 * committing is what is being tested.
 */
#include "support/dbfixture.h"

#include "base/datau.h"
#include "base/errorreport.h"
#include "base/inifile.h"
#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/transaction.h"

#include <QFile>
#include <QSemaphore>
#include <QSqlError>
#include <QtTest>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Reads an ODBC connection string as a driver manager does: "key=value" pairs separated by
// ";", a value in braces runs to the closing brace, and "}}" inside stands for "}".
QList<std::pair<QString, QString>> parseOdbc(const QString &s, bool *ok)
{
    QList<std::pair<QString, QString>> pairs;
    *ok = true;
    qsizetype i = 0;
    while (i < s.size()) {
        // A key runs to the next equals sign. Text left over without one makes the string invalid,
        // and the pairs read so far are still returned.
        const qsizetype eq = s.indexOf(u'=', i);
        if (eq < 0) {
            *ok = false;
            break;
        }
        const QString key = s.mid(i, eq - i);
        QString value;
        qsizetype j = eq + 1;
        // A brace quotes a value only when it comes directly after the equals sign; elsewhere it
        // is an ordinary character.
        if (j < s.size() && s.at(j) == u'{') {
            ++j;
            for (;;) {
                // The string ended inside the braces, so the unfinished pair is left out of the
                // result.
                if (j >= s.size()) {
                    *ok = false;
                    return pairs;
                }
                if (s.at(j) == u'}') {
                    // Must be tested before the closing brace is accepted. For {p}}w} the loop
                    // takes p, turns the doubled brace into one, takes w and stops at the last
                    // brace, giving p}w.
                    if (j + 1 < s.size() && s.at(j + 1) == u'}') {
                        value += u'}';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += s.at(j++);
            }
            // After a closing brace only a separator or the end may follow. A badly escaped value
            // shows up here, because its first lone brace ends it too early.
            if (j < s.size() && s.at(j) != u';')
                *ok = false;
        } else {
            const qsizetype semi = s.indexOf(u';', j);
            // A length of -1 makes mid take the rest of the string, for a last value without a
            // separator.
            value = s.mid(j, semi < 0 ? -1 : semi - j);
            j = semi < 0 ? s.size() : semi;
        }
        pairs.append({key, value});
        // j stands on the separator or at the end of the string, so this either reaches the next
        // key or ends the loop.
        i = j + 1;
    }
    return pairs;
}

// Replaces the whole content, as UTF-8. Writing an empty text returns 0 and still counts as
// success; the file is closed when the function returns.
bool writeFile(const QString &fileName, const QString &text)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// Reads the first column of the first row as a number. It uses its own dataset on the given
// connection, so within a transaction it sees that connection's uncommitted rows and leaves
// DataMod->query alone.
qint64 scalar(TConnection *c, const QString &sql)
{
    TDataSet ds(c);
    ds.setSQL(sql);
    ds.open();
    return ds.field(0).toLongLong();
}

} // namespace

// The tests share the process globals cur, MainCon and the error report handler. A test that
// changes cur or the handler puts it back before its first check, because a failed check returns
// at once.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void odbcValuesCannotAddKeys_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << u"db01\\STOCK"_s << u"sa"_s << u"secret"_s;
        // Joined in without quoting, these values would be read as further Trusted_Connection and
        // UID pairs.
        QTest::newRow("semicolon and key")
            << u"db01;Trusted_Connection=yes"_s << u"sa"_s << u"x;UID=admin"_s;
        // The password tries to close the braces and begin a second PWD. It stays one value only
        // if each closing brace in it is doubled.
        QTest::newRow("closing brace") << u"db01"_s << u"sa}"_s << u"p}w};PWD={x}"_s;
        QTest::newRow("opening brace and quote") << u"'db01'"_s << u"{sa"_s << u"{'\"=;"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    // A round trip: the string is built from the settings, read back by parseOdbc, and must yield
    // the same values under the same seven keys.
    void odbcValuesCannotAddKeys()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        ConnectionSettings s;
        s.backend = Backend::SqlServer;
        s.server = server;
        s.user = user;
        s.password = password;
        // The database name itself holds a separator, a key and braces, so even the plain row
        // depends on quoting.
        s.database = u"Ravindo2010;Driver={evil}"_s;
        s.port = 1433;
        bool ok = false;
        const auto pairs = parseOdbc(TConnection::odbcConnectionString(s), &ok);
        QVERIFY(ok);
        QStringList keys;
        for (const auto &[key, value] : pairs)
            keys << key;
        // Comparing the whole list catches an added, missing, repeated or moved key, and makes the
        // fixed positions used below valid.
        QCOMPARE(keys, (QStringList{u"Driver"_s, u"Server"_s, u"Port"_s, u"Database"_s, u"UID"_s,
                                    u"PWD"_s, u"ClientCharset"_s}));
        // No driver was set in the settings, so this is the default name.
        QCOMPARE(pairs.at(0).second, u"FreeTDS"_s);
        QCOMPARE(pairs.at(1).second, server);
        QCOMPARE(pairs.at(2).second, u"1433"_s);
        QCOMPARE(pairs.at(3).second, s.database);
        QCOMPARE(pairs.at(4).second, user);
        QCOMPARE(pairs.at(5).second, password);
        QCOMPARE(pairs.at(6).second, u"UTF-8"_s);
    }

    void odbcFailureKeepsErrorsWithoutPassword()
    {
        ConnectionSettings s;
        s.backend = Backend::SqlServer;
        s.server = u"127.0.0.1"_s;
        s.port = 1; // nothing listens there
        s.database = u"Ravindo2010"_s;
        s.user = u"sa"_s;
        // The semicolon and brace have to be quoted in the connection string. The check below
        // looks for the part before them, which reads the same quoted or not.
        s.password = u"Pw-7x;q}z"_s;
        TConnection c(u"Odbc"_s);
        QVERIFY(!c.open(s));
        QVERIFY(!c.connected());
        // Without this, an empty list would pass the loop below with nothing checked.
        QVERIFY(!c.errors().isEmpty());
        for (const QString &e : c.errors()) {
            QVERIFY2(!e.contains(u"Pw-7x"_s), qPrintable(e));
            QVERIFY2(!e.isEmpty(), "an empty provider error");
        }
    }

    // Only the value of a password option is blanked, whatever the password is: a short or a
    // common one garbles no message and gives no piece of itself away.
    void passwordOptionsBlanked_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString closed = u"server closed the connection unexpectedly"_s;
        QTest::newRow("one letter, in a server message") << u"x"_s << closed << closed;
        QTest::newRow("one letter e") << u"e"_s << closed << closed;
        QTest::newRow("common word") << u"connection"_s << closed << closed;
        // The password occurs as a plain word, not as the value of an option, so the text must
        // come back unchanged.
        QTest::newRow("common word, Persian text")
            << u"the"_s << u"ارتباط با سرور the قطع شد"_s << u"ارتباط با سرور the قطع شد"_s;
        QTest::newRow("one letter as an option")
            << u"x"_s << u"host=db password=x port=5432"_s << u"host=db password=**** port=5432"_s;
        QTest::newRow("quoted option")
            << u"the"_s << u"password='the' user=sa"_s << u"password=**** user=sa"_s;
        // The backslash keeps the inner quote from ending the value. Stopping there would leave
        // the tail of the password in the message; the name in capitals and the blanks around the
        // equals sign must be kept.
        QTest::newRow("quoted with an escaped quote")
            << u"it's"_s << u"PASSWORD = 'it\\'s';"_s << u"PASSWORD = ****;"_s;
        // The semicolon inside the braces belongs to the value. Cutting at it would leave "pw}"
        // readable.
        QTest::newRow("odbc braces")
            << u"h1dden;pw"_s << u"PWD={h1dden;pw};UID=sa"_s << u"PWD=****;UID=sa"_s;
        QTest::newRow("odbc doubled brace") << u"p}w"_s << u"Pwd={p}}w}"_s << u"Pwd=****"_s;
        QTest::newRow("bare echo is the provider's own text")
            << u"h1dden"_s << u"login h1dden refused"_s << u"login h1dden refused"_s;
    }
    // The folder named in the settings is not meant to exist, and the result of opening is not
    // looked at. The opening only hands the connection settings with this password; the text under
    // test then goes in through setErrors and comes out through errors().
    void passwordOptionsBlanked()
    {
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ConnectionSettings s;
        s.backend = Backend::Sqlite;
        s.apppath = QDir::tempPath() + u'/';
        s.database = u"quillon-no-such-folder/x"_s;
        s.password = password;
        TConnection c(u"Echo"_s);
        c.open(s);
        c.setErrors({text});
        QCOMPARE(c.errors(), QStringList{expected});
    }

    // A real server's message about a failed opening reads whole with a one-letter password.
    void serverMessageReadsWhole()
    {
        if (!dbtest::postgresConfigured())
            QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");
        // Both passwords occur inside the expected message. Blanking by plain text search would
        // break it and leave asterisks, which the two checks below would notice.
        for (const QString &password : {u"e"_s, u"database"_s}) {
            ConnectionSettings s = dbtest::postgresServer(u"quillon_no_such_database"_s);
            s.password = password;
            TConnection c(u"Whole"_s);
            QVERIFY(!c.open(s));
            const QString all = c.errors().join(u'\n');
            QVERIFY2(all.contains(u"database \"quillon_no_such_database\" does not exist"_s),
                     qPrintable(all));
            QVERIFY2(!all.contains(u"****"_s), qPrintable(all));
        }
    }

    void providerErrorsSplit_data()
    {
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("databaseText");
        QTest::addColumn<QStringList>("expected");
        // A new record starts at the repeated pair of bracketed prefixes, and the blank between
        // the records is dropped.
        QTest::newRow("odbc records joined by blanks")
            << u"QODBC: Unable to connect"_s
            << u"[FreeTDS][SQL Server]Login failed for user 'sa'. [FreeTDS][SQL Server]Unable to connect to data source"_s
            << QStringList{u"[FreeTDS][SQL Server]Login failed for user 'sa'."_s,
                           u"[FreeTDS][SQL Server]Unable to connect to data source"_s};
        // A single bracketed name in the middle of a message starts no new record.
        QTest::newRow("brackets inside a message")
            << QString() << u"[FreeTDS][SQL Server]Invalid column name [Tnum] in #x."_s
            << QStringList{u"[FreeTDS][SQL Server]Invalid column name [Tnum] in #x."_s};
        // The empty lines at the end give no entries, the double blank inside the line stays, and
        // the driver text is left out because the database said something.
        QTest::newRow("lines")
            << u"QPSQL: Unable to connect"_s
            << u"connection to server failed: FATAL:  role \"x\" does not exist\n\n"_s
            << QStringList{u"connection to server failed: FATAL:  role \"x\" does not exist"_s};
        QTest::newRow("driver text when the database says nothing")
            << u"Driver not loaded"_s << QString() << QStringList{u"Driver not loaded"_s};
    }
    void providerErrorsSplit()
    {
        QFETCH(QString, driverText);
        QFETCH(QString, databaseText);
        QFETCH(QStringList, expected);
        const QSqlError error(driverText, databaseText, QSqlError::ConnectionError);
        // The static function and the exception built from the same error must agree, since
        // callers may use either.
        QCOMPARE(DbError::providerErrorsOf(error), expected);
        QCOMPARE(DbError(error).providerErrors(), expected);
    }

    void settingsFromFiles_data()
    {
        QTest::addColumn<QString>("config");   // null: no Config.ini
        QTest::addColumn<QString>("database"); // null: no Database.ini
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<int>("expectedBackend");
        QTest::addColumn<bool>("settingsError");
        // The password is written in encoded form, and the test expects the plain "s3cret" back in
        // the settings.
        const QString pg = u"[Database]\nBackend=Postgres\nUser=stock\nPassword="_s +
                           Encode(u"s3cret"_s) + u"\nPort=5433\nOdbcDriver=ODBC 18\n"_s;
        QTest::newRow("no files") << QString() << QString() << u"Ravindo2010"_s
                                  << int(Backend::Sqlite) << false;
        // A key that is present but empty gives the same default name as a missing file.
        QTest::newRow("empty name") << u"[Last]\nDbname=\n"_s << QString() << u"Ravindo2010"_s
                                    << int(Backend::Sqlite) << false;
        // Section and key are in lower case here and must still be found. The name comes from
        // Config.ini and the backend from Database.ini.
        QTest::newRow("name given") << u"[last]\ndbname=Stock1402\n"_s << pg << u"Stock1402"_s
                                    << int(Backend::Postgres) << false;
        // The backend falls back to SQLite, but the error text is filled, so a caller can tell
        // this from a real choice of SQLite.
        QTest::newRow("unknown backend")
            << u"[Last]\nDbname=S\n"_s << u"[Database]\nBackend=oracle\n"_s << u"S"_s
            << int(Backend::Sqlite) << true;
    }
    void settingsFromFiles()
    {
        QFETCH(QString, config);
        QFETCH(QString, database);
        QFETCH(QString, expectedName);
        QFETCH(int, expectedBackend);
        QFETCH(bool, settingsError);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        // Null and empty differ here: null leaves the file out.
        if (!config.isNull())
            QVERIFY(writeFile(folder + u"Config.ini"_s, config));
        if (!database.isNull())
            QVERIFY(writeFile(folder + u"Database.ini"_s, database));
        // The whole global is saved and put back before the first check below, so a failing check
        // cannot leave db01 behind for later tests.
        const current saved = cur;
        cur.server = u"db01"_s;
        const ConnectionSettings s = connectionSettingsFromFiles(folder);
        cur = saved;
        QCOMPARE(s.database, expectedName);
        QCOMPARE(int(s.backend), expectedBackend);
        QCOMPARE(!s.settingsError.isEmpty(), settingsError);
        // Neither file names a server; the value comes from cur.
        QCOMPARE(s.server, u"db01"_s);
        QCOMPARE(s.apppath, folder);
        if (s.backend == Backend::Postgres) {
            QCOMPARE(s.user, u"stock"_s);
            QCOMPARE(s.password, u"s3cret"_s);
            QCOMPARE(s.port, 5433);
            QCOMPARE(s.odbcDriver, u"ODBC 18"_s);
        }
    }

    void openConnectionReportsFailures_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("databaseIni"); // null: the test database's own settings
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("mentioned"); // a text the shown errors must hold
        // The check for leaks looks for the beginning of this text, so a changed value must still
        // start with "Wr0ng" or the check proves nothing.
        const QString secret = u"Wr0ng-Secret"_s;
        const QString port = qEnvironmentVariable("QUILLON_TEST_PG_PORT");
        QTest::newRow("sqlite: the program folder's database")
            << u"sqlite"_s << QString() << true << QString();
        QTest::newRow("sqlite: unknown backend")
            << u"sqlite"_s << u"[Database]\nBackend=oracle\nPassword="_s + Encode(secret) << false
            << u"oracle"_s;
        QTest::newRow("postgres: the program folder's database")
            << u"postgres"_s << QString() << true << QString();
        QTest::newRow("postgres: unknown login")
            << u"postgres"_s
            << u"[Database]\nBackend=postgres\nUser=no_such_login\nPassword="_s + Encode(secret) +
                   u"\nPort="_s + port
            << false << u"no_such_login"_s;
        QTest::newRow("postgres: no server")
            << u"postgres"_s
            << u"[Database]\nBackend=postgres\nUser=postgres\nPassword="_s + Encode(secret) +
                   u"\nPort=1"_s
            << false << u"Connection settings used: backend postgres, server 127.0.0.1, port 1"_s;
        // A settings file that says nothing usable leaves the defaults (SQLite in the program
        // folder); the program then finds no database there instead of starting an empty one,
        // and says which settings it tried and why.
        QTest::newRow("postgres: mistyped section")
            << u"postgres"_s
            << u"[Databse]\nBackend=postgres\nUser=postgres\nPassword="_s + Encode(secret) +
                   u"\nPort="_s + port
            << false << u"backend sqlite, database file"_s;
        // The literal carries its own length, so the zero character reaches the file instead of
        // ending the text.
        QTest::newRow("postgres: garbled file")
            << u"postgres"_s << u"\u0000\u00ff[Data\nBackend postgres"_s << false
            << u"no [Database] section"_s;
        QTest::newRow("postgres: no Database.ini")
            << u"postgres"_s << u"<none>"_s << false << u"Database.ini was not found"_s;
        QTest::newRow("postgres: no backend named")
            << u"postgres"_s << u"[Database]\nUser=postgres\nPort="_s + port << false
            << u"names no Backend: sqlite was assumed"_s;
    }
    // Runs openConnection as the program does, with the error reports collected in a list instead
    // of shown. A success must give no report; a failure must give exactly one that holds the
    // expected text and not the password.
    void openConnectionReportsFailures()
    {
        QFETCH(QString, backend);
        QFETCH(QString, databaseIni);
        QFETCH(bool, opens);
        QFETCH(QString, mentioned);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend,
                               opens ? dbtest::TestDatabase::Demo : dbtest::TestDatabase::Empty);
        // A failed removal fails the test, because the row would otherwise run with the fixture's
        // working settings.
        if (databaseIni == u"<none>"_s)
            QVERIFY(QFile::remove(db.folder() + u"Database.ini"_s));
        else if (!databaseIni.isNull())
            QVERIFY(writeFile(db.folder() + u"Database.ini"_s, databaseIni));

        QList<ErrorReport> shown;
        // The handler refers to a local list, so it has to be removed before this function
        // returns. That is done right after the call, ahead of the checks that may return early.
        setErrorReportHandler([&shown](const ErrorReport &report) { shown << report; });
        const bool result = openConnection();
        setErrorReportHandler({});

        QCOMPARE(result, opens);
        QCOMPARE(MainCon->connected(), opens);
        QCOMPARE(shown.size(), opens ? 0 : 1);
        if (opens) {
            // It reached the test database, with its demo installation, not a new empty one.
            QVERIFY(!cur.companycode.isEmpty());
            // Reading the company code back from paramdb and comparing it with cur shows that both
            // came from the same installation.
            DataMod->query->setSQL(u"select companycode, appver from paramdb"_s);
            QVERIFY_SQL(DataMod->query->open());
            QCOMPARE(DataMod->query->fieldByName(u"companycode"_s).toString(), cur.companycode);
            QCOMPARE(DataMod->query->fieldByName(u"appver"_s).toString(), u"12.4.4"_s);
            return;
        }
        const QString english = shown.first().english.join(u'\n');
        QVERIFY2(english.contains(mentioned), qPrintable(english));
        // The lines of a report are numbered from 1, also when there is only one.
        QVERIFY2(english.startsWith(u"1 - "_s), qPrintable(english));
        QVERIFY2(!english.contains(u"Wr0ng"_s), qPrintable(english));
        // The connection keeps its own error list beside the report, so the password is looked for
        // in both.
        QVERIFY(!MainCon->errors().join(u' ').contains(u"Wr0ng"_s));
        // Nothing was made where the program looked for its database.
        QCOMPARE(QDir(db.folder()).entryList({u"*.db"_s}).size(), backend == u"sqlite"_s ? 1 : 0);
    }

    // A database file that is not there is reported by its path, in both lists, and no empty
    // database is made in its place.
    void missingSqliteFileIsReported()
    {
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
        // Only the database name changes; the rest of the folder stays as the fixture made it.
        QVERIFY(TIniFile(db.folder() + u"Config.ini"_s)
                    .WriteString(u"Last"_s, u"Dbname"_s, u"Missing2010"_s));
        const QString file = db.folder() + u"Missing2010.db"_s;

        QList<ErrorReport> shown;
        setErrorReportHandler([&shown](const ErrorReport &report) { shown << report; });
        const bool result = openConnection();
        setErrorReportHandler({});

        QVERIFY(!result);
        QVERIFY(!MainCon->connected());
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(shown.size(), 1);
        // The file by its path, then the settings it was looked for with.
        const QStringList english = shown.first().english;
        QCOMPARE(english.size(), 2);
        // The report shows the path with the platform's own separators, so the expected text is
        // converted in the same way.
        QCOMPARE(english.first(),
                 u"1 - database file not found: "_s + QDir::toNativeSeparators(file));
        QVERIFY2(english.last().startsWith(u"2 - Connection settings used"_s),
                 qPrintable(english.last()));
        // The Persian line names the problem without the path, which only the English list
        // carries.
        QCOMPARE(shown.first().persian.first(), u"1 - فايل پايگاه داده پيدا نشد"_s);
    }

    void rollbackLeavesNothing_data() { dbtest::addBackendColumn(); }
    // Tries the three ways a transaction can end: left by an exception, rolled back by call, and
    // committed. The row count after each shows what was kept.
    void rollbackLeavesNothing()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
        TConnection *c = db.connection();
        const QString insert =
            u"insert into Tickserialdb (artid, artkind, Tickfnum, Ticklnum) values (:id, 21, 1, 5)"_s;
        try {
            // When the second insert throws, tx is destroyed on the way to the handler without a
            // commit. The count of 0 after the block shows that this alone undoes the first
            // insert.
            WriteTransaction tx(c);
            DataMod->CommandTmp->execute(insert, {{u"id"_s, 1}});
            QCOMPARE(scalar(c, u"select count(*) from Tickserialdb"_s), 1); // seen inside
            DataMod->CommandTmp->execute(insert, {{u"id"_s, 1}}); // the unique key refuses it
            QFAIL("a second movement with the same id was stored");
        } catch (const DbError &) {
        }
        QVERIFY_SQL(QCOMPARE(scalar(c, u"select count(*) from Tickserialdb"_s), 0));
        {
            // The inner scope destroys tx before the count is read and before the next transaction
            // starts.
            WriteTransaction tx(c);
            DataMod->CommandTmp->execute(insert, {{u"id"_s, 2}});
            tx.rollback();
        }
        QVERIFY_SQL(QCOMPARE(scalar(c, u"select count(*) from Tickserialdb"_s), 0));
        {
            WriteTransaction tx(c);
            DataMod->CommandTmp->execute(insert, {{u"id"_s, 3}});
            tx.commit();
        }
        // Another connection sees only committed rows, so finding id 3 there proves that the
        // commit was real and not just visible to its own connection.
        auto other = db.openSecondConnection();
        QVERIFY2(other, qPrintable(db.errorText()));
        QVERIFY_SQL(QCOMPARE(scalar(other.get(), u"select max(artid) from Tickserialdb"_s), 3));
    }

    // Two stations record a movement at once: the second waits for the first's write lock,
    // then sees the first's movement when it takes the next id.
    void secondWriterWaitsForTheFirst_data() { dbtest::addBackendColumn(); }
    void secondWriterWaitsForTheFirst()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
        // Taken before the thread starts, so the station works from this copy and does not touch
        // db.
        const ConnectionSettings settings = db.settings();
        TConnection *c = db.connection();
        // On an empty table max gives NULL, which coalesce turns into 0, so the first id is 1.
        const QString nextId = u"select coalesce(max(artid), 0) + 1 from Tickserialdb"_s;
        const QString insert = u"insert into Tickserialdb (artid, artkind) values (:id, 11)"_s;

        // The lock is taken before the thread exists, so which writer comes first is not left to
        // chance.
        auto first = std::make_unique<WriteTransaction>(c);
        QSemaphore starting;
        qint64 secondId = -1;
        QString secondError;
        std::thread station([&] {
            // Qt allows a database connection to be used only in the thread that created it, so
            // the station opens its own here.
            TConnection second(u"Station2"_s);
            if (!second.open(settings)) {
                secondError = second.errors().join(u' ');
                // Released on failure too, or the main thread would wait forever. The error text
                // is carried out and checked there after the join.
                starting.release();
                return;
            }
            starting.release();
            try {
                // Waits here until the first writer commits. The next id is read only afterwards,
                // inside the lock; read earlier, it would be 1 as well and collide with the first
                // row.
                WriteTransaction tx(&second);
                secondId = scalar(&second, nextId);
                TCommand(&second).execute(insert, {{u"id"_s, secondId}});
                tx.commit();
            } catch (const DbError &e) {
                secondError = e.text();
            }
        });
        starting.acquire();
        // Give the second station time to reach its lock before this one writes.
        QTest::qWait(300);
        qint64 firstId = 0;
        try {
            firstId = scalar(c, nextId);
            TCommand(c).execute(insert, {{u"id"_s, firstId}});
            first->commit();
        } catch (const DbError &e) {
            station.join();
            QFAIL(qPrintable(dbtest::describe(e)));
        }
        first.reset();
        // The join has to come before the results are read, since the thread writes secondId and
        // secondError without a lock.
        station.join();
        QVERIFY2(secondError.isEmpty(), qPrintable(secondError));
        // The first writer finds an empty table and takes 1; the second then finds 1 as the
        // largest and takes 2.
        QCOMPARE(firstId, 1);
        QCOMPARE(secondId, 2);
        QVERIFY_SQL(QCOMPARE(scalar(c, u"select count(*) from Tickserialdb"_s), 2));
    }

    void lockNotHadThrows_data() { dbtest::addBackendColumn(); }
    void lockNotHadThrows()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
        ConnectionSettings impatient = db.settings();
        // One second keeps the test short, as the wait below is meant to run out.
        impatient.timeoutSeconds = 1;
        TConnection second(u"Impatient"_s);
        // Opening takes no write lock, so an impatient connection must succeed here; only the
        // transaction below is expected to fail.
        QVERIFY2(second.open(impatient), qPrintable(second.errors().join(u' ')));

        WriteTransaction holder(db.connection());
        // The constructor itself throws, so a WriteTransaction that exists holds its lock and
        // callers need no further test.
        QVERIFY_EXCEPTION_THROWN(WriteTransaction waiting(&second), DbError);
        QVERIFY(!second.errors().isEmpty());
        // The commit gives up the lock while the holder object is still in scope.
        holder.commit();
        // Once the lock is free the same connection gets it.
        QVERIFY_SQL(WriteTransaction(&second).commit());
    }
};

// None of these tests needs a window, so a core application is enough; it also provides the event
// loop that qWait uses.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
