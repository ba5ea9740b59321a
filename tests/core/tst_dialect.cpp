/*
 * Checks how SQL written in SQL Server style is turned into text for SQLite and PostgreSQL, and
 * that name ordering and single-row deletion give the same result on real databases. Qt Test calls
 * a slot ending in _data first, then runs the slot of the same name once per row, passing values
 * by column name through QFETCH. Translation, placeholder listing and backend parsing are compared
 * as plain values and need no database. The last two tests build a database for each row and send
 * statements through the shared DataMod, so the fixture has to be set up before any statement
 * runs.
 */
#include "data/collation.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dialect.h"
#include "support/dbfixture.h"

#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Lets Backend travel as a test column: addColumn and QFETCH find the value through its meta type.
Q_DECLARE_METATYPE(Backend)

class TestDialect : public QObject
{
    Q_OBJECT

private slots:
    // Each row pins one rewriting rule, or one place where no rewriting may happen. The comparison
    // is exact, so spacing and letter case outside the rewritten words are part of the expected
    // result.
    void translate_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // Streams the values in the order of the three addColumn calls above; that order has to
        // stay the same in both places.
        const auto row = [](const char *name, Backend b, const QString &sql,
                            const QString &expected) {
            QTest::newRow(name) << b << sql << expected;
        };
        const Backend lite = Backend::Sqlite, pg = Backend::Postgres, ms = Backend::SqlServer;

        row("temp create, sqlite", lite, u"create table #Tickserialdb (artid int)"_s,
            u"create temp table \"#tickserialdb\" (artid int)"_s);
        // The word temp goes in straight after CREATE and the original two spaces stay behind it,
        // so the result reads "CREATE temp  TABLE". The table name is put in lower case inside its
        // quotes, because a quoted name is case-sensitive in PostgreSQL.
        row("temp create, postgres", pg, u"CREATE  TABLE #Ticketdb(Ticknum bigint)"_s,
            u"CREATE temp  TABLE \"#ticketdb\"(Ticknum bigint)"_s);
        row("temp create, sql server as written", ms, u"create table #Ticketdb (a int)"_s,
            u"create table #Ticketdb (a int)"_s);
        // #TICKETDB must end up as the same quoted name that #Ticketdb gets when it is created, or
        // the insert would not find the table. Ticketdb without the # is a different table and
        // keeps its spelling.
        row("temp use, any spelling", pg, u"insert into #TICKETDB select * from Ticketdb"_s,
            u"insert into \"#ticketdb\" select * from Ticketdb"_s);
        row("permanent table keeps its name", lite, u"create table Ticketdb (a int)"_s,
            u"create table Ticketdb (a int)"_s);
        row("literal untouched", lite, u"select a from #t where b = '#t like getdate()'"_s,
            u"select a from \"#t\" where b = '#t like getdate()'"_s);
        // The doubled quote does not end the literal: #x and like inside it stay, while the like
        // after the closing quote becomes ilike. Taking '' for an end and a new start at the wrong
        // place would swap the two.
        row("doubled quote in a literal", pg, u"select 'it''s #x like' as t, b like 'y'"_s,
            u"select 'it''s #x like' as t, b ilike 'y'"_s);
        row("quoted identifier untouched", pg, u"select \"like #x\" from t"_s,
            u"select \"like #x\" from t"_s);
        // The comment runs to the line break, and the text after it is ordinary SQL again.
        row("comment untouched", pg, u"select 1 -- #x like getdate()\nfrom t"_s,
            u"select 1 -- #x like getdate()\nfrom t"_s);
        row("getdate, sqlite", lite, u"select GetDate ( ) as d"_s,
            u"select datetime('now', 'localtime') as d"_s);
        row("getdate, postgres", pg, u"select getdate() as d"_s,
            u"select localtimestamp(0) as d"_s);
        row("getdate, sql server", ms, u"select getdate() as d"_s, u"select getdate() as d"_s);
        row("like, postgres", pg, u"where custname like :n and not code LIKE 'A%'"_s,
            u"where custname ilike :n and not code ilike 'A%'"_s);
        row("like, sqlite already ignores case", lite, u"where custname like :n"_s,
            u"where custname like :n"_s);
        row("like inside a word", pg, u"select unlike, likes from t"_s,
            u"select unlike, likes from t"_s);
        row("isnull and len", lite, u"select isnull(sum(a), 0), len(b) from t"_s,
            u"select coalesce(sum(a), 0), length(b) from t"_s);
        row("bit cast, postgres", pg, u"select cast(void as bit) from t"_s,
            u"select cast(void as smallint) from t"_s);
        row("bit cast, sqlite", lite, u"select cast(void as bit) from t"_s,
            u"select cast(void as integer) from t"_s);
        // N is dropped where a quote follows it directly, even with no space before it as in
        // x=N'a'. The N standing alone between commas is a column name and stays.
        row("national literal, sqlite", lite, u"select N'متن', N from t where x=N'a'"_s,
            u"select 'متن', N from t where x='a'"_s);
        row("national literal, postgres", pg, u"select N'متن'"_s, u"select N'متن'"_s);
        row("select *from", pg, u"select *from custdb"_s, u"select *from custdb"_s);
        // With no closing quote, the rest of the statement counts as literal, so neither getdate()
        // nor #x is rewritten and the text comes back whole.
        row("unterminated literal left alone", lite, u"select 'getdate() #x"_s,
            u"select 'getdate() #x"_s);
    }
    void translate()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(Dialect(backend).translate(sql), expected);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        // Names are told apart by case and kept in order of first use: of b, a, B, a the second a
        // is dropped, while B stays beside b.
        QTest::newRow("in order, once each")
            << u"select :b, :a, :B, :a"_s << QStringList{u"b"_s, u"a"_s, u"B"_s};
        // The double colon of a cast does not start a name, nor does a colon inside a literal or
        // either kind of comment. Digits and underscores belong to a name, so :g_1 is read whole.
        QTest::newRow("casts, literals, comments skipped")
            << u"select x::int, ':c' from t where y=:d -- :e\n/* :f */ and z = :g_1"_s
            << QStringList{u"d"_s, u"g_1"_s};
        QTest::newRow("none") << u"select 1"_s << QStringList{};
        QTest::newRow("time in a literal")
            << u"select '10:30' from t where a = :a"_s << QStringList{u"a"_s};
    }
    void placeholders()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QCOMPARE(Dialect::placeholders(sql), expected);
    }

    void parseBackend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Backend>("expected");
        QTest::addColumn<bool>("ok");
        // An empty setting is valid and means SQLite, whereas the unknown name in the last row
        // gives SQLite too but with the flag false. The flag is therefore what tells a default
        // from a mistake.
        QTest::newRow("empty") << QString() << Backend::Sqlite << true;
        QTest::newRow("sqlite") << u" SQLite "_s << Backend::Sqlite << true;
        QTest::newRow("postgres") << u"postgres"_s << Backend::Postgres << true;
        QTest::newRow("postgresql") << u"PostgreSQL"_s << Backend::Postgres << true;
        QTest::newRow("sqlserver") << u"sqlserver"_s << Backend::SqlServer << true;
        QTest::newRow("unknown") << u"oracle"_s << Backend::Sqlite << false;
    }
    void parseBackend()
    {
        QFETCH(QString, text);
        QFETCH(Backend, expected);
        QFETCH(bool, ok);
        // Starts as the opposite of the expected flag, so the last check passes only if
        // parseBackend really writes to it.
        bool parsed = !ok;
        QCOMPARE(Dialect::parseBackend(text, &parsed), expected);
        QCOMPARE(parsed, ok);
    }

    // Names come back in Persian alphabetical order from every backend, whatever the
    // database's own collation (the test server's is C): پ after ب, گ after ک, as the lists
    // sort on the client.
    void namesSortInPersianOrder_data() { dbtest::addBackendColumn(); }
    void namesSortInPersianOrder()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
        const QStringList alphabetical = {u"بهار"_s, u"پارس"_s,   u"تابان"_s,
                                          u"کوثر"_s, u"گلستان"_s, u"مهر"_s};
        // The same six names in an order that is neither alphabetical nor reversed. Codes and ids
        // follow this order, so a listing by key or by insertion would show up as wrong.
        const QStringList stored = {u"گلستان"_s, u"مهر"_s,   u"پارس"_s,
                                    u"کوثر"_s,   u"تابان"_s, u"بهار"_s};
        for (qsizetype i = 0; i < stored.size(); ++i) {
            QVERIFY_SQL(DataMod->CommandTmp->execute(
                u"insert into custdb (custcode, custname) values (:code, :name)"_s,
                {{u"code"_s, u"C%1"_s.arg(i)}, {u"name"_s, stored.at(i)}}));
            QVERIFY_SQL(DataMod->CommandTmp->execute(
                u"insert into userdb (userid, name) values (:id, :name)"_s,
                {{u"id"_s, int(i) + 1}, {u"name"_s, stored.at(i)}}));
        }
        // The fragment is joined to the column name without a space, so when it is not empty it
        // has to bring its own separator.
        const QString collate = db.connection()->dialect().nameCollation();
        const QStringList statements = {u"select custname from custdb order by custname"_s +
                                            collate,
                                        u"select name from userdb order by name"_s + collate};
        for (const QString &sql : statements) {
            TDataSet names(db.connection());
            names.setSQL(sql);
            QVERIFY_SQL(names.open());
            QStringList listed;
            for (int row = 0; row < names.recordCount(); ++row)
                listed << names.value(row, 0).toString();
            QCOMPARE(listed, alphabetical);
        }

        // The client's own sort agrees.
        QStringList sorted = stored;
        // QCollator can be called with two strings and returns whether the first sorts before the
        // second, which is the comparison std::sort needs.
        const QCollator collator = nameCollator();
        std::sort(sorted.begin(), sorted.end(), collator);
        QCOMPARE(sorted, alphabetical);
    }

    // One of rows alike in every column is deleted, and only one, by one statement; SQL
    // Server's form, which no server here runs, says the same in its own words.
    void deleteOneRowOfTwins_data() { dbtest::addBackendColumn(); }
    void deleteOneRowOfTwins()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
        for (int i = 0; i < 3; ++i)
            QVERIFY_SQL(DataMod->CommandTmp->execute(
                u"insert into Ticketagdb (Ticknum, Tkind, waysold) values (7, 'K1', 0)"_s));
        // The condition keeps its :n marker inside the finished statement, so the same text runs
        // below with 7 and then with 8.
        const QString sql =
            db.connection()->dialect().deleteOneRow(u"Ticketagdb"_s, u"(Ticknum=:n)"_s);
        int deleted = 0;
        QVERIFY_SQL(deleted = DataMod->CommandTmp->execute(sql, {{u"n"_s, 7}}));
        QCOMPARE(deleted, 1);
        QVariant left;
        // The reported count alone could be wrong, so the rows are counted as well: three went in,
        // one was deleted, two must remain.
        QVERIFY_SQL(left = dbtest::scalar(db.connection(), u"select count(*) from Ticketagdb"_s));
        QCOMPARE(left.toInt(), 2);
        // No row has number 8: deleting nothing is reported as 0, not as an error.
        QVERIFY_SQL(deleted = DataMod->CommandTmp->execute(sql, {{u"n"_s, 8}}));
        QCOMPARE(deleted, 0);

        QCOMPARE(Dialect(Backend::SqlServer).deleteOneRow(u"Ticketagdb"_s, u"(Ticknum=:n)"_s),
                 u"delete top (1) from Ticketagdb where (Ticknum=:n)"_s);
    }
};

// Runs the tests with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
