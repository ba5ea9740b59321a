// The rights check and the name and date look-ups, against a real database on each backend.
#include "support/dbfixture.h"

#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/datamodu.h"
#include "data/filingDatau.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Writes a row with bound values straight on the connection; the error text, empty on success.
QString insert(TConnection *connection, const QString &sql, const QVariantList &values)
{
    // The query is tied to the connection passed in, not to Qt's default one, so the row lands in
    // the database the test has just created.
    QSqlQuery query(connection->database());
    if (!query.prepare(sql))
        return query.lastError().text() + u" (prepare)"_s;
    // Values are bound by position, so the list must follow the order of the question marks in the
    // statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return {};
    // The added blank keeps the result from being empty even if the driver supplies no text;
    // otherwise a failure would equal the QString() that callers compare with.
    return query.lastError().text() + u" "_s;
}

// Runs a statement without values and reports as insert does: an empty string on success, and
// non-empty text on failure.
QString run(TConnection *connection, const QString &sql)
{
    QSqlQuery query(connection->database());
    return query.exec(sql) ? QString() : query.lastError().text() + u" "_s;
}

// Gives -1 when the query fails, a value no real count can have. The table name is joined in as
// text, so callers pass fixed names.
int count(TConnection *connection, const QString &table)
{
    QSqlQuery query(connection->database());
    if (!query.exec(u"SELECT COUNT(*) FROM "_s + table) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The column order matters twice. Test rows list their values in it, and the position given to
// trueuser counts along it from 0: 2 is addright, 3 editright, 4 deleteright and 5 openright.
const QString addRights =
    u"INSERT INTO userrolsdb (userid, curact, addright, editright, deleteright, openright) VALUES (?, ?, ?, ?, ?, ?)"_s;

} // namespace

// The plain flag rule is tested on values alone; the other tests run once per backend against a
// newly made database. Those that expect stored names use the demo data, the rest start from the
// schema and add or drop what they need.
class TestFilingData : public QObject
{
    Q_OBJECT

private slots:
    void rightFlags_data();
    void rightFlags();
    void trueuser_data();
    void trueuser();
    void adminNeedsNoTable_data() { dbtest::addBackendColumn(); }
    void adminNeedsNoTable();
    void names_data();
    void names();
    void emptyCodeAsksNothing_data() { dbtest::addBackendColumn(); }
    void emptyCodeAsksNothing();
    void quotesPassUnchanged_data() { dbtest::addBackendColumn(); }
    void quotesPassUnchanged();
    void curdateIsServerToday_data() { dbtest::addBackendColumn(); }
    void curdateIsServerToday();
};

// The same right can arrive as a boolean, a number or text, depending on the driver and column
// type. Whatever the type, a non-zero value grants, while zero and null refuse.
void TestFilingData::rightFlags_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("granted");
    QTest::newRow("bit true") << QVariant(true) << true;
    QTest::newRow("bit false") << QVariant(false) << false;
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("2") << QVariant(2) << true;
    QTest::newRow("-1") << QVariant(-1) << true;
    QTest::newRow("0") << QVariant(0) << false;
    QTest::newRow("64-bit 0") << QVariant(qlonglong(0)) << false;
    QTest::newRow("text 2") << QVariant(u"2"_s) << true;
    QTest::newRow("text 0") << QVariant(u"0"_s) << false;
    QTest::newRow("null") << QVariant() << false;
    // A null that still knows its type is int, which is a different QVariant from the empty one
    // above; both must refuse.
    QTest::newRow("null int") << QVariant(QMetaType::fromType<int>()) << false;
}

void TestFilingData::rightFlags()
{
    QFETCH(QVariant, value);
    QFETCH(bool, granted);
    QCOMPARE(rightFlagValue(value), granted);
}

void TestFilingData::trueuser_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QVariantList>("row"); // userid, curact, four flags; empty: no row
    QTest::addColumn<QString>("act");
    QTest::addColumn<int>("fieldindex");
    QTest::addColumn<bool>("granted");

    // Must equal the user id that trueuser() sets below, or the rows meant to be granted would
    // belong to someone else.
    const int me = 5;
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        // Streams the backend in first, so each row goes on with the remaining five columns in
        // order. The return type is written out because a deduced one would be a copy, not a
        // reference to the row in the table.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + u": "_s + QLatin1String(name))) << backend;
        };
        row("admin, no rows, open") << true << QVariantList{} << u"Tick"_s << 5 << true;
        row("admin, no rows, add") << true << QVariantList{} << u"Tick"_s << 2 << true;
        // The stored row refuses this right, yet the administrator is granted it: stored flags do
        // not limit an administrator.
        row("admin, flag 0") << true << QVariantList{me, u"Tick"_s, 0, 0, 0, 0} << u"Tick"_s << 4
                             << true;
        row("no row refused") << false << QVariantList{} << u"Tick"_s << 5 << false;
        row("flag 1 granted") << false << QVariantList{me, u"Tick"_s, 1, 0, 0, 0} << u"Tick"_s << 2
                              << true;
        row("flag 2 granted") << false << QVariantList{me, u"Tick"_s, 0, 0, 0, 2} << u"Tick"_s << 5
                              << true;
        // The flags on both sides are 1 and only position 4 is 0, so reading a neighbouring column
        // would wrongly grant the right.
        row("flag 0 refused") << false << QVariantList{me, u"Tick"_s, 1, 1, 0, 1} << u"Tick"_s << 4
                              << false;
        // The reverse case: position 3 is the one flag set, so a look-up that took the first flag
        // would refuse.
        row("by position, not the first flag")
            << false << QVariantList{me, u"netconf"_s, 0, 1, 0, 0} << u"netconf"_s << 3 << true;
        row("another action refused")
            << false << QVariantList{me, u"netconf"_s, 1, 1, 1, 1} << u"Tick"_s << 5 << false;
        row("another user refused")
            << false << QVariantList{me + 1, u"Tick"_s, 1, 1, 1, 1} << u"Tick"_s << 5 << false;
        // The flags end at position 5. Position 6 names no column and must be refused without an
        // error, although every flag is set.
        row("position past the flags")
            << false << QVariantList{me, u"Tick"_s, 1, 1, 1, 1} << u"Tick"_s << 6 << false;
    }
}

void TestFilingData::trueuser()
{
    QFETCH(QString, backend);
    QFETCH(bool, admin);
    QFETCH(QVariantList, row);
    QFETCH(QString, act);
    QFETCH(int, fieldindex);
    QFETCH(bool, granted);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    // An empty list stands for a user with no stored rights at all, so nothing is inserted.
    if (!row.isEmpty())
        QCOMPARE(insert(db.connection(), addRights, row), QString());

    // The user id and administrator mark are global, and trueuser is not passed them. Both are set
    // for every row so that nothing carries over from the row before.
    cur.userid = 5;
    cur.useradmin = admin;
    // Starts as the opposite of the expected answer, so a call that leaves it unset can't pass.
    bool result = !granted;
    // The leading :: is needed, since this class has a slot named trueuser that would otherwise
    // hide the global function.
    QVERIFY_SQL(result = ::trueuser(act, fieldindex));
    QCOMPARE(result, granted);
}

void TestFilingData::adminNeedsNoTable()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    // With the rights table gone any look-up would fail: the administrator is not looked up.
    QCOMPARE(run(db.connection(), u"DROP TABLE userrolsdb"_s), QString());
    cur.useradmin = true;
    // Covers positions with no flag as well: 0 and 1 are the user and action columns, and 6 lies
    // past the end.
    for (int position = 0; position <= 6; ++position)
        QVERIFY_SQL(QVERIFY(::trueuser(u"Tick"_s, position)));
    // The counter-check: for an ordinary user the same question does reach the dropped table and
    // fails, which gives the successes above their meaning.
    cur.useradmin = false;
    QVERIFY_EXCEPTION_THROWN(::trueuser(u"Tick"_s, 5), DbError);
}

// Expected names come from the demo data. An empty expected name means that the code finds nobody,
// which must be a normal answer and not an exception.
void TestFilingData::names_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("user"); // usercodename, else custcodename
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");

    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + u": "_s + QLatin1String(name))) << backend;
        };
        row("agency") << false << u"AG1"_s << u"آژانس پرواز آبی"_s;
        row("ticket kind") << false << u"T1"_s << u"بلیت داخلی"_s;
        row("reserved code") << false << u"0"_s << u"متفرقه"_s;
        row("unknown code") << false << u"ZZ9"_s << QString();
        row("code longer than any") << false << u"AG1234567"_s << QString();
        row("user") << true << u"2"_s << u"مریم کاظمی"_s;
        row("unknown user") << true << u"99"_s << QString();
        // User ids are numbers, so a code made of letters can't belong to a user. It must give an
        // empty name instead of a conversion error from the database.
        row("user code that is no number") << true << u"AG1"_s << QString();
        // 99999999999 is above 2147483647, the largest 32-bit value. It must neither wrap round to
        // some other user's id nor raise an error.
        row("user code past 32 bits") << true << u"99999999999"_s << QString();
    }
}

void TestFilingData::names()
{
    QFETCH(QString, backend);
    QFETCH(bool, user);
    QFETCH(QString, code);
    QFETCH(QString, name);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);

    // Starts with a text that no row expects; otherwise the rows with an empty name could pass
    // without any answer being assigned.
    QString found = u"not set"_s;
    QVERIFY_SQL(found = user ? usercodename(code) : custcodename(code));
    QCOMPARE(found, name);
}

void TestFilingData::emptyCodeAsksNothing()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    // Without the tables any statement would fail, so an empty answer without an error shows
    // that nothing was asked.
    QCOMPARE(run(db.connection(), u"DROP TABLE custdb"_s), QString());
    QCOMPARE(run(db.connection(), u"DROP TABLE userdb"_s), QString());
    QVERIFY_SQL(QCOMPARE(custcodename(QString()), QString()));
    QVERIFY_SQL(QCOMPARE(usercodename(QString()), QString()));
    // Shows that the dropped table does make a real look-up fail, so the quiet results above come
    // from not asking.
    QVERIFY_EXCEPTION_THROWN(custcodename(u"AG1"_s), DbError);
}

// Stores names, codes and an action containing quotes and SQL text, then reads them back. They
// must return character for character, which holds as long as values are bound and not joined into
// the statement.
void TestFilingData::quotesPassUnchanged()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    TConnection *c = db.connection();

    const QString code = u"O'K"_s;
    // Contains single quotes as well as two in a row. The pair must come back as two, since
    // halving it would mean that the value had been read as part of a literal.
    const QString custName = u"آژانس 'نمونه' O''Neil"_s;
    const QString userName = u"D'Arcy '; DROP TABLE userdb; --"_s;
    const QString act = u"Ti'ck"_s;
    QCOMPARE(
        insert(c,
               u"INSERT INTO custdb (custcode, custname, custkind, kindname) VALUES (?, ?, 0, ?)"_s,
               {code, custName, u"آژانس مسافرتي"_s}),
        QString());
    QCOMPARE(insert(c, u"INSERT INTO userdb (userid, name) VALUES (?, ?)"_s, {77, userName}),
             QString());
    // Grants openright alone for the quoted action, so below position 5 must be granted and
    // position 4 refused.
    QCOMPARE(insert(c, addRights, {77, act, 0, 0, 0, 1}), QString());
    // Counted after the inserts, so the same numbers at the end show that the look-ups neither
    // added nor removed a row.
    const int parties = count(c, u"custdb"_s);
    const int users = count(c, u"userdb"_s);

    QVERIFY_SQL(QCOMPARE(custcodename(code), custName));
    QVERIFY_SQL(QCOMPARE(usercodename(u"77"_s), userName));
    cur.userid = 77;
    cur.useradmin = false;
    QVERIFY_SQL(QVERIFY(::trueuser(act, 5)));
    QVERIFY_SQL(QVERIFY(!::trueuser(act, 4)));

    // Values that would widen a statement spliced together as text find nothing.
    QVERIFY_SQL(QCOMPARE(custcodename(u"' or ''='"_s), QString()));
    QVERIFY_SQL(QCOMPARE(custcodename(u"x' or 1=1 --"_s), QString()));
    QVERIFY_SQL(QCOMPARE(usercodename(u"0 or 1=1"_s), QString()));
    // User 77 does hold openright, but for another action. If this text became part of the
    // condition, that row would match and the right would be granted.
    QVERIFY_SQL(QVERIFY(!::trueuser(u"x' or '1'='1"_s, 5)));
    QVERIFY_SQL(QVERIFY(!::trueuser(u"Tick') or (1=1"_s, 5)));
    QCOMPARE(count(c, u"custdb"_s), parties);
    QCOMPARE(count(c, u"userdb"_s), users);
}

void TestFilingData::curdateIsServerToday()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);

    // The server's own idea of today, read around the call so a midnight in between is allowed.
    const QString serverToday = backend == u"sqlite"_s ? u"SELECT date('now', 'localtime')"_s
                                                       : u"SELECT CAST(localtimestamp AS date)"_s;
    // Reads the date from the server and formats it with longhdate, the Persian form the result is
    // compared with. A failed query gives an empty string, which the check after the first reading
    // catches.
    auto today = [&] {
        QSqlQuery query(db.connection()->database());
        if (!query.exec(serverToday) || !query.next())
            return QString();
        const QDate date = query.value(0).toDate();
        return longhdate(date.startOfDay());
    };
    const QString before = today();
    QVERIFY(!before.isEmpty());
    QString date;
    QVERIFY_SQL(date = curdate());
    // If midnight falls between the two readings, before and after differ by a day and either one
    // is accepted; otherwise they are equal and the result must match exactly.
    const QString after = today();

    // Month and day need their leading zero, as in 1403/01/05. With a fixed width, dates compared
    // as text also sort in calendar order.
    QVERIFY2(QRegularExpression(u"^\\d{4}/\\d{2}/\\d{2}$"_s).match(date).hasMatch(),
             qPrintable(date));
    QVERIFY2(date == before || date == after, qPrintable(date + u" / "_s + before));
    QVERIFY(date.startsWith(u"14"_s)); // a Persian year, not the Gregorian one
}

// A core application is enough here: nothing in these tests opens a window.
QTEST_GUILESS_MAIN(TestFilingData)
#include "tst_filingdata.moc"
