#pragma once

#include "stock/stockcheck.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <optional>
#include <utility>

class TConnection;

// The ageing counts (Tickageingdb): the tickets per holder-now (custcode) and placing movement
// (serialid), and of those the ones whose holder-now is their own holder (custcode =
// Tickercode), as the ticket ageing groups them. A ticket without a holder-now is not counted;
// a ticket without a movement counts under a serialid of NULL. The movement recorder keeps the
// counts in the transaction of every write of its tickets (a grouped read of the tickets it
// touches before and after the write, then the differences); the stock generator and
// "Quillon --rebuild-sums" count them again from the tickets, which brings right a stock whose
// tickets were written outside the program.

// One count: the key and its two figures.
struct AgeingCount
{
    QString custcode;
    std::optional<qint32> serialid; // none: the tickets name no movement
    qint64 tickets = 0;
    qint64 own = 0; // of them, held by their own holder

    bool operator==(const AgeingCount &other) const = default;
};

using AgeingKey = std::pair<QString, std::optional<qint32>>;
using AgeingCounts = std::map<AgeingKey, AgeingCount>;

// The statement that counts the tickets as the table keeps them: custcode, serialid, tickets,
// own, one row per holder-now and movement.
QString ageingCountsOfTickets();

// Empties the table and counts every ticket again, inside the caller's write transaction.
// Returns the rows written. Throws DbError.
int fillAgeingCounts(TConnection *connection);

// The counts as stored, and as the tickets give them. Throws DbError.
AgeingCounts storedAgeingCounts(TConnection *connection);
AgeingCounts ticketAgeingCounts(TConnection *connection);

// A key whose stored counts are not the tickets' (a missing row counts as nought); by key.
struct AgeingCountDifference
{
    AgeingCount stored;
    AgeingCount tickets;
};
QList<AgeingCountDifference> ageingCountDifferences(const AgeingCounts &stored,
                                                    const AgeingCounts &tickets);

// The stock audit's check of the stored counts against the tickets: one party fault per key
// that differs (party the holder-now, artid the movement). Throws DbError.
QList<StockViolation> ageingCountViolations(TConnection *connection);

// New tickets counted in, all of one holder-now and movement, as an entry writes them (known
// without reading them back). Throws DbError.
void addAgeingCount(TConnection *connection, const QString &custcode, qint32 serialid,
                    qint64 tickets, qint64 own);

// One write of tickets kept in the counts: constructed before the write with the condition
// that selects every ticket the write touches (a where clause over Ticketdb, its values
// bound by name), it reads them grouped by holder-now, movement and holder; after the write,
// write() reads them again, or writeMoved() and writeBackWithHolders() work out what a range
// update of every one of them left, and the differences are written, in the caller's
// transaction. Throws DbError.
class AgeingCountUpkeep
{
public:
    AgeingCountUpkeep(TConnection *connection, const QString &where, const QVariantMap &params);
    // Whatever the write did, as the tickets now stand.
    void write();
    // Every ticket now held by `custcode`, placed by `serialid`.
    void writeMoved(const QString &custcode, qint32 serialid);
    // Every ticket now back with its own holder, placed by `serialid`.
    void writeBackWithHolders(qint32 serialid);

private:
    struct Group
    {
        QVariant custcode; // null: no holder-now
        std::optional<qint32> serialid;
        QVariant holder; // Tickercode
        qint64 tickets = 0;
    };
    QList<Group> readGroups() const;
    static AgeingCounts countsOf(const QList<Group> &groups);
    void apply(const AgeingCounts &after);

    TConnection *m_connection;
    QString m_where;
    QVariantMap m_params;
    QList<Group> m_groups;
    AgeingCounts m_before;
};
