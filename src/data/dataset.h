#pragma once

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class TConnection;

// A snapshot of a query's rows with a current row, as the windows and checks read them:
// set the SQL text, set the named parameters (":fnum"), open, read. Opening reads every row
// at once, so the connection is free for the next statement. A failed open throws DbError and
// leaves the connection's errors() set.
class TDataSet : public QObject
{
    Q_OBJECT

public:
    enum LocateOption
    {
        CaseInsensitive = 0x1,
        PartialKey = 0x2 // the field's value begins with the given text
    };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    explicit TDataSet(TConnection *connection, QObject *parent = nullptr);

    TConnection *connection() const { return m_connection; }

    void setSQL(const QString &sql);
    const QString &sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value); // name without the ":"
    void clearParams();

    void open(); // throws DbError
    void close();
    bool active() const { return m_active; }

    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    // One-based number of the current row; -1 when the dataset is closed or empty.
    int recNo() const;
    void setRecNo(int recNo);

    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldIndex(const QString &name) const;       // case-insensitive; -1 when absent
    QVariant field(int index) const;                 // of the current row
    QVariant fieldByName(const QString &name) const; // throws DbError for an unknown field
    QVariant value(int row, int column) const;       // row in the current (sorted) order

    // Moves to the first row whose field matches; false (cursor unchanged) when none does.
    bool locate(const QString &fieldName, const QVariant &value, LocateOptions options = {});

    // Client-side sort, "field ASC" / "field DESC", several separated by ","; empty: as read.
    void setSort(const QString &sortExpression);
    const QString &sort() const { return m_sort; }

    // Master-detail: parameters named as the master's fields take the master's current row,
    // and the detail re-opens whenever the master's current row changes.
    void setMaster(TDataSet *master);

signals:
    // Before the rows change as a whole (open, close, sort); followed by opened(), closed()
    // or rowsReordered().
    void aboutToReset();
    void opened();
    void closed();
    void rowsReordered();
    void currentChanged(int recNo);

private:
    void reopenFromMaster();
    struct SortKey
    {
        int column;
        bool descending;
    };
    QList<SortKey> sortKeys() const; // throws DbError for a field not in the result
    void applySort(const QList<SortKey> &keys);
    void setCurrent(int row);
    bool hasRow() const { return m_current >= 0 && m_current < m_order.size(); }

    TConnection *m_connection;
    TDataSet *m_master = nullptr;
    QString m_sql;
    QVariantMap m_params; // keys lower case: parameter names match without regard to case
    QStringList m_fieldNames;
    QList<QVariantList> m_readRows; // as the query returned them
    QList<int> m_order;             // row i of the sorted order is m_readRows[m_order[i]]
    QString m_sort;
    int m_current = -1; // index into m_order; m_order.size() past the end
    bool m_active = false;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TDataSet::LocateOptions)

// Runs statements that return no rows. A failure throws DbError and leaves the connection's
// errors() set.
class TCommand : public QObject
{
    Q_OBJECT

public:
    explicit TCommand(TConnection *connection, QObject *parent = nullptr);

    TConnection *connection() const { return m_connection; }

    // Runs one statement with named parameters; returns the number of rows affected.
    int execute(const QString &sql, const QVariantMap &params = {});
    // Runs a statement without parameters as plain text, not prepared (creating and dropping
    // temporary tables must not be prepared on SQL Server).
    int executeDirect(const QString &sql);

private:
    TConnection *m_connection;
};
