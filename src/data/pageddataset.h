#pragma once

#include "data/rowsource.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One column of a paged list: the name the program reads it by and the SQL that yields it.
struct TListColumn
{
    QString field;      // e.g. "custcode"
    QString expression; // e.g. "Tickserialdb.custcode"; empty: the field name itself
};

// One key of a paged list's order. The keys together must tell every row apart (the last ones
// are a unique key, e.g. artid), or rows that agree on every key must be alike in every column.
struct TOrderKey
{
    TOrderKey(QString name = {}, bool down = false, QString collation = {}, bool noNulls = false)
        : field(std::move(name)), descending(down), collate(std::move(collation)), notNull(noNulls)
    {}
    QString field; // a column of the list
    bool descending;
    QString collate; // a COLLATE clause for a name column (Dialect), empty for the default
    // The column never holds a null (NOT NULL in the schema): the rows before a key are then
    // read by a range an index serves, as the rows after it always are.
    bool notNull;
};

// A list that may hold more rows than should be read at once (the movements, the tickets of a
// stock, the host's tables): a window onto one query, read a page at a time by key as the grid
// scrolls. A page is read by "the rows after (or before) this key, in order, the first N", each
// page read to its end before the next statement runs (SQL Server allows one active result per
// connection); only a jump far from every page already read (a scroll-bar drag) reads its page
// by position. The count comes from count(*), locate and the order run on the server, and a
// write that changed single rows updates only those rows (rowInserted / rowRemoved / rowUpdated).
// At most a few pages stay in memory, the ones nearest to where the list is read.
class TPagedDataSet : public TRowSource
{
    Q_OBJECT

public:
    explicit TPagedDataSet(TConnection *connection, QObject *parent = nullptr);

    // The query: "select <columns> from <from>" with an optional condition (without "where")
    // whose ":name" parameters take `params`. The order's keys must be columns of the list.
    void setSource(const QList<TListColumn> &columns, const QString &from);
    // countCondition, when given, selects the same rows as condition in a form the backend
    // counts faster (a membership test read once rather than a look-up per row); it serves the
    // counts of whole lists, condition every read in the list's order. Once a read finds the
    // list disagree with its count, condition counts too, until the next setFilter.
    void setFilter(const QString &condition, const QVariantMap &params = {},
                   const QString &countCondition = {});
    void setParam(const QString &name, const QVariant &value);
    void setOrder(const QList<TOrderKey> &keys);
    void setPageSize(int rows) { m_pageSize = qMax(10, rows); }
    int pageSize() const { return m_pageSize; }
    // A list whose keys may not tell every row apart (a host table without a key): rows that
    // agree on every key are then counted at page edges rather than asked for (slower).
    void setKeysUnique(bool unique) { m_keysUnique = unique; }
    // A list opened at its first row (the void list) need not count every row first: it counts
    // its first pages and learns the rest as it is read further (recordCount() grows, and the
    // grid's model asks for more as it scrolls). last() and exactCount() count it all.
    void setCountOnDemand(bool onDemand) { m_countOnDemand = onDemand; }
    int exactCount();
    bool countKnown() const { return m_countKnown; }
    bool canFetchMore() const override;
    void fetchMore() override;

    void open() override; // counts and reads nothing else; throws DbError
    void close() override;
    // Reads the count afresh and forgets every page; the current row stays on the same record
    // when it is still listed.
    void refresh();

    bool active() const override { return m_active; }
    int recordCount() const override { return m_active ? m_count : 0; }
    void first() override;
    void last() override;
    void next() override;
    void prior() override;
    bool eof() const override;
    bool bof() const override;
    int recNo() const override;
    void setRecNo(int recNo) override;

    int fieldCount() const override { return int(m_columns.size()); }
    QString fieldName(int index) const override;
    int fieldIndex(const QString &name) const override;
    QVariant field(int index) const override;
    QVariant value(int row, int column) const override;
    QVariant fetchValue(int row, int column) const override;

    bool locate(const QString &fieldName, const QVariant &value,
                LocateOptions options = {}) override;
    // Moves to the first row in list order that matches a condition of the caller's (its
    // values in params); false (cursor unchanged) when none does.
    bool locateWhere(const QString &condition, const QVariantMap &params);

    // A title click's order: "field ASC|DESC", several separated by ","; the list's own order
    // follows as the tie-breaker. Empty: the list's own order. The current record stays current.
    void setSort(const QString &sortExpression) override;
    QString sort() const override { return m_sort; }

    // A write changed single rows, each named by columns that tell it apart (e.g. {artid: 7}).
    void rowInserted(const QVariantMap &key);
    void rowRemoved(const QVariantMap &key);
    void rowUpdated(const QVariantMap &key);
    // Whether the list holds the row these columns name (asked of the server).
    bool contains(const QVariantMap &key) const { return readRow(key).has_value(); }

    // How many rows are held in memory now (for tests and the memory benchmark).
    int cachedRows() const;

protected:
    QString describeSource() const override;
    void takeMasterValues() override;

private:
    using Row = QVariantList;
    struct Bound
    {
        QString sql;
        QVariantMap params;
    };

    QString expressionOf(const QString &field) const;
    QList<TOrderKey> effectiveOrder() const;
    QString selectList() const;
    QString orderBy(bool reversed) const;
    Bound baseCondition() const;
    // The rows strictly after (or, with before, strictly before) a key in list order, as parts
    // that follow one another in that direction.
    QList<Bound> beyond(const Row &row, bool before, int *paramSerial) const;
    Bound sameKey(const Row &row, int *paramSerial) const;
    Bound matchKey(const QVariantMap &key, int *paramSerial) const;
    QList<Row> query(const QString &sql, const QVariantMap &params) const;
    QVariantMap paramsWith(const Bound &extra) const;
    // The list's rows that also meet `extra`, in order (or reversed), `rows` of them from offset.
    QList<Row> selectRows(const Bound &extra, bool reversed, int rows, qint64 offset = 0) const;
    // The same across the parts of beyond(), read one after another (no part: no row).
    QList<Row> selectBeyond(const QList<Bound> &parts, bool reversed, int rows) const;
    qint64 countWhere(const Bound &extra) const;
    qint64 countBeyond(const QList<Bound> &parts) const;
    bool sameKeyValues(const Row &a, const Row &b) const;

    // Makes the row at position `row` (zero-based) be held; false when it cannot be read.
    bool ensureRow(int row) const;
    void fetchForward(int position, const Row *after) const;
    void fetchBackward(int endPosition, const Row *before) const;
    void fetchAt(int position) const;
    void store(int start, QList<Row> rows) const;
    void evictFarFrom(int row) const;
    const Row *rowAt(int row) const;
    int cachedPositionOf(const QVariantMap &key) const;
    void insertAt(int row, const Row &values);
    void removeAt(int row);
    std::optional<Row> readRow(const QVariantMap &key) const;
    // The row's position in the list, which holds `total` rows with it; counted from the nearer
    // end where that is cheap.
    int positionOf(const Row &row, int total, bool extend = true) const;
    qint64 openingCount() const;
    void countFurther(); // counts the next pages past the rows counted so far
    // The list holds at least `count` rows (all of them, when `known`).
    void extendCount(int count, bool known) const;
    qint64 countAtMost(const QList<Bound> &parts, int limit) const;
    // The position of the first row that agrees on every key with the row at `position`, read
    // from the rows held when they show it (-1 when they do not).
    int cachedRunStart(int position, const Row &row) const;
    // The rows at or after `position` that agree on every key with the row there, as held
    // (-1 when the rows held end before the run does).
    int cachedRunRest(int position, const Row &row) const;
    void inconsistent() const; // the list changed under the pages read: read it afresh later
    void setCurrent(int row);

    QList<TListColumn> m_columns;
    QString m_from;
    QString m_condition;
    QString m_countCondition;
    const QString &countCondition() const
    {
        return m_countCondition.isEmpty() ? m_condition : m_countCondition;
    }
    QVariantMap m_params; // lower-case names
    QList<TOrderKey> m_order;
    QList<TOrderKey> m_sortKeys; // from setSort
    QString m_sort;
    int m_pageSize = 200;
    int m_maxCached = 3000;
    bool m_active = false;
    mutable int m_count = 0; // grows as a list counted on demand is read
    int m_current = -1;
    mutable QMap<int, QList<Row>> m_pages; // runs of rows held, by start position
    bool m_keysUnique = true;
    bool m_countOnDemand = false;
    mutable bool m_countKnown = true;
    mutable bool m_readingValue = false; // a grid is reading a row
    mutable bool m_extending = false;    // rows just counted are being announced
    mutable int m_pendingCount = -1;     // counted meanwhile, announced later
    mutable bool m_pendingKnown = false;
    mutable bool m_growthQueued = false;
    mutable bool m_refreshQueued = false;
    mutable bool m_failed = false;
};
