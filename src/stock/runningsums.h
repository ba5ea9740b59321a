#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

class TConnection;

// The running sums of the stock reports: per party and ticket kind (Ticksumdb), and per party over
// all its kinds (Tickpartysumdb, for the reports that list every party), the agency's
// side (its movements, the tickets sent to it and returned by it, and what is still there) and
// the holder's side (its movements, the tickets entered from it, delivered back to it, taken
// back from it after a delivery, and what is not delivered back). The database keeps them in
// the transaction of every write of Tickserialdb (the schema scripts' triggers), whoever
// writes it, so the agency and holder reports read a few rows instead of every movement.
//
// The sides are the reports': an agency's movements are its sendings and returns, but not a
// return of a holder's own tickets by that holder (kind 31 with custcode = Tickercode), which
// is the holder's, like its entries and deliveries. A movement of no kind counts under the
// kind ''.
struct RunningSum
{
    QString party;
    QString kind;
    qint64 agencyMoves = 0; // agency side: its movements
    qint64 sent = 0;        // Tnumsend
    qint64 returned = 0;    // Tnumback
    qint64 agencyLeft = 0;  // sent - returned: at the agency now
    qint64 holderMoves = 0; // holder side: its movements
    qint64 entered = 0;     // Tnumin
    qint64 delivered = 0;   // Tnumout
    qint64 takenBack = 0;   // Tnumback of the holder's own returns
    qint64 holderLeft = 0;  // entered - delivered + taken back: not delivered back

    bool isZero() const;
    bool operator==(const RunningSum &other) const = default;
};

// The statement that sums the movements as the running sums hold them, one row per party and
// kind: custcode, Tkind and the nine sums in the order of RunningSum.
QString runningSumsOfMovements();

// Builds the running sums again from the movements, and the ageing counts from the tickets
// (ageingcounts.h): under the stock's write lock, in one transaction, the tables emptied and
// each filled by one statement. For a stock whose movements were written where the table's
// triggers were not (another program's copy of the tables, a restore of Tickserialdb alone) or
// whose tickets were written outside the program. Returns the rows of
// running sums written. Throws DbError.
int rebuildRunningSums(TConnection *connection);
// The running sums alone inside a write transaction the caller holds (one that writes the
// movements itself, as the stock generator does). Returns the rows written. Throws DbError.
int fillRunningSums(TConnection *connection);

// Sums and tallies by party and kind.
using PartyKind = std::pair<QString, QString>;
using RunningSums = QHash<PartyKind, RunningSum>;

// The stored sums (Ticksumdb). Throws DbError.
RunningSums storedRunningSums(TConnection *connection);

// The stored sums of each party over all its kinds (Tickpartysumdb), by party, the kind empty.
// Throws DbError.
RunningSums storedPartySums(TConnection *connection);
// The sums by kind added up per party, as storedPartySums gives them.
RunningSums partySumsOf(const RunningSums &byKind);

// The sides of the reports, as the movements' own sums: 1 agency, 2 holder, 0 neither.
enum RunningSide
{
    rsNeither = 0,
    rsAgency = 1,
    rsHolder = 2
};
// The statement's expression for a movement's side (its columns named as in Tickserialdb, with
// `prefix` before each, such as "m."), and for its party on that side.
QString runningSideOf(const QString &prefix);
QString runningPartyOf(const QString &prefix);
// One movement of a side counted into its party's and kind's sums, by its counters.
void addMovement(RunningSum &sum, int side, qint64 tnumin, qint64 tnumsend, qint64 tnumback,
                 qint64 tnumout);
// The sums of the movements, by one statement over them for each side. Throws DbError.
RunningSums movementRunningSums(TConnection *connection);

// A party and kind whose stored sums are not those of the movements (a row missing on either
// side counts as all nought); by party and kind.
struct RunningSumDifference
{
    RunningSum stored;
    RunningSum movements;
};
QList<RunningSumDifference> runningSumDifferences(const RunningSums &stored,
                                                  const RunningSums &movements);

// A remainder of the sums that is not the number of tickets the stock holds there: at an
// agency, its tickets that are not its own as a holder (custcode = party, Tickercode not the
// party); of a holder, its tickets not delivered back (Tickercode = party, custcode not the
// party). These are the tickets the reports' detail lists show.
struct RemainderDifference
{
    QString party;
    QString kind;
    bool holderSide = false;
    qint64 sums = 0;
    qint64 tickets = 0;
};

// The tickets behind the remainders, per party and kind: at an agency that is neither the
// company nor the ticket's holder, and received from a holder and not delivered back.
struct RemainderTallies
{
    QHash<PartyKind, qint64> atAgency;     // (party, kind): tickets
    QHash<PartyKind, qint64> notDelivered; // (holder, kind): tickets
};
// The statement's expressions that say a ticket (its columns with `prefix` before each) is at
// an agency as the remainders count it, or not delivered back; the company's code is bound
// as `companyPlaceholder` (":company", say).
QString atAgencyOf(const QString &prefix, const QString &companyPlaceholder);
QString notDeliveredOf(const QString &prefix);

// The tallies counted from the tickets by one statement (kind, holder-now and holder, few
// groups). Throws DbError.
RemainderTallies ticketTallies(TConnection *connection, const QString &companycode);

// The tickets' tallies against the stored sums' remainders; by party, kind and side.
QList<RemainderDifference> remainderDifferences(const RunningSums &stored,
                                                const RemainderTallies &tickets);
