/*
 * Sums the movements of Tickserialdb by party and kind, stores the result in Ticksumdb and, over
 * all kinds, in Tickpartysumdb, and checks the stored figures. A rebuild works in SQL inside one
 * transaction. For checking, movementRunningSums computes the same sums by separate statements and
 * runningSumDifferences compares them with the stored ones, while ticketTallies and
 * remainderDifferences hold the remainders against the tickets in Ticketdb. The rule that puts a
 * movement on the agency's or the holder's side is written out in sideFlags, runningSideOf and
 * movementRunningSums, and must be changed in all three together.
 */
#include "stock/runningsums.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/transaction.h"
#include "stock/ageingcounts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Each movement's side, 1 or 0: the agency's (a) or the holder's (h); no movement is both.
const QString sideFlags =
    u"case when r.artkind between 21 and 31 and not (r.artkind = 31 and r.custcode = "
    u"coalesce(r.Tickercode, '')) then 1 else 0 end as a, case when r.artkind = 11 or "
    u"r.artkind = 41 or (r.artkind = 31 and r.custcode = r.Tickercode) then 1 else 0 end as h"_s;

// The order is binding: the select list of runningSumsOfMovements and the field list in readSum
// follow it by position. The separator must stay a comma and one space, because fillRunningSums
// splits the text on it.
const QString sumColumns = u"agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, "
                           u"Tnumout, Tnumtaken, holderleft"_s;

// The row must hold party, kind and the nine sums side by side, starting at column from: with 0,
// the sums are columns 2 to 10.
RunningSum readSum(const QSqlQuery &q, int from)
{
    RunningSum s;
    s.party = q.value(from).toString();
    s.kind = q.value(from + 1).toString();
    qint64 *fields[] = {&s.agencyMoves, &s.sent,      &s.returned,  &s.agencyLeft, &s.holderMoves,
                        &s.entered,     &s.delivered, &s.takenBack, &s.holderLeft};
    for (int i = 0; i < 9; ++i)
        *fields[i] = q.value(from + 2 + i).toLongLong();
    return s;
}

template <typename Row> void readRows(TConnection *connection, const QString &sql, Row row)
{
    QSqlQuery q(connection->database());
    // Rows are read once and not kept, so the callback must take what it needs from the current
    // row.
    q.setForwardOnly(true);
    if (!q.exec(connection->translate(sql)))
        throw connection->failure(q.lastError(), sql);
    while (q.next())
        row(std::as_const(q));
    // next() returns false at the end and on an error alike; without this check a read that broke
    // off would pass for a shorter result.
    if (q.lastError().isValid())
        throw connection->failure(q.lastError(), sql);
}

} // namespace

// The remainders alone would not do: 5 sent and 5 returned leave 0, yet there were movements.
bool RunningSum::isZero() const
{
    return agencyMoves == 0 && sent == 0 && returned == 0 && agencyLeft == 0 && holderMoves == 0 &&
           entered == 0 && delivered == 0 && takenBack == 0 && holderLeft == 0;
}

// Each movement is flagged a or h, and multiplying by the flag sends its numbers to one side. Kind
// 31 with custcode A, Tickercode H and 3 back counts for A as 3 returned, remainder -3; with H in
// both columns it counts for H as 3 taken back, remainder +3. Null numbers count as 0 and a null
// kind becomes ''. Movements on neither side, or without the party's code, are left out.
QString runningSumsOfMovements()
{
    return u"select case when x.a = 1 then x.custcode else x.Tickercode end as party, "
           u"coalesce(x.Tkind, '') as kind, sum(x.a), sum(x.a * coalesce(x.Tnumsend, 0)), "
           u"sum(x.a * coalesce(x.Tnumback, 0)), "
           u"sum(x.a * (coalesce(x.Tnumsend, 0) - coalesce(x.Tnumback, 0))), sum(x.h), "
           u"sum(x.h * coalesce(x.Tnumin, 0)), sum(x.h * coalesce(x.Tnumout, 0)), "
           u"sum(x.h * coalesce(x.Tnumback, 0)), sum(x.h * (coalesce(x.Tnumin, 0) - "
           u"coalesce(x.Tnumout, 0) + coalesce(x.Tnumback, 0))) "
           u"from (select r.artkind, r.Tkind, r.Tickercode, r.custcode, r.Tnumin, r.Tnumsend, "
           u"r.Tnumback, r.Tnumout, "_s +
           sideFlags +
           u" from Tickserialdb r) x where (x.a = 1 and x.custcode is not null) or "
           u"(x.h = 1 and x.Tickercode is not null) "
           u"group by case when x.a = 1 then x.custcode else x.Tickercode end, "
           u"coalesce(x.Tkind, '')"_s;
}

// Sums and ageing counts are committed together, so neither is stored without the other. The
// result counts only the rows of Ticksumdb.
int rebuildRunningSums(TConnection *connection)
{
    WriteTransaction tx(connection);
    const int rows = fillRunningSums(connection);
    fillAgeingCounts(connection);
    tx.commit();
    return rows;
}

// Both tables are emptied before they are refilled and no transaction is opened here, so the
// caller must hold one. Returns the number of party and kind pairs written.
int fillRunningSums(TConnection *connection)
{
    TCommand cmd(connection);
    cmd.execute(u"delete from Ticksumdb"_s);
    cmd.execute(u"delete from Tickpartysumdb"_s);
    const int rows = cmd.execute(u"insert into Ticksumdb (custcode, Tkind, "_s + sumColumns +
                                 u") "_s + runningSumsOfMovements());
    // Each party over its kinds, from the sums just written.
    QString totals;
    // Builds ", sum(agencymoves), sum(Tnumsend)" and so on, in the same order as the insert's
    // column list.
    for (const QString &column : sumColumns.split(u", "_s))
        totals += u", sum("_s + column + u')';
    cmd.execute(u"insert into Tickpartysumdb (custcode, "_s + sumColumns + u") select custcode"_s +
                totals + u" from Ticksumdb group by custcode"_s);
    return rows;
}

RunningSums storedRunningSums(TConnection *connection)
{
    RunningSums stored;
    readRows(connection, u"select custcode, Tkind, "_s + sumColumns + u" from Ticksumdb"_s,
             [&](const QSqlQuery &q) {
                 const RunningSum s = readSum(q, 0);
                 stored[{s.party, s.kind}] = s;
             });
    return stored;
}

// The '' in the select stands where readSum expects the kind, which keeps its column positions
// valid for a table without one.
RunningSums storedPartySums(TConnection *connection)
{
    RunningSums stored;
    readRows(connection, u"select custcode, '', "_s + sumColumns + u" from Tickpartysumdb"_s,
             [&](const QSqlQuery &q) {
                 RunningSum s = readSum(q, 0);
                 // Leaves the kind null, as partySumsOf does, so the two results can be compared
                 // entry by entry.
                 s.kind = QString();
                 stored[{s.party, QString()}] = s;
             });
    return stored;
}

// Does in memory what the second insert of fillRunningSums does in SQL: a party with agency
// remainders 4 and -1 in two kinds gets 3.
RunningSums partySumsOf(const RunningSums &byKind)
{
    RunningSums parties;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        RunningSum &p = parties[{it->party, QString()}];
        p.party = it->party;
        p.agencyMoves += it->agencyMoves;
        p.sent += it->sent;
        p.returned += it->returned;
        p.agencyLeft += it->agencyLeft;
        p.holderMoves += it->holderMoves;
        p.entered += it->entered;
        p.delivered += it->delivered;
        p.takenBack += it->takenBack;
        p.holderLeft += it->holderLeft;
    }
    return parties;
}

// Gives SQL text yielding 1 for the agency's side, 2 for the holder's and 0 for neither. The
// prefix includes its dot, as in "r.", or is empty. The coalesce matters for kind 31 without a
// Tickercode: comparing with null would be unknown and the movement would drop off the agency's
// side.
QString runningSideOf(const QString &prefix)
{
    const QString &p = prefix;
    return u"case when "_s + p + u"artkind between 21 and 31 and not ("_s + p +
           u"artkind = 31 and "_s + p + u"custcode = coalesce("_s + p +
           u"Tickercode, '')) then 1 when "_s + p + u"artkind = 11 or "_s + p +
           u"artkind = 41 or ("_s + p + u"artkind = 31 and "_s + p + u"custcode = "_s + p +
           u"Tickercode) then 2 else 0 end"_s;
}

// There is no else, so a movement on neither side has a null party.
QString runningPartyOf(const QString &prefix)
{
    return u"case "_s + runningSideOf(prefix) + u" when 1 then "_s + prefix +
           u"custcode when 2 then "_s + prefix + u"Tickercode end"_s;
}

// Adds one movement by the same arithmetic as the SQL sums. For a holder, 10 in, then 4 out, then
// 1 back make the remainder 10, 6 and 7. Any other side leaves the sums alone. The caller chooses
// the entry of the right party and kind and turns nulls into 0.
void addMovement(RunningSum &s, int side, qint64 tnumin, qint64 tnumsend, qint64 tnumback,
                 qint64 tnumout)
{
    if (side == rsAgency) {
        ++s.agencyMoves;
        s.sent += tnumsend;
        s.returned += tnumback;
        s.agencyLeft += tnumsend - tnumback;
    } else if (side == rsHolder) {
        ++s.holderMoves;
        s.entered += tnumin;
        s.delivered += tnumout;
        s.takenBack += tnumback;
        s.holderLeft += tnumin - tnumout + tnumback;
    }
}

RunningSums movementRunningSums(TConnection *connection)
{
    // Side by side, each by a statement of plain conditions the planner can weigh.
    RunningSums sums;
    const auto side = [&](const QString &sql, bool agency) {
        readRows(connection, sql, [&](const QSqlQuery &q) {
            // The same code may occur as agency in some movements and as holder in others, so the
            // second statement can meet an entry the first one made. Each pass therefore sets only
            // its own side's fields; plain assignment is enough because grouping returns a key
            // once per statement.
            RunningSum &m = sums[{q.value(0).toString(), q.value(1).toString()}];
            m.party = q.value(0).toString();
            m.kind = q.value(1).toString();
            if (agency) {
                m.agencyMoves = q.value(2).toLongLong();
                m.sent = q.value(3).toLongLong();
                m.returned = q.value(4).toLongLong();
                // The remainder is worked out here rather than selected: 12 sent and 5 returned
                // leave 7.
                m.agencyLeft = m.sent - m.returned;
            } else {
                m.holderMoves = q.value(2).toLongLong();
                m.entered = q.value(3).toLongLong();
                m.delivered = q.value(4).toLongLong();
                m.takenBack = q.value(5).toLongLong();
                m.holderLeft = m.entered - m.delivered + m.takenBack;
            }
        });
    };
    side(u"select custcode, coalesce(Tkind, ''), count(*), sum(coalesce(Tnumsend, 0)), "
         u"sum(coalesce(Tnumback, 0)) from Tickserialdb where artkind between 21 and 31 and not "
         u"(artkind = 31 and custcode = coalesce(Tickercode, '')) and custcode is not null "
         u"group by custcode, coalesce(Tkind, '')"_s,
         true);
    // This statement returns six columns, the agency's five; the flag passed with each tells the
    // reader which layout to expect.
    side(u"select Tickercode, coalesce(Tkind, ''), count(*), sum(coalesce(Tnumin, 0)), "
         u"sum(coalesce(Tnumout, 0)), sum(coalesce(Tnumback, 0)) from Tickserialdb where "
         u"(artkind = 11 or artkind = 41 or (artkind = 31 and custcode = Tickercode)) and "
         u"Tickercode is not null group by Tickercode, coalesce(Tkind, '')"_s,
         false);
    return sums;
}

// The first pass takes every stored key, the second only those that occur in the movements alone,
// so no key is compared twice. A key absent from one side is compared with an empty sum.
QList<RunningSumDifference> runningSumDifferences(const RunningSums &stored,
                                                  const RunningSums &movements)
{
    QList<RunningSumDifference> differences;
    const auto differ = [&](const RunningSum &kept, const RunningSum &given) {
        if (kept == given)
            return;
        RunningSumDifference d{kept, given};
        // Both halves get the same party and kind, from whichever side has a party, so either one
        // identifies the difference and the sort below can use the stored half.
        d.stored.party = d.movements.party = kept.party.isNull() ? given.party : kept.party;
        d.stored.kind = d.movements.kind = kept.party.isNull() ? given.kind : kept.kind;
        differences << d;
    };
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const auto given = movements.constFind(it.key());
        RunningSum none;
        none.party = it.key().first;
        none.kind = it.key().second;
        differ(it.value(), given == movements.cend() ? none : given.value());
    }
    for (auto it = movements.cbegin(); it != movements.cend(); ++it) {
        if (stored.contains(it.key()))
            continue;
        RunningSum none;
        none.party = it.key().first;
        none.kind = it.key().second;
        differ(none, it.value());
    }
    std::sort(differences.begin(), differences.end(), [](const auto &a, const auto &b) {
        return std::pair(a.stored.party, a.stored.kind) < std::pair(b.stored.party, b.stored.kind);
    });
    return differences;
}

// Yields 1 for a ticket whose custcode is neither the company nor its own holder: A with holder H
// gives 1, H with holder H gives 0. A null Tickercode is tested separately because comparing with
// it would be unknown. The placeholder goes into the text as it stands, and the caller binds its
// value.
QString atAgencyOf(const QString &prefix, const QString &companyPlaceholder)
{
    const QString &p = prefix;
    return u"case when "_s + p + u"custcode is not null and "_s + p + u"custcode<>"_s +
           companyPlaceholder + u" and ("_s + p + u"Tickercode is null or "_s + p +
           u"custcode<>"_s + p + u"Tickercode) then 1 else 0 end"_s;
}

// Yields 1 while custcode differs from the holder's code, so a ticket with the company counts here
// though not in atAgencyOf. A null custcode makes the comparison unknown and yields 0.
QString notDeliveredOf(const QString &prefix)
{
    const QString &p = prefix;
    return u"case when "_s + p + u"Tickercode is not null and "_s + p + u"custcode<>"_s + p +
           u"Tickercode then 1 else 0 end"_s;
}

RemainderTallies ticketTallies(TConnection *connection, const QString &companycode)
{
    RemainderTallies tallies;
    TDataSet q(connection);
    q.setSQL(u"select Tkind, custcode, Tickercode, count(*), "_s + atAgencyOf({}, u":company"_s) +
             u", "_s + notDeliveredOf({}) +
             u" from Ticketdb group by Tkind, custcode, Tickercode"_s);
    q.setParam(u"company"_s, companycode);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        // A null kind reads as an empty string, which matches the '' under which the running sums
        // keep it.
        const QString kind = q.field(0).toString();
        const qint64 n = q.field(3).toLongLong();
        // One group can count on both sides under different parties: 5 tickets with custcode A and
        // Tickercode H add 5 to A at the agency and 5 to H as not delivered. The counts are added
        // up because an agency may have tickets of several holders.
        if (q.field(4).toInt() != 0)
            tallies.atAgency[{q.field(1).toString(), kind}] += n;
        if (q.field(5).toInt() != 0)
            tallies.notDelivered[{q.field(2).toString(), kind}] += n;
    }
    return tallies;
}

// Needs the sums by kind, as storedRunningSums returns them, since the tallies are keyed by party
// and kind.
QList<RemainderDifference> remainderDifferences(const RunningSums &stored,
                                                const RemainderTallies &tickets)
{
    struct Counts
    {
        qint64 sums = 0;
        qint64 tickets = 0;
    };
    // The flag in the key is true for the holder's remainder, which keeps it apart from the agency
    // remainder of the same party and kind. A key found on one side only keeps 0 for the other, so
    // 3 tickets without a stored sum show up as 0 against 3.
    QHash<std::pair<bool, PartyKind>, Counts> remainders;
    for (auto it = tickets.atAgency.cbegin(); it != tickets.atAgency.cend(); ++it)
        remainders[{false, it.key()}].tickets += it.value();
    for (auto it = tickets.notDelivered.cbegin(); it != tickets.notDelivered.cend(); ++it)
        remainders[{true, it.key()}].tickets += it.value();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        remainders[{false, it.key()}].sums += it->agencyLeft;
        remainders[{true, it.key()}].sums += it->holderLeft;
    }
    QList<RemainderDifference> differences;
    for (auto it = remainders.cbegin(); it != remainders.cend(); ++it) {
        if (it->sums != it->tickets)
            differences << RemainderDifference{it.key().second.first, it.key().second.second,
                                               it.key().first, it->sums, it->tickets};
    }
    // QHash has no fixed order, so the result is sorted; for the same party and kind the agency's
    // difference comes before the holder's.
    std::sort(differences.begin(), differences.end(), [](const auto &a, const auto &b) {
        return std::tuple(a.party, a.kind, a.holderSide) <
               std::tuple(b.party, b.kind, b.holderSide);
    });
    return differences;
}
