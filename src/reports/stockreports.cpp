#include "reports/stockreports.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/dialect.h"
#include "data/pageddataset.h"

using namespace Qt::StringLiterals;

namespace {

// The agencies' movements: sendings and returns, but not a return of the holder's own tickets
// by the holder. Neither counts a delivery back to the holder, so an agency's remainder is the
// tickets at it that are not its own (custcode=agency, Tickercode<>agency): a holder's code may
// be used as an agency's, and its delivered tickets are then not at it as an agency.
const QString agencyMovements =
    u"(Tickserialdb.artkind between 21 and 31)and not(Tickserialdb.artkind=31 and "
    "Tickserialdb.custcode=isnull(Tickserialdb.Tickercode,''))"_s;

// The holders' movements: entries, deliveries back, and returns by the holder itself. The
// condition of the index of a holder's own movements (ix_tickserialdb_holder_own) is this one.
const QString holderMovements =
    u"((Tickserialdb.artkind=11)or(Tickserialdb.artkind=41)or(Tickserialdb.artkind=31 and "
    "Tickserialdb.custcode=Tickserialdb.Tickercode))"_s;

// The sums of each side, named as the lists show them, from the running sums (Ticksumdb):
// the same sums of the same movements, kept by the database with every movement, so a report
// reads a few rows per party instead of every movement. Each row of the running sums is the
// whole sum of its party (and kind), by the table's key: read as it is, nothing summed again.
const QString agencySums =
    u"Ticksumdb.Tnumsend as ss,Ticksumdb.Tnumback as sb,Ticksumdb.agencyleft as sl"_s;
const QString agencyColumns = u"s.ss,s.sb,s.sl"_s;
// On the holder's side the returns counted are the holder's own (holderMovements).
const QString holderSums =
    u"Ticksumdb.Tnumin as ss,Ticksumdb.Tnumout as sb,Ticksumdb.Tnumtaken as sr,"
    "Ticksumdb.holderleft as sl"_s;
const QString holderColumns = u"s.ss,s.sb,s.sr,s.sl"_s;

// The rows a page of a party's movements of one kind holds (see setMovementList), and of the
// report windows' parties: a few screens of their grids.
constexpr int movementPageRows = 100;
constexpr int partyPageRows = 100;

struct Side
{
    QString code;      // the party's code column in the movements
    QString movements; // the movements that count for the side
    QString moves;     // the running sums' count of them
    QString sums;
    QString columns; // the sums as read from the summed rows (s)
};

Side sideOf(StockParty party)
{
    if (party == StockParty::Agency)
        return {u"Tickserialdb.custcode"_s, agencyMovements, u"Ticksumdb.agencymoves"_s, agencySums,
                agencyColumns};
    return {u"Tickserialdb.Tickercode"_s, holderMovements, u"Ticksumdb.holdermoves"_s, holderSums,
            holderColumns};
}

// The side's sums per party (and, with byKind, per kind of one party), then named: a party that
// has no movement of the side is not listed, nor a party or kind that custdb does not hold (a
// movement of no kind counts under the kind '', which no kind's row names); one that custdb
// holds twice is one row under its first name. As "n", with the columns the lists read.
QString namedSums(StockParty party, bool byKind)
{
    const Side side = sideOf(party);
    const QString code = partyField(party);
    const QString named = u"s."_s + (byKind ? u"Tkind"_s : code);
    // A party's sums over its kinds are kept as they are (Tickpartysumdb), so a report reads one
    // row per party whatever its kinds, in the order of the table's key.
    QString sums = side.sums;
    QString moves = side.moves;
    if (!byKind) {
        sums.replace(u"Ticksumdb."_s, u"Tickpartysumdb."_s);
        moves.replace(u"Ticksumdb."_s, u"Tickpartysumdb."_s);
    }
    const QString from = byKind ? u"Ticksumdb"_s : u"Tickpartysumdb"_s;
    return u"(select s."_s + code + (byKind ? u",s.Tkind"_s : QString()) +
           u",(select min(custdb.custname) from custdb where custdb.custcode="_s + named +
           u")as custname,"_s + side.columns + u" from (select "_s + from + u".custcode as "_s +
           code + (byKind ? u",Ticksumdb.Tkind"_s : QString()) + u","_s + sums + u" from "_s +
           from + u" where ("_s + moves + u">0)"_s +
           (byKind ? u"and(Ticksumdb.custcode=:"_s + code + u")and(Ticksumdb.Tkind<>'')"_s
                   : QString()) +
           u") s where exists(select 1 from custdb where custdb.custcode="_s + named + u")) n"_s;
}

} // namespace

QString partyField(StockParty party)
{
    return party == StockParty::Agency ? u"custcode"_s : u"Tickercode"_s;
}

void openPartySums(TDataSet &list, StockParty party, const QString &nameContains, SumsOrder order)
{
    const QString code = u"n."_s + partyField(party);
    QString sql = u"select * from "_s + namedSums(party, false);
    list.close();
    list.clearParams();
    if (!nameContains.isEmpty()) {
        sql += u" where n.custname like :name"_s + Dialect::likeEscape();
        list.setParam(u"name"_s, Dialect::containsPattern(nameContains));
    }
    // Names in Persian alphabetical order, as every list of names orders them.
    sql += u" order by "_s +
           (order == SumsOrder::ByName
                ? u"n.custname"_s + list.connection()->dialect().nameCollation() + u',' + code
                : code);
    list.setSQL(sql);
    list.open();
}

void openPartySums(TPagedDataSet &list, StockParty party, const QString &nameContains,
                   SumsOrder order)
{
    const Side side = sideOf(party);
    const QString code = partyField(party);
    QString columns = side.sums;
    columns.replace(u"Ticksumdb."_s, u"Tickpartysumdb."_s);
    // The party's name, as namedSums names it: its first name in custdb.
    const QString name =
        u"(select min(custdb.custname) from custdb where custdb.custcode=Tickpartysumdb.custcode)"_s;
    // The name column sorts in Persian order whatever orders it (the search's order, or a title
    // click on it); the search itself matches the name as stored.
    const QString collation = list.connection()->dialect().nameCollation();
    QList<TListColumn> listColumns{{code, u"Tickpartysumdb.custcode"_s},
                                   {u"custname"_s, name + collation}};
    for (const QString &sum : columns.split(u',')) {
        const qsizetype as = sum.indexOf(u" as "_s);
        listColumns << TListColumn{sum.mid(as + 4), sum.left(as)};
    }
    QString moves = side.moves;
    moves.replace(u"Ticksumdb."_s, u"Tickpartysumdb."_s);
    QString condition = u"("_s + moves +
                        u">0)and exists(select 1 from custdb where "
                        "custdb.custcode=Tickpartysumdb.custcode)"_s;
    QVariantMap params;
    if (!nameContains.isEmpty()) {
        condition += u"and("_s + name + u" like :name"_s + Dialect::likeEscape() + u')';
        params.insert(u"name"_s, Dialect::containsPattern(nameContains));
    }
    list.close();
    list.setSource(listColumns, u"Tickpartysumdb"_s);
    list.setFilter(condition, params);
    // The running sums hold one row per party (their key, never null): the code orders the
    // parties and tells them apart, and a search puts the names before it.
    QList<TOrderKey> keys{TOrderKey(code, false, {}, true)};
    if (order == SumsOrder::ByName)
        keys.prepend(TOrderKey(u"custname"_s));
    list.setOrder(keys);
    list.setPageSize(partyPageRows);
    list.open();
}

void setKindSums(TDataSet &list, StockParty party)
{
    list.setSQL(u"select * from "_s + namedSums(party, true) + u" order by n.Tkind"_s);
}

void setMovementList(TPagedDataSet &list, StockParty party)
{
    const Side side = sideOf(party);
    QList<TListColumn> columns{{u"artid"_s, u"Tickserialdb.artid"_s},
                               {u"artdate"_s, u"Tickserialdb.artdate"_s},
                               {u"Tkind"_s, u"Tickserialdb.Tkind"_s},
                               {u"Tickfnum"_s, u"Tickserialdb.Tickfnum"_s, TListColumn::Serial},
                               {u"Ticklnum"_s, u"Tickserialdb.Ticklnum"_s, TListColumn::Serial}};
    if (party == StockParty::Agency)
        columns << TListColumn{u"tnumsend"_s, u"Tickserialdb.Tnumsend"_s}
                << TListColumn{u"tnumback"_s, u"Tickserialdb.Tnumback"_s};
    else
        columns << TListColumn{u"tnumin"_s, u"Tickserialdb.Tnumin"_s}
                << TListColumn{u"tnumout"_s, u"Tickserialdb.Tnumout"_s}
                << TListColumn{u"tnumback"_s, u"Tickserialdb.Tnumback"_s};
    columns << TListColumn{u"custcode"_s, u"Tickserialdb.custcode"_s}
            << TListColumn{u"Tickercode"_s, u"Tickserialdb.Tickercode"_s}
            << TListColumn{u"artkind"_s, u"Tickserialdb.artkind"_s}
            << TListColumn{u"custname"_s,
                           u"(select min(custdb.custname) from custdb where custdb.custcode="_s +
                               side.code + u')'};
    list.setSource(columns, u"Tickserialdb"_s);
    // The parameters take the master's (the per-kind list's) current party and kind, which
    // custdb holds: the list needs no join. The list is read in its order from the index of the
    // party's movements of one kind (ix_tickserialdb_agency_moves, ix_tickserialdb_holder_own),
    // which also carries the movement's kind: SQLite, which keeps no statistics here, would
    // rather take the agency's movements by their kind of movement (ix_tickserialdb_by_agency,
    // "artkind between") and sort every one of them for a page, so the kind of movement is
    // tested as a value (+artkind) that no index serves. Same rows, on every backend.
    QString movements = side.movements;
    movements.replace(u"(Tickserialdb.artkind between"_s, u"(+Tickserialdb.artkind between"_s);
    list.setFilter(movements + u"and("_s + side.code + u"=:"_s + partyField(party) +
                   u")and(Tickserialdb.Tkind=:Tkind)"_s);
    list.setOrder({TOrderKey(u"Tkind"_s), TOrderKey(u"Tickfnum"_s), TOrderKey(u"artid"_s)});
    // Opened at its first row for each kind the master moves to: it counts its first pages and
    // learns the rest as it is read, so a party with a long history opens at once. A page is a
    // few screens of the grid (about 20 rows; the next page is read once the grid is half-way
    // through one), not the default 200: the opening reads and counts about what the grid
    // shows, not as many of a busy party's movements as a long page holds.
    list.setPageSize(movementPageRows);
    list.setCountOnDemand(true);
}

QString RemainingTickets::condition() const
{
    // A ticket whose holder-now is its own holder (custcode=Tickercode) was delivered back: it
    // is at neither side any more. The holder's list leaves it out, and so does the agency's
    // when the holder's code is used as an agency's, as the agency sums leave out the
    // delivery and the holder's own returns (agencyMovements): each list holds exactly the
    // tickets its remainder counts.
    QString c = party == StockParty::Agency
                    ? u"(custcode=:code)and(Tickercode is null or Tickercode<>:code)"_s
                    : u"(Tickercode=:code)and(custcode<>:code)"_s;
    if (!kind.isEmpty())
        c += u"and(Tkind=:kind)"_s;
    if (scope == RemainingScope::Unsold)
        c += u"and(waysold=0)"_s;
    else if (scope == RemainingScope::Sold)
        c += u"and(waysold>0)"_s;
    return c;
}

QVariantMap RemainingTickets::params() const
{
    QVariantMap p{{u"code"_s, code}};
    if (!kind.isEmpty())
        p.insert(u"kind"_s, kind);
    return p;
}

QString remainingOrder()
{
    return u"Ticknum,Tkind"_s;
}

void setRemainingList(TPagedDataSet &list, const RemainingTickets &tickets)
{
    list.close();
    list.setSource({{u"Ticknum"_s, {}, TListColumn::Serial},
                    {u"Tkind"_s, {}},
                    {u"Tickercode"_s, {}},
                    {u"custcode"_s, {}},
                    {u"void"_s, u"case when Ticketdb.void<>0 then '*' else '' end"_s},
                    {u"serialid"_s, {}},
                    {u"waysold"_s, {}}},
                   u"Ticketdb"_s);
    list.setFilter(tickets.condition(), tickets.params());
    QList<TOrderKey> order;
    for (const QString &key : remainingOrder().split(u','))
        order << TOrderKey(key);
    list.setOrder(order);
}

QString reportHeading(const QString &partyName)
{
    return u"گزارش بليت هاي ارسالي و دريافتي  "_s + partyName;
}

QString remainingHeading(const RemainingTickets &tickets, const QString &partyName,
                         const QString &kindName)
{
    // What each list is, and whose: the tickets at an agency, or received from a holder.
    static const QString what[] = {u"صورت ريزمانده بليت "_s, u"صورت ريزمانده بليت خام "_s,
                                   u"صورت ريز مانده بليت فروش رفته "_s};
    const QString whose = tickets.party == StockParty::Agency ? u"نزد  "_s : u"دريافتي از  "_s;
    QString text = what[int(tickets.scope)] + whose + partyName;
    if (!tickets.kind.isEmpty())
        text += u"  -  "_s + (kindName.isEmpty() ? tickets.kind : kindName);
    return text;
}

QString nextTitleSort(const QString &currentSort, const QString &field)
{
    const bool ascendingNow =
        !currentSort.isEmpty() && !currentSort.contains(u"DESC"_s, Qt::CaseInsensitive);
    return field + (ascendingNow ? u" DESC"_s : u" ASC"_s);
}
