#pragma once

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>

class QDialog;
class QTableView;
class TDataSetModel;

// What the two pickers share: their list's look, its title-click sorting and the way a caller's
// modal showing is answered while a dialog answerer is installed.
namespace picker {

inline const QColor selectedColour{140, 165, 247};
inline const QColor evenColour{253, 254, 214};
inline const QColor oddColour{242, 240, 145};

// Paints each cell on the colour of its row: the selected or focused row in one colour, the
// others striped by the parity of their record number; a negative record number keeps the
// grid's default colours.
class RowColourDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// The sort that a click on the title of `field` sets: the first click sorts ascending, every
// further click, on any column, flips the direction.
QString nextSort(const QString &currentSort, const QString &field);

// A read-only grid named "DBGrid": whole rows selected one at a time, selection kept visible,
// the row colours above, no row header.
QTableView *makeGrid(QWidget *parent);
// Shows the model in the grid with the grid's selection and the dataset's current record kept
// together; replaces a model shown before (the caller frees that one).
void attachModel(QTableView *grid, TDataSetModel *model);

// A caller's modal showing while a dialog answerer is installed: the answerer gets the picker
// (DialogRequest::Picker) and answers with QDialog::Accepted and the chosen code in
// DialogAnswer::fileName, or anything else for a cancel. Sets `result` (empty on a cancel)
// and returns the modal result.
int answerPicker(QDialog *dialog, QString &result);

} // namespace picker
