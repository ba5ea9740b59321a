#pragma once

#include <QString>
#include <QStringList>

class TConnection;

// Checks that the stock tables still tell the truth about every ticket:
// - every ticket's serialid names the latest movement of its kind whose range covers it
//   (0 when none does), and its custcode agrees with that movement's kind: the company after
//   an entry or a return, the movement's agency after a sending, the ticket's own holder after
//   a delivery; a serialid that names no stored movement is told as such;
// - no serial is registered twice in its kind;
// - every movement has a known kind and exactly one counter, the one of its kind, equal to the
//   length of its range, and no two movements share an artid.
// Returns one readable text per violation, naming the movement or the ticket (kind and serial)
// and the movements involved: the movements' first, by artid, then the tickets', by kind and
// serial; empty when the stock is sound. The tables are read by several statements, so run it
// while no station records movements. Throws DbError.
QStringList stockViolations(TConnection *connection, const QString &companycode);

// The same with the session's company code (cur.companycode).
QStringList stockViolations(TConnection *connection);
