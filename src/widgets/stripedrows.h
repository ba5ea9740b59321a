#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// The row colours of the stock windows' lists: the selected row in one colour, the others
// striped by the parity of their record number.
namespace stripedrows {

inline const QColor selectedColour{140, 165, 247};
inline const QColor evenColour{253, 254, 214};
inline const QColor oddColour{242, 240, 145};

} // namespace stripedrows

// The colours of one list's rows: the selected row, and the others by the parity of their
// record number.
struct RowColours
{
    QColor selected = stripedrows::selectedColour;
    QColor even = stripedrows::evenColour;
    QColor odd = stripedrows::oddColour;
};

// Paints each cell on the colour of its row, the record number read from
// TDataSetModel::RecNoRole; a negative record number keeps the grid's default colours.
class StripedRowDelegate : public QStyledItemDelegate
{
public:
    // Which rows take the selected colour.
    enum class Highlight
    {
        SelectedRows,        // every selected row (lists where several rows can be picked)
        SelectedOrCurrentRow // the selected rows and the row of the grid's current cell
    };

    explicit StripedRowDelegate(Highlight highlight, QObject *parent = nullptr);
    StripedRowDelegate(Highlight highlight, const RowColours &colours, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    Highlight m_highlight;
    RowColours m_colours;
};
