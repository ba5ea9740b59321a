#include "stock/stockcheck.h"

#include "base/datau.h"
#include "data/connection.h"
#include "stock/latestparts.h"
#include "stock/movements.h"
#include "stock/runningsums.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

// The check is a handful of statements over whole tables, each served by an index the schema
// already has; none walks the movements once per ticket, so it finishes in seconds at a million
// tickets and a hundred thousand movements (bench/bench_stockcheck). The rule is tested in two
// halves that are cheap apart:
// - the movement a ticket's serialid names is stored, is of the ticket's kind and covers it
//   (a look-up by artid per ticket), and the ticket is held as that movement leaves it;
// - no later movement covers the ticket (a range read of the tickets per movement).
// Together they say that serialid names the latest covering movement. The latest covering
// movement of a ticket at fault is looked up among the movements that start at most the longest
// stored range below the serial, a look-up bounded at both ends.

namespace {

using TicketKey = std::pair<QString, qint64>; // kind, serial

// Reads a statement's rows one by one, each statement to its end before the next, keeping
// nothing: a broken stock may give a row per ticket.
template <typename Row>
void readRows(TConnection *connection, const QString &sql, const QVariantMap &params, Row row)
{
    QSqlQuery q(connection->database());
    q.setForwardOnly(true);
    if (!q.prepare(connection->translate(sql)))
        throw connection->failure(q.lastError(), sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec())
        throw connection->failure(q.lastError(), sql);
    while (q.next())
        row(std::as_const(q));
    if (q.lastError().isValid())
        throw connection->failure(q.lastError(), sql);
}

TicketKey ticketKey(const QSqlQuery &row)
{
    return {row.value(0).toString(), row.value(1).toLongLong()};
}

using Found = QList<StockViolation>;

const QString notLatestPersian = u"بليت به حرکت %1 اشاره مي کند و آخرين حرکت شامل آن %2 است"_s;

StockViolation movementFault(StockViolation::Kind kind, qint32 artid, const QString &text,
                             const QString &persian)
{
    StockViolation v;
    v.kind = kind;
    v.artid = artid;
    v.text = text;
    v.persian = persian;
    return v;
}

StockViolation ticketFault(StockViolation::Kind kind, const TicketKey &key, qint32 serialid,
                           qint32 latest, const QString &text, const QString &persian)
{
    StockViolation v;
    v.kind = kind;
    v.tkind = key.first;
    v.serial = key.second;
    v.artid = serialid;
    v.latest = latest;
    v.text = text;
    v.persian = persian;
    return v;
}

// A movement of a known kind and a range the right way round whose own counter is not the
// length of its range: where every range is known to hold all its tickets, also a counter that
// is not its tickets' number.
struct CounterOffRange
{
    qint32 artid;
    const MovementKindInfo *kind;
    qint64 counted;
    qint64 length;
};

StockViolation ticketCountFault(qint32 artid, const MovementKindInfo &kind, qint64 counted,
                                qint64 held)
{
    return movementFault(
        StockViolation::WrongTicketCount, artid,
        u"%1 is %2, its range holds %3 tickets"_s.arg(kind.counter).arg(counted).arg(held),
        u"تعداد %1 (%2) %3 است و در رديف آن %4 بليت ثبت شده است"_s
            .arg(kind.searchName, kind.counter)
            .arg(counted)
            .arg(held));
}

// The movements' own faults, from the movements alone: an artid stored twice, a range the
// wrong way round, an unknown kind, counters other than the range's length.
void movementViolations(TConnection *connection, std::map<qint32, Found> &byArtid,
                        std::vector<CounterOffRange> &counterOff)
{
    readRows(connection,
             u"select artid, count(*) from Tickserialdb group by artid having count(*)>1"_s, {},
             [&](const QSqlQuery &r) {
                 const qint32 artid = r.value(0).toInt();
                 const int times = r.value(1).toInt();
                 byArtid[artid] << movementFault(StockViolation::ArtidStoredTwice, artid,
                                                 u"artid stored %1 times"_s.arg(times),
                                                 u"اين شماره حرکت %1 بار ثبت شده است"_s.arg(times));
             });

    // Only the movements at fault come back; the texts are made here, counter by counter.
    QString counterFaults;
    QString counters;
    for (const MovementKindInfo &k : movementKinds()) {
        counterFaults += u" or coalesce("_s + k.counter + u",0)<>(case when artkind="_s +
                         QString::number(k.kind) +
                         u" then coalesce(Ticklnum,0)-coalesce(Tickfnum,0)+1 else 0 end)"_s;
        counters += u',' + k.counter;
    }
    readRows(
        connection,
        u"select artid,Tickfnum,Ticklnum,artkind"_s + counters +
            u" from Tickserialdb where coalesce(Ticklnum,0)<coalesce(Tickfnum,0) "
            u"or artkind is null or artkind not in (11,21,31,41)"_s +
            counterFaults,
        {}, [&](const QSqlQuery &r) {
            const qint32 artid = r.value(0).toInt();
            Found &found = byArtid[artid];
            const qint64 first = r.value(1).toLongLong();
            const qint64 last = r.value(2).toLongLong();
            const int kind = r.value(3).toInt();
            if (last < first)
                found << movementFault(StockViolation::BadRange, artid,
                                       u"last serial below the first"_s,
                                       u"تا شماره از از شماره کوچکتر است"_s);
            const int own = movementKindIndex(kind);
            if (own < 0)
                found << movementFault(StockViolation::UnknownKind, artid,
                                       u"unknown kind %1"_s.arg(kind),
                                       u"نوع عمليات %1 نامعلوم است"_s.arg(kind));
            for (int i = 0; i < movementKinds().size(); ++i) {
                const qint64 value = r.value(4 + i).toLongLong();
                const qint64 expected = i == own ? last - first + 1 : 0;
                if (i == own && last >= first && value != expected)
                    counterOff.push_back({artid, &movementKinds().at(i), value, expected});
                if (value != expected)
                    found << movementFault(
                        StockViolation::WrongCounter, artid,
                        u"%1 is %2, expected %3"_s.arg(movementKinds().at(i).counter)
                            .arg(value)
                            .arg(expected),
                        u"تعداد %1 (%2) %3 است و بايد %4 باشد"_s
                            .arg(movementKinds().at(i).searchName, movementKinds().at(i).counter)
                            .arg(value)
                            .arg(expected));
            }
        });
}

// Each movement's counter against the tickets its range holds, counted range by range: a
// ticket row gone (or one too many, where the host's table has no key) shows here even when the
// counter still equals the range.
void ticketCountViolations(TConnection *connection, std::map<qint32, Found> &byArtid)
{
    QString counterOfKind = u"case m.artkind"_s;
    for (const MovementKindInfo &k : movementKinds())
        counterOfKind += u" when "_s + QString::number(k.kind) + u" then m."_s + k.counter;
    counterOfKind += u" end"_s;
    readRows(connection,
             u"select artid, artkind, counted, held from (select m.artid, m.artkind, "_s +
                 counterOfKind +
                 u" as counted, (select count(*) from Ticketdb t where t.Tkind=m.Tkind and "
                 u"t.Ticknum between m.Tickfnum and m.Ticklnum) as held from Tickserialdb m "
                 u"where m.artkind in (11,21,31,41) and m.Ticklnum>=m.Tickfnum) c "
                 u"where coalesce(counted,0)<>held"_s,
             {}, [&](const QSqlQuery &r) {
                 const qint32 artid = r.value(0).toInt();
                 const MovementKindInfo *kind = movementKind(r.value(1).toInt());
                 if (!kind)
                     return;
                 byArtid[artid] << ticketCountFault(artid, *kind, r.value(2).toLongLong(),
                                                    r.value(3).toLongLong());
             });
}

// What a party's running sums hold, field by field, and the Persian name of each.
struct SumField
{
    const char *name;
    const char16_t *persian;
    qint64 RunningSum::*value;
};
const SumField sumFields[] = {
    {"agency movements", u"حرکت آژانس", &RunningSum::agencyMoves},
    {"sent", u"ارسال", &RunningSum::sent},
    {"returned", u"برگشت", &RunningSum::returned},
    {"at the agency", u"مانده نزد آژانس", &RunningSum::agencyLeft},
    {"holder movements", u"حرکت صاحب امتياز", &RunningSum::holderMoves},
    {"entered", u"ورود", &RunningSum::entered},
    {"delivered", u"تحويل", &RunningSum::delivered},
    {"taken back", u"برگشت از صاحب امتياز", &RunningSum::takenBack},
    {"not delivered back", u"مانده تحويل نشده", &RunningSum::holderLeft},
};

StockViolation partyFault(StockViolation::Kind kind, const QString &party, const QString &tkind,
                          const QString &text, const QString &persian)
{
    StockViolation v;
    v.kind = kind;
    v.party = party;
    v.tkind = tkind;
    v.text = text;
    v.persian = persian;
    return v;
}

// The running sums against the movements, and their remainders against the tickets.
QList<StockViolation> sumsViolations(TConnection *connection, const RemainderTallies &tallies)
{
    QList<StockViolation> found;
    for (const RunningSumDifference &d : runningSumDifferences(connection)) {
        QStringList text, persian;
        for (const SumField &f : sumFields) {
            const qint64 stored = d.stored.*f.value;
            const qint64 movements = d.movements.*f.value;
            if (stored == movements)
                continue;
            text << u"%1 %2, the movements give %3"_s.arg(QLatin1String(f.name))
                        .arg(stored)
                        .arg(movements);
            persian << u"%1 %2 و از حرکتها %3"_s.arg(QString::fromUtf16(f.persian))
                           .arg(stored)
                           .arg(movements);
        }
        found << partyFault(StockViolation::WrongSums, d.stored.party, d.stored.kind,
                            u"running sums "_s + text.join(u"; "_s),
                            u"جمع هاي ثبت شده: "_s + persian.join(u"؛ "_s));
    }
    QList<StockViolation> remainders;
    for (const RemainderDifference &d : remainderDifferences(connection, tallies)) {
        const QString side = d.holderSide ? u"not delivered back"_s : u"at the agency"_s;
        remainders << partyFault(
            StockViolation::SumsNotTickets, d.party, d.kind,
            u"%1 %2 by the running sums, %3 tickets"_s.arg(side).arg(d.sums).arg(d.tickets),
            (d.holderSide ? u"مانده تحويل نشده در جمع ها %1 است و %2 بليت تحويل نشده است"_s
                          : u"مانده نزد آژانس در جمع ها %1 است و %2 بليت نزد آن است"_s)
                .arg(d.sums)
                .arg(d.tickets));
    }
    // By party and kind, the sums of one before its remainders.
    found += remainders;
    std::stable_sort(found.begin(), found.end(),
                     [](const StockViolation &a, const StockViolation &b) {
                         return std::pair(a.party, a.tkind) < std::pair(b.party, b.tkind);
                     });
    return found;
}

// How a ticket (t) stands against the movement it names (m, one of the four kinds), in SQL: not
// held as the movement leaves it (the company after an entry or a return, the movement's agency
// after a sending, its own holder after a delivery; the company's code the placeholder
// ":company<n>"), not from the movement's holder, or not marked with the act the movement
// leaves: its own kind; an entry's tickets carry none (or 0) until a sending of them is undone
// (11) or a delivery of them (31); a return's tickets carry 11 once a later sending of them is
// undone.
QString expectedHolderNow()
{
    return u"case when m.artkind in (11,31) then :company%1 "
           u"when m.artkind=21 then m.custcode else t.Tickercode end"_s;
}
QString wrongHolderOf()
{
    return u"coalesce(t.custcode,'')<>coalesce("_s + expectedHolderNow() + u",'')"_s;
}
QString wrongOriginOf()
{
    return u"coalesce(t.Tickercode,'')<>coalesce(m.Tickercode,'')"_s;
}
QString wrongActOf()
{
    return u"not (coalesce(t.act,0)=m.artkind or (m.artkind=11 and coalesce(t.act,0) in "
           u"(0,11,31)) or (m.artkind=31 and t.act=11))"_s;
}

// What the one pass over the tickets learnt: whether any ticket may be at fault, and the
// tickets behind the reports' remainders.
struct TicketPass
{
    bool inDoubt = false;
    RemainderTallies tallies;
};

// Whether the stock's key holds by itself: a unique index of Ticketdb on its kind and serial.
bool ticketKeyUnique(TConnection *connection)
{
    std::map<QString, QStringList> indexes;
    readRows(connection, connection->dialect().uniqueKeyColumns(u"Ticketdb"_s), {},
             [&](const QSqlQuery &r) {
                 indexes[r.value(0).toString()] << r.value(1).toString().toLower();
             });
    for (auto &[name, columns] : indexes) {
        columns.sort();
        if (columns == QStringList{u"ticknum"_s, u"tkind"_s})
            return true;
    }
    return false;
}

// The one pass: every ticket read once, in the order of the index on (serialid, kind, holder,
// holder-now, act, serial), its tickets grouped as they come and each group joined to the
// movement it names by the same order (a merge, nothing held in memory by the server). A group
// at fault against its movement (another kind, a serial outside its range, another holder or
// holder-now or act), or naming no movement, puts the stock in doubt. Every movement comes
// with the tickets that name it; where each movement is the latest covering its serials is
// worked out from the movements (latestparts.h), and a movement named by more or fewer tickets
// than it is latest for puts the stock in doubt too. With the key unique and nothing in doubt,
// every ticket names the latest movement covering it and every movement's range holds all its
// tickets (the tickets naming the movements of a kind from any artid on can only be as many as
// the serials those movements are latest for if none names an earlier one and none is
// missing). The statement's rows come while the server reads on.
TicketPass readTicketPass(TConnection *connection, const QString &companycode)
{
    TicketPass pass;
    pass.inDoubt = !ticketKeyUnique(connection);
    struct Movement
    {
        QString kind;
        bool noKind = false;
        qint64 first = 0;
        qint64 last = 0;
        qint64 named = 0; // tickets naming it
    };
    std::vector<Movement> movements;
    QHash<qint32, size_t> byArtid;
    std::vector<qint32> artids;
    readRows(
        connection,
        u"select m.artid, m.Tkind, m.Tickfnum, m.Ticklnum, t.n, t.Tkind, t.Tickercode, t.custcode, "
        u"case when m.artid is null then 1 when t.n is null then 0 when m.Tkind = t.Tkind and "
        u"t.lo >= m.Tickfnum and t.hi <= m.Ticklnum and not (m.artkind in (11,21,31,41) and ("_s +
            wrongHolderOf().arg(1) + u" or "_s + wrongOriginOf() + u" or "_s + wrongActOf() +
            u")) then 0 else 1 end, "
            u"case when t.custcode is not null and t.custcode<>:company2 and (t.Tickercode is "
            u"null or t.custcode<>t.Tickercode) then 1 else 0 end, "
            u"case when t.Tickercode is not null and t.custcode<>t.Tickercode then 1 else 0 end "
            u"from (select serialid, Tkind, Tickercode, custcode, act, count(*) as n, "
            u"min(Ticknum) as lo, max(Ticknum) as hi from Ticketdb "
            u"group by serialid, Tkind, Tickercode, custcode, act) t "
            u"full join Tickserialdb m on m.artid = t.serialid"_s,
        {{u"company1"_s, companycode}, {u"company2"_s, companycode}}, [&](const QSqlQuery &r) {
            const bool tickets = !r.value(4).isNull();
            if (!r.value(0).isNull()) {
                const qint32 artid = r.value(0).toInt();
                auto it = byArtid.find(artid);
                if (it == byArtid.end()) {
                    Movement m;
                    m.noKind = r.value(1).isNull();
                    m.kind = r.value(1).toString();
                    m.first = r.value(2).toLongLong();
                    m.last = r.value(3).isNull() ? m.first - 1 : r.value(3).toLongLong();
                    it = byArtid.insert(artid, movements.size());
                    movements.push_back(m);
                    artids.push_back(artid);
                }
                if (tickets)
                    movements[*it].named += r.value(4).toLongLong();
            }
            if (r.value(8).toInt() != 0)
                pass.inDoubt = true;
            if (!tickets)
                return;
            const qint64 n = r.value(4).toLongLong();
            const QString kind = r.value(5).toString();
            if (r.value(9).toInt() != 0)
                pass.tallies.atAgency[{r.value(7).toString(), kind}] += n;
            if (r.value(10).toInt() != 0)
                pass.tallies.notDelivered[{r.value(6).toString(), kind}] += n;
        });
    if (pass.inDoubt)
        return pass;

    // Where each movement is the latest, from the movements alone.
    QHash<QString, int> kinds;
    std::vector<CoveringRange> ranges;
    ranges.reserve(movements.size());
    for (size_t i = 0; i < movements.size(); ++i) {
        const Movement &m = movements[i];
        CoveringRange r;
        // A movement of no kind covers no ticket (they all have one).
        r.kind = -1;
        if (!m.noKind) {
            auto kind = kinds.constFind(m.kind);
            if (kind == kinds.constEnd())
                kind = kinds.insert(m.kind, int(kinds.size()));
            r.kind = *kind;
        }
        r.first = m.first;
        r.last = m.last;
        r.artid = artids[i];
        ranges.push_back(r);
    }
    const std::vector<qint64> latest = latestPartSizes(ranges);
    for (size_t i = 0; i < movements.size(); ++i) {
        if (movements[i].named != latest[i]) {
            pass.inDoubt = true;
            break;
        }
    }
    return pass;
}

// Every ticket's faults, found ticket by ticket: the tickets are read several times (serials
// stored twice; the tickets of each movement's range; the movement each ticket names), each by
// a statement an index serves. It tells exactly which tickets are at fault; the audit runs it
// where its one pass over the tickets found the stock in doubt.
void exactTicketViolations(TConnection *connection, const QString &companycode,
                           std::map<TicketKey, Found> &byTicket)
{
    // A serial registered twice in its kind (possible where the host's table has no key).
    readRows(connection,
             u"select Tkind, Ticknum, count(*) from Ticketdb group by Tkind, Ticknum "
             u"having count(*)>1"_s,
             {}, [&](const QSqlQuery &r) {
                 const TicketKey key = ticketKey(r);
                 const int times = r.value(2).toInt();
                 byTicket[key] << ticketFault(StockViolation::SerialStoredTwice, key, 0, 0,
                                              u"registered %1 times"_s.arg(times),
                                              u"اين بليت %1 بار ثبت شده است"_s.arg(times));
             });

    // Tickets that a later movement covers, as pairs of ticket and movement: the latest
    // covering movement is the largest artid. No grouping in SQL: grouping by ticket leads the
    // planners (SQLite and PostgreSQL both) to scan the movements once per ticket, where
    // reading each movement's tickets by their key is what makes this fast. The cross join
    // keeps SQLite in that order.
    std::map<TicketKey, std::pair<qint32, qint32>> overtaken; // serialid, latest covering
    readRows(connection,
             u"select t.Tkind, t.Ticknum, coalesce(t.serialid,0), m.artid "
             u"from Tickserialdb m cross join Ticketdb t "
             u"where t.Tkind=m.Tkind and t.Ticknum between m.Tickfnum and m.Ticklnum "
             u"and coalesce(t.serialid,0)<m.artid"_s,
             {}, [&](const QSqlQuery &r) {
                 auto &ids = overtaken[ticketKey(r)];
                 ids.first = r.value(2).toInt();
                 ids.second = std::max(ids.second, r.value(3).toInt());
             });

    // The longest stored range bounds the look-up of the movements covering a serial.
    qint64 span = 0;
    readRows(connection, u"select max(Ticklnum-Tickfnum) from Tickserialdb"_s, {},
             [&](const QSqlQuery &r) { span = std::max<qint64>(0, r.value(0).toLongLong()); });

    // Tickets whose serialid names no stored movement of their kind that covers them (0 or
    // none among them), and tickets not as the movement they name leaves them: held by another
    // party, received from another holder, or marked with another kind of movement.
    const QString wrongHolder = wrongHolderOf();
    const QString wrongOrigin = wrongOriginOf();
    const QString wrongAct = wrongActOf();
    const auto flag = [](const QString &condition) -> QString {
        return u", case when "_s + condition + u" then 1 else 0 end"_s;
    };
    std::map<TicketKey, Found> misplaced;
    readRows(
        connection,
        u"select t.Tkind, t.Ticknum, coalesce(t.serialid,0), t.custcode, m.artid, m.artkind, "_s +
            expectedHolderNow().arg(1) +
            u", (select count(*) from Tickserialdb s where s.artid=t.serialid), "
            u"(select max(c.artid) from Tickserialdb c where c.Tkind=t.Tkind "
            u"and c.Tickfnum between t.Ticknum-:span and t.Ticknum and c.Ticklnum>=t.Ticknum), "
            u"t.Tickercode, m.Tickercode, t.act"_s +
            flag(wrongHolder.arg(2)) + flag(wrongOrigin) + flag(wrongAct) +
            u" from Ticketdb t left join Tickserialdb m on m.artid=t.serialid "
            u"and m.Tkind=t.Tkind and t.Ticknum between m.Tickfnum and m.Ticklnum "
            u"where m.artid is null or (m.artkind in (11,21,31,41) and ("_s +
            wrongHolder.arg(3) + u" or "_s + wrongOrigin + u" or "_s + wrongAct + u"))"_s,
        {{u"company1"_s, companycode},
         {u"company2"_s, companycode},
         {u"company3"_s, companycode},
         {u"span"_s, QVariant::fromValue<qint64>(span)}},
        [&](const QSqlQuery &r) {
            const TicketKey key = ticketKey(r);
            const qint32 serialid = r.value(2).toInt();
            const qint32 latest = r.value(8).toInt();
            if (r.value(4).isNull()) {
                overtaken.erase(key); // the same fault, told once
                if (latest == 0) {
                    byTicket[key] << ticketFault(
                        StockViolation::Uncovered, key, serialid, 0,
                        u"no movement covers it (serialid %1)"_s.arg(serialid),
                        u"هيچ حرکتي شامل اين بليت نيست (حرکت بليت %1)"_s.arg(serialid));
                    return;
                }
                const bool missing = serialid != 0 && r.value(7).toInt() == 0;
                const QString text = missing ? u"serialid %1 names no stored movement, latest "
                                               u"covering movement %2"_s
                                             : u"serialid %1, latest covering movement %2"_s;
                const QString persian =
                    missing ? u"حرکت %1 که بليت به آن اشاره مي کند وجود ندارد و آخرين حرکت "
                              u"شامل آن %2 است"_s
                            : notLatestPersian;
                byTicket[key] << ticketFault(missing ? StockViolation::MissingMovement
                                                     : StockViolation::NotLatest,
                                             key, serialid, latest, text.arg(serialid).arg(latest),
                                             persian.arg(serialid).arg(latest));
                return;
            }
            Found &faults = misplaced[key];
            const QString custcode = r.value(3).toString();
            const QString kind = r.value(5).toString();
            const QString leaves = r.value(6).toString();
            const QString id = QString::number(serialid);
            if (r.value(12).toInt() != 0)
                faults << ticketFault(
                    StockViolation::WrongHolder, key, serialid, serialid,
                    u"held by '%1', movement %2 of kind %3 leaves it with '%4'"_s.arg(custcode, id,
                                                                                      kind, leaves),
                    u"بليت نزد «%1» است و حرکت %2 از نوع %3 آن را نزد «%4» مي گذارد"_s.arg(
                        custcode, id, kind, leaves));
            const QString origin = r.value(9).toString();
            const QString movementOrigin = r.value(10).toString();
            if (r.value(13).toInt() != 0)
                faults << ticketFault(
                    StockViolation::WrongOrigin, key, serialid, serialid,
                    u"holder '%1', movement %2 has holder '%3'"_s.arg(origin, id, movementOrigin),
                    u"صاحب امتياز بليت «%1» است و صاحب امتياز حرکت %2 «%3» است"_s.arg(
                        origin, id, movementOrigin));
            if (r.value(14).toInt() != 0) {
                const QVariant act = r.value(11);
                const QString actText = act.isNull() ? u"none"_s : act.toString();
                faults << ticketFault(StockViolation::WrongAct, key, serialid, serialid,
                                      u"act %1, movement %2 is of kind %3"_s.arg(actText, id, kind),
                                      u"نوع عمليات بليت %1 است و حرکت %2 از نوع %3 است"_s.arg(
                                          act.isNull() ? u"خالي"_s : actText, id, kind));
            }
        });
    for (const auto &[key, ids] : overtaken)
        byTicket[key] << ticketFault(
            StockViolation::NotLatest, key, ids.first, ids.second,
            u"serialid %1, latest covering movement %2"_s.arg(ids.first).arg(ids.second),
            notLatestPersian.arg(ids.first).arg(ids.second));
    // Who holds a ticket, where it came from and how it was moved are judged only once its
    // serialid is right.
    for (const auto &[key, faults] : misplaced) {
        if (!overtaken.count(key))
            byTicket[key] += faults;
    }
}

} // namespace

QList<StockViolation> findStockViolations(TConnection *connection, const QString &companycode)
{
    // One pass over the tickets first: where it finds the stock sound, no ticket is at fault,
    // every range holds all its tickets, and the remainders' tallies come from it.
    const TicketPass pass = readTicketPass(connection, companycode);
    std::map<qint32, Found> byArtid;
    std::vector<CounterOffRange> counterOff;
    movementViolations(connection, byArtid, counterOff);
    std::map<TicketKey, Found> byTicket;
    const bool artidTwice = std::any_of(byArtid.cbegin(), byArtid.cend(), [](const auto &found) {
        return std::any_of(found.second.cbegin(), found.second.cend(), [](const StockViolation &v) {
            return v.kind == StockViolation::ArtidStoredTwice;
        });
    });
    if (pass.inDoubt || artidTwice) {
        ticketCountViolations(connection, byArtid);
        exactTicketViolations(connection, companycode, byTicket);
    } else {
        for (const CounterOffRange &c : counterOff)
            byArtid[c.artid] << ticketCountFault(c.artid, *c.kind, c.counted, c.length);
    }

    QList<StockViolation> violations;
    for (const auto &[artid, found] : byArtid)
        violations += found;
    for (const auto &[key, found] : byTicket)
        violations += found;
    // Counted again where the pass is in doubt: a movement stored twice meets its tickets twice.
    violations += sumsViolations(connection, pass.inDoubt || artidTwice
                                                 ? ticketTallies(connection, companycode)
                                                 : pass.tallies);
    return violations;
}

QStringList stockViolations(TConnection *connection, const QString &companycode)
{
    QStringList texts;
    for (const StockViolation &v : findStockViolations(connection, companycode)) {
        if (v.ticket())
            texts << u"ticket %1 %2: "_s.arg(v.tkind).arg(v.serial) + v.text;
        else if (v.partyFault())
            texts << u"party %1 kind %2: "_s.arg(v.party, v.tkind) + v.text;
        else
            texts << u"movement %1: "_s.arg(v.artid) + v.text;
    }
    return texts;
}

QStringList stockViolations(TConnection *connection)
{
    return stockViolations(connection, cur.companycode);
}
