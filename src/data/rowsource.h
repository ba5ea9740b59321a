#pragma once

#include <QFlags>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class TConnection;

// A list read whole, row after row, in its order (see TWholeList, data/wholelist.h, which is
// what callers use).
class TRowCursor
{
public:
    virtual ~TRowCursor() = default;
    // Every row the list holds, counted when the read began.
    virtual qint64 count() const = 0;
    // The next row; false after the last. Throws DbError.
    virtual bool next(QVariantList *row) = 0;
};

// The rows of a list as a window reads them: a current row, one-based record numbers, fields by
// name, locate and an order. Two kinds serve the windows: the snapshot (TDataSet: every row read
// at once, for small lists) and the paged list (TPagedDataSet: a window onto a query that may
// hold more rows than memory should). Grids show either through TDataSetModel.
//
// Reading a row may run a statement (a paged list fetches the page it lies in); a failure throws
// DbError from the navigation and locate calls, and is reported (and the value read as empty)
// from value(), which a grid calls while it paints.
class TRowSource : public QObject
{
    Q_OBJECT

public:
    enum LocateOption
    {
        CaseInsensitive = 0x1,
        PartialKey = 0x2 // the field's value begins with the given text
    };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    explicit TRowSource(TConnection *connection, QObject *parent = nullptr)
        : QObject(parent), m_connection(connection)
    {}

    TConnection *connection() const { return m_connection; }

    virtual void open() = 0; // throws DbError
    virtual void close() = 0;
    virtual bool active() const = 0;
    virtual int recordCount() const = 0;
    bool isEmpty() const { return recordCount() == 0; }

    virtual void first() = 0;
    virtual void last() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    // One-based number of the current row; -1 when the list is closed or empty.
    virtual int recNo() const = 0;
    virtual void setRecNo(int recNo) = 0;

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    virtual int fieldIndex(const QString &name) const = 0; // case-insensitive; -1 when absent
    virtual QVariant field(int index) const = 0;           // of the current row
    // Whether a field holds ticket or voucher serials, as the list's own field list says: a
    // sheet keeps them as text (a number cell would round them), a grid gives them room.
    virtual bool isSerialField(int index) const = 0;
    bool isSerialField(const QString &name) const;
    QVariant fieldByName(const QString &name) const;       // throws DbError for an unknown field
    virtual QVariant value(int row, int column) const = 0; // row (zero-based) in list order
    // The same value for a reader that must not miss a row (an export, a print): a failed
    // read, or a list that changed under the rows read, throws DbError instead of being
    // reported and read as empty.
    virtual QVariant fetchValue(int row, int column) const { return value(row, column); }
    // Every row of the list in its current order and filter, read from one consistent state
    // of the database (TWholeList). This one reads the rows as value() serves them: the
    // snapshot list, which holds them all.
    virtual std::unique_ptr<TRowCursor> wholeCursor() const;

    // Moves to the first row, in list order, whose field matches; false (cursor unchanged) when
    // none does.
    virtual bool locate(const QString &fieldName, const QVariant &value,
                        LocateOptions options = {}) = 0;

    // A list that learns how many rows it has as it is read: whether there may be more rows
    // than recordCount() now says, and reading on to find them (rowsInserted follows).
    virtual bool canFetchMore() const { return false; }
    virtual void fetchMore() {}

    // The order, "field ASC" / "field DESC", several separated by ","; empty: the list's own.
    virtual void setSort(const QString &sortExpression) = 0;
    virtual QString sort() const = 0;

    // Master-detail: parameters named as the master's fields take the master's current row,
    // and the list re-opens whenever the master's current row changes (closes with it).
    void setMaster(TRowSource *master);
    TRowSource *master() const { return m_master; }

protected:
    // Whether the list has a statement to open on its master's row.
    virtual bool hasStatement() const { return true; }
    // Before a re-open on the master's row: take what the statement needs from it.
    virtual void takeMasterValues() {}
    // The statement behind the rows, named in errors.
    virtual QString describeSource() const = 0;
    // Throws DbError for a field that is not part of the result (and keeps it on the connection).
    [[noreturn]] void throwUnknownField(const QString &name) const;

    TConnection *m_connection;

private:
    void reopenFromMaster();
    TRowSource *m_master = nullptr;

signals:
    // Before the rows change as a whole (open, close, order); followed by opened(), closed() or
    // rowsReordered().
    void aboutToReset();
    void opened();
    void closed();
    void rowsReordered();
    void currentChanged(int recNo);
    // Single rows changed in place by a write: count rows from row (zero-based) come or go, or
    // one row's values changed.
    void rowsAboutToBeInserted(int row, int count);
    void rowsInserted();
    void rowsAboutToBeRemoved(int row, int count);
    void rowsRemoved();
    void rowChanged(int row);
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TRowSource::LocateOptions)
