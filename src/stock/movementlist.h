#pragma once

#include "data/tablemodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class Dialect;
class TPagedDataSet;
struct TOrderKey;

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

// The operations window's list: every movement with its agency's name (a movement whose agency
// custdb does not hold is not listed), one row per movement.
void setMovementListSource(TPagedDataSet &list);

// The list's order for a title's field (`orderBy` of its column, or "artid"): that field, then
// the kind and the movement id as ties (the id alone when the field is the id, which is unique).
QList<TOrderKey> movementListOrder(const QString &orderBy, const Dialect &dialect);

// The filter of the list (the condition the window's boxes make, its values in params), and a
// count that leaves out the agencies custdb lacks by code (`unlistedAgencies`, as read with the
// filter lists) rather than looking up each movement's agency.
void setMovementListFilter(TPagedDataSet &list, const QString &where, const QVariantMap &params,
                           const QStringList &unlistedAgencies);
