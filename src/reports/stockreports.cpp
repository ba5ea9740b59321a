#include "reports/stockreports.h"

#include "data/dataset.h"
#include "data/dialect.h"
#include "data/pageddataset.h"

using namespace Qt::StringLiterals;

namespace {

// The agencies' movements: sendings and returns, but not a return of the holder's own tickets
// by the holder.
const QString agencyMovements =
    u"(Tickserialdb.artkind between 21 and 31)and not(Tickserialdb.artkind=31 and "
    "Tickserialdb.custcode=isnull(Tickserialdb.Tickercode,''))"_s;

// The holders' movements: entries, deliveries back, and returns by the holder itself.
const QString holderMovements =
    u"((Tickserialdb.artkind=11)or(Tickserialdb.artkind=41)or(Tickserialdb.artkind=31 and "
    "Tickserialdb.custcode=Tickserialdb.Tickercode))"_s;

// The sums of each side, named as the lists show them.
const QString agencySums = u"sum(Tickserialdb.Tnumsend)as ss,sum(Tickserialdb.Tnumback)as sb,"
                           "sum(Tickserialdb.Tnumsend-Tickserialdb.Tnumback)as sl"_s;
// On the holder's side every return counted is one by the holder (holderMovements).
const QString holderSums =
    u"sum(Tickserialdb.Tnumin)as ss,sum(Tickserialdb.Tnumout)as sb,sum(Tickserialdb.Tnumback)as sr,"
    "sum(Tickserialdb.Tnumin-Tickserialdb.Tnumout+Tickserialdb.Tnumback)as sl"_s;

struct Side
{
    QString code;      // the party's code column
    QString movements; // the movements that count for the side
    QString sums;
};

Side sideOf(StockParty party)
{
    if (party == StockParty::Agency)
        return {u"Tickserialdb.custcode"_s, agencyMovements, agencySums};
    return {u"Tickserialdb.Tickercode"_s, holderMovements, holderSums};
}

} // namespace

QString partyField(StockParty party)
{
    return party == StockParty::Agency ? u"custcode"_s : u"Tickercode"_s;
}

void openPartySums(TDataSet &list, StockParty party, const QString &nameContains, SumsOrder order)
{
    const Side side = sideOf(party);
    QString sql = u"select "_s + side.code + u",custdb.custname,"_s + side.sums +
                  u" from Tickserialdb inner join custdb on custdb.custcode="_s + side.code +
                  u" where "_s + side.movements;
    list.close();
    list.clearParams();
    if (!nameContains.isEmpty()) {
        sql += u"and(custdb.custname like :name"_s + Dialect::likeEscape() + u')';
        list.setParam(u"name"_s, Dialect::containsPattern(nameContains));
    }
    sql += u" group by "_s + side.code + u",custdb.custname order by "_s +
           (order == SumsOrder::ByName ? u"custdb.custname,"_s + side.code : side.code);
    list.setSQL(sql);
    list.open();
}

void setKindSums(TDataSet &list, StockParty party)
{
    const Side side = sideOf(party);
    list.setSQL(u"select "_s + side.code + u",Tickserialdb.Tkind,custdb.custname,"_s + side.sums +
                u" from Tickserialdb inner join custdb on custdb.custcode=Tickserialdb.Tkind"
                " where "_s +
                side.movements + u"and("_s + side.code + u"=:"_s + partyField(party) +
                u") group by "_s + side.code +
                u",Tickserialdb.Tkind,custdb.custname order by Tickserialdb.Tkind"_s);
}

void setMovementList(TPagedDataSet &list, StockParty party)
{
    const Side side = sideOf(party);
    QList<TListColumn> columns{{u"artid"_s, u"Tickserialdb.artid"_s},
                               {u"artdate"_s, u"Tickserialdb.artdate"_s},
                               {u"Tkind"_s, u"Tickserialdb.Tkind"_s},
                               {u"Tickfnum"_s, u"Tickserialdb.Tickfnum"_s},
                               {u"Ticklnum"_s, u"Tickserialdb.Ticklnum"_s}};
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
            << TListColumn{u"custname"_s, u"custdb.custname"_s};
    list.setSource(columns, u"Tickserialdb inner join custdb on custdb.custcode="_s + side.code);
    // The parameters take the master's (the per-kind list's) current party and kind.
    list.setFilter(side.movements + u"and("_s + side.code + u"=:"_s + partyField(party) +
                   u")and(Tickserialdb.Tkind=:Tkind)"_s);
    list.setOrder({TOrderKey(u"Tkind"_s), TOrderKey(u"Tickfnum"_s), TOrderKey(u"artid"_s)});
}

QString RemainingTickets::condition() const
{
    // A ticket whose holder-now is its own holder was delivered back: not the holder's any more.
    QString c = party == StockParty::Agency ? u"(custcode=:code)"_s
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
    list.setSource({{u"Ticknum"_s, {}},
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
    QString text;
    if (tickets.party == StockParty::Agency) {
        switch (tickets.scope) {
        case RemainingScope::All:
            text = u"صورت ريزمانده بليت نزد  "_s;
            break;
        case RemainingScope::Unsold:
            text = u"صورت ريزمانده بليت خام نزد  "_s;
            break;
        case RemainingScope::Sold:
            text = u"صورت ريز مانده بليت فروش رفته نزد  "_s;
            break;
        }
    } else {
        switch (tickets.scope) {
        case RemainingScope::All:
            text = u"صورت ريزمانده بليت دريافتي از  "_s;
            break;
        case RemainingScope::Unsold:
            text = u"صورت ريزمانده بليت خام دريافتي از  "_s;
            break;
        case RemainingScope::Sold:
            text = u"صورت ريز مانده بليت فروش رفته دريافتي از  "_s;
            break;
        }
    }
    text += partyName;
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
