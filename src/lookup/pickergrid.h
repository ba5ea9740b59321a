#pragma once

#include "widgets/stripedrows.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class QDialog;
class QTableView;
class TConnection;
class TDataSet;
class TDataSetModel;
struct TDataColumn;

// What the two pickers share: their list's look, its title-click sorting and the way a caller's
// modal showing is answered while a dialog answerer is installed.
namespace picker {

// The pickers' rows take the colours of every stock list.
using stripedrows::evenColour;
using stripedrows::oddColour;
using stripedrows::selectedColour;

// The sort that a click on the title of `field` sets: the first click sorts ascending, every
// further click, on any column, flips the direction.
QString nextSort(const QString &currentSort, const QString &field);

// A read-only grid named "DBGrid": whole rows selected one at a time, selection kept visible,
// the striped row colours with the selected or current row highlighted, no row header.
QTableView *makeGrid(QWidget *parent);
// Shows the model in the grid with the grid's selection and the dataset's current record kept
// together; replaces a model shown before (the caller frees that one).
void attachModel(QTableView *grid, TDataSetModel *model);

// The picker's list on the connection, named `name` and owned by `owner`, shown in the grid
// with these columns and widths through `model`.
TDataSet *makeList(QObject *owner, QTableView *grid, TConnection *connection, TDataSetModel *&model,
                   const QString &name, const QList<TDataColumn> &columns,
                   const QList<int> &widths);
// The COLLATE clause for the name a picker's list is ordered by, on the list's connection
// (Persian alphabetical order on every backend); empty without a connection.
QString nameCollation(const TDataSet &list);
// Re-opens the list on a statement; it is in the statement's order until a title is clicked
// again. Throws DbError when there is no connection or the statement fails.
void reopenList(TDataSet *data, const QString &sql, const QVariantMap &params = {});

// A caller's modal showing while a dialog answerer is installed: the answerer gets the picker
// (DialogRequest::Picker) and answers with QDialog::Accepted and the chosen code in
// DialogAnswer::fileName, or anything else for a cancel. Sets `result` (empty on a cancel)
// and returns the modal result.
int answerPicker(QDialog *dialog, QString &result);

} // namespace picker
