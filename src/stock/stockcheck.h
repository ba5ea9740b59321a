#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TConnection;

// One fault the check found: a movement's, or a ticket's (kind and serial).
struct StockViolation
{
    enum Kind
    {
        ArtidStoredTwice,  // movements sharing one artid
        BadRange,          // last serial below the first
        UnknownKind,       // artkind none of 11, 21, 31, 41
        WrongCounter,      // a counter other than the range's length where it should be
        WrongTicketCount,  // the counter is not the number of tickets its range holds
        SerialStoredTwice, // the tickets' faults from here on
        MissingMovement,   // the ticket's serialid names no stored movement
        NotLatest,         // the ticket's serialid is not the latest movement covering it
        Uncovered,         // no movement of its kind covers the ticket
        WrongHolder,       // the ticket is not held as its movement leaves it
        WrongOrigin,       // the ticket came from another holder than its movement names
        WrongAct,          // the ticket's act is not what its movement leaves
        WrongSums,         // a party's running sums of a kind are not its movements' (party faults)
        WrongPartySums,    // a party's running sums over its kinds are not its movements'
        SumsNotTickets,    // a remainder of the running sums is not the tickets held there
        WrongAgeingCounts  // the ageing counts of a holder-now and movement are not its tickets'
    };
    Kind kind = ArtidStoredTwice;
    qint32 artid = 0; // the movement at fault, or the one the ticket names (its serialid)
    QString tkind;    // a ticket's kind and serial
    qint64 serial = 0;
    qint32 latest = 0; // a ticket's latest covering movement (0: none)
    QString party;     // a party fault's party (and tkind its kind)
    QString text;      // what is wrong, in the words stockViolations gives after the subject
    QString persian;   // the same in Persian, for the audit's list
    bool ticket() const { return kind >= SerialStoredTwice && kind < WrongSums; }
    bool partyFault() const { return kind >= WrongSums; }
};

// Checks that the stock tables still tell the truth about every ticket:
// - some movement of its kind covers every ticket, and the ticket's serialid names the latest
//   of them; a serialid that names no stored movement is told as such;
// - every ticket is as that movement leaves it: held (custcode) by the company after an entry
//   or a return, by the movement's agency after a sending, by its own holder after a delivery;
//   received from the movement's holder (Tickercode); its act the movement's kind, where an
//   entry's tickets carry none, or 11 (a sending undone) or 31 (a delivery undone), and a
//   return's tickets 11 once a later sending was undone;
// - no serial is registered twice in its kind;
// - every movement has a known kind and exactly one counter, the one of its kind, equal to the
//   length of its range and to the number of tickets its range holds, and no two movements
//   share an artid;
// - the running sums of every party and kind are those of the movements, and each remainder
//   is the number of tickets held there (runningsums.h);
// - the ageing counts of every holder-now and movement are those of the tickets
//   (ageingcounts.h).
// Returns one readable text per violation, naming the movement, the ticket (kind and serial)
// or the party and kind, and the movements involved: the movements' first, by artid, then the
// tickets', by kind and serial, then the parties', by party and kind; empty when the stock is
// sound. Throws DbError.
QStringList stockViolations(TConnection *connection, const QString &companycode);

// How the tickets are checked: in one pass over them, and ticket by ticket only where the pass
// finds the stock in doubt (the same faults, found faster in a sound stock); or ticket by
// ticket in any case.
enum class AuditDepth
{
    OnePass,
    TicketByTicket
};

// The same faults as records, in the same order, read from one state of the stock (a read
// transaction where the backend keeps one). Throws DbError.
QList<StockViolation> findStockViolations(TConnection *connection, const QString &companycode,
                                          AuditDepth depth = AuditDepth::OnePass);
