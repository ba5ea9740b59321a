#include "stock/movementlist.h"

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
