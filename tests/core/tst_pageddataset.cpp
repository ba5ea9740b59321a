// The paged list against the same query read whole, on every test backend: every order, every
// way of moving through it, locate, a title click, single-row writes and another station's.
#include "support/dbfixture.h"
#include "support/listwatch.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/statementtrace.h"
#include "data/tablemodel.h"
#include "data/transaction.h"
#include "data/wholelist.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 700;
constexpr int kPage = 25;

// Rows with repeated values, nulls and Persian names, so ties and nulls meet page edges.
void createRows(TConnection *c)
{
    c->database().transaction(); // one commit for the lot
    TCommand cmd(c);
    cmd.executeDirect(u"create table items (id bigint, code varchar(5), name varchar(30), "
                      "n int, serial bigint)"_s);
    const QStringList names = {u"بهار"_s, u"پرند"_s, u"تیرا"_s, u"کیان"_s, u"گلرخ"_s, u"مهسا"_s};
    for (int i = 1; i <= kRows; ++i) {
        QVariantMap p;
        p.insert(u"id"_s, qint64(i));
        p.insert(u"code"_s, i % 11 == 0 ? QVariant() : QVariant(u"C%1"_s.arg(i % 7)));
        p.insert(u"name"_s, names.at(i % names.size()));
        p.insert(u"n"_s, i % 13 == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(i % 5));
        p.insert(u"serial"_s, qint64(9000000000000LL + i * 3));
        cmd.execute(u"insert into items (id, code, name, n, serial) values (:id, :code, :name, "
                    ":n, :serial)"_s,
                    p);
    }
    c->database().commit();
}

const QList<TListColumn> kColumns = {
    {u"id"_s, {}}, {u"code"_s, {}}, {u"name"_s, {}}, {u"n"_s, {}}, {u"serial"_s, {}}};

void setUp(TPagedDataSet &list, const QList<TOrderKey> &order, const QString &where = {},
           const QVariantMap &params = {})
{
    list.setSource(kColumns, u"items"_s);
    list.setFilter(where, params);
    list.setOrder(order);
    list.setPageSize(kPage);
}

// The ids of the same query read whole, ordered by the server as the list orders it.
QList<qint64> expectedIds(TConnection *c, const QList<TOrderKey> &order, const QString &where = {},
                          const QVariantMap &params = {})
{
    QStringList terms;
    for (const TOrderKey &k : order)
        terms << c->dialect().orderTerm(k.field, k.descending);
    TDataSet whole(c);
    whole.setSQL(u"select id from items"_s + (where.isEmpty() ? QString() : u" where "_s + where) +
                 u" order by "_s + terms.join(u", "_s));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        whole.setParam(it.key(), it.value());
    whole.open();
    QList<qint64> out;
    for (whole.first(); !whole.eof(); whole.next())
        out << whole.field(0).toLongLong();
    return out;
}

QList<qint64> idsForward(const TPagedDataSet &list)
{
    QList<qint64> out;
    for (int row = 0; row < list.recordCount(); ++row)
        out << list.value(row, 0).toLongLong();
    return out;
}

QList<qint64> idsBackward(const TPagedDataSet &list)
{
    QList<qint64> out;
    for (int row = list.recordCount() - 1; row >= 0; --row)
        out.prepend(list.value(row, 0).toLongLong());
    return out;
}

// The statements the program runs while one lives, each passed on to the observer it replaced
// (the suite's record of every statement).
class WatchedStatements
{
public:
    WatchedStatements()
    {
        m_passOn = setStatementObserver([this](const Dialect &dialect, const QString &sql) {
            m_seen << sql;
            if (m_passOn)
                m_passOn(dialect, sql);
        });
    }
    ~WatchedStatements() { setStatementObserver(m_passOn); }
    WatchedStatements(const WatchedStatements &) = delete;
    WatchedStatements &operator=(const WatchedStatements &) = delete;
    const QStringList &seen() const { return m_seen; }

private:
    StatementObserver m_passOn;
    QStringList m_seen;
};

} // namespace

class TestPagedDataSet : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryOrderLikeTheWholeQuery_data();
    void readsEveryOrderLikeTheWholeQuery();
    void jumpsAndMemory_data() { dbtest::addBackendColumn(); }
    void jumpsAndMemory();
    void locateAndSort_data() { dbtest::addBackendColumn(); }
    void locateAndSort();
    void singleRowWrites_data() { dbtest::addBackendColumn(); }
    void singleRowWrites();
    void rowsThatKeysCannotTellApart_data() { dbtest::addBackendColumn(); }
    void rowsThatKeysCannotTellApart();
    void anotherStationChangesTheList_data() { dbtest::addBackendColumn(); }
    void anotherStationChangesTheList();
    void gridModel_data() { dbtest::addBackendColumn(); }
    void gridModel();
    void followsItsMaster_data() { dbtest::addBackendColumn(); }
    void followsItsMaster();
    void countedAsItIsRead_data() { dbtest::addBackendColumn(); }
    void countedAsItIsRead();
    void countedAfterThePaint_data();
    void countedAfterThePaint();
    void placedByAGuess_data();
    void placedByAGuess();
    void scrolledWhileAnotherStationWrites_data();
    void scrolledWhileAnotherStationWrites();
    void endFoundBeforeItIsPainted_data();
    void endFoundBeforeItIsPainted();
    void readsAfterAChangeFoundWithoutEvents_data() { dbtest::addBackendColumn(); }
    void readsAfterAChangeFoundWithoutEvents();
    void wholeListReadFromOneState_data();
    void wholeListReadFromOneState();
};

void TestPagedDataSet::readsEveryOrderLikeTheWholeQuery_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QList<TOrderKey>>("order");
    QTest::addColumn<QString>("where");
    const QList<QPair<const char *, QList<TOrderKey>>> orders = {
        {"unique key", {{u"id"_s}}},
        {"unique key descending", {{u"id"_s, true}}},
        {"text with nulls, then key", {{u"code"_s}, {u"id"_s}}},
        {"text descending with nulls", {{u"code"_s, true}, {u"id"_s}}},
        {"number with nulls, text, key", {{u"n"_s}, {u"name"_s, true}, {u"id"_s}}},
        {"64-bit serial", {{u"serial"_s, true}}},
        {"columns without nulls, ranges both ways",
         {TOrderKey(u"name"_s, false, {}, true), TOrderKey(u"id"_s, true, {}, true)}},
    };
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        for (const auto &o : orders) {
            QTest::newRow(qPrintable(backend + u": "_s + QLatin1StringView(o.first)))
                << backend << o.second << QString();
        }
        QTest::newRow(qPrintable(backend + u": filtered"_s))
            << backend << QList<TOrderKey>{{u"code"_s}, {u"id"_s}} << u"n=:n"_s;
    }
}

void TestPagedDataSet::readsEveryOrderLikeTheWholeQuery()
{
    QFETCH(QString, backend);
    QFETCH(QList<TOrderKey>, order);
    QFETCH(QString, where);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    const QVariantMap params = where.isEmpty() ? QVariantMap() : QVariantMap{{u"n"_s, 2}};

    QList<qint64> expected;
    QVERIFY_SQL(expected = expectedIds(db.connection(), order, where, params));
    TPagedDataSet forward(db.connection());
    setUp(forward, order, where, params);
    QVERIFY_SQL(forward.open());
    QCOMPARE(forward.recordCount(), expected.size());
    QCOMPARE(idsForward(forward), expected);

    TPagedDataSet backward(db.connection());
    setUp(backward, order, where, params);
    QVERIFY_SQL(backward.open());
    QCOMPARE(idsBackward(backward), expected);

    // The cursor: from the last row back to the first, as a window walks it.
    QList<qint64> walked;
    QVERIFY_SQL({
        for (backward.last(); !backward.bof(); backward.prior())
            walked.prepend(backward.fieldByName(u"id"_s).toLongLong());
    });
    QCOMPARE(walked, expected);
}

void TestPagedDataSet::jumpsAndMemory()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    const QList<TOrderKey> order = {{u"code"_s}, {u"id"_s}};
    const QList<qint64> expected = expectedIds(db.connection(), order);

    TPagedDataSet list(db.connection());
    setUp(list, order);
    QVERIFY_SQL(list.open());
    QCOMPARE(list.cachedRows(), kPage); // opening counts and reads the first page
    // Far jumps (a scroll-bar drag), then their neighbourhoods in both directions.
    auto *random = QRandomGenerator::global();
    for (int i = 0; i < 60; ++i) {
        const int row = int(random->bounded(kRows));
        QCOMPARE(list.value(row, 0).toLongLong(), expected.at(row));
        const int near = qBound(0, row + int(random->bounded(-3 * kPage, 3 * kPage)), kRows - 1);
        QCOMPARE(list.value(near, 0).toLongLong(), expected.at(near));
    }
    // Reading every row holds no more than the page cache.
    QCOMPARE(idsForward(list), expected);
    QVERIFY2(list.cachedRows() <= 3000, qPrintable(QString::number(list.cachedRows())));
    QVERIFY(list.cachedRows() > 0);
}

void TestPagedDataSet::locateAndSort()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    TPagedDataSet list(db.connection());
    setUp(list, {{u"id"_s}});
    QVERIFY_SQL(list.open());

    // Exact, on a 64-bit serial far down the list.
    QVERIFY_SQL(QVERIFY(list.locate(u"serial"_s, qint64(9000000000000LL + 600 * 3))));
    QCOMPARE(list.recNo(), 600);
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), 600);
    // Not found: the cursor stays.
    QVERIFY_SQL(QVERIFY(!list.locate(u"serial"_s, qint64(5))));
    QCOMPARE(list.recNo(), 600);
    // A prefix of the serial's digits: the first row in list order that begins with them.
    QVERIFY_SQL(QVERIFY(list.locate(u"serial"_s, u"900000000002"_s, TRowSource::PartialKey)));
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), 7); // 9000000000021
    // A prefix with LIKE's own signs is taken literally.
    QVERIFY_SQL(QVERIFY(!list.locate(u"code"_s, u"C_"_s, TRowSource::PartialKey)));
    QVERIFY_SQL(QVERIFY(list.locate(u"code"_s, u"c3"_s, TRowSource::CaseInsensitive)));
    QCOMPARE(list.fieldByName(u"code"_s).toString(), u"C3"_s);
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), 3);

    // A title click orders on the server; the current record stays current.
    QVERIFY_SQL(list.locate(u"id"_s, qint64(500)));
    QVERIFY_SQL(list.setSort(u"name DESC"_s));
    QCOMPARE(list.sort(), u"name DESC"_s);
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), 500);
    const QList<qint64> expected = expectedIds(db.connection(), {{u"name"_s, true}, {u"id"_s}});
    QCOMPARE(idsForward(list), expected);
    QCOMPARE(expected.at(list.recNo() - 1), 500);
    try {
        list.setSort(u"nosuchfield ASC"_s);
        QFAIL("a field that is no column was accepted");
    } catch (const DbError &) {
    }
}

void TestPagedDataSet::singleRowWrites()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    const QList<TOrderKey> order = {{u"code"_s}, {u"id"_s}};
    TPagedDataSet list(db.connection());
    setUp(list, order);
    QVERIFY_SQL(list.open());
    QVERIFY_SQL(list.last());
    QVERIFY_SQL(idsForward(list)); // pages held all along the list
    TCommand cmd(db.connection());

    // A new row, one that sorts in the middle, the list updated by that row alone.
    QVERIFY_SQL(cmd.execute(u"insert into items (id, code, name, n, serial) values "
                            "(9001, 'C3', 'x', 1, 1)"_s));
    QVERIFY_SQL(list.rowInserted({{u"id"_s, qint64(9001)}}));
    QCOMPARE(list.recordCount(), kRows + 1);
    QCOMPARE(idsForward(list), expectedIds(db.connection(), order));
    // At the end.
    QVERIFY_SQL(cmd.execute(u"insert into items (id, code, name, n, serial) values "
                            "(9002, 'Z9', 'x', 1, 1)"_s));
    QVERIFY_SQL(list.rowInserted({{u"id"_s, qint64(9002)}}));
    QCOMPARE(idsForward(list), expectedIds(db.connection(), order));
    // One that the filter does not list changes nothing.
    TPagedDataSet filtered(db.connection());
    setUp(filtered, order, u"n=:n"_s, {{u"n"_s, 4}});
    QVERIFY_SQL(filtered.open());
    const int before = filtered.recordCount();
    QVERIFY_SQL(filtered.rowInserted({{u"id"_s, qint64(9002)}}));
    QCOMPARE(filtered.recordCount(), before);

    // A changed row moves to its new place; the cursor stays on it.
    QVERIFY_SQL(list.locate(u"id"_s, qint64(14)));
    QVERIFY_SQL(cmd.execute(u"update items set code='A0' where id=14"_s));
    QVERIFY_SQL(list.rowUpdated({{u"id"_s, qint64(14)}}));
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), 14);
    const QList<qint64> moved = expectedIds(db.connection(), order);
    QCOMPARE(list.recNo(), moved.indexOf(14) + 1); // after the rows without a code
    QCOMPARE(idsForward(list), moved);
    // A change that keeps the place.
    QVERIFY_SQL(cmd.execute(u"update items set name='y' where id=14"_s));
    QVERIFY_SQL(list.rowUpdated({{u"id"_s, qint64(14)}}));
    QCOMPARE(list.fieldByName(u"name"_s).toString(), u"y"_s);

    // A removed row; the cursor goes to the row that took its place.
    QVERIFY_SQL(list.locate(u"id"_s, qint64(9001)));
    const int at = list.recNo();
    QVERIFY_SQL(cmd.execute(u"delete from items where id=9001"_s));
    QVERIFY_SQL(list.rowRemoved({{u"id"_s, qint64(9001)}}));
    QCOMPARE(list.recordCount(), kRows + 1);
    QCOMPARE(list.recNo(), at);
    const QList<qint64> now = expectedIds(db.connection(), order);
    QCOMPARE(idsForward(list), now);
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), now.at(at - 1));
}

void TestPagedDataSet::rowsThatKeysCannotTellApart()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    TCommand cmd(db.connection());
    QVERIFY_SQL(cmd.executeDirect(u"create table items (id bigint, code varchar(5), "
                                  "name varchar(30), n int, serial bigint)"_s));
    // Runs of identical rows longer than a page, as a host table without a key may hold, one of
    // them without a value (read as 0).
    for (int v = 0; v <= 6; ++v) {
        const int copies = v % 2 || v == 0 ? kPage * 2 + 3 : 1;
        for (int c = 0; c < copies; ++c) {
            QVERIFY_SQL(cmd.execute(
                u"insert into items (id, code, name, n, serial) values "
                "(:v, 'K', 'x', 0, 0)"_s,
                {{u"v"_s, v == 0 ? QVariant(QMetaType::fromType<qint64>()) : QVariant(v)}}));
        }
    }
    for (const QList<TOrderKey> &order :
         {QList<TOrderKey>{{u"id"_s}, {u"code"_s}}, QList<TOrderKey>{{u"id"_s}}}) {
        QList<qint64> expected;
        QVERIFY_SQL(expected = expectedIds(db.connection(), order));
        TPagedDataSet list(db.connection());
        setUp(list, order);
        list.setKeysUnique(false);
        QVERIFY_SQL(list.open());
        QCOMPARE(idsForward(list), expected);
        TPagedDataSet back(db.connection());
        setUp(back, order);
        back.setKeysUnique(false);
        QVERIFY_SQL(back.open());
        QCOMPARE(idsBackward(back), expected);
    }
}

void TestPagedDataSet::anotherStationChangesTheList()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    auto second = db.openSecondConnection();
    QVERIFY2(second, qPrintable(db.errorText()));
    const QList<TOrderKey> order = {{u"id"_s}};
    TPagedDataSet list(db.connection());
    setUp(list, order);
    QVERIFY_SQL(list.open());
    QVERIFY_SQL(list.value(0, 0));
    // Another station removes rows the list has not read yet: the list notices when it reads
    // past them, and the rows that are not there any more go from its end.
    QVERIFY_SQL(TCommand(second.get()).execute(u"delete from items where id > 600"_s));
    QSignalSpy removed(&list, &TRowSource::rowsAboutToBeRemoved);
    for (int row = 0; row < list.recordCount(); ++row)
        list.value(row, 0);
    QTRY_COMPARE(list.recordCount(), 600);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(0).toInt(), 600);
    QCOMPARE(idsForward(list), expectedIds(db.connection(), order));
}

void TestPagedDataSet::gridModel()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    TPagedDataSet list(db.connection());
    setUp(list, {{u"id"_s}});
    TDataSetModel model(&list);
    model.setColumns({{u"id"_s, u"Id"_s}, {u"name"_s, u"Name"_s}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY_SQL(list.open());
    QCOMPARE(model.rowCount(), kRows);
    QCOMPARE(model.index(kRows - 1, 0).data(TDataSetModel::RecNoRole).toInt(), kRows);
    QCOMPARE(model.index(kRows - 1, 0).data().toString(), QString::number(kRows));
    // Before every row, the list's first rows held: it comes first.
    QCOMPARE(model.index(0, 0).data().toString(), u"1"_s);
    QVERIFY_SQL(
        TCommand(db.connection())
            .execute(
                u"insert into items (id, code, name, n, serial) values (0, 'C0', 'x', 1, 1)"_s));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY_SQL(list.rowInserted({{u"id"_s, qint64(0)}}));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(model.index(0, 0).data().toString(), u"0"_s);
    QCOMPARE(model.rowCount(), kRows + 1);
    // Among rows not held (the list's last rows read, after a jump): the rows held keep their
    // values, and it is read where it lies once the list gets there.
    QVERIFY_SQL(list.last());
    QVERIFY_SQL(
        TCommand(db.connection())
            .execute(
                u"insert into items (id, code, name, n, serial) values (350, 'C0', 'x', 1, 1)"_s));
    const QString lastShown = model.index(kRows, 0).data().toString();
    QVERIFY_SQL(list.rowInserted({{u"id"_s, qint64(350)}}));
    QCOMPARE(model.rowCount(), kRows + 2);
    QCOMPARE(model.index(kRows + 1, 0).data().toString(), lastShown);
    QList<qint64> all;
    QVERIFY_SQL(all = idsForward(list));
    QCOMPARE(all.count(350), 2);
}

void TestPagedDataSet::followsItsMaster()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    TDataSet codes(db.connection());
    codes.setSQL(u"select distinct code from items where code is not null order by code"_s);
    TPagedDataSet detail(db.connection());
    setUp(detail, {{u"id"_s}}, u"code=:code"_s);
    detail.setMaster(&codes);
    QVERIFY_SQL(codes.open());
    QVERIFY(detail.active());
    QCOMPARE(idsForward(detail),
             expectedIds(db.connection(), {{u"id"_s}}, u"code=:code"_s, {{u"code"_s, u"C0"_s}}));
    codes.next();
    QCOMPARE(codes.field(0).toString(), u"C1"_s);
    QCOMPARE(idsForward(detail),
             expectedIds(db.connection(), {{u"id"_s}}, u"code=:code"_s, {{u"code"_s, u"C1"_s}}));
    codes.close();
    QVERIFY(!detail.active());
}

void TestPagedDataSet::countedAsItIsRead()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    const QList<TOrderKey> order = {{u"code"_s}, {u"id"_s}};
    const QList<qint64> expected = expectedIds(db.connection(), order);

    // Opening counts the first pages only; reading on finds the rest, row numbers exact.
    TPagedDataSet list(db.connection());
    setUp(list, order);
    list.setCountOnDemand(true);
    QVERIFY_SQL(list.open());
    QVERIFY(!list.countKnown());
    QVERIFY(list.recordCount() < kRows);
    // Walked by the cursor, as a window walks a list: recordCount() grows as it goes.
    QList<qint64> walked;
    QVERIFY_SQL({
        for (list.first(); !list.eof(); list.next())
            walked << list.fieldByName(u"id"_s).toLongLong();
    });
    QCOMPARE(walked, expected);
    QVERIFY(list.countKnown());
    QCOMPARE(list.recordCount(), kRows);

    // The grid's model asks for more as it scrolls; last() counts it all.
    TPagedDataSet grid(db.connection());
    setUp(grid, order);
    grid.setCountOnDemand(true);
    TDataSetModel model(&grid);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY_SQL(grid.open());
    const int first = model.rowCount();
    QVERIFY(model.canFetchMore({}));
    QVERIFY_SQL(model.fetchMore({}));
    QTRY_VERIFY(model.rowCount() > first); // announced once the asking event is over
    QCOMPARE(model.index(model.rowCount() - 1, 0).data(TDataSetModel::RecNoRole).toInt(),
             model.rowCount());
    // A locate far past the rows counted so far lands on its row at once, without counting
    // the rows before it: its record number is a guess until they are counted, after the grid
    // has painted it.
    QVERIFY_SQL(QVERIFY(grid.locate(u"id"_s, expected.at(650))));
    QCOMPARE(grid.fieldByName(u"id"_s).toLongLong(), expected.at(650));
    QVERIFY(!grid.placeKnown());
    QVERIFY(!grid.counting());               // nothing is counted before the paint
    model.index(grid.recNo() - 1, 0).data(); // painted
    QTRY_VERIFY(grid.placeKnown());
    QCOMPARE(grid.recNo(), 651);
    QCOMPARE(grid.fieldByName(u"id"_s).toLongLong(), expected.at(650));
    QVERIFY(grid.recordCount() >= 651);
    // The last row is read by key; the rows before it are counted after the paint.
    QVERIFY_SQL(grid.last());
    QCOMPARE(grid.fieldByName(u"id"_s).toLongLong(), expected.last());
    model.index(grid.recNo() - 1, 0).data();
    QTRY_VERIFY(grid.countKnown());
    QCOMPARE(grid.recordCount(), kRows);
    QCOMPARE(grid.recNo(), kRows);
    QVERIFY(!model.canFetchMore({}));

    // A small list is counted whole at once.
    TPagedDataSet small(db.connection());
    setUp(small, order, u"n=:n"_s, {{u"n"_s, 2}});
    small.setCountOnDemand(true);
    QVERIFY_SQL(small.open());
    QVERIFY(small.countKnown());
}

void TestPagedDataSet::countedAfterThePaint_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("countStays");
    for (const QString &backend : dbtest::backends()) {
        // A title click orders the same rows: their count stands.
        const std::pair<QString, bool> actions[] = {{u"opened at its end"_s, false},
                                                    {u"title click"_s, true},
                                                    {u"filtered"_s, false},
                                                    {u"read afresh"_s, false}};
        for (const auto &[action, countStays] : actions)
            QTest::newRow(qPrintable(backend + u": "_s + action))
                << backend << action << countStays;
    }
}

// A list counted after the paint (the operations list), opened at its end, ordered by a title
// click, filtered or read afresh, shows its last row at once without counting the whole list;
// its length is marked as not known until a grid has painted, then it is exact, and so are
// the record numbers.
void TestPagedDataSet::countedAfterThePaint()
{
    QFETCH(QString, backend);
    QFETCH(QString, action);
    QFETCH(bool, countStays);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));

    TPagedDataSet list(db.connection());
    setUp(list, {{u"id"_s}});
    list.setCountAfterPaint(true);
    TDataSetModel model(&list);
    QVERIFY_SQL(list.open(TPagedDataSet::OpenAt::Last));
    model.index(list.recNo() - 1, 0).data(); // painted
    QTRY_VERIFY(list.countKnown());
    QCOMPARE(list.recordCount(), kRows);

    const WatchedStatements watched;
    QList<TOrderKey> order{{u"id"_s}};
    QString where;
    QVariantMap params;
    const auto act = [&] {
        if (action == u"opened at its end"_s) {
            list.close();
            list.open(TPagedDataSet::OpenAt::Last);
        } else if (action == u"title click"_s) {
            order = {{u"code"_s, true}, {u"id"_s}};
            list.setOrder(order);
            list.last();
        } else if (action == u"filtered"_s) {
            where = u"n<>:n"_s;
            params = {{u"n"_s, 4}};
            list.close();
            list.setFilter(where, params);
            list.open(TPagedDataSet::OpenAt::Last);
        } else {
            list.refresh();
        }
    };
    QVERIFY_SQL(act());
    const QList<qint64> expected = expectedIds(db.connection(), order, where, params);
    QVERIFY(expected.size() > 20 * kPage);
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), expected.last());
    QCOMPARE(list.countKnown(), countStays);
    // Counts of the whole list are counts without a bound on the rows they read.
    QStringList wholeCounts;
    for (const QString &sql : watched.seen()) {
        const QString text = sql.simplified().toLower();
        if (text.contains(u"count("_s) && !text.contains(u" limit "_s) &&
            !text.contains(u"fetch next"_s))
            wholeCounts << sql;
    }
    QVERIFY2(wholeCounts.isEmpty(), qPrintable(wholeCounts.join(u'\n')));

    model.index(list.recNo() - 1, 0).data(); // painted
    QTRY_VERIFY(list.countKnown());
    QCOMPARE(list.recordCount(), expected.size());
    QCOMPARE(list.recNo(), expected.size());
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), expected.last());
    QCOMPARE(idsBackward(list), expected);
}

void TestPagedDataSet::placedByAGuess_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("onDemand");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("reading");
    for (const QString &backend : dbtest::backends()) {
        for (const bool onDemand : {true, false}) {
            const QString kind = onDemand ? u"counted on demand"_s : u"counted after the paint"_s;
            // A row found near the end: the guess puts it far before its place, so the list's
            // end comes before the count of the first pages; one in the middle: after it.
            const std::pair<int, QString> cases[] = {{600, u"last row first"_s},
                                                     {600, u"down from the row"_s},
                                                     {400, u"last row first"_s},
                                                     {600, u"up to record 1"_s}};
            for (const auto &[found, reading] : cases)
                QTest::newRow(
                    qPrintable(u"%1: %2, row %3, %4"_s.arg(backend, kind).arg(found).arg(reading)))
                    << backend << onDemand << found << reading;
        }
    }
}

// A row found far from the list's start is placed by a guess until the rows before it are
// counted after the paint. Meanwhile every record number the grid can reach has its row in the
// guessed numbering (none blank, none repeated or skipped), and once the count is done the
// row moves to its true record number with every row in place.
void TestPagedDataSet::placedByAGuess()
{
    QFETCH(QString, backend);
    QFETCH(bool, onDemand);
    QFETCH(int, found);
    QFETCH(QString, reading);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    const QList<TOrderKey> order = {{u"code"_s}, {u"id"_s}};
    const QList<qint64> expected = expectedIds(db.connection(), order);

    TPagedDataSet list(db.connection());
    setUp(list, order);
    if (onDemand)
        list.setCountOnDemand(true);
    else
        list.setCountAfterPaint(true);
    TDataSetModel model(&list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY_SQL(list.open());
    QVERIFY(list.recordCount() < kRows);
    QVERIFY_SQL(QVERIFY(list.locate(u"id"_s, expected.at(found))));
    QVERIFY(!list.placeKnown());
    const int guessed = list.recNo() - 1;
    QVERIFY(guessed < found);
    const int offBy = found - guessed;
    // No event runs meanwhile: the guess stands while the grid reads.
    const auto idAt = [&model](int row) { return model.index(row, 0).data().toString(); };
    const auto shown = [&](int row) {
        const QString id = idAt(row);
        QVERIFY2(!id.isEmpty(), qPrintable(u"blank row %1 of %2"_s.arg(row).arg(model.rowCount())));
        QCOMPARE(id, QString::number(expected.at(row + offBy)));
    };
    if (reading == u"last row first"_s) {
        shown(model.rowCount() - 1);
        if (QTest::currentTestFailed())
            return;
        shown(guessed);
        if (QTest::currentTestFailed())
            return;
    } else if (reading == u"down from the row"_s) {
        for (int row = guessed; row < model.rowCount(); ++row) {
            shown(row);
            if (QTest::currentTestFailed())
                return;
        }
    } else {
        for (int row = guessed; row >= 0; --row) {
            shown(row);
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Nor can it scroll further than the guess numbers rows.
    QVERIFY(model.rowCount() + offBy <= expected.size());

    // Counted after the paint: the row at its true record number, every row in place.
    QTRY_VERIFY(list.placeKnown());
    QCOMPARE(list.recNo(), found + 1);
    QCOMPARE(list.fieldByName(u"id"_s).toLongLong(), expected.at(found));
    QVERIFY_SQL({
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(idAt(row), QString::number(expected.at(row)));
        while (model.canFetchMore({})) {
            model.fetchMore({});
            QCoreApplication::processEvents();
        }
    });
    QTRY_VERIFY(list.countKnown());
    QCOMPARE(model.rowCount(), kRows);
    QCOMPARE(idsForward(list), expected);
}

void TestPagedDataSet::scrolledWhileAnotherStationWrites_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QList<TOrderKey>>("order");
    QTest::addColumn<bool>("onDemand");
    for (const QString &backend : dbtest::backends()) {
        // New rows come before the rows read (the newest first), among them, and after them.
        QTest::newRow(qPrintable(backend + u": newest first"_s))
            << backend << QList<TOrderKey>{{u"id"_s, true}} << false;
        QTest::newRow(qPrintable(backend + u": by code"_s))
            << backend << QList<TOrderKey>{{u"code"_s}, {u"id"_s}} << false;
        QTest::newRow(qPrintable(backend + u": by code descending, counted on demand"_s))
            << backend << QList<TOrderKey>{{u"code"_s, true}, {u"id"_s}} << true;
        QTest::newRow(qPrintable(backend + u": oldest first"_s))
            << backend << QList<TOrderKey>{{u"id"_s}} << false;
    }
}

// A grid scrolled down the list and back while another station adds rows and removes others:
// no row shown twice, none of the rows that stay skipped, none blank, the ends reached.
void TestPagedDataSet::scrolledWhileAnotherStationWrites()
{
    QFETCH(QString, backend);
    QFETCH(QList<TOrderKey>, order);
    QFETCH(bool, onDemand);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    auto second = db.openSecondConnection();
    QVERIFY2(second, qPrintable(db.errorText()));
    TCommand other(second.get());
    // Rows that another station will remove while the list is read; the first 700 stay.
    for (int i = 0; i < 120; ++i)
        QVERIFY_SQL(other.execute(u"insert into items (id, code, name, n, serial) values "
                                  "(:id, :code, 'x', 1, 1)"_s,
                                  {{u"id"_s, qint64(5000 + i)}, {u"code"_s, u"C%1"_s.arg(i % 7)}}));
    QList<qint64> lastingIds;
    QVERIFY_SQL(lastingIds = expectedIds(db.connection(), order, u"id <= :n"_s, {{u"n"_s, kRows}}));
    QStringList lasting;
    for (qint64 id : lastingIds)
        lasting << QString::number(id);

    TPagedDataSet list(db.connection());
    setUp(list, order);
    list.setCountOnDemand(onDemand);
    TDataSetModel model(&list);
    model.setColumns({{u"id"_s, u"id"_s}});
    listwatch::ScreenWatch watch(
        &model, [&model](int row) { return model.index(row, 0).data().toString(); }, 20);
    QVERIFY_SQL(list.open());
    watch.restart(lasting);

    QRandomGenerator random(7);
    int added = 0;
    int removed = 0;
    const auto write = [&] {
        for (int i = 0; i < 3; ++i) {
            const int code = int(random.bounded(8));
            other.execute(u"insert into items (id, code, name, n, serial) values "
                          "(:id, :code, 'y', 2, 2)"_s,
                          {{u"id"_s, qint64(10000 + added++)},
                           {u"code"_s, code == 7 ? QVariant() : QVariant(u"C%1"_s.arg(code))}});
        }
        for (int i = 0; i < 2 && removed < 120; ++i)
            other.execute(u"delete from items where id=:id"_s,
                          {{u"id"_s, qint64(5000 + (removed++ * 37) % 120)}});
    };
    QVERIFY_SQL({
        // Down a screen at a time to the end, up half a screen at a time to the top, then a row
        // at a time; the other station writes between the screens.
        for (int step = 0; step < 200 && watch.top() + 20 < model.rowCount(); ++step) {
            watch.scroll(20);
            write();
        }
        watch.show(model.rowCount());
        for (int step = 0; step < 400 && watch.top() > 0; ++step) {
            watch.scroll(-10);
            write();
        }
        watch.show(0);
        for (int step = 0; step < 60; ++step) {
            watch.scroll(step < 30 ? 1 : -1);
            if (step % 3 == 0)
                write();
        }
    });
    QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().mid(0, 12).join(u'\n')));
    QVERIFY(watch.screens() > 100);
}

void TestPagedDataSet::endFoundBeforeItIsPainted_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("change");
    for (const QString &backend : dbtest::backends())
        for (const QString &change : {u"rows added among those held, then counted"_s,
                                      u"counted, then rows removed past those held"_s})
            QTest::newRow(qPrintable(backend + u": "_s + change)) << backend << change;
}

// A list counted after the paint, placed by a guess near its end, is counted while another
// station writes: rows it added among the rows held (which the run does not number), or rows
// it removed past them once counted. The grid then goes to the last screen (the end key) with
// no event in between: no blank row there, the list ends at its last row.
void TestPagedDataSet::endFoundBeforeItIsPainted()
{
    QFETCH(QString, backend);
    QFETCH(QString, change);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    auto second = db.openSecondConnection();
    QVERIFY2(second, qPrintable(db.errorText()));
    TCommand other(second.get());
    // Serials three apart: rows another station adds fit between two of them.
    const QList<TOrderKey> order = {{u"serial"_s}, {u"id"_s}};
    const bool added = change.startsWith(u"rows added"_s);
    const QString removed = u"id between 696 and 698"_s;
    QStringList lasting;
    QVERIFY_SQL({
        const QList<qint64> ids =
            expectedIds(db.connection(), order, added ? u"1=1"_s : u"not ("_s + removed + u')');
        for (qint64 id : ids)
            lasting << QString::number(id);
    });

    TPagedDataSet list(db.connection());
    setUp(list, order);
    list.setCountAfterPaint(true);
    TDataSetModel model(&list);
    model.setColumns({{u"id"_s, u"id"_s}});
    const auto idAt = [&model](int row) { return model.index(row, 0).data().toString(); };
    listwatch::ScreenWatch watch(&model, idAt, 20);
    QVERIFY_SQL(list.open());
    QVERIFY_SQL(QVERIFY(list.locate(u"id"_s, 641)));
    QVERIFY(!list.placeKnown());
    watch.restart(lasting);
    watch.show(list.recNo() - 1 - 10);
    if (added)
        QVERIFY_SQL({
            for (const int after : {641, 645, 650})
                other.execute(u"insert into items (id, code, name, n, serial) values "
                              "(:id, 'C1', 'x', 1, :serial)"_s,
                              {{u"id"_s, qint64(800 + after)},
                               {u"serial"_s, qint64(9000000000000LL + after * 3 + 1)}});
        });
    QTRY_VERIFY(list.countKnown());
    if (!added)
        QVERIFY_SQL(other.execute(u"delete from items where "_s + removed));
    QVERIFY_SQL(watch.show(model.rowCount()));
    QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(u'\n')));
    QCOMPARE(idAt(model.rowCount() - 1), u"700"_s);
}

// A change found while the list is read, with no event loop to read it afresh later (a loop of
// the program's own, a command-line run): the list still reads every row, and so does the same
// list closed and opened again.
void TestPagedDataSet::readsAfterAChangeFoundWithoutEvents()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Empty);
    QVERIFY_SQL(createRows(db.connection()));
    auto second = db.openSecondConnection();
    QVERIFY2(second, qPrintable(db.errorText()));
    TPagedDataSet list(db.connection());
    setUp(list, {{u"id"_s}});
    QVERIFY_SQL(list.open());
    QVERIFY_SQL(list.value(0, 0));
    QVERIFY_SQL(TCommand(second.get()).execute(u"delete from items where id > 600"_s));
    QVERIFY_SQL(
        TCommand(second.get()).execute(u"delete from items where id between 100 and 110"_s));
    int read = 0;
    QVERIFY_SQL({
        for (int row = 0; row < list.recordCount(); ++row)
            if (!list.value(row, 0).isNull())
                ++read;
    });
    QVERIFY2(read >= 589, qPrintable(QString::number(read)));
    list.close();
    QVERIFY_SQL(list.open());
    QCOMPARE(list.recordCount(), 589);
    QList<qint64> walked;
    QVERIFY_SQL({
        for (list.first(); !list.eof(); list.next())
            walked << list.fieldByName(u"id"_s).toLongLong();
    });
    QCOMPARE(walked, expectedIds(db.connection(), {{u"id"_s}}));
}

void TestPagedDataSet::wholeListReadFromOneState_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("keysUnique");
    QTest::addColumn<QString>("where");
    for (const QString &backend : dbtest::backends()) {
        QTest::newRow(qPrintable(backend)) << backend << true << QString();
        QTest::newRow(qPrintable(backend + u", a value bound"_s)) << backend << true << u"n<>:n"_s;
        QTest::newRow(qPrintable(backend + u", rows alike in every key"_s))
            << backend << false << QString();
    }
}

// A list read whole (for a file, a print) reads every row of one state of the database: another
// station's writes meanwhile are not in it, the rows are the ones counted, the grid's rows stay
// as they were, and nothing is written on the connection until the read is over.
void TestPagedDataSet::wholeListReadFromOneState()
{
    QFETCH(QString, backend);
    QFETCH(bool, keysUnique);
    QFETCH(QString, where);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(createRows(db.connection()));
    TCommand cmd(db.connection());
    // Runs of rows alike in every key, longer than a page, across page edges.
    if (!keysUnique)
        for (int i = 0; i < 2500; ++i)
            QVERIFY_SQL(cmd.execute(u"insert into items (id, code, name, n, serial) values "
                                    "(:id, 'C1', 'x', 1, 1)"_s,
                                    {{u"id"_s, qint64(300 + (i / 900) * 100)}}));
    auto second = db.openSecondConnection();
    QVERIFY2(second, qPrintable(db.errorText()));
    const QList<TOrderKey> order =
        keysUnique ? QList<TOrderKey>{{u"code"_s}, {u"id"_s}} : QList<TOrderKey>{{u"id"_s}};
    const QVariantMap params = where.isEmpty() ? QVariantMap() : QVariantMap{{u"n"_s, 3}};
    QList<qint64> expected;
    QVERIFY_SQL(expected = expectedIds(db.connection(), order, where, params));
    TPagedDataSet list(db.connection());
    setUp(list, order, where, params);
    list.setKeysUnique(keysUnique);
    list.setCountOnDemand(true);
    QVERIFY_SQL(list.open());
    const int shown = list.recordCount();
    const qint64 firstShown = list.value(0, 0).toLongLong();

    QList<qint64> read;
    qint64 counted = 0;
    bool refused = false;
    QVERIFY_SQL({
        TWholeList whole(list);
        counted = whole.count();
        int step = 0;
        while (whole.next()) {
            read << whole.value(0).toLongLong();
            if (++step % 250 == 0) {
                // Another station adds rows before, among and after those read, and takes
                // away rows not read yet.
                TCommand other(second.get());
                other.execute(u"insert into items (id, code, name, n, serial) values "
                              "(:id, 'C0', 'y', 2, 2), (:id2, 'C9', 'y', 2, 2)"_s,
                              {{u"id"_s, qint64(20000 + step)}, {u"id2"_s, qint64(-step)}});
                other.execute(u"delete from items where id=:id"_s,
                              {{u"id"_s, qint64(kRows + 1 - step / 250)}});
            }
        }
        try {
            WriteTransaction write(db.connection());
        } catch (const DbError &) {
            refused = true;
        }
    });
    QCOMPARE(counted, qint64(expected.size()));
    QCOMPARE(read, expected);
    QVERIFY(refused);
    QVERIFY(!ReadTransaction::reading(db.connection()));
    QVERIFY_SQL(WriteTransaction(db.connection()).commit());
    // The grid's list is as it was: its count as far as it had counted, its first row.
    QCOMPARE(list.recordCount(), shown);
    QCOMPARE(list.value(0, 0).toLongLong(), firstShown);

    // Lists read inside one read of the caller's see the same state, whatever is written
    // between them.
    TPagedDataSet other(db.connection());
    setUp(other, {{u"id"_s, true}});
    QVERIFY_SQL(other.open());
    const auto readAll = [&other] {
        QList<qint64> ids;
        TWholeList whole(other);
        while (whole.next())
            ids << whole.value(0).toLongLong();
        return ids;
    };
    QList<qint64> before, after;
    QVERIFY_SQL({
        ReadTransaction snapshot(db.connection());
        before = readAll();
        TCommand(second.get()).execute(u"delete from items where id < 50"_s);
        after = readAll();
    });
    QCOMPARE(after, before);
    QVERIFY(before.contains(10));
    QVERIFY_SQL(QVERIFY(!readAll().contains(10)));
}

QTEST_GUILESS_MAIN(TestPagedDataSet)
#include "tst_pageddataset.moc"
