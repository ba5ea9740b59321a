#include "stock/runningsums.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <map>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Each movement's side, 1 or 0: the agency's (a) or the holder's (h); no movement is both.
const QString sideFlags =
    u"case when r.artkind between 21 and 31 and not (r.artkind = 31 and r.custcode = "
    u"coalesce(r.Tickercode, '')) then 1 else 0 end as a, case when r.artkind = 11 or "
    u"r.artkind = 41 or (r.artkind = 31 and r.custcode = r.Tickercode) then 1 else 0 end as h"_s;

const QString sumColumns = u"agencymoves, Tnumsend, Tnumback, agencyleft, holdermoves, Tnumin, "
                           u"Tnumout, Tnumtaken, holderleft"_s;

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
    q.setForwardOnly(true);
    if (!q.exec(connection->translate(sql)))
        throw connection->failure(q.lastError(), sql);
    while (q.next())
        row(std::as_const(q));
    if (q.lastError().isValid())
        throw connection->failure(q.lastError(), sql);
}

using PartyKind = std::pair<QString, QString>;

} // namespace

bool RunningSum::isZero() const
{
    return agencyMoves == 0 && sent == 0 && returned == 0 && agencyLeft == 0 && holderMoves == 0 &&
           entered == 0 && delivered == 0 && takenBack == 0 && holderLeft == 0;
}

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

int rebuildRunningSums(TConnection *connection)
{
    WriteTransaction tx(connection);
    TCommand cmd(connection);
    cmd.execute(u"delete from Ticksumdb"_s);
    const int rows = cmd.execute(u"insert into Ticksumdb (custcode, Tkind, "_s + sumColumns +
                                 u") "_s + runningSumsOfMovements());
    tx.commit();
    return rows;
}

QList<RunningSumDifference> runningSumDifferences(TConnection *connection)
{
    // Both sides are a few rows per party; they meet here, by party and kind.
    std::map<PartyKind, RunningSumDifference> sums;
    readRows(connection, u"select custcode, Tkind, "_s + sumColumns + u" from Ticksumdb"_s,
             [&](const QSqlQuery &q) {
                 const RunningSum s = readSum(q, 0);
                 RunningSumDifference &d = sums[{s.party, s.kind}];
                 d.stored = s;
                 d.movements.party = s.party;
                 d.movements.kind = s.kind;
             });
    readRows(connection, runningSumsOfMovements(), [&](const QSqlQuery &q) {
        const RunningSum s = readSum(q, 0);
        RunningSumDifference &d = sums[{s.party, s.kind}];
        d.movements = s;
        d.stored.party = s.party;
        d.stored.kind = s.kind;
    });
    QList<RunningSumDifference> differences;
    for (const auto &[key, d] : sums) {
        if (!(d.stored == d.movements))
            differences << d;
    }
    return differences;
}

RemainderTallies ticketTallies(TConnection *connection, const QString &companycode)
{
    RemainderTallies tallies;
    TDataSet q(connection);
    q.setSQL(u"select Tkind, custcode, Tickercode, count(*), case when custcode is not null and "
             u"custcode<>:company and (Tickercode is null or custcode<>Tickercode) then 1 else 0 "
             u"end, case when Tickercode is not null and custcode<>Tickercode then 1 else 0 end "
             u"from Ticketdb group by Tkind, custcode, Tickercode"_s);
    q.setParam(u"company"_s, companycode);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString kind = q.field(0).toString();
        const qint64 n = q.field(3).toLongLong();
        if (q.field(4).toInt() != 0)
            tallies.atAgency[{q.field(1).toString(), kind}] += n;
        if (q.field(5).toInt() != 0)
            tallies.notDelivered[{q.field(2).toString(), kind}] += n;
    }
    return tallies;
}

QList<RemainderDifference> remainderDifferences(TConnection *connection,
                                                const RemainderTallies &tickets)
{
    struct Counts
    {
        qint64 sums = 0;
        qint64 tickets = 0;
    };
    std::map<std::pair<bool, PartyKind>, Counts> remainders;
    for (const auto &[key, n] : tickets.atAgency)
        remainders[{false, key}].tickets += n;
    for (const auto &[key, n] : tickets.notDelivered)
        remainders[{true, key}].tickets += n;
    readRows(connection, u"select custcode, Tkind, agencyleft, holderleft from Ticksumdb"_s,
             [&](const QSqlQuery &q) {
                 const PartyKind key{q.value(0).toString(), q.value(1).toString()};
                 remainders[{false, key}].sums += q.value(2).toLongLong();
                 remainders[{true, key}].sums += q.value(3).toLongLong();
             });
    QList<RemainderDifference> differences;
    for (const auto &[key, counts] : remainders) {
        if (counts.sums != counts.tickets)
            differences << RemainderDifference{key.second.first, key.second.second, key.first,
                                               counts.sums, counts.tickets};
    }
    return differences;
}
