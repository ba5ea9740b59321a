#pragma once

#include "data/tablemodel.h"

#include <QList>
#include <QString>

// One column of the operations window's movement list (the movements joined with their
// agency's name): the field it shows, how a click on its title sorts, its title and width.
struct MovementListColumn
{
    QString field;   // field of the list's dataset
    QString orderBy; // what a click on the title sorts by (qualified where both tables of the
                     // join have the field)
    QString title;
    int width;
    bool centred;
};

// The list's twelve columns in their order.
const QList<MovementListColumn> &movementListColumns();

// The same columns as the grid's model shows them.
QList<TDataColumn> movementListModelColumns();
