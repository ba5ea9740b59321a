/*
 * Puts a spreadsheet export behind a grid's right click and behind menu entries. Each entry ends
 * in exportGrid, which asks for a file name, turns the visible columns into an ExportRequest and
 * hands the model's data set to exportList, while a modal dialog shows progress and takes the
 * cancel click. Two dynamic properties on the grid carry state between calls: one stops a second
 * set-up, the other silences the built-in menu where the grid has its own.
 */
#include "export/exportmenu.h"

#include "base/strtools.h"
#include "data/dberror.h"
#include "data/rowsource.h"
#include "data/tablemodel.h"
#include "locale/FarDialogs.h"
#include "widgets/dialogprompt.h"
#include "widgets/statustext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

const QString captionExcel = u"ذخيره در فايل اکسل"_s;
const QString captionCsv = u"ذخيره در فايل CSV"_s;
const QString msgNoList = u"فهرستي براي ذخيره نيست"_s;
const QString msgSaved = u"%1 رديف در فايل %2 ذخيره شد"_s;
const QString msgReplace = u"فايل %1 وجود دارد؛ جايگزين شود ؟"_s;
const char *const offeredProperty = "quillonExportOffered";
const char *const ownMenuProperty = "quillonExportInOwnMenu";

// The window's own title, without the company and user that every caption carries.
QString baseName(const QTableView *grid)
{
    // The title is cut at its first bracket, so "Sales (Company)" gives "Sales"; a bracket at
    // position 0 is left, since cutting there would leave nothing. Characters that file names
    // can't hold become spaces, and a blank result falls back to a fixed word.
    QString title = grid->window()->windowTitle();
    const qsizetype cut = title.indexOf(u'(');
    if (cut > 0)
        title = title.left(cut);
    for (const QChar c : u"\\/:*?\"<>|"_s)
        title.replace(c, u' ');
    title = title.simplified();
    return title.isEmpty() ? u"فهرست"_s : title;
}

} // namespace

QList<ExportColumn> gridColumns(const QTableView *grid)
{
    QList<ExportColumn> columns;
    const auto *model = qobject_cast<const TDataSetModel *>(grid->model());
    if (!model)
        return columns;
    // Visual positions are mapped to logical sections, so columns the user has dragged come out in
    // the order seen.
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        columns.append({model->fieldNameOf(logical),
                        model->headerData(logical, Qt::Horizontal).toString(),
                        header->sectionSize(logical)});
    }
    return columns;
}

qint64 exportGrid(QTableView *grid, ExportFormat format)
{
    auto *model = qobject_cast<TDataSetModel *>(grid->model());
    if (!model || !model->dataSet()->active()) {
        ShowMessage(msgNoList);
        return -1;
    }
    const bool xlsx = format == ExportFormat::Xlsx;
    QString fileName = baseName(grid) + (xlsx ? u".xlsx"_s : u".csv"_s);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!PromptForFileName(fileName, xlsx ? u"Excel|*.xlsx"_s : u"CSV|*.csv"_s,
                           xlsx ? u"xlsx"_s : u"csv"_s, xlsx ? captionExcel : captionCsv, folder,
                           true))
        return -1;
    // What is written is what the name says: a workbook never goes into "list.csv". The dialog
    // asked about the name as typed; a file of the corrected name is asked about here.
    const QString typed = fileName;
    fileName = exportFileName(fileName, format);
    if (fileName != typed && QFileInfo::exists(fileName) &&
        MessageDlg(msgReplace.arg(u"«"_s + ltrIsolated(QFileInfo(fileName).fileName()) + u"»"_s),
                   mtWarning, {mbNo, mbYes}, 0, mbYes) != 6)
        return -1;

    ExportRequest request;
    request.format = format;
    request.fileName = fileName;
    request.sheetName = baseName(grid);
    request.columns = gridColumns(grid);

    QProgressDialog progress(grid->window());
    progress.setObjectName(u"ExportProgress"_s);
    progress.setLayoutDirection(Qt::RightToLeft);
    progress.setWindowTitle(xlsx ? captionExcel : captionCsv);
    progress.setLabelText(QFileInfo(fileName).fileName());
    progress.setCancelButtonText(u"انصراف"_s);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    // The last row is counted before the file is finished, as a workbook must still be closed and
    // copied into place; with these two settings on, the dialog would reset and vanish at that
    // point.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Called from inside exportList; returning false makes the row reader throw ExportCancelled.
    // The maximum is at least 1 because 0 would turn the bar into a busy indicator, and setValue
    // on a modal dialog processes events, which is how a cancel click gets noticed.
    request.progress = [&progress](qint64 done, qint64 total) {
        progress.setMaximum(int(qMax<qint64>(total, 1)));
        progress.setValue(int(done));
        return !progress.wasCanceled();
    };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stays -1 on a cancel, whose empty handler falls through to the cursor restore below; the
    // other handlers restore the cursor before their message and return.
    qint64 written = -1;
    try {
        written = exportList(*model->dataSet(), request);
    } catch (const ExportCancelled &) {
    } catch (const ExportError &e) {
        QApplication::restoreOverrideCursor();
        MessageDlg(e.message(), mtError, {mbOK}, 0, mbOK);
        return -1;
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        DialogPrompt().databaseError(e.providerErrors());
        return -1;
    }
    QApplication::restoreOverrideCursor();
    if (written >= 0)
        showStatusText(
            grid->window(),
            msgSaved.arg(countText(written), ltrIsolated(QDir::toNativeSeparators(fileName))));
    return written;
}

void addExportActions(QMenu *menu, QObject *owner, std::function<QTableView *()> grid)
{
    for (const auto &[caption, format] :
         {std::pair{captionExcel, ExportFormat::Xlsx}, std::pair{captionCsv, ExportFormat::Csv}}) {
        QAction *action = menu->addAction(caption);
        // `owner` is the connection's context, so the entry stops working once it is destroyed.
        // The grid is asked for at each click, and a null answer does nothing.
        QObject::connect(action, &QAction::triggered, owner, [grid, format] {
            if (QTableView *target = grid())
                guarded([target, format] { exportGrid(target, format); });
        });
    }
}

void offerExport(QTableView *grid)
{
    // A second connection would open a second menu on the same right click.
    if (grid->property(offeredProperty).toBool())
        return;
    grid->setProperty(offeredProperty, true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid, [grid](const QPoint &at) {
        // Read at click time, so offerExport and offerExportIn may be called in either order.
        if (grid->property(ownMenuProperty).toBool())
            return; // its own menu holds the entries
        QMenu menu(grid);
        menu.setObjectName(u"ExportMenu"_s);
        menu.setLayoutDirection(Qt::RightToLeft);
        addExportActions(&menu, grid, [grid] { return grid; });
        menu.exec(grid->viewport()->mapToGlobal(at));
    });
}

void offerExportIn(QMenu *menu, QTableView *grid)
{
    grid->setProperty(ownMenuProperty, true);
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    // The entries hold the bare grid pointer, so the grid must outlive their use.
    addExportActions(menu, menu, [grid] { return grid; });
}
