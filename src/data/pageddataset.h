#pragma once

#include "data/rowsource.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QSqlQuery;
class QTimer;

// One column of a paged list: the name the program reads it by, the SQL that yields it, and
// whether it holds ticket or voucher serials (a sheet keeps those as text, every digit).
struct TListColumn
{
    enum Kind
    {
        Plain,
        Serial
    };
    QString field;      // e.g. "custcode"
    QString expression; // e.g. "Tickserialdb.custcode"; empty: the field name itself
    Kind kind = Plain;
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
// scrolls, each page read to its end before the next statement runs (SQL Server allows one
// active result per connection). Locate and the order run on the server, and a write that
// changed single rows updates only those rows (rowInserted / rowRemoved / rowUpdated).
//
// What is held is one run of rows that follow one another in the list's order: each page is
// read as "the rows after (or before) the run's last (first) row, in order, the first N", so
// the run never holds a row twice and never leaves out a row that lay between two it holds,
// whatever other stations write meanwhile. Only a jump far from the run (a scroll-bar drag)
// starts a new run, read by position. Record numbers are the run's place in the list: where
// the run reaches the list's first row, that row is record 1; where it reaches the last, the
// list ends there. When reading finds the list longer or shorter than counted (rows another
// station wrote), the rows before the run, or the list's end, change by that many, announced
// as rows inserted or removed (after the event that read them when a grid was painting), so
// the rows a grid shows stay in place. A run reads ahead of the row asked for, and on to the
// list's end once that is within two pages of the count, so the end of a list is found, and
// announced, before it is painted. A count of the rows beyond the run (after the paint) is of
// the rows past its edges as the database holds them then: rows written among the rows held
// since they were read are not taken for rows past the run.
//
// Opening, a refresh, a locate and an order read their count and their rows in one
// consistent read (ReadTransaction). A list read whole for a file or a print is read through
// TWholeList, from one snapshot of the database, apart from what the grid holds.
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
    // The list's own order. On an open list: the same rows in the new order, the count kept
    // (nothing is counted again); the record number stays, call first() or last() to move.
    void setOrder(const QList<TOrderKey> &keys);
    void setPageSize(int rows) { m_pageSize = qMax(10, rows); }
    int pageSize() const { return m_pageSize; }
    // A list whose keys may not tell every row apart (a host table without a key): rows that
    // agree on every key are then counted at page edges rather than asked for (slower).
    void setKeysUnique(bool unique) { m_keysUnique = unique; }
    // A list opened at its first row (the void list) need not count every row first: it counts
    // its first pages and learns the rest as it is read further (recordCount() grows, and the
    // grid's model asks for more as it scrolls). exactCount() counts it all; last() reads the
    // last page by key, the rows before it counted after the paint (placeKnown()).
    void setCountOnDemand(bool onDemand) { m_countOnDemand = onDemand; }
    // A list whose first screen is read before its rows are counted (the operations list):
    // opened, filtered or read afresh, it counts its first pages only and reads its screen by
    // key at once; the rest is counted after a grid has painted it, a slice at a time as the
    // event loop turns, and recordCount() is marked as approximate (countKnown()) until then.
    // Such a list (and one counted on demand) also places a row it finds far from the rows it
    // holds (locate, an order, a refresh) without counting the rows before it: the record
    // number is a guess until that count is done (placeKnown()).
    void setCountAfterPaint(bool later) { m_countAfterPaint = later; }
    // Counts now whatever is still counted on demand or after the paint.
    int exactCount();
    // Whether recordCount() is the whole list's count (false while a list counted on demand
    // is still learning it, or one counted after the paint waits for that count).
    bool countKnown() const { return m_countKnown && m_placeKnown; }
    // Whether the record numbers of the rows held are exact (false while they rest on a
    // guess that the count after the paint corrects).
    bool placeKnown() const { return m_placeKnown; }
    // Whether a count after the paint is under way or waits for the event loop.
    bool counting() const;
    bool canFetchMore() const override;
    void fetchMore() override;

    enum class OpenAt
    {
        First,
        Last
    };
    // Counts and reads the first screen of rows (at the list's start, or at its end with the
    // last row current) in one consistent read; throws DbError.
    void open(OpenAt at);
    void open() override { open(OpenAt::First); }
    void close() override;
    // Reads the count and the rows afresh; the current row stays current when it is still
    // listed (on its record number otherwise).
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
    bool isSerialField(int index) const override;
    using TRowSource::isSerialField;
    QVariant field(int index) const override;
    QVariant value(int row, int column) const override;
    QVariant fetchValue(int row, int column) const override;
    std::unique_ptr<TRowCursor> wholeCursor() const override;

    bool locate(const QString &fieldName, const QVariant &value,
                LocateOptions options = {}) override;
    // Moves to the first row in list order that matches a condition of the caller's (its
    // values in params); false (cursor unchanged) when none does.
    bool locateWhere(const QString &condition, const QVariantMap &params);

    // A title click's order: "field ASC|DESC", several separated by ","; the list's own order
    // follows as the tie-breaker. Empty: the list's own order. The count is kept and the
    // current record stays current.
    void setSort(const QString &sortExpression) override;
    QString sort() const override { return m_sort; }

    // A write changed single rows, each named by columns that tell it apart (e.g. {artid: 7}).
    void rowInserted(const QVariantMap &key);
    void rowRemoved(const QVariantMap &key);
    void rowUpdated(const QVariantMap &key);
    // Whether the list holds the row these columns name (asked of the server).
    bool contains(const QVariantMap &key) const { return readRow(key).has_value(); }

    // How many rows are held in memory now (for tests and the memory benchmark).
    int cachedRows() const { return int(m_run.size()); }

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
    friend class PagedWholeCursor;

    QString expressionOf(const QString &field) const;
    QList<TOrderKey> effectiveOrder() const;
    QString selectList() const;
    QString orderBy(bool reversed) const;
    // The rows strictly after (or, with before, strictly before) a key in list order, as parts
    // that follow one another in that direction.
    QList<Bound> beyond(const Row &row, bool before, int *paramSerial) const;
    Bound sameKey(const Row &row, int *paramSerial) const;
    Bound matchKey(const QVariantMap &key, int *paramSerial) const;
    QList<Row> query(const QString &sql, const QVariantMap &params) const;
    // Runs a statement and hands each row to `take`, read to its end.
    void readRows(const QString &sql, const QVariantMap &params,
                  const std::function<void(const QSqlQuery &)> &take) const;
    QVariantMap paramsWith(const Bound &extra) const;
    // The list's rows that also meet `extra`, in order (or reversed), `rows` of them from offset.
    QList<Row> selectRows(const Bound &extra, bool reversed, int rows, qint64 offset = 0) const;
    // The same across the parts of beyond(), read one after another (no part: no row).
    QList<Row> selectBeyond(const QList<Bound> &parts, bool reversed, int rows) const;
    qint64 countWhere(const Bound &extra, bool exact = false) const;
    qint64 countBeyond(const QList<Bound> &parts) const;
    qint64 countAtMost(const QList<Bound> &parts, int limit) const;
    // The rows that lie after `from` (before it, with before) and not beyond `to` in that
    // direction (`to` among them), as the database holds them now; at most `limit`.
    qint64 countBetween(const Row &from, const Row &to, bool before, int limit) const;
    bool sameKeyValues(const Row &a, const Row &b) const;
    std::optional<Row> readRow(const QVariantMap &key) const;
    // Whether the row that `key` names lies after `pivot` in list order (asked of the server).
    bool liesAfter(const QVariantMap &key, const Row &pivot) const;

    // ---- The run of rows held ----
    bool held(int row) const { return row >= m_runStart && row < m_runStart + m_run.size(); }
    const Row *rowAt(int row) const;
    int runEnd() const { return m_runStart + int(m_run.size()); }
    // Makes the row at position `row` (zero-based) be held; false when the list has no row
    // there now. Reads ahead of it.
    bool ensureRow(int row) const;
    // One page after the run's last row, before its first; false when none came.
    bool extendForward() const;
    bool extendBackward() const;
    // A run that ends a little short of the count's end reads on to it: where the list ends
    // is then known from the rows read, before a grid is handed a row past that end. True
    // when rows were read.
    bool readToTheCountsEnd() const;
    // A new run where no row is held near `row`: the first page, the last, or the page there.
    void jumpTo(int row) const;
    void dropRun() const; // nothing held
    void readFirstPage() const;
    void readLastPage() const;
    // A new run around a row found (locate, refresh, order): the rows before and after it in
    // the list, it at `position`.
    void readAround(const Row &row, int position) const;
    void trimAround(int row) const;
    // Identical rows (keys that cannot tell them apart) that belong right after the run's last
    // row, or before its first, as copies of it.
    QList<Row> identicalBeyond(bool before) const;
    // Brings the count and the record numbers in line with the run (its first row is record 1
    // where it holds the list's first row; the list ends with it where it holds the last),
    // announcing the rows that came or went; while a grid reads a row, once that event is over.
    void settle() const;
    void settleNow();
    // The same without announcing anything, inside a reset (open, refresh, order).
    void normalise();
    int cachedPositionOf(const QVariantMap &key) const;
    void insertAt(int row, const Row &values, bool intoRun);
    void removeAt(int row);
    // The row's position in the list, which holds `total` rows with it; counted from the nearer
    // end where that is cheap.
    int positionOf(const Row &row, int total) const;
    // The same for a list that may place a row by a guess: counted only where the row lies
    // near the list's start (or its end, where the count is exact). `exact` tells whether the
    // position was counted.
    int placeOf(const Row &row, int total, bool *exact) const;
    // Whether rows are placed by a guess where a count would read far (see placeOf).
    // The run's record numbers become exact (or a guess): a count that rested on a guess is
    // no longer the list's.
    void markPlaced(bool exact) const;
    bool placesByGuess() const { return (m_countOnDemand || m_countAfterPaint) && m_keysUnique; }
    qint64 openingCount() const;
    // ---- The count after the paint ----
    // Asked for once a grid has read a row: the next turn of the event loop counts a slice.
    void scheduleTally() const;
    void tallyStep();
    // The keys of the row `slice` rows beyond `from` within one part of beyond(); none when
    // the part holds fewer.
    std::optional<Row> sliceEdge(const Bound &part, bool before, qint64 slice) const;
    // The rows before the run's first row and after it, as counted: the record numbers and the
    // count follow, announced as rows that came or went.
    void applyTally(std::optional<qint64> before, std::optional<qint64> after, int anchorIndex);
    int anchorIndex(const Row &anchor) const;
    void countFurther(); // counts the next pages past the run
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
    mutable int m_current = -1;
    mutable std::optional<Row> m_currentRow; // the current row as read, once read
    mutable QList<Row> m_run;                // the rows held, in list order
    mutable int m_runStart = 0;              // the record number of the first, less one
    mutable bool m_runFromFirst = false;     // the run holds the list's first row
    mutable bool m_runToLast = false;        // and its last
    mutable int m_learned = -1;              // rows counted past the run (on demand)
    mutable bool m_learnedAll = false;       // and that they were all of them
    bool m_keysUnique = true;
    bool m_countOnDemand = false;
    bool m_countAfterPaint = false;
    mutable bool m_countKnown = true;
    mutable bool m_placeKnown = true; // the run's record numbers are exact
    // Rows were just placed by a guess: the count the list holds is of the old numbering and
    // gives way, at the next settle, to the rows the guess is known to number (see markPlaced).
    mutable bool m_countByGuess = false;
    // A count under way after the paint: of the rows before the anchor (the run's first row
    // when it began) and after it, a slice of rows at a time read by key.
    struct Tally
    {
        bool running = false;
        Row anchor;
        bool wantBefore = false;
        bool wantAfter = false;
        std::optional<qint64> before;
        std::optional<qint64> after;
        bool countingBefore = false; // the side counted now
        Row from;                    // the last row counted on it (keys only)
        int part = 0;                // of beyond(from)
        qint64 counted = 0;
        qint64 slice = 10000;
    };
    mutable Tally m_tally;
    QTimer *m_tallyTimer = nullptr;
    mutable bool m_readingValue = false; // a grid is reading a row
    mutable bool m_settling = false;     // the rows that came or went are being announced
    mutable bool m_settleQueued = false;
    mutable bool m_failed = false;
};
