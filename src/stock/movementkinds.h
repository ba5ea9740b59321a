#pragma once

#include <QList>
#include <QString>

// The four kinds of stock movement (Tickserialdb.artkind), each with everything the program
// says about it in one place: the counter column it writes, its entries in the operations
// window's lists, its name in the ticket search, and what deleting it needs.
enum MovementKind
{
    mkEntry = 11,   // entry of blank tickets from a holder
    mkSending = 21, // sending to an agency
    mkReturn = 31,  // return from an agency
    mkDelivery = 41 // delivery back to the holder
};

struct MovementKindInfo
{
    MovementKind kind;
    QString counter;       // the counter column the movement writes ("Tnumin" ...)
    QString formItem;      // its item in the operations window's kind selector
    QString filterItem;    // its item in the operations window's operation filter
    QString searchName;    // its name in the ticket search's list
    QString deleteRefusal; // shown when a later movement touched its tickets
    QString doneMessage;   // told once a movement of the kind is stored; %1 is the count
};

// The four kinds in their order: entry, sending, return, delivery. The position in this list
// is the kind's item index in the operations window's kind selector and operation filter.
const QList<MovementKindInfo> &movementKinds();

// The kind's entry; null for a value that is no movement kind.
const MovementKindInfo *movementKind(int artkind);

// The kind at a list position (0..3); null outside.
const MovementKindInfo *movementKindAt(int index);

// The kind's position in movementKinds(), -1 for a value that is no movement kind.
int movementKindIndex(int artkind);
