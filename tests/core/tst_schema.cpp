// The tables as each backend creates them: keys that refuse a second ticket or movement,
// database-assigned allocation ids and counts, 64-bit serials, the rights columns by position,
// defaults, and the loader that reads the embedded scripts.
#include "support/dbfixture.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/schemaloader.h"
#include "stock/stockcheck.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Runs a statement straight on the connection, bypassing the program's translation, so the
// tables themselves are what is tested. Returns the driver's error text, empty on success.
QString run(TConnection *connection, const QString &sql)
{
    QSqlQuery query(connection->database());
    if (query.exec(sql))
        return {};
    // Some failures carry no driver text, and an empty result means success here, so a fixed word
    // stands in to keep a failure recognisable.
    const QString error = query.lastError().text();
    return error.isEmpty() ? u"failed"_s : error;
}

// Returns the first row's values in column order. The list is empty both when the statement fails
// and when it finds no row. Since value(0) of an empty list is an invalid QVariant that converts
// to 0, the size is what tells a missing row from a stored zero.
QVariantList firstRow(TConnection *connection, const QString &sql)
{
    QSqlQuery query(connection->database());
    if (!query.exec(sql) || !query.next())
        return {};
    QVariantList row;
    // The column count comes from the result itself, so "select *" and named columns both work.
    for (int i = 0; i < query.record().count(); ++i)
        row << query.value(i);
    return row;
}

// A _data() table crossed with the backends: one row per backend and case.
template <typename AddCase> void forEachBackend(AddCase addCase)
{
    // The names are passed as text because they fill the "backend" column that the test fetches.
    // Tests without cases of their own take that column from dbtest::addBackendColumn() instead.
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        addCase(backend);
}

} // namespace

// Qt Test runs each slot once per row of the _data() slot of the same name. The tests that need
// tables build a local TestDatabase for every row, so no case relies on rows another one left; the
// splitting and embedded-script tests work on text alone.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void splitsScripts_data();
    void splitsScripts();
    void embeddedScripts();

    void uniqueKeys_data();
    void uniqueKeys();
    void allocationIdAndCount_data() { dbtest::addBackendColumn(); }
    void allocationIdAndCount();
    void serialsAbove32Bits_data() { dbtest::addBackendColumn(); }
    void serialsAbove32Bits();
    void rightsColumnsByPosition_data() { dbtest::addBackendColumn(); }
    void rightsColumnsByPosition();
    void defaults_data() { dbtest::addBackendColumn(); }
    void defaults();
    void demoDataAndRerun_data() { dbtest::addBackendColumn(); }
    void demoDataAndRerun();
    void columnAddedToAnOlderTable_data() { dbtest::addBackendColumn(); }
    void columnAddedToAnOlderTable();
    void demoStockKeepsTheMovementRules_data() { dbtest::addBackendColumn(); }
    void demoStockKeepsTheMovementRules();
    void failingStatementIsNamed_data() { dbtest::addBackendColumn(); }
    void failingStatementIsNamed();
};

// Each row pairs a script with the exact statements expected from it. Together they fix the
// splitter's rules: a semicolon ends a statement only at the end of a line and outside a trigger
// or dollar-quoted body, and it is not part of the result.
void TestSchema::splitsScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");

    // The first comment itself ends in a semicolon, so comment lines have to go before statement
    // ends are looked for; otherwise it would yield a statement of its own. The second shows that
    // an indented "--" counts too.
    QTest::newRow("comments and blank lines left out")
        << u"-- a comment;\n\nCREATE TABLE a (x int);\n  -- indented comment\nCREATE TABLE b (y int);\n"_s
        << QStringList{u"CREATE TABLE a (x int)"_s, u"CREATE TABLE b (y int)"_s};
    QTest::newRow("statement over several lines")
        << u"CREATE TABLE a (\n    x int,\n    y int\n);\n"_s
        << QStringList{u"CREATE TABLE a (\n    x int,\n    y int\n)"_s};
    QTest::newRow("semicolon inside a line does not split")
        << u"INSERT INTO t (v) VALUES ('a;b');\n"_s
        << QStringList{u"INSERT INTO t (v) VALUES ('a;b')"_s};
    // After the first semicolon come two blanks and a carriage return. They must be ignored when
    // looking for the line's last character, or both SELECTs would come back as one statement.
    QTest::newRow("Windows line ends and trailing blanks")
        << u"SELECT 1;  \r\nSELECT 2;\r\n"_s << QStringList{u"SELECT 1"_s, u"SELECT 2"_s};
    QTest::newRow("last statement without semicolon")
        << u"SELECT 1;\nSELECT 2\n"_s << QStringList{u"SELECT 1"_s, u"SELECT 2"_s};
    QTest::newRow("only comments") << u"-- nothing here\n\n"_s << QStringList{};
    // Both INSERT lines end in a semicolon yet must not split. Only the "END;" line closes the
    // trigger, and the SELECT after it shows that normal splitting resumes.
    QTest::newRow("a trigger's body ends with END")
        << u"CREATE TRIGGER t AFTER INSERT ON a\nBEGIN\n    INSERT INTO b VALUES (1);\n"
           "    INSERT INTO b VALUES (2);\nEND;\nSELECT 1;\n"_s
        << QStringList{u"CREATE TRIGGER t AFTER INSERT ON a\nBEGIN\n    INSERT INTO b VALUES (1);\n"
                       "    INSERT INTO b VALUES (2);\nEND"_s,
                       u"SELECT 1"_s};
    // Here "RETURN 1;" ends a line inside the quotes and "END" has no semicolon, so the closing
    // "$$;" ends the function. The DO line opens and closes its quotes on one line, so its last
    // semicolon must still split while the two inside it must not.
    QTest::newRow("a dollar-quoted body is one statement")
        << u"CREATE FUNCTION f() RETURNS int AS $$\nBEGIN\n    RETURN 1;\nEND\n$$;\n"
           "DO $$ BEGIN PERFORM 1; END $$;\nSELECT 2;\n"_s
        << QStringList{u"CREATE FUNCTION f() RETURNS int AS $$\nBEGIN\n    RETURN 1;\nEND\n$$"_s,
                       u"DO $$ BEGIN PERFORM 1; END $$"_s, u"SELECT 2"_s};
}

void TestSchema::splitsScripts()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(splitSqlScript(script), statements);
}

void TestSchema::embeddedScripts()
{
    // The scripts come from the program's resources, not from the source tree, and none of
    // their statements carries a ":" that a driver would take for a placeholder.
    for (Backend backend : {Backend::Sqlite, Backend::Postgres, Backend::SqlServer}) {
        // Only the text is examined, which is why the SQL Server script can be checked here
        // although the tests that create tables through forEachBackend() use just the other two
        // backends.
        const QStringList statements = splitSqlScript(schemaScript(backend));
        // An empty or barely read script would let the loop below pass without checking anything,
        // so a minimum number of statements is required first.
        QVERIFY2(statements.size() > 5, qPrintable(Dialect::backendName(backend)));
        for (const QString &statement : statements) {
            // The ban covers the whole statement, including string literals and PostgreSQL's "::"
            // casts, because the check does not parse SQL.
            QVERIFY2(!statement.contains(u':'), qPrintable(statement));
            // A wrong split leaves a fragment such as a column line or a lone END, which matches
            // none of these openings. A script that gains a new kind of statement needs its
            // opening added here.
            QVERIFY2(statement.startsWith(u"CREATE"_s) || statement.startsWith(u"IF"_s) ||
                         statement.startsWith(u"SET LOCAL"_s) ||
                         statement.startsWith(u"ALTER TABLE"_s) ||
                         statement.startsWith(u"DO $$"_s) ||
                         statement.startsWith(u"DROP INDEX IF EXISTS"_s) ||
                         statement.startsWith(u"DROP TRIGGER IF EXISTS"_s) ||
                         statement.startsWith(u"EXEC(N'CREATE OR ALTER TRIGGER"_s) ||
                         statement.startsWith(u"INSERT INTO Tickageingdb"_s) ||
                         statement.startsWith(u"INSERT INTO Tickpartysumdb"_s) ||
                         statement.startsWith(u"INSERT INTO Ticksumdb"_s),
                     qPrintable(statement));
        }
        const QString all = statements.join(u'\n');
        // The name must follow "CREATE TABLE " directly and be followed by " (", so the table
        // Eticketdb cannot satisfy the search for Ticketdb, nor can a mere mention in an index or
        // trigger.
        for (const QString &table :
             {u"Tickserialdb"_s, u"Ticketdb"_s, u"Etickserialdb"_s, u"Eticketdb"_s})
            QVERIFY2(all.contains(QRegularExpression(u"CREATE TABLE (IF NOT EXISTS )?"_s + table +
                                                     u" \\("_s)),
                     qPrintable(table));
    }
}

void TestSchema::uniqueKeys_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("duplicate");
    // This third statement differs from the first in the key and must be accepted, which shows
    // that the refusal of the second comes from the key and not from a table that takes one row
    // only.
    QTest::addColumn<QString>("distinct");

    forEachBackend([](const QString &backend) {
        // Starts a row tagged, for example, "sqlite: movement with the same id" and already fills
        // the backend column, so exactly three statements must follow, in the order first,
        // duplicate, distinct.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + u": "_s + QLatin1String(name))) << backend;
        };
        // The key is number and kind together: 1000 of T1 is refused even with another Tickercode
        // and custcode, while 1000 of T2 is accepted.
        row("ticket of the same kind and serial")
            << u"INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode) VALUES (1000, 'T1', 'AIR1', 'C1')"_s
            << u"INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode) VALUES (1000, 'T1', 'AIR2', 'AG1')"_s
            << u"INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode) VALUES (1000, 'T2', 'AIR1', 'C1')"_s;
        // The id alone is the key. The duplicate changes the date, Tkind and artkind and must
        // still be refused, whereas the last statement repeats the first with only artid changed
        // to 8.
        row("movement with the same id")
            << u"INSERT INTO Tickserialdb (artid, artdate, Tkind, artkind) VALUES (7, '1403/01/01', 'T1', 11)"_s
            << u"INSERT INTO Tickserialdb (artid, artdate, Tkind, artkind) VALUES (7, '1403/01/02', 'T2', 21)"_s
            << u"INSERT INTO Tickserialdb (artid, artdate, Tkind, artkind) VALUES (8, '1403/01/01', 'T1', 11)"_s;
        // The voucher number alone is the key, so 500 cannot go to a second custcode, not even
        // with a different agency flag.
        row("voucher number allocated twice")
            << u"INSERT INTO Eticketdb (Ticknum, custcode, agency) VALUES (500, 'AG1', 1)"_s
            << u"INSERT INTO Eticketdb (Ticknum, custcode, agency) VALUES (500, '2', 0)"_s
            << u"INSERT INTO Eticketdb (Ticknum, custcode, agency) VALUES (501, 'AG1', 1)"_s;
    });
}

void TestSchema::uniqueKeys()
{
    QFETCH(QString, backend);
    QFETCH(QString, first);
    QFETCH(QString, duplicate);
    QFETCH(QString, distinct);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);

    // This must succeed first: it puts the key in place and proves that the table and column names
    // are right, since the duplicate uses the same ones and any error there counts as a refusal.
    QCOMPARE(run(db.connection(), first), QString());
    QVERIFY2(!run(db.connection(), duplicate).isEmpty(),
             "the database took a second row with the same key");
    QCOMPARE(run(db.connection(), distinct), QString());
}

// Neither INSERT names id or Tnum, so whatever is read back for them was supplied by the database.
void TestSchema::allocationIdAndCount()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TConnection *c = db.connection();

    QCOMPARE(
        run(c,
            u"INSERT INTO Etickserialdb (artdate, custcode, Efnum, Elnum) VALUES ('1403/02/01', 'AG1', 100, 149)"_s),
        QString());
    QCOMPARE(
        run(c,
            u"INSERT INTO Etickserialdb (artdate, custcode, Efnum, Elnum) VALUES ('1403/02/01', '3', 150, 150)"_s),
        QString());

    QSqlQuery query(c->database());
    QVERIFY(query.exec(u"SELECT id, Efnum, Tnum FROM Etickserialdb ORDER BY Efnum"_s));
    QVERIFY(query.next());
    const QVariant firstId = query.value(0);
    QVERIFY(!firstId.isNull());
    // Both ends of the range count: 149 - 100 + 1 = 50. The single-voucher range below gives 150 -
    // 150 + 1 = 1.
    QCOMPARE(query.value(2).toInt(), 50);
    QVERIFY(query.next());
    QVERIFY(!query.value(0).isNull());
    // The ids only have to differ; their order and starting value are left to the backend.
    QVERIFY(query.value(0).toInt() != firstId.toInt());
    QCOMPARE(query.value(2).toInt(), 1);
    // Ends the open read before the same connection changes the table it was reading.
    query.finish();

    // The count follows a changed range, and cannot be written.
    QCOMPARE(run(c, u"UPDATE Etickserialdb SET Elnum = 199 WHERE Efnum = 100"_s), QString());
    // The range is now 100 to 199, hence 199 - 100 + 1 = 100; a count stored once at insertion
    // would still say 50.
    QCOMPARE(firstRow(c, u"SELECT Tnum FROM Etickserialdb WHERE Efnum = 100"_s).value(0).toInt(),
             100);
    QVERIFY(!run(c, u"UPDATE Etickserialdb SET Tnum = 5 WHERE Efnum = 100"_s).isEmpty());

    // The program's own reading, "select *", returns the count among the columns.
    TDataSet all(c);
    QVERIFY_SQL(all.setSQL(u"select *from Etickserialdb order by Efnum"_s); all.open());
    // The six are id, Tnum and the four columns the INSERTs name. The first row in Efnum order is
    // the widened range, so its count is 100.
    QCOMPARE(all.fieldCount(), 6);
    QCOMPARE(all.fieldByName(u"Tnum"_s).toInt(), 100);
}

void TestSchema::serialsAbove32Bits()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TConnection *c = db.connection();
    // Cut to 32 bits this would become 5000000123 - 4294967296 = 705032827, so a column or
    // conversion that is too narrow shows up as a different number.
    const qint64 serial = 5000000123LL; // past 2^31 and 2^32

    QCOMPARE(
        run(c,
            u"INSERT INTO Tickserialdb (artid, Tkind, Tickfnum, Ticklnum, artkind, Tnumin) VALUES (1, 'T1', 5000000100, 5000000123, 11, 24)"_s),
        QString());
    QCOMPARE(
        run(c,
            u"INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid) VALUES (5000000123, 'T1', 'AIR1', 'C1', 1)"_s),
        QString());
    QCOMPARE(
        run(c,
            u"INSERT INTO Ticketagdb (Ticknum, Tkind, Tickercode, custcode) VALUES (5000000123, 'T1', 'AIR1', 'AG1')"_s),
        QString());

    // Both ends are compared as 64-bit values, and the Tnumin of 24 written above fits them:
    // 5000000123 - 5000000100 + 1.
    QCOMPARE(firstRow(c, u"SELECT Tickfnum, Ticklnum FROM Tickserialdb"_s),
             (QVariantList{5000000100LL, serial}));
    QCOMPARE(firstRow(c, u"SELECT Ticknum FROM Ticketdb"_s).value(0).toLongLong(), serial);
    QCOMPARE(firstRow(c, u"SELECT Ticknum FROM Ticketagdb"_s).value(0).toLongLong(), serial);

    // Found by a range bound as 64-bit numbers and by one bound as typed text.
    TDataSet query(c);
    QVERIFY_SQL(query.setSQL(
        u"select *from Ticketdb where (Ticknum between :fnum and :lnum)and(Tkind=:Tkind)"_s);
                query.setParam(u"fnum"_s, serial - 1); query.setParam(u"lnum"_s, serial);
                query.setParam(u"Tkind"_s, u"T1"_s); query.open());
    // The bound range is 5000000122 to 5000000123, so the ticket sits on the upper end, which
    // BETWEEN includes.
    QCOMPARE(query.recordCount(), 1);
    // Now the ticket sits on the lower end. Comparing it with bound text must still be a
    // comparison of numbers. Tkind is not set again, so this run also relies on the parameter
    // outliving close().
    QVERIFY_SQL(query.close(); query.setParam(u"fnum"_s, u"5000000123"_s);
                query.setParam(u"lnum"_s, u"5000000200"_s); query.open());
    QCOMPARE(query.recordCount(), 1);
    QCOMPARE(query.fieldByName(u"Ticknum"_s).toLongLong(), serial);
}

void TestSchema::rightsColumnsByPosition()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TConnection *c = db.connection();

    // Each flag named once, with a value of its own, must come back at its position.
    QCOMPARE(
        run(c,
            u"INSERT INTO userrolsdb (openright, deleteright, editright, addright, curact, userid) VALUES (5, 4, 3, 2, 'Tick', 9)"_s),
        QString());
    // The INSERT lists the columns in reverse, so its own order cannot make the positions come out
    // right; only the order in the table can.
    TDataSet rights(c);
    QVERIFY_SQL(
        rights.setSQL(u"select *from userrolsdb where (userid=:userid)and(curact=:curact)"_s);
        rights.setParam(u"userid"_s, 9); rights.setParam(u"curact"_s, u"Tick"_s); rights.open());
    QCOMPARE(rights.recordCount(), 1);
    QCOMPARE(rights.fieldCount(), 6);
    // PostgreSQL folds unquoted names to lower case while SQLite keeps them as declared, so names
    // are compared in lower case.
    QCOMPARE(rights.fieldName(0).toLower(), u"userid"_s);
    QCOMPARE(rights.fieldName(1).toLower(), u"curact"_s);
    QCOMPARE(rights.field(0).toInt(), 9);
    QCOMPARE(rights.field(1).toString(), u"Tick"_s);
    // The values written equal the expected positions: addright 2, editright 3, deleteright 4,
    // openright 5. Were editright and deleteright swapped in the table, position 3 would return 4.
    for (int position = 2; position <= 5; ++position)
        QCOMPARE(rights.field(position).toInt(), position);
}

void TestSchema::defaults()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TConnection *c = db.connection();

    // A sending writes only its own counter; the reports subtract the others.
    QCOMPARE(
        run(c,
            u"INSERT INTO Tickserialdb (artid, Tkind, Tickfnum, Ticklnum, artkind, Tnumsend) VALUES (1, 'T1', 100, 104, 21, 5)"_s),
        QString());
    // The counters the INSERT left out must be 0 and not null.
    QCOMPARE(firstRow(c, u"SELECT Tnumin, Tnumsend, Tnumback, Tnumout FROM Tickserialdb"_s),
             (QVariantList{0, 5, 0, 0}));
    // With a null Tnumback the difference would be null and SUM would skip the row, losing the
    // sending. With the default it is 5 - 0 = 5.
    QCOMPARE(
        firstRow(c,
                 u"SELECT SUM(Tnumsend - Tnumback) FROM Tickserialdb WHERE artkind IN (21, 31)"_s)
            .value(0)
            .toInt(),
        5);

    QCOMPARE(
        run(c,
            u"INSERT INTO Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid) VALUES (100, 'T1', 'AIR1', 'C1', 1)"_s),
        QString());
    const QVariantList ticket = firstRow(c, u"SELECT waysold, void FROM Ticketdb"_s);
    // Checked before the values, because at() needs both elements to exist.
    QCOMPARE(ticket.size(), 2);
    QCOMPARE(ticket.at(0).toInt(), 0);
    QCOMPARE(ticket.at(1).toInt(), 0);

    QCOMPARE(run(c, u"INSERT INTO Eticketdb (Ticknum, custcode) VALUES (7, 'AG1')"_s), QString());
    QCOMPARE(firstRow(c, u"SELECT agency FROM Eticketdb"_s).value(0).toInt(), 0);
    QCOMPARE(run(c, u"INSERT INTO userrolsdb (userid, curact) VALUES (3, 'Tick')"_s), QString());
    // A rights row that names only the user and curact grants nothing until a flag is set.
    QCOMPARE(firstRow(c, u"SELECT addright, editright, deleteright, openright FROM userrolsdb"_s),
             (QVariantList{0, 0, 0, 0}));
}

// The custname and kindname compared below use two different code points for the letter yeh,
// U+06CC and U+064A, so a conversion that merged them on the way in or out would fail the test.
void TestSchema::demoDataAndRerun()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    TConnection *c = db.connection();

    // Creating the tables again over a filled database keeps every row.
    QVERIFY_SQL(createSchema(c));
    QCOMPARE(firstRow(c, u"SELECT appver, companycode FROM paramdb"_s),
             (QVariantList{u"12.4.4"_s, u"C1"_s}));
    // cur is global and this test never assigns it, so the code has to arrive there through the
    // set-up; the demo stock test passes the same field to the stock check.
    QCOMPARE(cur.companycode, u"C1"_s);
    // Persian text comes back as stored.
    QCOMPARE(firstRow(c, u"SELECT custname, kindname FROM custdb WHERE custcode = 'AIR1'"_s),
             (QVariantList{u"شرکت هواپیمایی آسمان نمونه"_s, u"شرکت هواپيمايي"_s}));
    // Exactly one such row must exist, so running the schema scripts again may neither drop nor
    // double it.
    QCOMPARE(firstRow(c, u"SELECT COUNT(*) FROM custdb WHERE custcode = '0'"_s).value(0).toInt(),
             1);
    QCOMPARE(firstRow(c, u"SELECT COUNT(*) FROM userdb"_s).value(0).toInt(), 4);
}

// A history table made before it kept the movements' lives gets the column, its rows kept;
// the scripts run again after that change nothing.
void TestSchema::columnAddedToAnOlderTable()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    TConnection *c = db.connection();
    // The table is made by hand without lifeid, before any schema script has run on the empty
    // database.
    QCOMPARE(run(c, u"CREATE TABLE Tickhistorydb (histid integer, artid integer NOT NULL, "
                    "histaction smallint NOT NULL, userid integer, station varchar(64), "
                    "histdate varchar(10) NOT NULL, histtime varchar(8) NOT NULL, "
                    "oldvalues varchar(400), newvalues varchar(400))"_s),
             QString());
    QCOMPARE(run(c, u"INSERT INTO Tickhistorydb (histid, artid, histaction, histdate, histtime) "
                    "VALUES (1, 5, 1, '1403/01/01', '10:00:00')"_s),
             QString());
    // The first round adds the column to the existing table; the second meets a table that already
    // has it and must neither fail nor alter the row.
    for (int round = 0; round < 2; ++round) {
        QVERIFY_SQL(createSchema(c));
        const QVariantList row = firstRow(c, u"SELECT artid, lifeid FROM Tickhistorydb"_s);
        // If lifeid were missing, the SELECT would fail and the list would be empty, so this check
        // also proves that the column exists and guards the at() calls.
        QCOMPARE(row.size(), 2);
        QCOMPARE(row.at(0).toInt(), 5);
        // The old row belongs to no recorded life, so the new column has to stay null and must not
        // get a default.
        QVERIFY(row.at(1).isNull());
    }
}

// The demo host's stock: movements of every kind whose ticket rows are what recording them
// would have left, so the stock check holds and each party holds what the story says.
void TestSchema::demoStockKeepsTheMovementRules()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    TConnection *c = db.connection();
    QVERIFY_SQL(loadDemoStock(c));

    QStringList violations;
    QVERIFY_SQL(violations = stockViolations(c, cur.companycode));
    // On failure every violation is printed, one per line, not just their number.
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(u'\n')));
    // Seven movements cover four different values of artkind.
    QCOMPARE(firstRow(c, u"SELECT COUNT(DISTINCT artkind), COUNT(*) FROM Tickserialdb"_s),
             (QVariantList{4, 7}));
    QSqlQuery holdings(c->database());
    QVERIFY(holdings.exec(
        u"SELECT custcode, COUNT(*) FROM Ticketdb GROUP BY custcode ORDER BY custcode"_s));
    QStringList held;
    while (holdings.next())
        held << holdings.value(0).toString() + u' ' + holdings.value(1).toString();
    // ORDER BY makes the list comparable as a whole. The five holdings add up to 5 + 15 + 8 + 5 +
    // 27 = 60 ticket rows, so a change to the demo stock has to keep these figures in step.
    QCOMPARE(held, (QStringList{u"AG1 5"_s, u"AG2 15"_s, u"AG3 8"_s, u"AIR1 5"_s, u"C1 27"_s}));
    QCOMPARE(firstRow(c, u"SELECT COUNT(*) FROM Ticketagdb"_s).value(0).toInt(), 7);
}

void TestSchema::failingStatementIsNamed()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);

    // Without a table the demo script writes to last, its final statement fails.
    QCOMPARE(run(db.connection(), u"DROP TABLE selw"_s), QString());
    try {
        // The load must report the failure by throwing DbError; a normal return reaches QFAIL, and
        // another exception type is not caught here.
        loadDemoData(db.connection());
        QFAIL("loading into a database without selw succeeded");
    } catch (const DbError &error) {
        // The message has to contain the failing statement's own text, so that a reader learns
        // which one of a long script went wrong.
        QVERIFY2(QString::fromUtf8(error.what()).contains(u"INSERT INTO selw"_s), error.what());
        QVERIFY(!error.providerErrors().isEmpty());
        // The exception and the connection must report the same driver errors, so callers may read
        // them from either.
        QCOMPARE(db.connection()->errors(), error.providerErrors());
    }
    // Nothing of the failed load stays behind.
    QCOMPARE(firstRow(db.connection(), u"SELECT COUNT(*) FROM custdb"_s).value(0).toInt(), 0);
}

// Supplies a main() with a QCoreApplication, so the test runs without a display. The moc output is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
