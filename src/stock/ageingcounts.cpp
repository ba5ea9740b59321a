/*
 * Keeps Tickageingdb in step with Ticketdb: by a full refill, by comparing stored figures with a
 * fresh count, and by small changes around a single write. The refill and the comparison share one
 * grouped select, so both follow the same rule of what counts. For a write, AgeingCountUpkeep
 * groups the touched tickets in its constructor, gets the later state by reading again or by
 * rewriting that snapshot, and hands the difference per key to addToCount. The object must
 * therefore be built before the tickets change, and its writing method called after.
 */
#include "stock/ageingcounts.h"

#include "data/connection.h"
#include "data/dataset.h"

using namespace Qt::StringLiterals;

namespace {

// The column order is a contract: readCounts reads by position and fillAgeingCounts inserts by
// position. A NULL Tickercode matches no custcode, so such a ticket adds to the count but not to
// the own figure.
const QString groupedTickets =
    u"select custcode, serialid, count(*), sum(case when custcode=Tickercode then 1 else 0 end) "
    u"from Ticketdb where custcode is not null group by custcode, serialid"_s;

AgeingCounts readCounts(TConnection *connection, const QString &sql, const QVariantMap &params)
{
    AgeingCounts counts;
    TDataSet q(connection);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    for (int row = 0; row < q.recordCount(); ++row) {
        AgeingCount c;
        c.custcode = q.value(row, 0).toString();
        const QVariant sid = q.value(row, 1);
        // A NULL read with toInt() would give 0 and mix tickets without a movement with those of a
        // movement 0.
        if (!sid.isNull())
            c.serialid = sid.toInt();
        c.tickets = q.value(row, 2).toLongLong();
        c.own = q.value(row, 3).toLongLong();
        counts[{c.custcode, c.serialid}] = c;
    }
    return counts;
}

// The key's row, in a statement's where clause and its values.
QString keyWhere(const AgeingKey &key, QVariantMap &p)
{
    p.insert(u"custcode"_s, key.first);
    // In SQL `serialid=NULL` is not true for any row, so the key without a movement needs its own
    // condition, and no serialid is bound for it.
    if (!key.second)
        return u" where custcode=:custcode and serialid is null"_s;
    p.insert(u"serialid"_s, *key.second);
    return u" where custcode=:custcode and serialid=:serialid"_s;
}

// Adds the figures to the key's row, making it where there is none and dropping it once it
// counts nothing.
void addToCount(TCommand &cmd, const AgeingKey &key, qint64 tickets, qint64 own, bool gone)
{
    QVariantMap p;
    const QString where = keyWhere(key, p);
    // The figures are changes, not totals: the stored row may also count tickets outside the
    // current write. The update goes first, and the insert follows only when it matched no row.
    if (tickets != 0 || own != 0) {
        p.insert(u"tickets"_s, tickets);
        p.insert(u"own"_s, own);
        if (cmd.execute(u"update Tickageingdb set tickets=tickets+:tickets, "
                        u"owntickets=owntickets+:own"_s +
                            where,
                        p) == 0) {
            QVariantMap row;
            row.insert(u"custcode"_s, key.first);
            // A key without a movement still needs a value for :serialid here, so a null of
            // integer type is bound; `p` holds none in that case.
            row.insert(u"serialid"_s,
                       key.second ? QVariant(*key.second) : QVariant(QMetaType::fromType<int>()));
            row.insert(u"tickets"_s, tickets);
            row.insert(u"own"_s, own);
            cmd.execute(u"insert into Tickageingdb (custcode, serialid, tickets, owntickets) "
                        u"values (:custcode, :serialid, :tickets, :own)"_s,
                        row);
        }
        // The delete below has no :tickets or :own, so `p` goes back to the key's values alone.
        p.remove(u"tickets"_s);
        p.remove(u"own"_s);
    }
    // A row 5/2 given -5/-2 stands at 0/0 and is deleted. One that still counts other tickets
    // fails the zero test and stays.
    if (gone)
        cmd.execute(u"delete from Tickageingdb"_s + where + u" and tickets=0 and owntickets=0"_s,
                    p);
}

QString keyText(const AgeingCount &c)
{
    return c.serialid ? QString::number(*c.serialid) : u"-"_s;
}

} // namespace

QString ageingCountsOfTickets()
{
    return groupedTickets;
}

int fillAgeingCounts(TConnection *connection)
{
    TCommand cmd(connection);
    // Without the emptying, the insert would meet rows already there for the same keys.
    cmd.execute(u"delete from Tickageingdb"_s);
    return cmd.execute(u"insert into Tickageingdb (custcode, serialid, tickets, owntickets) "_s +
                       ageingCountsOfTickets());
}

AgeingCounts storedAgeingCounts(TConnection *connection)
{
    return readCounts(connection,
                      u"select custcode, serialid, tickets, owntickets from Tickageingdb"_s, {});
}

AgeingCounts ticketAgeingCounts(TConnection *connection)
{
    return readCounts(connection, ageingCountsOfTickets(), {});
}

QList<AgeingCountDifference> ageingCountDifferences(const AgeingCounts &stored,
                                                    const AgeingCounts &tickets)
{
    QList<AgeingCountDifference> differences;
    auto s = stored.cbegin();
    auto t = tickets.cbegin();
    // Both are in key order: one walk over the two.
    while (s != stored.cend() || t != tickets.cend()) {
        // A side without the key keeps its zero figures and borrows the key from the other, so
        // both halves of a difference name the same holder and movement. With {A,1} on both sides
        // and {A,2} only in the tickets, the second step compares 0/0 with the tickets' figures.
        AgeingCount kept, given;
        if (t == tickets.cend() || (s != stored.cend() && s->first < t->first)) {
            kept = (s++)->second;
            given.custcode = kept.custcode;
            given.serialid = kept.serialid;
        } else if (s == stored.cend() || t->first < s->first) {
            given = (t++)->second;
            kept.custcode = given.custcode;
            kept.serialid = given.serialid;
        } else {
            kept = (s++)->second;
            given = (t++)->second;
        }
        // A stored row of 0/0 without tickets equals the borrowed side and is not reported.
        if (kept != given)
            differences << AgeingCountDifference{kept, given};
    }
    return differences;
}

QList<StockViolation> ageingCountViolations(TConnection *connection)
{
    QList<StockViolation> found;
    for (const AgeingCountDifference &d :
         ageingCountDifferences(storedAgeingCounts(connection), ticketAgeingCounts(connection))) {
        StockViolation v;
        v.kind = StockViolation::WrongAgeingCounts;
        // The stored half carries the key even when the table has no such row. A missing movement
        // becomes artid 0 here but "-" in the text.
        v.party = d.stored.custcode;
        v.artid = d.stored.serialid.value_or(0);
        v.text = u"ageing count of movement %1: %2 tickets (%3 with their own holder) kept, the "
                 u"tickets give %4 (%5)"_s.arg(keyText(d.stored))
                     .arg(d.stored.tickets)
                     .arg(d.stored.own)
                     .arg(d.tickets.tickets)
                     .arg(d.tickets.own);
        v.persian = u"شمار بليتهاي حرکت %1 در جدول سن بليت %2 (نزد صاحب امتياز خود %3) و از "
                    u"بليتها %4 (%5)"_s.arg(keyText(d.stored))
                        .arg(d.stored.tickets)
                        .arg(d.stored.own)
                        .arg(d.tickets.tickets)
                        .arg(d.tickets.own);
        found << v;
    }
    return found;
}

void addAgeingCount(TConnection *connection, const QString &custcode, qint32 serialid,
                    qint64 tickets, qint64 own)
{
    TCommand cmd(connection);
    addToCount(cmd, {custcode, serialid}, tickets, own, false);
}

AgeingCountUpkeep::AgeingCountUpkeep(TConnection *connection, const QString &where,
                                     const QVariantMap &params)
    : m_connection(connection), m_where(where), m_params(params)
{
    // The groups are kept beside the counts because countsOf drops tickets without a holder-now,
    // which a later move may bring in. The connection pointer is used again by the writing methods
    // and must stay valid until then.
    m_groups = readGroups();
    m_before = countsOf(m_groups);
}

QList<AgeingCountUpkeep::Group> AgeingCountUpkeep::readGroups() const
{
    // Every ticket the write touches, with or without a holder-now: the write may give it one.
    TDataSet q(m_connection);
    q.setSQL(u"select custcode, serialid, Tickercode, count(*) from Ticketdb where "_s + m_where +
             u" group by custcode, serialid, Tickercode"_s);
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QList<Group> groups;
    for (int row = 0; row < q.recordCount(); ++row) {
        Group g;
        // Kept as a QVariant so that NULL stays distinct from an empty code.
        g.custcode = q.value(row, 0);
        const QVariant sid = q.value(row, 1);
        if (!sid.isNull())
            g.serialid = sid.toInt();
        g.holder = q.value(row, 2);
        g.tickets = q.value(row, 3).toLongLong();
        groups << g;
    }
    return groups;
}

AgeingCounts AgeingCountUpkeep::countsOf(const QList<Group> &groups)
{
    AgeingCounts counts;
    for (const Group &g : groups) {
        if (g.custcode.isNull())
            continue;
        // Groups that differ only in holder meet under one key: 3 tickets of holder A and 2 of
        // holder B, all at {A,7}, give 5 tickets, 3 own.
        AgeingCount &c = counts[{g.custcode.toString(), g.serialid}];
        c.custcode = g.custcode.toString();
        c.serialid = g.serialid;
        c.tickets += g.tickets;
        if (!g.holder.isNull() && g.holder.toString() == c.custcode)
            c.own += g.tickets;
    }
    return counts;
}

void AgeingCountUpkeep::write()
{
    // The same condition is read again, so it must still select the surviving tickets after the
    // write. Those it no longer finds are taken off as gone.
    apply(countsOf(readGroups()));
}

void AgeingCountUpkeep::writeMoved(const QString &custcode, qint32 serialid)
{
    // Works from the constructor's groups without a read, so it holds only for a write that
    // changes neither the number of tickets nor their holders.
    QList<Group> after = m_groups;
    for (Group &g : after) {
        g.custcode = custcode;
        g.serialid = serialid;
    }
    apply(countsOf(after));
}

void AgeingCountUpkeep::writeBackWithHolders(qint32 serialid)
{
    QList<Group> after = m_groups;
    for (Group &g : after) {
        // Tickets without a holder get a null holder-now and drop out of the counts; the others
        // all become own.
        g.custcode = g.holder;
        g.serialid = serialid;
    }
    apply(countsOf(after));
}

void AgeingCountUpkeep::apply(const AgeingCounts &after)
{
    TCommand cmd(m_connection);
    for (const auto &[key, was] : m_before) {
        // If 5/3 at {A,7} moves to {B,9} as 5/0, this loop takes 5 and 3 off the old key and the
        // second loop adds 5 and 0 to the new one.
        const auto now = after.find(key);
        if (now == after.end())
            addToCount(cmd, key, -was.tickets, -was.own, true);
        else if (now->second != was)
            addToCount(cmd, key, now->second.tickets - was.tickets, now->second.own - was.own,
                       false);
    }
    for (const auto &[key, now] : after) {
        if (!m_before.contains(key))
            addToCount(cmd, key, now.tickets, now.own, false);
    }
    // A further call on the same object then writes only what changed since this one.
    m_before = after;
}
