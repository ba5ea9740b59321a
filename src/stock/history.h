#pragma once

#include <QString>

class TConnection;
class TRowSource;
struct current;

// The movement history (Tickhistorydb): one row per save, delete and reference correction of a
// movement, with who did it, at which station, the server's date and time, the movement's
// values before and after, and the life of the movement it belongs to. The recorder writes it
// inside the movement's own transaction, so history and stock never disagree: a history row that
// cannot be written undoes the movement.

enum HistoryAction
{
    haSave = 1,      // a new movement stored
    haDelete = 2,    // a movement deleted (its tickets restored)
    haReference = 3, // a movement's reference corrected
};

// The action's name as the history window lists it.
QString historyActionName(int action);

// A movement's values as the history keeps them: date, kind, ticket kind, range, count,
// holder, agency and reference, as one readable text.
struct MovementValues
{
    QString date;
    int artkind = 0;
    QString ticketKind;
    qint64 first = 0;
    qint64 last = 0;
    int count = 0;
    QString holder;
    QString agency;
    QString reference;

    QString text() const;
    // The stored movement under the cursor of a list with the columns of Tickserialdb.
    static MovementValues stored(const TRowSource &movement);
};

// The name of this station as the history records it (the machine's host name).
QString stationName();

// Writes one history row on the connection, in the caller's transaction (which holds the
// stock's write lock); the date and time are the server's. A save begins a new life of the
// movement (the next life number); a delete or a reference correction belongs to the life of
// the movement stored under that id now. Throws DbError.
void recordHistory(TConnection *connection, const current &session, HistoryAction action,
                   qint32 artid, const QString &before, const QString &after);

// A movement's life (lifeid): every history row from the save of a movement until its delete
// carries the number of that save, so a movement whose id a deleted one held before (a new id
// is the largest stored + 1) has a history of its own. The life of the movement stored under
// `artid` now: the latest save of that id that no delete ended; 0 when there is none (a
// movement stored by the host, or before the history kept lives). Throws DbError.
qint32 movementLife(TConnection *connection, qint32 artid);
