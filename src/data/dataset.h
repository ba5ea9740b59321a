#pragma once

#include "data/rowsource.h"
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
// leaves the connection's errors() set. For lists that grow with the stock, see TPagedDataSet.
class TDataSet : public TRowSource
{
    Q_OBJECT

public:
    explicit TDataSet(TConnection *connection, QObject *parent = nullptr);

    void setSQL(const QString &sql); // forgets the serial fields of the statement before
    // The result's fields that hold ticket or voucher serials (isSerialField), by name; set
    // after setSQL by whatever defines the list.
    void setSerialFields(const QStringList &names) { m_serialFields = names; }
    const QString &sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value); // name without the ":"
    void clearParams();

    void open() override; // throws DbError
    // Opens on rows the program made rather than read (an audit's findings), to be shown,
    // sorted and printed as a query's; each row holds one value per field name.
    void openRows(const QStringList &fieldNames, QList<QVariantList> rows);
    void close() override;
    bool active() const override { return m_active; }

    int recordCount() const override;
    void first() override;
    void last() override;
    void next() override;
    void prior() override;
    bool eof() const override;
    bool bof() const override;
    int recNo() const override;
    void setRecNo(int recNo) override;

    int fieldCount() const override;
    QString fieldName(int index) const override;
    int fieldIndex(const QString &name) const override;
    QVariant field(int index) const override;
    bool isSerialField(int index) const override;
    using TRowSource::isSerialField;
    QVariant value(int row, int column) const override; // row in the current (sorted) order

    bool locate(const QString &fieldName, const QVariant &value,
                LocateOptions options = {}) override;

    // Client-side sort, "field ASC" / "field DESC", several separated by ","; empty: as read.
    void setSort(const QString &sortExpression) override;
    QString sort() const override { return m_sort; }

protected:
    QString describeSource() const override { return m_sql; }
    bool hasStatement() const override { return !m_sql.isEmpty(); }

private:
    struct SortKey
    {
        int column;
        bool descending;
    };
    QList<SortKey> sortKeys() const; // throws DbError for a field not in the result
    void applySort(const QList<SortKey> &keys);
    void setCurrent(int row);
    void takeRows(const QStringList &names, QList<QVariantList> rows);
    bool hasRow() const { return m_current >= 0 && m_current < m_order.size(); }

    QString m_sql;
    QStringList m_serialFields;
    QVariantMap m_params; // keys lower case: parameter names match without regard to case
    QStringList m_fieldNames;
    QList<QVariantList> m_readRows; // as the query returned them
    QList<int> m_order;             // row i of the sorted order is m_readRows[m_order[i]]
    QString m_sort;
    int m_current = -1; // index into m_order; m_order.size() past the end
    bool m_active = false;
};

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
