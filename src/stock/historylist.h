#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class TPagedDataSet;

// The movement history as the history window lists it: every history row with the user's
// name, the action's name and the movement's life, oldest first, filtered by date, user,
// movement and life.

// One column of the history list: its field, title and width.
struct HistoryListColumn
{
    QString field;
    QString title;
    int width;
    bool centred;
};
const QList<HistoryListColumn> &historyListColumns();

// The filter as typed; an empty text is no filter.
struct HistoryFilter
{
    QString fromDate; // Persian date text, inclusive
    QString toDate;
    QString userid;
    QString artid;
    qint32 lifeid = 0; // above 0: only the rows of that life of a movement (movementLife)
};

// The condition of a filter with its values bound, or the message that refuses it (a date that
// is no date, a user or movement that is no number, a from date after the to date).
struct HistoryCondition
{
    QString where;
    QVariantMap params;
    QString refusal; // non-empty: the filter is refused and nothing is read
};
HistoryCondition historyCondition(const HistoryFilter &filter);

// Sets the list's query (columns, tables, order by histid); open it after setFilter.
void setHistorySource(TPagedDataSet &list);
