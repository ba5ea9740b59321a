#include "stock/stockcheck.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/transaction.h"
#include "stock/ageingcounts.h"
#include "stock/latestparts.h"
#include "stock/movements.h"
#include "stock/runningsums.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <map>
#include <thread>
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
    connection->ensureOpen();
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

// One movement's own faults: its range the wrong way round, its kind unknown, its counters
// other than its range's length (the four counters in the order of movementKinds()). A NULL
// bound or counter reads as 0. A movement of a known kind and a range the right way round whose
// own counter is off its range is kept in counterOff too.
void movementRowFaults(qint32 artid, qint64 first, qint64 last, int kind, const qint64 values[4],
                       std::map<qint32, Found> &byArtid, std::vector<CounterOffRange> &counterOff)
{
    Found faults;
    if (last < first)
        faults << movementFault(StockViolation::BadRange, artid, u"last serial below the first"_s,
                                u"تا شماره از از شماره کوچکتر است"_s);
    const int own = movementKindIndex(kind);
    if (own < 0)
        faults << movementFault(StockViolation::UnknownKind, artid, u"unknown kind %1"_s.arg(kind),
                                u"نوع عمليات %1 نامعلوم است"_s.arg(kind));
    for (int i = 0; i < movementKinds().size(); ++i) {
        const MovementKindInfo &k = movementKinds().at(i);
        const qint64 value = values[i];
        const qint64 expected = i == own ? last - first + 1 : 0;
        if (value == expected)
            continue;
        if (i == own && last >= first)
            counterOff.push_back({artid, &k, value, expected});
        faults << movementFault(
            StockViolation::WrongCounter, artid,
            u"%1 is %2, expected %3"_s.arg(k.counter).arg(value).arg(expected),
            u"تعداد %1 (%2) %3 است و بايد %4 باشد"_s.arg(k.searchName, k.counter)
                .arg(value)
                .arg(expected));
    }
    if (!faults.isEmpty())
        byArtid[artid] += faults;
}

// An artid stored more than once (possible where the host's table has no key).
void artidsStoredTwice(TConnection *connection, std::map<qint32, Found> &byArtid)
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
}

// The movements' own faults read by the statements that find them: only the movements at
// fault come back.
void movementViolations(TConnection *connection, std::map<qint32, Found> &byArtid,
                        std::vector<CounterOffRange> &counterOff)
{
    artidsStoredTwice(connection, byArtid);
    QString counterFaults;
    QString counters;
    for (const MovementKindInfo &k : movementKinds()) {
        counterFaults += u" or coalesce("_s + k.counter + u",0)<>(case when artkind="_s +
                         QString::number(k.kind) +
                         u" then coalesce(Ticklnum,0)-coalesce(Tickfnum,0)+1 else 0 end)"_s;
        counters += u',' + k.counter;
    }
    readRows(connection,
             u"select artid,Tickfnum,Ticklnum,artkind"_s + counters +
                 u" from Tickserialdb where coalesce(Ticklnum,0)<coalesce(Tickfnum,0) "
                 u"or artkind is null or artkind not in (11,21,31,41)"_s +
                 counterFaults,
             {}, [&](const QSqlQuery &r) {
                 const qint64 values[] = {r.value(4).toLongLong(), r.value(5).toLongLong(),
                                          r.value(6).toLongLong(), r.value(7).toLongLong()};
                 movementRowFaults(r.value(0).toInt(), r.value(1).toLongLong(),
                                   r.value(2).toLongLong(), r.value(3).toInt(), values, byArtid,
                                   counterOff);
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
QList<StockViolation> sumsViolations(const RunningSums &stored, const RunningSums &storedParties,
                                     const RunningSums &movements, const RemainderTallies &tallies)
{
    QList<StockViolation> found;
    QList<RunningSumDifference> differences = runningSumDifferences(stored, movements);
    const qsizetype byKind = differences.size();
    differences += runningSumDifferences(storedParties, partySumsOf(movements));
    for (qsizetype i = 0; i < differences.size(); ++i) {
        const RunningSumDifference &d = differences.at(i);
        QStringList text, persian;
        for (const SumField &f : sumFields) {
            const qint64 kept = d.stored.*f.value;
            const qint64 given = d.movements.*f.value;
            if (kept == given)
                continue;
            text << u"%1 %2, the movements give %3"_s.arg(QLatin1String(f.name))
                        .arg(kept)
                        .arg(given);
            persian << u"%1 %2 و از حرکتها %3"_s.arg(QString::fromUtf16(f.persian))
                           .arg(kept)
                           .arg(given);
        }
        found << partyFault(i < byKind ? StockViolation::WrongSums : StockViolation::WrongPartySums,
                            d.stored.party, d.stored.kind, u"running sums "_s + text.join(u"; "_s),
                            u"جمع هاي ثبت شده: "_s + persian.join(u"؛ "_s));
    }
    QList<StockViolation> remainders;
    for (const RemainderDifference &d : remainderDifferences(stored, tallies)) {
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

// Whether a table's key holds by itself: a unique index of the table on exactly these columns
// (lower case).
bool keyUnique(TConnection *connection, const QString &table, QStringList columns)
{
    std::map<QString, QStringList> indexes;
    readRows(connection, connection->dialect().uniqueKeyColumns(table), {},
             [&](const QSqlQuery &r) {
                 indexes[r.value(0).toString()] << r.value(1).toString().toLower();
             });
    columns.sort();
    for (auto &[name, indexed] : indexes) {
        indexed.sort();
        if (indexed == columns)
            return true;
    }
    return false;
}

// What the audit learnt without reading any ticket twice: whether any ticket may be at fault;
// every movement's own faults; the movements' running sums; the tickets behind the reports'
// remainders; the stored running sums and, where no ticket is in doubt, their faults.
struct TicketPass
{
    bool inDoubt = false;
    std::map<qint32, Found> movementFaults;
    std::vector<CounterOffRange> counterOff;
    RunningSums sums;
    RemainderTallies tallies;
    RunningSums stored;
    RunningSums storedParties;
    QList<StockViolation> sumsFaults; // the stored sums against sums and tallies
};

// Every ticket read once and set against the movement it names, summed per kind: the tickets,
// the sum of their serialids, and whether any is at fault against its movement (another kind,
// a serial outside its range, another holder, holder-now or act, or no movement at all). The
// tickets come in the order of the index on (serialid, kind, holder, holder-now, act, serial),
// grouped as they come, each group merged with the movement it names in the same order:
// nothing held by the server, no spill, a few rows back.
struct KindTotals
{
    qint64 tickets = 0;
    qint64 serialids = 0; // the sum of their serialids
};

bool readTicketTotals(TConnection *connection, const QString &companycode,
                      QHash<QString, KindTotals> &totals)
{
    bool fault = false;
    readRows(connection,
             u"select t.Tkind, sum(t.n), sum(cast(t.n as bigint) * t.serialid), max(case when "
             u"m.artid is not null and m.Tkind = t.Tkind and t.lo >= m.Tickfnum and t.hi <= "
             u"m.Ticklnum and m.artkind in (11,21,31,41) and not ("_s +
                 wrongHolderOf().arg(1) + u" or "_s + wrongOriginOf() + u" or "_s + wrongActOf() +
                 u") then 0 else 1 end) from (select serialid, Tkind, Tickercode, custcode, act, "
                 u"count(*) as n, min(Ticknum) as lo, max(Ticknum) as hi from Ticketdb "
                 u"group by serialid, Tkind, Tickercode, custcode, act) t "
                 u"left join Tickserialdb m on m.artid = t.serialid group by t.Tkind"_s,
             {{u"company1"_s, companycode}}, [&](const QSqlQuery &r) {
                 KindTotals &k = totals[r.value(0).toString()];
                 k.tickets += r.value(1).toLongLong();
                 k.serialids += r.value(2).toLongLong();
                 if (r.value(3).toInt() != 0)
                     fault = true;
             });
    return fault;
}

// Every movement read once, with what the audit counts of it: its own faults, its running
// sums, its range for the sweep (latestparts.h) and where the tickets it is the latest for
// count for the remainders, as it leaves them (the holder-now it leaves against the company
// and its holder).
struct MovementStream
{
    std::vector<CoveringRange> ranges; // kind numbers into kinds; -1 for no kind
    QStringList kinds;                 // '' for a movement of no kind, among the kinds summed
    QStringList parties;
    // Per movement: the party where its tickets count at an agency and the holder where they
    // count not delivered back (numbers into parties), or -1 where they do not.
    std::vector<qint32> atAgency;
    std::vector<qint32> notBack;
    std::vector<qint32> kindOf; // per movement: its kind's number, '' for none
    // The running sums by party and kind: sums[party][kind].
    std::vector<std::vector<RunningSum>> sums;
    std::map<qint32, Found> faults;
    std::vector<CounterOffRange> counterOff;
};

// The movements with artid % parts = part (all of them for one part).
void readMovements(TConnection *connection, const QString &companycode, int part, int parts,
                   MovementStream &out)
{
    QHash<QString, qint32> parties;
    const auto partyId = [&](const QString &name) {
        auto it = parties.constFind(name);
        if (it == parties.constEnd()) {
            it = parties.insert(name, qint32(out.parties.size()));
            out.parties << name;
            out.sums.emplace_back();
        }
        return *it;
    };
    QHash<QString, qint32> kinds;
    QString counters;
    for (const MovementKindInfo &k : movementKinds())
        counters += u", "_s + k.counter;
    const QString leaves = u"(case when artkind in (11,31) then :company%1 when artkind=21 "
                           u"then custcode else Tickercode end)"_s;
    const QString tallies = u"case when "_s + leaves.arg(1) + u" is not null and "_s +
                            leaves.arg(2) + u"<>:company3 and (Tickercode is null or "_s +
                            leaves.arg(4) +
                            u"<>Tickercode) then 1 else 0 end + case when "
                            u"Tickercode is not null and "_s +
                            leaves.arg(5) + u"<>Tickercode then 2 else 0 end"_s;
    QVariantMap params;
    for (int i = 1; i <= 5; ++i)
        params.insert(u"company%1"_s.arg(i), companycode);
    QString which;
    if (parts > 1) {
        which = u" where artid % :parts = :part"_s;
        params.insert(u"parts"_s, parts);
        params.insert(u"part"_s, part);
    }
    readRows(connection,
             u"select artid, Tkind, Tickfnum, Ticklnum, artkind"_s + counters + u", "_s +
                 runningSideOf({}) + u", custcode, Tickercode, "_s + tallies +
                 u" from Tickserialdb"_s + which,
             params, [&](const QSqlQuery &r) {
                 // Each value read once: a driver converts it again on every read.
                 const qint32 artid = r.value(0).toInt();
                 const QVariant kind = r.value(1);
                 const qint64 first = r.value(2).toLongLong();
                 const QVariant lastValue = r.value(3);
                 const qint64 last = lastValue.toLongLong();
                 const int artkind = r.value(4).toInt();
                 qint64 values[4];
                 for (int i = 0; i < 4; ++i)
                     values[i] = r.value(5 + i).toLongLong();
                 const int side = r.value(9).toInt();
                 const QVariant agency = r.value(10);
                 const QVariant holder = r.value(11);
                 const int counted = r.value(12).toInt();

                 movementRowFaults(artid, first, last, artkind, values, out.faults, out.counterOff);
                 // Kinds by a number of their own, a movement of no kind under ''.
                 const QString kindName = kind.isNull() ? u""_s : kind.toString();
                 auto k = kinds.constFind(kindName);
                 if (k == kinds.constEnd()) {
                     k = kinds.insert(kindName, qint32(out.kinds.size()));
                     out.kinds << kindName;
                 }
                 const qint32 kindId = *k;
                 CoveringRange range;
                 range.artid = artid;
                 range.first = first;
                 range.last = lastValue.isNull() ? first - 1 : last;
                 // A movement of no kind covers no ticket (they all have one).
                 range.kind = kind.isNull() ? -1 : kindId;
                 out.ranges.push_back(range);
                 out.kindOf.push_back(kindId);
                 const QVariant &party = side == rsAgency ? agency : holder;
                 if (side != rsNeither && !party.isNull()) {
                     std::vector<RunningSum> &byKind = out.sums[size_t(partyId(party.toString()))];
                     if (byKind.size() <= size_t(kindId))
                         byKind.resize(size_t(kindId) + 1);
                     addMovement(byKind[size_t(kindId)], side, values[0], values[1], values[2],
                                 values[3]);
                 }
                 out.atAgency.push_back(counted & 1 ? partyId(agency.toString()) : -1);
                 out.notBack.push_back(counted & 2 ? partyId(holder.toString()) : -1);
             });
}

// A part of the movements taken into the rest: its names numbered as the rest numbers them.
void mergeMovements(MovementStream &into, MovementStream &&part)
{
    const auto renumber = [](QStringList &names, const QStringList &theirs) {
        QHash<QString, qint32> ours;
        for (qsizetype i = 0; i < names.size(); ++i)
            ours.insert(names.at(i), qint32(i));
        std::vector<qint32> to;
        for (const QString &name : theirs) {
            auto it = ours.constFind(name);
            if (it == ours.constEnd()) {
                it = ours.insert(name, qint32(names.size()));
                names << name;
            }
            to.push_back(*it);
        }
        return to;
    };
    const std::vector<qint32> kindTo = renumber(into.kinds, part.kinds);
    const std::vector<qint32> partyTo = renumber(into.parties, part.parties);
    into.sums.resize(size_t(into.parties.size()));
    for (size_t i = 0; i < part.ranges.size(); ++i) {
        CoveringRange r = part.ranges[i];
        if (r.kind >= 0)
            r.kind = kindTo[size_t(r.kind)];
        into.ranges.push_back(r);
        into.kindOf.push_back(kindTo[size_t(part.kindOf[i])]);
        into.atAgency.push_back(part.atAgency[i] < 0 ? -1 : partyTo[size_t(part.atAgency[i])]);
        into.notBack.push_back(part.notBack[i] < 0 ? -1 : partyTo[size_t(part.notBack[i])]);
    }
    for (size_t p = 0; p < part.sums.size(); ++p) {
        std::vector<RunningSum> &byKind = into.sums[size_t(partyTo[p])];
        for (size_t k = 0; k < part.sums[p].size(); ++k) {
            const RunningSum &add = part.sums[p][k];
            const size_t kind = size_t(kindTo[k]);
            if (byKind.size() <= kind)
                byKind.resize(kind + 1);
            RunningSum &s = byKind[kind];
            s.agencyMoves += add.agencyMoves;
            s.sent += add.sent;
            s.returned += add.returned;
            s.agencyLeft += add.agencyLeft;
            s.holderMoves += add.holderMoves;
            s.entered += add.entered;
            s.delivered += add.delivered;
            s.takenBack += add.takenBack;
            s.holderLeft += add.holderLeft;
        }
    }
    for (auto &[artid, found] : part.faults)
        into.faults[artid] += found;
    into.counterOff.insert(into.counterOff.end(), part.counterOff.begin(), part.counterOff.end());
}

// What the movements tell by themselves: their own faults and running sums, and where each is
// the latest for its tickets (latestparts.h): per kind the serials covered and the sum of the
// latest movements of those serials, and the remainders' tallies as the latest movements leave
// the tickets.
struct MovementPass
{
    std::map<qint32, Found> faults;
    std::vector<CounterOffRange> counterOff;
    RunningSums sums;
    QHash<QString, KindTotals> covered; // every kind the movements have, '' for none
    RemainderTallies tallies;
};

MovementPass movementPassOf(MovementStream &&movements)
{
    MovementPass pass;
    pass.faults = std::move(movements.faults);
    pass.counterOff = std::move(movements.counterOff);
    for (size_t p = 0; p < movements.sums.size(); ++p) {
        for (size_t k = 0; k < movements.sums[p].size(); ++k) {
            RunningSum sum = movements.sums[p][k];
            if (sum.agencyMoves == 0 && sum.holderMoves == 0)
                continue; // never met
            sum.party = movements.parties.at(qsizetype(p));
            sum.kind = movements.kinds.at(qsizetype(k));
            pass.sums.insert({sum.party, sum.kind}, sum);
        }
    }
    const std::vector<qint64> latest = latestPartSizes(movements.ranges);
    const size_t kindCount = size_t(movements.kinds.size());
    std::vector<KindTotals> covered(kindCount);
    std::vector<qint64> atAgency(movements.parties.size() * kindCount, 0);
    std::vector<qint64> notBack(atAgency.size(), 0);
    for (size_t i = 0; i < movements.ranges.size(); ++i) {
        const CoveringRange &r = movements.ranges[i];
        if (r.kind < 0 || latest[i] == 0)
            continue;
        covered[size_t(r.kind)].tickets += latest[i];
        covered[size_t(r.kind)].serialids += latest[i] * r.artid;
        const size_t kind = size_t(movements.kindOf[i]);
        if (movements.atAgency[i] >= 0)
            atAgency[size_t(movements.atAgency[i]) * kindCount + kind] += latest[i];
        if (movements.notBack[i] >= 0)
            notBack[size_t(movements.notBack[i]) * kindCount + kind] += latest[i];
    }
    for (size_t k = 0; k < kindCount; ++k)
        pass.covered.insert(movements.kinds.at(qsizetype(k)), covered[k]);
    for (size_t i = 0; i < atAgency.size(); ++i) {
        const PartyKind key{movements.parties.at(qsizetype(i / kindCount)),
                            movements.kinds.at(qsizetype(i % kindCount))};
        if (atAgency[i] != 0)
            pass.tallies.atAgency.insert(key, atAgency[i]);
        if (notBack[i] != 0)
            pass.tallies.notDelivered.insert(key, notBack[i]);
    }
    return pass;
}

// The audit's one pass over the tickets and over the movements. Every ticket names some
// movement covering it (else the stock is in doubt, as for any ticket at fault against its
// movement), so it names one no later than the latest covering it. Where each movement is the
// latest is worked out from the movements (latestparts.h): per kind, as many tickets as serials
// covered and the sum of their serialids equal to the sum of the latest movements of those
// serials hold only if every ticket names the latest movement covering it and every covered
// serial has its ticket (with the tickets' key unique), so every range holds all its tickets.
// Then every ticket is as its latest movement leaves it, and the remainders' tallies follow from
// where each movement is the latest. On PostgreSQL, while the server reads the tickets, the
// movements are read in two halves and the stored running sums beside them, on connections of
// their own in the same snapshot, and worked through as far as they go without the tickets.
TicketPass readTicketPass(TConnection *connection, const QString &companycode,
                          ReadSnapshot &snapshot)
{
    TicketPass pass;
    pass.inDoubt = !keyUnique(connection, u"Ticketdb"_s, {u"tkind"_s, u"ticknum"_s}) ||
                   !keyUnique(connection, u"Tickserialdb"_s, {u"artid"_s});
    const bool keysHold = !pass.inDoubt;
    QHash<QString, KindTotals> totals;
    MovementPass movements;
    const QString shared = snapshot.shared();
    if (shared.isEmpty()) {
        if (readTicketTotals(connection, companycode, totals))
            pass.inDoubt = true;
        MovementStream stream;
        readMovements(connection, companycode, 0, 1, stream);
        movements = movementPassOf(std::move(stream));
        pass.stored = storedRunningSums(connection);
        pass.storedParties = storedPartySums(connection);
    } else {
        constexpr int parts = 2;
        std::vector<MovementStream> halves(parts);
        // One failure per reader (the halves, then the stored sums) and one for working them
        // through.
        std::vector<QString> failures(parts + 2);
        const auto guarded = [&failures](size_t job, const auto &work) {
            try {
                work();
            } catch (const DbError &e) {
                failures[job] = e.text();
            } catch (const std::exception &e) {
                failures[job] = QString::fromLocal8Bit(e.what());
            }
        };
        const auto beside = [&, guarded](size_t job, auto work) {
            return std::thread([&, guarded, job, work] {
                guarded(job, [&] {
                    TConnection other(u"audit-%1-%2"_s.arg(quintptr(&failures)).arg(job));
                    if (!other.open(connection->settings()))
                        throw DbError(other.errors());
                    ReadSnapshot same(&other, shared);
                    work(&other);
                });
            });
        };
        std::vector<std::thread> readers;
        for (size_t part = 0; part < size_t(parts); ++part)
            readers.push_back(beside(part, [&, part](TConnection *other) {
                readMovements(other, companycode, int(part), parts, halves[part]);
            }));
        readers.push_back(beside(size_t(parts), [&](TConnection *other) {
            pass.stored = storedRunningSums(other);
            pass.storedParties = storedPartySums(other);
        }));
        // The movements worked through as soon as both halves are in.
        std::thread working([&] {
            for (size_t part = 0; part < size_t(parts); ++part)
                readers[part].join();
            guarded(size_t(parts) + 1, [&] {
                for (size_t part = 0; part < size_t(parts); ++part)
                    if (!failures[part].isEmpty())
                        return;
                for (size_t part = 1; part < size_t(parts); ++part)
                    mergeMovements(halves[0], std::move(halves[part]));
                movements = movementPassOf(std::move(halves[0]));
            });
            readers[size_t(parts)].join();
            if (keysHold && failures[size_t(parts)].isEmpty() &&
                failures[size_t(parts) + 1].isEmpty())
                guarded(size_t(parts) + 1, [&] {
                    pass.sumsFaults = sumsViolations(pass.stored, pass.storedParties,
                                                     movements.sums, movements.tallies);
                });
        });
        try {
            if (readTicketTotals(connection, companycode, totals))
                pass.inDoubt = true;
        } catch (...) {
            working.join();
            throw;
        }
        working.join();
        for (const QString &failure : failures)
            if (!failure.isEmpty())
                throw connection->failure(
                    u"The movements could not be read beside the tickets: "_s + failure);
    }
    pass.movementFaults = std::move(movements.faults);
    pass.counterOff = std::move(movements.counterOff);
    pass.sums = std::move(movements.sums);
    if (pass.inDoubt)
        return pass;

    // Per kind: the serials covered and the sum of their latest movements, against the tickets.
    for (auto it = movements.covered.cbegin(); it != movements.covered.cend(); ++it) {
        const KindTotals found = totals.value(it.key());
        if (found.tickets != it->tickets || found.serialids != it->serialids)
            pass.inDoubt = true;
    }
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        if (!movements.covered.contains(it.key()) && it->tickets != 0)
            pass.inDoubt = true; // tickets of a kind no movement has
    }
    pass.tallies = std::move(movements.tallies);
    if (shared.isEmpty() && !pass.inDoubt)
        pass.sumsFaults = sumsViolations(pass.stored, pass.storedParties, pass.sums, pass.tallies);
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

QList<StockViolation> findStockViolations(TConnection *connection, const QString &companycode,
                                          AuditDepth depth)
{
    // One state of the stock for every statement, read as whole tables are best read.
    ReadSnapshot snapshot(connection);
    snapshot.readWholeTables();
    // The one pass over the tickets first: where it finds the stock sound, no ticket is at
    // fault and every range holds all its tickets; it counts the movements' faults, their sums
    // and the remainders' tallies on the way.
    TicketPass pass;
    if (depth == AuditDepth::OnePass)
        pass = readTicketPass(connection, companycode, snapshot);
    const bool exact = depth == AuditDepth::TicketByTicket || pass.inDoubt;
    std::map<qint32, Found> byArtid;
    std::map<TicketKey, Found> byTicket;
    RunningSums movementSums = pass.sums;
    RemainderTallies tallies = pass.tallies;
    if (exact) {
        // Everything again by the statements that find each fault where it is.
        std::vector<CounterOffRange> counterOff;
        movementViolations(connection, byArtid, counterOff);
        ticketCountViolations(connection, byArtid);
        exactTicketViolations(connection, companycode, byTicket);
        movementSums = movementRunningSums(connection);
        tallies = ticketTallies(connection, companycode);
    } else {
        byArtid = pass.movementFaults;
        for (const CounterOffRange &c : pass.counterOff)
            byArtid[c.artid] << ticketCountFault(c.artid, *c.kind, c.counted, c.length);
    }

    QList<StockViolation> violations;
    for (const auto &[artid, found] : byArtid)
        violations += found;
    for (const auto &[key, found] : byTicket)
        violations += found;
    if (exact) {
        if (depth == AuditDepth::TicketByTicket) {
            pass.stored = storedRunningSums(connection);
            pass.storedParties = storedPartySums(connection);
        }
        violations += sumsViolations(pass.stored, pass.storedParties, movementSums, tallies);
    } else {
        violations += pass.sumsFaults;
    }
    violations += ageingCountViolations(connection);
    return violations;
}

QStringList stockViolations(TConnection *connection, const QString &companycode)
{
    QStringList texts;
    for (const StockViolation &v : findStockViolations(connection, companycode)) {
        if (v.ticket())
            texts << u"ticket %1 %2: "_s.arg(v.tkind).arg(v.serial) + v.text;
        else if (v.kind == StockViolation::WrongPartySums)
            texts << u"party %1 (all kinds): "_s.arg(v.party) + v.text;
        else if (v.partyFault())
            texts << u"party %1 kind %2: "_s.arg(v.party, v.tkind) + v.text;
        else
            texts << u"movement %1: "_s.arg(v.artid) + v.text;
    }
    return texts;
}
