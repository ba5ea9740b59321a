#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>

class TDataSet;

// The movement list as the operations window shows it: twelve columns of the movements joined
// with their agency's name, in a fixed order with their titles, widths and alignment.
class MovementListModel : public QAbstractTableModel
{
public:
    struct Column
    {
        QString field;     // field of the list's dataset
        QString orderBy;   // what a click on the title sorts by (qualified where both tables
                           // of the join have the field)
        QString title;
        int width;
        bool centred;
    };

    // The one-based record number of a row, for the striped row colours.
    static constexpr int RecNoRole = Qt::UserRole + 1;

    explicit MovementListModel(TDataSet *dataSet, QObject *parent = nullptr);

    static const QList<Column> &columns();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Re-reads the dataset after it was opened, closed or re-sorted.
    void refresh();

private:
    TDataSet *m_dataSet;
    QList<int> m_fieldIndex; // per column, the dataset's field index (-1 when absent)
    int m_rows = 0;
};

// Paints a list's rows as the stock windows do: the selected rows in one colour, the others
// striped by the parity of their record number; a negative record number keeps the default.
class StripedRowDelegate : public QStyledItemDelegate
{
public:
    static inline const QColor selectedColour{140, 165, 247};
    static inline const QColor evenColour{253, 254, 214};
    static inline const QColor oddColour{242, 240, 145};

    explicit StripedRowDelegate(int recNoRole, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int m_recNoRole;
};
