#pragma once

#include "export/listexport.h"

#include <QList>

#include <functional>

class QMenu;
class QObject;
class QTableView;

// Every grid of the program offers what it shows to a spreadsheet file: its context menu holds
// "ذخيره در فايل اکسل" and "ذخيره در فايل CSV". The file dialog and the progress bar live here;
// the writing is the core's (listexport).

// Gives the grid that context menu (once; a model shown later is exported as it stands then).
void offerExport(QTableView *grid);

// A grid with a context menu of its own: the two entries go at the end of that menu, and the
// grid's own menu is the only one its right click opens.
void offerExportIn(QMenu *menu, QTableView *grid);

// The two entries for a window's own menu, exporting the grid `grid` names when chosen.
void addExportActions(QMenu *menu, QObject *owner, std::function<QTableView *()> grid);

// The columns the grid shows, in the order it shows them, with their titles and widths.
QList<ExportColumn> gridColumns(const QTableView *grid);

// Asks for a file and writes every row of the grid's list, with a progress bar the user can
// stop. Returns the rows written, or -1 when the user cancelled or the file was not written
// (the user has been told why).
qint64 exportGrid(QTableView *grid, ExportFormat format);
