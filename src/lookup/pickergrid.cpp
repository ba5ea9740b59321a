/*
 * Builds the grid and dataset behind a picker and drives its sorting, re-opening and scripted
 * answers. makeList() ties the pieces together: it creates the dataset and its model, then
 * attachModel() connects them to a grid from makeGrid(), so that selection and current record move
 * together. After that, reopenList() swaps the statement on the same dataset while model and grid
 * stay in place.
 */
#include "lookup/pickergrid.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/tablemodel.h"
#include "export/exportmenu.h"
#include "locale/FarDialogs.h"

#include <QDialog>
#include <QHeaderView>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace picker {

QString nextSort(const QString &currentSort, const QString &field)
{
    // The direction is read from the old sort text whatever column it names. Starting from no
    // sort, clicks on custname, custcode and custname give "custname ASC", "custcode DESC" and
    // "custname ASC".
    if (!currentSort.isEmpty() && !currentSort.contains(u"DESC"_s))
        return field + u" DESC"_s;
    return field + u" ASC"_s;
}

QTableView *makeGrid(QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(u"DBGrid"_s);
    grid->setItemDelegate(
        new StripedRowDelegate(StripedRowDelegate::Highlight::SelectedOrCurrentRow, grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab then leaves the grid for the next control instead of walking from cell to cell.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(false);
    return grid;
}

void attachModel(QTableView *grid, TDataSetModel *model)
{
    // Fetched before setModel(), which replaces the view's selection model; afterwards the old one
    // could no longer be reached.
    QItemSelectionModel *previous = grid->selectionModel();
    grid->setModel(model);
    delete previous; // the view does not free the selection model it made for the old model
    QItemSelectionModel *selection = grid->selectionModel();
    // Owned by the selection model, so it goes with it.
    new TDataSetSelectionLink(model, selection);
    // The link selects the dataset's current record; keep that row in sight after a jump.
    QObject::connect(selection, &QItemSelectionModel::currentRowChanged, grid,
                     [grid](const QModelIndex &current) {
                         if (current.isValid())
                             grid->scrollTo(current);
                     });
    offerExport(grid);
}

TDataSet *makeList(QObject *owner, QTableView *grid, TConnection *connection, TDataSetModel *&model,
                   const QString &name, const QList<TDataColumn> &columns, const QList<int> &widths)
{
    auto *data = new TDataSet(connection, owner);
    data->setObjectName(name);
    // Handed back through the reference parameter. It shares its owner with the dataset, so
    // neither has to be freed by the caller.
    model = new TDataSetModel(data, owner);
    model->setColumns(columns);
    attachModel(grid, model);
    // Widths come after attachModel() because the header has no sections to resize until the grid
    // has a model. Columns beyond the end of the list keep the default width.
    for (int column = 0; column < widths.size(); ++column)
        grid->setColumnWidth(column, widths.at(column));
    return data;
}

QString nameCollation(const TDataSet &list)
{
    const TConnection *connection = list.connection();
    // Callers append the result directly after the column name in "order by", so an empty string
    // still leaves a valid statement.
    return connection ? connection->dialect().nameCollation() : QString();
}

void reopenList(TDataSet *data, const QString &sql, const QVariantMap &params)
{
    // Tested before anything is touched, so without a connection the list already shown stays as
    // it was.
    if (!data->connection())
        throw DbError(QStringList{u"No database connection."_s});
    data->close();
    // A sort left from a title click would override the order of the new statement.
    data->setSort(QString());
    data->setSQL(sql);
    // Names bound for the last statement may not occur in the new one: a search by name binds
    // "name", the listing by code binds nothing.
    data->clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        data->setParam(it.key(), it.value());
    data->open();
}

int answerPicker(QDialog *dialog, QString &result)
{
    // Emptied first, so the early return for a cancel cannot leave an older code behind.
    result.clear();
    DialogRequest request;
    request.kind = DialogRequest::Picker;
    request.caption = dialog->windowTitle();
    request.dialog = dialog;
    const DialogAnswer answer = answerDialog(request);
    if (answer.modalResult != QDialog::Accepted)
        return QDialog::Rejected;
    result = answer.fileName;
    return QDialog::Accepted;
}

} // namespace picker
