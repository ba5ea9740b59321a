#include "stock/movementlist.h"

#include "data/dialect.h"
#include "data/pageddataset.h"

using namespace Qt::StringLiterals;

const QList<MovementListColumn> &movementListColumns()
{
    // The agency code exists in both joined tables; sorting by it means the movement's own.
    static const QList<MovementListColumn> list = {
        {u"artdate"_s, u"artdate"_s, u"تاريخ"_s, 85, true},
        {u"Tickercode"_s, u"Tickercode"_s, u"صاحب امتياز"_s, 84, true},
        {u"Tkind"_s, u"Tkind"_s, u"نوع بليت"_s, 76, true},
        {u"Tickfnum"_s, u"Tickfnum"_s, u"از شماره"_s, 82, true},
        {u"Ticklnum"_s, u"Ticklnum"_s, u"تاشماره"_s, 87, true},
        {u"Tnumin"_s, u"Tnumin"_s, u"ورود"_s, 55, true},
        {u"tnumsend"_s, u"tnumsend"_s, u"ارسال"_s, 55, true},
        {u"tnumback"_s, u"tnumback"_s, u"برگشت"_s, 55, true},
        {u"tnumout"_s, u"tnumout"_s, u"خروج"_s, 55, true},
        {u"custcode"_s, u"Tickserialdb.custcode"_s, u"آژانس"_s, 67, true},
        {u"custname"_s, u"custname"_s, u"نام آژانس"_s, 183, false},
        {u"refer"_s, u"refer"_s, u"عطف"_s, 60, false},
    };
    return list;
}

QList<TDataColumn> movementListModelColumns()
{
    QList<TDataColumn> columns;
    for (const MovementListColumn &c : movementListColumns())
        columns.append({c.field, c.title,
                        c.centred ? Qt::Alignment(Qt::AlignCenter)
                                  : Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter)});
    return columns;
}

void setMovementListSource(TPagedDataSet &list)
{
    // Each movement is one row (its agency's first name, should custdb hold the code twice),
    // so the list is counted on the movement table alone.
    const QString agencyName =
        u"(select min(custdb.custname) from custdb where custdb.custcode=Tickserialdb.custcode)"_s;
    list.setSource({{u"artid"_s, u"Tickserialdb.artid"_s},
                    {u"artdate"_s, u"Tickserialdb.artdate"_s},
                    {u"Tkind"_s, u"Tickserialdb.Tkind"_s},
                    {u"Tickercode"_s, u"Tickserialdb.Tickercode"_s},
                    {u"custcode"_s, u"Tickserialdb.custcode"_s},
                    {u"artkind"_s, u"Tickserialdb.artkind"_s},
                    {u"Tnumin"_s, u"Tickserialdb.Tnumin"_s},
                    {u"tnumsend"_s, u"Tickserialdb.Tnumsend"_s},
                    {u"tnumback"_s, u"Tickserialdb.Tnumback"_s},
                    {u"tnumout"_s, u"Tickserialdb.Tnumout"_s},
                    {u"custname"_s, agencyName},
                    {u"refer"_s, u"Tickserialdb.refer"_s},
                    {u"Tickfnum"_s, u"Tickserialdb.Tickfnum"_s, TListColumn::Serial},
                    {u"Ticklnum"_s, u"Tickserialdb.Ticklnum"_s, TListColumn::Serial}},
                   u"Tickserialdb"_s);
    // Opened at its end, filtered or read afresh, it shows its last screen at once and counts
    // its rows after the grid has painted them.
    list.setCountAfterPaint(true);
}

QList<TOrderKey> movementListOrder(const QString &orderBy, const Dialect &dialect)
{
    // orderBy is always one of the list's own field names, never typed text; a name both
    // joined tables have comes qualified with the movement table.
    QString field = orderBy;
    if (field.startsWith(u"Tickserialdb."_s, Qt::CaseInsensitive))
        field = field.mid(13);
    QList<TOrderKey> order{{field}};
    // Names sort in Persian alphabetical order.
    if (field.compare(u"custname"_s, Qt::CaseInsensitive) == 0)
        order.first().collate = dialect.nameCollation();
    // After the unique id nothing can tie: "artid, artkind" is "artid", which the indexes of a
    // filter in the list's order serve.
    if (field.compare(u"artid"_s, Qt::CaseInsensitive) == 0)
        return order;
    for (const QString &tie : {u"artkind"_s, u"artid"_s})
        if (tie.compare(field, Qt::CaseInsensitive) != 0)
            order.append(TOrderKey(tie));
    return order;
}

void setMovementListFilter(TPagedDataSet &list, const QString &where, const QVariantMap &params,
                           const QStringList &unlistedAgencies)
{
    // A page is read in the list's order, each movement's agency looked up. A count leaves out
    // the agencies custdb lacks, as read with the filter lists, so that it needs no look-up per
    // movement; when they are many it asks the agencies once. Should custdb change meanwhile,
    // the list finds its count wrong and counts with the look-up from then on.
    const auto withFilter = [&where](const QString &listed) {
        return where.isEmpty() ? listed : QString(listed + u" and "_s + where);
    };
    QVariantMap values = params;
    QString counted = u"Tickserialdb.custcode in (select custcode from custdb)"_s;
    if (unlistedAgencies.size() <= 50) {
        counted = u"Tickserialdb.custcode is not null"_s;
        QStringList names;
        for (qsizetype i = 0; i < unlistedAgencies.size(); ++i) {
            names << u":unlisted%1"_s.arg(i);
            values.insert(u"unlisted%1"_s.arg(i), unlistedAgencies.at(i));
        }
        if (!names.isEmpty())
            counted += u" and Tickserialdb.custcode not in ("_s + names.join(u',') + u')';
    }
    list.setFilter(
        withFilter(u"exists (select 1 from custdb where custdb.custcode=Tickserialdb.custcode)"_s),
        values, withFilter(counted));
}
