#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class TPagedDataSet;

// The movement history as the history window lists it: every history row with the user's
// name and the action's name, oldest first, filtered by date, user and movement.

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
