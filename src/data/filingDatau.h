#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class TDataSet;
struct current;

// The rights check and the small look-ups every window uses. Each runs on the dataset it is
// given (a window's context hands the data module's shared `query`), or without one on the
// data module's `query`, so a caller reads what it needs before the next call.

// Whether the logged-in user holds the right at position fieldindex (counted from 0 among the
// columns of userrolsdb) for the action act ("Tick", "netconf"). The administrator holds every
// right without a look-up; a missing row or a flag of 0 refuses. Leaves query open on the row.
bool trueuser(const QString &act, int fieldindex);

// The same check for a given session on a given dataset (the core services pass their own).
bool hasRight(TDataSet &query, const current &session, const QString &act, int fieldindex);

// The name of the user whose id is code; empty when code is empty or names no user.
QString usercodename(TDataSet &query, const QString &code);
QString usercodename(const QString &code);

// The name of the party or ticket kind with this code; empty when code is empty or unknown.
QString custcodename(TDataSet &query, const QString &code);
QString custcodename(const QString &code);

// Today's date on the database server as a Persian date text ("1403/01/05").
QString curdate(TDataSet &query);
QString curdate();

// The database server's clock, read on `query`. Throws DbError when the server reports none.
QDateTime serverNow(TDataSet &query);

// A right flag as the database returns it (bit, integer, Boolean or their text) as a Boolean:
// true when it is not 0. A null or unreadable value is false.
bool rightFlagValue(const QVariant &value);
