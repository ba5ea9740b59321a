#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

class QItemSelectionModel;
class TRowSource;

// One grid column: the dataset field it shows, its title and the alignment of its cells.
struct TDataColumn
{
    QString fieldName;
    QString title;
    Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter;
    // A count: its cells show the thousands apart ("999,960"); never a serial or an id.
    bool count = false;
};

// The rows of a dataset (a snapshot or a paged list) for a grid, in the dataset's current order.
// Read-only; resets whenever the dataset opens, closes or is ordered anew, and follows single
// rows that a write inserted, removed or changed.
class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        RecNoRole = Qt::UserRole + 1, // one-based record number of the row (striped colours)
        ValueRole                     // the field's value as read, not as text
    };

    explicit TDataSetModel(TRowSource *dataSet, QObject *parent = nullptr);

    TRowSource *dataSet() const { return m_dataSet; }
    // A value as a cell shows it (an export writes the same text).
    static QString displayText(const QVariant &value);

    // The columns shown; empty: every field of the result, titled by its name.
    void setColumns(QList<TDataColumn> columns);
    const QList<TDataColumn> &columns() const { return m_columns; }
    QString fieldNameOf(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // A click on a column title: sorts the dataset by that column's field.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The row of the dataset's current record, -1 when there is none.
    int currentRow() const;
    void setCurrentRow(int row);

signals:
    void currentRowChanged(int row);

private:
    void beginReset();
    void endReset();
    int fieldIndexOf(int column) const;

    TRowSource *m_dataSet;
    QList<TDataColumn> m_columns;
    QList<int> m_fieldIndexes; // per column, the dataset's field index (-1 absent)
    bool m_resetting = false;
};

// Keeps a grid's selection and the dataset's current record together: selecting a row makes
// its record current, and moving the dataset selects the row.
class TDataSetSelectionLink : public QObject
{
    Q_OBJECT

public:
    TDataSetSelectionLink(TDataSetModel *model, QItemSelectionModel *selection,
                          QObject *parent = nullptr);

private:
    void selectCurrent();

    TDataSetModel *m_model;
    QPointer<QItemSelectionModel> m_selection;
    bool m_updating = false;
};
