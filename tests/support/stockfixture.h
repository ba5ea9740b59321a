#pragma once

#include "stock/movements.h"
#include "support/scriptedprompt.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TConnection;

namespace stocktest {

// A movement form as the operations window fills it: kind "K1", holder "H1" (names present),
// the count equal to the range's length, the date "1403/01/05". An entry and a delivery take
// the company's code as agency.
MovementForm movementForm(int artkind, qint64 first, qint64 last, const QString &agency = {});

// A step written as the window's user would do it: "E1000-1009" entry, "S1000-1009:AG1"
// sending to AG1, "R1000-1009:AG1" return from AG1, "D1000-1009" delivery to the holder.
// False when the text is not such a step.
bool parseStep(const QString &step, MovementForm &form);

// One ticket row as stored; `found` false when there is none.
struct TicketRow
{
    bool found = false;
    QString holder;
    QString custcode;
    qint32 serialid = 0;
    QVariant act;
    int waysold = 0;
};
TicketRow ticketRow(TConnection *connection, qint64 num, const QString &kind = QStringLiteral("K1"));

// Every row of the movement and ticket tables as text, to show that nothing changed.
QStringList stockDump(TConnection *connection);

// Whether a transaction is open on the connection right now (SQLite or PostgreSQL).
bool transactionOpen(TConnection *connection);

} // namespace stocktest
