#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class TDataSet;
class TPagedDataSet;

// The stock seen from the parties: per agency, the tickets sent to it, returned by it and still
// there; per holder, the tickets entered from it, delivered back to it, taken back from it and
// not delivered back. Each report drills down to the party's kinds, the movements of one kind
// and the single tickets behind a remainder, and every remainder equals the count of its
// tickets for every stock the movement rules allow.
//
// A return (31) whose party is the ticket's own holder takes tickets delivered back to the
// holder into the company's stock again: it is the holder's movement, not an agency's. The
// agency sums leave it out; the holder sums count it as taken back (sr), so that a holder's
// remainder is entered - delivered + taken back.
enum class StockParty
{
    Agency,
    Holder
};

// Which of a party's remaining tickets a detail list shows: all of them, the unsold (blank,
// "خام", waysold 0) or the sold ones (waysold above 0).
enum class RemainingScope
{
    All,
    Unsold,
    Sold
};

// The order of the party sums: by code (the report's opening order) or by name (a search).
enum class SumsOrder
{
    ByCode,
    ByName
};

// The field that holds the party's code in a report's lists: "custcode" or "Tickercode".
QString partyField(StockParty party);

// The party sums (a report's DataSet1): one row per party that custdb knows, with the party's
// code (partyField), custname, ss (sent / entered), sb (returned / delivered back), for a holder
// sr (taken back), and sl (remaining). nameContains keeps only the parties whose name contains
// it literally (a quote, "%" or "_" is searched as typed); empty keeps every party. Throws
// DbError.
void openPartySums(TDataSet &list, StockParty party, const QString &nameContains = {},
                   SumsOrder order = SumsOrder::ByCode);

// The same rows in the same order as a paged list (the report windows' DataSet1): a page of
// parties read by the running sums' key as the grid shows them, so a stock of thousands of
// agencies opens on its first screen. Opens the list; throws DbError.
void openPartySums(TPagedDataSet &list, StockParty party, const QString &nameContains = {},
                   SumsOrder order = SumsOrder::ByCode);

// The per-kind sums of the master's current party (a report's DataSet2): the party's code,
// Tkind, custname (the kind's name) and the same sums, by kind. Sets the statement; the list
// opens on its master's row (setMaster).
void setKindSums(TDataSet &list, StockParty party);

// The movements behind the sums of the master's current party and kind (a report's DataSet3),
// paged: artid, artdate, Tkind, Tickfnum, Ticklnum, the counters the party's movements use
// (tnumsend, tnumback / tnumin, tnumout, tnumback), custcode, Tickercode, artkind, custname.
// Ordered by kind and first serial, then by artid: a range sent twice lists in time order.
void setMovementList(TPagedDataSet &list, StockParty party);

// The single tickets behind a remainder: at an agency (its custcode, where the ticket is not
// the agency's own as a holder: custcode<>Tickercode), or received from a holder and not
// delivered back (its Tickercode, held by anyone else); of every kind or of one. A ticket
// delivered back to its holder (custcode=Tickercode) is in no list, as in no remainder, even
// where the holder's code also serves as an agency's. Every detail list and print reads this
// condition, so each lists exactly the tickets its remainder counts.
struct RemainingTickets
{
    StockParty party = StockParty::Agency;
    QString code;
    QString kind; // empty: every kind
    RemainingScope scope = RemainingScope::All;

    // The condition on Ticketdb (without "where") and its values.
    QString condition() const;
    QVariantMap params() const;
};

// The order of every remaining-ticket list and print: by serial, then by kind (the same serial
// may stand under two kinds).
QString remainingOrder();

// A detail list (the detail windows' DataSet1), paged and counted by count(*): Ticknum, Tkind,
// Tickercode, custcode, void ("*" for a voided ticket, else empty), serialid, waysold.
void setRemainingList(TPagedDataSet &list, const RemainingTickets &tickets);

// The report window's heading for its current party.
QString reportHeading(const QString &partyName);
// The detail window's heading for a list: what it lists, whose and, for one kind, which kind.
QString remainingHeading(const RemainingTickets &tickets, const QString &partyName,
                         const QString &kindName = {});

// A click on a column title: the first click sorts ascending by the clicked field, every
// further click (on any column of that list) flips the direction.
QString nextTitleSort(const QString &currentSort, const QString &field);
