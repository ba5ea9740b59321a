/*
 * Exercises TDataSet and TCommand against real databases, from opening a query to the errors a
 * failed one leaves behind. A test creates its own empty TestDatabase, builds the tables it needs
 * there, and then drives a dataset or command over that connection. Most tests take a backend
 * column from their _data slot and so run once per row of it; two name sqlite directly. Nothing is
 * shared between tests, so they may run alone or in any order. Failures are expected to arrive as
 * DbError, with the same messages kept on the TConnection.
 */
#include "support/dbfixture.h"

#include "data/datamodu.h"
#include "data/dataset.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A small table of our own, so the cursor cases do not depend on the demo rows.
void createPeople(TConnection *c)
{
    // One command object serves both the table creation and the inserts, so a TCommand must be
    // reusable with new text and parameters.
    TCommand cmd(c);
    cmd.executeDirect(
        u"create table people (id bigint, name varchar(30), code varchar(5), n int)"_s);
    // The rows are picked for the cases below: ids 1 and 4 differ in name only by case, n is 2
    // three times to show how ties are ordered, and 10 and 33 sort differently as numbers and as
    // text. Changing a value here changes expected ids in several tests.
    const QList<QVariantList> rows = {
        {1, u"Sara"_s, u"AB1"_s, 10}, {2, u"reza"_s, u"AB2"_s, 2}, {3, u"Ali"_s, u"XY1"_s, 2},
        {4, u"sara"_s, u"XY2"_s, 33}, {5, u"مریم"_s, u"FA1"_s, 2},
    };
    for (const QVariantList &r : rows) {
        // Values are bound by name, so the Persian name reaches the database as a parameter and
        // not as part of the SQL text.
        cmd.execute(u"insert into people (id, name, code, n) values (:id, :name, :code, :n)"_s,
                    {{u"id"_s, r[0]}, {u"name"_s, r[1]}, {u"code"_s, r[2]}, {u"n"_s, r[3]}});
    }
}

// Reads id by row index instead of stepping the cursor, so a test can check the order and then
// still check which record is current. The query must select id; a dataset without rows gives an
// empty list.
QList<qint64> ids(const TDataSet &ds)
{
    QList<qint64> out;
    const int column = ds.fieldIndex(u"id"_s);
    for (int row = 0; row < ds.recordCount(); ++row)
        out << ds.value(row, column).toLongLong();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and uses a slot named X_data to fill the table for X.
// In the tests db is declared before the datasets and commands, so it is destroyed after them and
// their connection outlives them.
class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    void snapshotAndCursor_data() { dbtest::addBackendColumn(); }
    void snapshotAndCursor()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
        QVERIFY_SQL(createPeople(db.connection()));

        TDataSet ds(db.connection());
        // The parameter stands twice in the text but is set once, so one value must fill both
        // places. With 2 the conditions are n >= 2 and id >= 1, which all five rows meet.
        ds.setSQL(u"select *from people where n >= :least and id >= :least - 1 order by id"_s);
        ds.setParam(u"LEAST"_s, 2); // parameter names match without regard to case
        QVERIFY_SQL(ds.open());
        QCOMPARE(ds.recordCount(), 5);
        // Record numbers start at 1, and a fresh open stands on the first record with neither end
        // flag set.
        QCOMPARE(ds.recNo(), 1);
        QVERIFY(!ds.bof());
        QVERIFY(!ds.eof());
        QCOMPARE(ds.fieldByName(u"NAME"_s).toString(), u"Sara"_s);

        // The rows were read at open: a later write does not show until the next open.
        QVERIFY_SQL(TCommand(db.connection()).executeDirect(u"delete from people"_s));
        QCOMPARE(ds.recordCount(), 5);

        ds.next();
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(ds.fieldByName(u"id"_s).toLongLong(), 2);
        ds.last();
        QCOMPARE(ds.recNo(), 5);
        QCOMPARE(ds.fieldByName(u"name"_s).toString(), u"مریم"_s);
        // Stepping past the last record leaves no current record: recNo() turns to -1 and a known
        // field reads as null instead of throwing.
        ds.next();
        QVERIFY(ds.eof());
        QCOMPARE(ds.recNo(), -1);
        QVERIFY(ds.fieldByName(u"name"_s).isNull());
        ds.first();
        // first() has put the cursor back on record 1, so a single prior() is enough to go before
        // the start and set bof.
        ds.prior();
        QVERIFY(ds.bof());
        ds.setRecNo(3);
        QCOMPARE(ds.fieldByName(u"id"_s).toLongLong(), 3);
        // The cursor is on a real record here, so the exception comes from the unknown name alone.
        QVERIFY_EXCEPTION_THROWN(ds.fieldByName(u"nosuchfield"_s), DbError);

        // Opening an open dataset runs the query again with the parameter set earlier. The rows
        // were deleted above, so it now comes back empty, and both end flags hold at once.
        QVERIFY_SQL(ds.open());
        QVERIFY(ds.isEmpty());
        QVERIFY(ds.eof() && ds.bof());
        QCOMPARE(ds.recNo(), -1);
        // Closing drops the rows as well as the active state, so the count is 0 and not the last
        // known one.
        ds.close();
        QVERIFY(!ds.active());
        QCOMPARE(ds.recordCount(), 0);
    }

    // Options travel as int and are turned back into LocateOptions at the call, so the combined
    // case is a plain bitwise or of the two flags.
    void locate_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("expectedId"); // 0: not found, cursor stays
        for (const QString &backend : dbtest::backends()) {
            // The lambda returns a pointer because QTestData cannot be copied and a plain auto
            // return would try to copy it. The backend in the row name keeps names distinct when
            // the same cases are added for the next backend.
            const auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(backend + u": "_s + QLatin1String(name)));
            };
            // The expected id is the first match in id order. "sara" skips Sara (1) and finds 4
            // when case counts, while "SARA" without case finds 1. "XY" as a prefix fits XY1 and
            // XY2 and gives 3, and "xy" needs both flags to do the same. The text "10" must match
            // the number 10 in n, which is row 1.
            const int ci = TDataSet::CaseInsensitive, partial = TDataSet::PartialKey;
            *row("exact text") << backend << u"name"_s << QVariant(u"sara"_s) << 0 << 4;
            *row("exact text is case-sensitive")
                << backend << u"name"_s << QVariant(u"SARA"_s) << 0 << 0;
            *row("case-insensitive") << backend << u"name"_s << QVariant(u"SARA"_s) << ci << 1;
            *row("prefix") << backend << u"code"_s << QVariant(u"XY"_s) << partial << 3;
            *row("prefix is case-sensitive")
                << backend << u"code"_s << QVariant(u"xy"_s) << partial << 0;
            *row("prefix, case-insensitive")
                << backend << u"code"_s << QVariant(u"xy"_s) << (ci | partial) << 3;
            *row("number") << backend << u"n"_s << QVariant(qint64(33)) << 0 << 4;
            *row("number given as text") << backend << u"n"_s << QVariant(u"10"_s) << 0 << 1;
            *row("persian text") << backend << u"name"_s << QVariant(u"مریم"_s) << 0 << 5;
            *row("absent") << backend << u"name"_s << QVariant(u"nobody"_s) << ci << 0;
        }
    }
    void locate()
    {
        QFETCH(QString, backend);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, options);
        QFETCH(int, expectedId);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
        QVERIFY_SQL(createPeople(db.connection()));
        TDataSet ds(db.connection());
        ds.setSQL(u"select id, name, code, n from people order by id"_s);
        QVERIFY_SQL(ds.open());
        // Start on record 2, an id that no row expects as a match. A failed search must leave it
        // current, and finding id 1 from here shows that the search also covers records before the
        // cursor.
        ds.setRecNo(2);
        const bool found = ds.locate(field, value, TDataSet::LocateOptions(options));
        QCOMPARE(found, expectedId != 0);
        QCOMPARE(ds.fieldByName(u"id"_s).toInt(), expectedId != 0 ? expectedId : 2);
    }

    // Expected lists are ids in their new order. For "n ASC" the three rows with n = 2 come first
    // as 2, 3, 5, then 10 (id 1) and 33 (id 4); compared as text, 10 would come before 2.
    // Descending must not reverse the ties, so it gives 4, 1, 2, 3, 5. With "id DESC" as second
    // key the ties do turn round, to 5, 3, 2.
    void sort_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QList<qint64>>("expected");
        for (const QString &backend : dbtest::backends()) {
            const auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(backend + u": "_s + QLatin1String(name)));
            };
            // n holds 10, 2, 2, 33, 2: as numbers 2 < 10 < 33; ties keep the order read.
            *row("number ascending, stable")
                << backend << u"n ASC"_s << QList<qint64>{2, 3, 5, 1, 4};
            *row("number descending, stable")
                << backend << u"n desc"_s << QList<qint64>{4, 1, 2, 3, 5};
            *row("no direction means ascending")
                << backend << u"N"_s << QList<qint64>{2, 3, 5, 1, 4};
            *row("two keys") << backend << u"n ASC, id DESC"_s << QList<qint64>{5, 3, 2, 1, 4};
            *row("text") << backend << u"code DESC"_s << QList<qint64>{4, 3, 5, 2, 1};
            *row("empty: as read") << backend << QString() << QList<qint64>{1, 2, 3, 4, 5};
        }
    }
    void sort()
    {
        QFETCH(QString, backend);
        QFETCH(QString, sort);
        QFETCH(QList<qint64>, expected);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
        QVERIFY_SQL(createPeople(db.connection()));
        TDataSet ds(db.connection());
        ds.setSQL(u"select id, name, code, n from people order by id"_s);
        QVERIFY_SQL(ds.open());
        ds.setRecNo(4); // id 4
        // The spy is attached after open() and setRecNo(), so it counts only what setSort() emits.
        // One signal is expected for every sort, even the empty one that leaves the order as it
        // was.
        QSignalSpy reordered(&ds, &TDataSet::rowsReordered);
        QVERIFY_SQL(ds.setSort(sort));
        QCOMPARE(ids(ds), expected);
        QCOMPARE(reordered.size(), 1);
        // The current record stays current in its new place.
        QCOMPARE(ds.fieldByName(u"id"_s).toLongLong(), 4);
        // indexOf() counts from 0 and recNo() from 1. For "n ASC" id 4 is at index 4, so record 5;
        // for "n desc" it is at index 0, so record 1.
        QCOMPARE(ds.recNo(), int(expected.indexOf(4)) + 1);
        // A sort set before opening applies to the rows read.
        QVERIFY_SQL(ds.open());
        QCOMPARE(ids(ds), expected);
    }

    void likeIgnoresCase_data() { dbtest::addBackendColumn(); }
    void likeIgnoresCase()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
        QVERIFY_SQL(createPeople(db.connection()));
        TDataSet ds(db.connection());
        // Checks a bound pattern and a literal one in the same statement. "SA%" must find Sara and
        // sara (1 and 4), and 'fa%' the code FA1 (5). PostgreSQL's plain LIKE tells case apart,
        // yet the result has to be the same on each backend.
        ds.setSQL(u"select id from people where name like :p or code like 'fa%' order by id"_s);
        ds.setParam(u"p"_s, u"SA%"_s);
        QVERIFY_SQL(ds.open());
        QCOMPARE(ids(ds), (QList<qint64>{1, 4, 5}));
    }

    void unknownSortFieldThrows()
    {
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Empty);
        QVERIFY_SQL(createPeople(db.connection()));
        TDataSet ds(db.connection());
        ds.setSQL(u"select id from people"_s);
        QVERIFY_SQL(ds.open());
        // The dataset is already open, so the sort field is checked against the columns read, and
        // only id was selected.
        QVERIFY_EXCEPTION_THROWN(ds.setSort(u"missing DESC"_s), DbError);
    }

    void masterDetail_data() { dbtest::addBackendColumn(); }
    // The detail query names its parameter after a master field, :ID for id, and no value is ever
    // set by hand. Each move of the master, by next() or by locate(), must refill the detail
    // before the call returns, as the counts are read straight afterwards.
    void masterDetail()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
        QVERIFY_SQL(createPeople(db.connection()));
        TCommand cmd(db.connection());
        QVERIFY_SQL(
            cmd.executeDirect(u"create table visits (personid bigint, place varchar(20))"_s));
        // The first element spells out std::pair so that the element type can be deduced; the
        // others are then plain braces. Person 2 gets no visit, to provide a master record with an
        // empty detail.
        for (const auto &[person, place] : {std::pair{1, "Tabriz"}, {1, "Yazd"}, {3, "Rasht"}}) {
            QVERIFY_SQL(cmd.execute(u"insert into visits values (:p, :place)"_s,
                                    {{u"p"_s, person}, {u"place"_s, QString::fromLatin1(place)}}));
        }
        TDataSet master(db.connection());
        master.setSQL(u"select id, name from people order by id"_s);
        TDataSet detail(db.connection());
        detail.setSQL(u"select place from visits where personid = :ID order by place"_s);
        // Linked before either dataset is open: from here opening or closing the master does the
        // same to the detail, which this test never opens itself. The detail is declared after the
        // master, so it is destroyed first.
        detail.setMaster(&master);

        QVERIFY_SQL(master.open());
        QVERIFY(detail.active());
        QCOMPARE(detail.recordCount(), 2);
        QCOMPARE(detail.fieldByName(u"place"_s).toString(), u"Tabriz"_s);
        // Moves to id 2, who has no visits. The detail then has no rows instead of keeping those
        // of id 1.
        master.next();
        QCOMPARE(detail.recordCount(), 0);
        QVERIFY(master.locate(u"id"_s, 3));
        QCOMPARE(detail.recordCount(), 1);
        QCOMPARE(detail.fieldByName(u"place"_s).toString(), u"Rasht"_s);
        master.close();
        QVERIFY(!detail.active());
    }

    // Values that are easily damaged on the way. The largest bigint, 2^63 - 1, has no exact
    // double, so any detour through floating point would change it. The quote and the placeholder
    // signs must be stored as plain text and not be read as SQL, parameters, comments or a
    // temporary table name.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QVariant>("value");
        for (const QString &backend : dbtest::backends()) {
            const auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(backend + u": "_s + QLatin1String(name)));
            };
            *row("serial above 2^31") << backend << QVariant(qint64(9'876'543'210'123LL));
            *row("largest bigint") << backend << QVariant(std::numeric_limits<qint64>::max());
            *row("quote") << backend << QVariant(u"O'Brien'); drop table vals; --"_s);
            *row("placeholder and comment signs") << backend << QVariant(u":other /* -- */ #tmp"_s);
            *row("persian") << backend << QVariant(u"صاحب امتياز"_s);
            *row("null") << backend << QVariant();
        }
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, backend);
        QFETCH(QVariant, value);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
        // A null QVariant has no integer type, so the null case uses the varchar table.
        const bool number = value.typeId() == QMetaType::LongLong;
        TCommand cmd(db.connection());
        QVERIFY_SQL(cmd.executeDirect(number ? u"create table vals (v bigint)"_s
                                             : u"create table vals (v varchar(60))"_s));
        int affected = 0;
        QVERIFY_SQL(affected =
                        cmd.execute(u"insert into vals (v) values (:v)"_s, {{u"v"_s, value}}));
        QCOMPARE(affected, 1);
        TDataSet ds(db.connection());
        // Grouping puts nulls into a group of their own, so the null case returns one row like the
        // others.
        ds.setSQL(u"select v, count(*) as c from vals group by v"_s);
        QVERIFY_SQL(ds.open());
        QCOMPARE(ds.recordCount(), 1);
        const QVariant read = ds.fieldByName(u"v"_s);
        QCOMPARE(read.isNull(), value.isNull());
        // The type is checked as well as the value, because a number handed back as text or double
        // could still convert with toLongLong().
        if (number) {
            QCOMPARE(read.typeId(), int(QMetaType::LongLong));
            QCOMPARE(read.toLongLong(), value.toLongLong());
            // Looking the serial up by a bound value finds it.
            ds.setSQL(u"select v from vals where v = :v"_s);
            ds.setParam(u"v"_s, value);
            QVERIFY_SQL(ds.open());
            QCOMPARE(ds.recordCount(), 1);
        } else if (!value.isNull()) {
            QCOMPARE(read.toString(), value.toString());
        }
    }

    void sumsComeBackAsIntegers_data() { dbtest::addBackendColumn(); }
    void sumsComeBackAsIntegers()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
        QVERIFY_SQL(createPeople(db.connection()));
        TDataSet ds(db.connection());
        // A sum of a bigint column is numeric on PostgreSQL.
        ds.setSQL(u"select sum(id) as s, count(*) as c from people"_s);
        QVERIFY_SQL(ds.open());
        QCOMPARE(ds.fieldByName(u"s"_s).toLongLong(), 15);
        // The ids 1 to 5 add up to 15, but a string "15" would pass that comparison too, so text
        // is ruled out separately.
        QVERIFY(ds.fieldByName(u"s"_s).typeId() != QMetaType::QString);
        QCOMPARE(ds.fieldByName(u"c"_s).toInt(), 5);
    }

    void temporaryTablesAndServerDate_data() { dbtest::addBackendColumn(); }
    // Creates, fills and reads one temporary table under three spellings, so the name must match
    // without regard to case on each backend. The '#x' value starts with the same sign as the
    // table name but has to stay untouched inside its quotes. The command and the dataset see the
    // same table because they share a connection.
    void temporaryTablesAndServerDate()
    {
        QFETCH(QString, backend);
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
        TCommand cmd(db.connection());
        QVERIFY_SQL(
            cmd.executeDirect(u"create table #Tickserialdb (artid int, refer varchar(5))"_s));
        QVERIFY_SQL(cmd.execute(u"insert into #tickserialdb (artid, refer) values (:a, '#x')"_s,
                                {{u"a"_s, 7}}));
        TDataSet ds(db.connection());
        ds.setSQL(
            u"select artid, refer, getdate() as now from #TICKSERIALDB where refer like '#X'"_s);
        QVERIFY_SQL(ds.open());
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.fieldByName(u"artid"_s).toInt(), 7);
        QCOMPARE(ds.fieldByName(u"refer"_s).toString(), u"#x"_s);
        const QDateTime now = ds.fieldByName(u"now"_s).toDateTime();
        QVERIFY2(now.isValid(), qPrintable(ds.fieldByName(u"now"_s).toString()));
        // A full day of tolerance, 86400 seconds, covers a server clock that reports another time
        // zone than the local one.
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 24 * 3600);

        // The table belongs to this connection only.
        auto second = db.openSecondConnection();
        QVERIFY2(second, qPrintable(db.errorText()));
        TDataSet other(second.get());
        other.setSQL(u"select artid from #Tickserialdb"_s);
        QVERIFY_EXCEPTION_THROWN(other.open(), DbError);

        // Dropping succeeds while ds still holds the rows it read; only its next open() needs the
        // table and throws.
        QVERIFY_SQL(cmd.executeDirect(u"drop table #Tickserialdb"_s));
        QVERIFY_EXCEPTION_THROWN(ds.open(), DbError);
    }

    void failuresThrowAndKeepTheErrors()
    {
        dbtest::TestDatabase db;
        QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Empty);
        TConnection *c = db.connection();
        TDataSet ds(c);
        ds.setSQL(u"select * from nosuchtable"_s);
        try {
            ds.open();
            QFAIL("opening a query on a missing table did not throw");
        } catch (const DbError &e) {
            QVERIFY(!e.providerErrors().isEmpty());
            // The exception and the connection must carry the same list, so a caller may read the
            // messages from either.
            QCOMPARE(c->errors(), e.providerErrors());
            QVERIFY(c->errors().join(u' ').contains(u"nosuchtable"_s));
        }
        QVERIFY(!ds.active());

        // No value is set for the parameter, so open() has to throw, and the message names it with
        // its colon.
        ds.setSQL(u"select :missing as x"_s);
        QVERIFY_EXCEPTION_THROWN(ds.open(), DbError);
        QVERIFY(c->errors().join(u' ').contains(u":missing"_s));

        // Clears the messages of the failed opens; otherwise the check after the update could pass
        // on old ones.
        c->setErrors({});
        QVERIFY_EXCEPTION_THROWN(TCommand(c).execute(u"update nosuchtable set a = 1"_s), DbError);
        QVERIFY(!c->errors().isEmpty());
        // A command on a closed connection must throw, even for a statement that needs no table.
        c->close();
        QVERIFY_EXCEPTION_THROWN(TCommand(c).executeDirect(u"select 1"_s), DbError);
    }
};

// Creates a QCoreApplication without any GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
