#include "stock/checkinputu.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

TDataSet *target(TDataSet *ds)
{
    return ds ? ds : DataMod->query;
}

// Close, set the text, open; the caller has bound the parameters in between through `bind`.
template <typename Bind> int runCount(TDataSet *q, const QString &sql, Bind bind)
{
    q->close();
    q->clearParams();
    q->setSQL(sql);
    bind(q);
    q->open();
    return q->recordCount();
}

QVariant serial(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}

} // namespace

bool findserialagTick(QString &num, const QString &Tkind, const QString &fnum, const QString &lnum,
                      TDataSet *ds)
{
    TDataSet *q = target(ds);
    const int count = runCount(
        q,
        u"select *from Ticketagdb where (Ticknum >=:fnum)and(Ticknum <=:lnum)and(Tkind=:Tkind)"_s,
        [&](TDataSet *d) {
            d->setParam(u"fnum"_s, fnum);
            d->setParam(u"lnum"_s, lnum);
            d->setParam(u"Tkind"_s, Tkind);
        });
    const bool found = count > 0;
    if (found) {
        q->first();
        num = q->fieldByName(u"Ticknum"_s).toString();
    }
    q->close();
    return found;
}

void setTickproperties(QString &Ticker, QString &ag, const QString &num, const QString &al,
                       TDataSet *ds)
{
    TDataSet *q = target(ds);
    const int count = runCount(q, u"select *from Ticketdb where (Ticknum =:num)and(Tkind=:Tkind)"_s,
                               [&](TDataSet *d) {
                                   d->setParam(u"num"_s, num);
                                   d->setParam(u"Tkind"_s, al);
                               });
    if (count > 0) {
        q->first();
        Ticker = q->fieldByName(u"Tickercode"_s).toString();
        ag = q->fieldByName(u"custcode"_s).toString();
    } else {
        Ticker.clear();
        ag.clear();
    }
}

bool findbackTick(const QString &Tkind, const QString &fnum, const QString &lnum, TDataSet *ds)
{
    return findbackTick(Tkind, fnum, lnum, ds, cur.companycode);
}

bool findbackTick(const QString &Tkind, const QString &fnum, const QString &lnum, TDataSet *ds,
                  const QString &companycode)
{
    return runCount(
               target(ds),
               u"select *from Ticketdb where (Ticknum between :fnum and :lnum)and(Tkind=:Tkind)and(custcode=:custcode)"_s,
               [&](TDataSet *d) {
                   d->setParam(u"fnum"_s, fnum);
                   d->setParam(u"lnum"_s, lnum);
                   d->setParam(u"Tkind"_s, Tkind);
                   d->setParam(u"custcode"_s, companycode);
               }) > 0;
}

bool findtotalTick(qint64 fnum, qint64 lnum, const QString &Tkind, TDataSet *ds)
{
    return runCount(
               target(ds),
               u"select *from Ticketdb where (Ticknum between :fnum and :lnum)and(Tkind=:Tkind)"_s,
               [&](TDataSet *d) {
                   d->setParam(u"fnum"_s, serial(fnum));
                   d->setParam(u"lnum"_s, serial(lnum));
                   d->setParam(u"Tkind"_s, Tkind);
               }) > 0;
}

bool findtotalagTick(qint64 fnum, qint64 lnum, const QString &Tkind, const QString &Tck,
                     const QString &ag, TDataSet *ds)
{
    const int count = runCount(
        target(ds),
        u"select *from Ticketdb where (Ticknum between :fnum and :lnum)and(Tkind=:Tkind)and(Tickercode=:Tickercode)and(custcode=:custcode)"_s,
        [&](TDataSet *d) {
            d->setParam(u"fnum"_s, serial(fnum));
            d->setParam(u"lnum"_s, serial(lnum));
            d->setParam(u"Tkind"_s, Tkind);
            d->setParam(u"Tickercode"_s, Tck);
            d->setParam(u"custcode"_s, ag);
        });
    return count == lnum - fnum + 1;
}

bool findact(qint64 fnum, qint64 lnum, const QString &Tkind, qint16 act, TDataSet *ds)
{
    return runCount(
               target(ds),
               u"select *from Ticketdb where (Ticknum between :fnum and :lnum)and(Tkind=:Tkind)and(act=:act)"_s,
               [&](TDataSet *d) {
                   d->setParam(u"fnum"_s, serial(fnum));
                   d->setParam(u"lnum"_s, serial(lnum));
                   d->setParam(u"Tkind"_s, Tkind);
                   d->setParam(u"act"_s, int(act));
               }) > 0;
}

bool findtotalserialTicket(qint64 fnum, qint64 lnum, qint32 sid, const QString &Tkind, TDataSet *ds)
{
    const int count = runCount(
        target(ds),
        u"select *from Ticketdb where (Ticknum between :fnum and :lnum)and(Tkind=:Tkind)and(serialid=:serialid)"_s,
        [&](TDataSet *d) {
            d->setParam(u"fnum"_s, serial(fnum));
            d->setParam(u"lnum"_s, serial(lnum));
            d->setParam(u"Tkind"_s, Tkind);
            d->setParam(u"serialid"_s, sid);
        });
    return count == lnum - fnum + 1;
}

qint32 oldsid(QString &ag, const QString &al, qint64 num, qint32 id, TDataSet *ds)
{
    TDataSet *q = target(ds);
    const int count = runCount(
        q,
        u"select *from Tickserialdb where (artid<:artid)and(Tickfnum<=:fnum)and(Ticklnum>=:lnum)and(Tkind=:Tkind) order by artid"_s,
        [&](TDataSet *d) {
            d->setParam(u"artid"_s, id);
            d->setParam(u"fnum"_s, serial(num));
            d->setParam(u"lnum"_s, serial(num));
            d->setParam(u"Tkind"_s, al);
        });
    if (count <= 0) {
        ag.clear();
        return 0;
    }
    q->last();
    ag = q->fieldByName(u"custcode"_s).toString();
    return q->fieldByName(u"artid"_s).toInt();
}

qint32 newartid(TDataSet *ds)
{
    TDataSet *q = target(ds);
    const int count =
        runCount(q, u"select artid from Tickserialdb order by artid"_s, [](TDataSet *) {});
    qint32 id = 1;
    if (count > 0) {
        q->last();
        id = q->fieldByName(u"artid"_s).toInt() + 1;
    }
    q->close();
    return id;
}
