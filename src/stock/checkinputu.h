#pragma once

#include <QString>

class TDataSet;

// Questions asked of the stock tables before a movement is written. Each runs one statement on
// the dataset it is given (the recorder's own dataset inside its write transaction, a window's
// look-up dataset) and writes nothing. The range checks let the database
// count (count(*), exists, min) rather than read the matching rows.
// Database errors (DbError) reach the caller unchanged.
//
// Serials are 64-bit. The text-bound functions pass the range as the user typed it; the
// columns are numeric, so the database compares numerically.

// Any row of Ticketagdb (other agencies' tickets) in the range; `num` := the smallest such
// Ticknum as text (left as it was without a row). Leaves the dataset closed.
bool findserialagTick(QString &num, const QString &Tkind, const QString &fnum, const QString &lnum,
                      TDataSet *ds);

// The holder and present holder of one ticket; both empty when it is not registered.
void setTickproperties(QString &Ticker, QString &ag, const QString &num, const QString &al,
                       TDataSet *ds);

// Any ticket of the range already held by the company `companycode` (the session's).
bool findbackTick(const QString &Tkind, const QString &fnum, const QString &lnum, TDataSet *ds,
                  const QString &companycode);

// Any serial of the range already registered in the kind.
bool findtotalTick(qint64 fnum, qint64 lnum, const QString &Tkind, TDataSet *ds);

// The whole range exists, came from holder `Tck` and is held by `ag`: the row count equals the
// range length exactly.
bool findtotalagTick(qint64 fnum, qint64 lnum, const QString &Tkind, const QString &Tck,
                     const QString &ag, TDataSet *ds);

// Any ticket of the range whose last movement was of kind `act`.
bool findact(qint64 fnum, qint64 lnum, const QString &Tkind, qint16 act, TDataSet *ds);

// Every ticket of the range still has movement `sid` as its last movement (exact count).
bool findtotalserialTicket(qint64 fnum, qint64 lnum, qint32 sid, const QString &Tkind,
                           TDataSet *ds);

// The longest range of any movement of the kind, as last − first (0 for single tickets); -1
// when the kind has no movement. Rows of every origin count, not only the recorder's.
qint64 longestRange(const QString &Tkind, TDataSet *ds);

// The smallest first serial a movement of the kind can have and still cover `fnum`, given
// its longest range: fnum − longest, held within the 64-bit range.
qint64 earliestCoveringStart(qint64 fnum, qint64 longest);

// The latest movement below `id` whose range covers serial `num` of kind `al`: its artid, with
// `ag` := its custcode; 0 and an empty `ag` when there is none.
qint32 oldsid(QString &ag, const QString &al, qint64 num, qint32 id, TDataSet *ds);

// The id for a new movement: the largest stored artid + 1, or 1 on an empty table. Leaves the
// dataset closed.
qint32 newartid(TDataSet *ds);

// What a refused movement adds in a line of its own, read inside the movement's transaction:
// which ticket it is about, where that ticket is now, and what to do first. Each runs a few
// statements only when a check has refused, and never changes a row.

// A movement as the list shows it: "حرکت 12 (ارسال، 1403/01/05)"; its number alone when it is
// not stored.
QString movementText(qint32 artid, TDataSet *ds);

// The first serial of the range already registered in the kind, with the movement that put it
// where it is; empty when none is registered.
QString registeredSerialText(qint64 fnum, qint64 lnum, const QString &Tkind, TDataSet *ds);

// The first ticket of the range that is not where a sending, return or delivery needs it
// (registered, from holder `Tck`, held by `ag`, its last movement not of kind `act`) and where
// it is now; empty when every ticket is where it should be. `companycode` names the company's
// own stock.
QString misplacedTicketText(qint64 fnum, qint64 lnum, const QString &Tkind, const QString &Tck,
                            const QString &ag, int act, const QString &companycode, TDataSet *ds);

// The first ticket of the range whose last movement is no longer `sid`, and that later movement,
// which is to be deleted first; empty when every ticket still has `sid`.
QString laterMovementText(qint64 fnum, qint64 lnum, qint32 sid, const QString &Tkind, TDataSet *ds);
