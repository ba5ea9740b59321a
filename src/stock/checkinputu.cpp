/*
 * Answers questions about ranges of ticket serials and explains in words why a range was refused.
 * The yes-or-no checks either ask whether some row matches or count the matching rows and compare
 * that with the length of the range. The explaining functions walk the rows in serial order and
 * stop at the first ticket that does not fit. They all work on the one dataset passed in, and a
 * new query replaces the previous result, so rows needed across a further look-up are copied into
 * a list first.
 */
#include "stock/checkinputu.h"

#include "base/datau.h"
#include "base/strtools.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "stock/movementkinds.h"

#include <QVariant>
#include <QtNumeric>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Close, set the text, open; the caller binds the parameters in between through `bind`.
template <typename Bind> void runQuery(TDataSet *q, const QString &sql, Bind bind)
{
    // One dataset serves many statements in turn, so the names bound for the last one are cleared
    // before the new text is set. The dataset is left open on the new result; a caller that
    // promises a closed one closes it itself.
    q->close();
    q->clearParams();
    q->setSQL(sql);
    bind(q);
    q->open();
}

// The one value of a statement that answers with one row of one column.
template <typename Bind> QVariant runValue(TDataSet *q, const QString &sql, Bind bind)
{
    runQuery(q, sql, bind);
    q->first();
    // No row gives an invalid QVariant, for which isNull() is true just as for a NULL value, so
    // callers need one test for both.
    return q->eof() ? QVariant() : q->field(0);
}

// Whether any ticket row matches `where`; the rows themselves are not read.
template <typename Bind> bool anyTicket(TDataSet *q, const QString &where, Bind bind)
{
    // The case turns the existence test into a plain 1 or 0, since not every database can return a
    // condition as a column. `bind` must supply the names used in `where`.
    return runValue(q,
                    u"select case when exists(select 1 from Ticketdb where "_s + where +
                        u") then 1 else 0 end as found"_s,
                    bind)
               .toInt() != 0;
}

// The number of ticket rows that match `where`.
template <typename Bind> qint64 countTickets(TDataSet *q, const QString &where, Bind bind)
{
    return runValue(q, u"select count(*) as n from Ticketdb where "_s + where, bind).toLongLong();
}

// Whether `count` rows are exactly the serials fnum..lnum; false for a range whose length is
// beyond the 64-bit range.
bool isRangeLength(qint64 count, qint64 fnum, qint64 lnum)
{
    // For 100..104 the span is 4, so 5 rows are needed. The count is lowered by one instead of
    // raising the span, which could overflow. Equal numbers prove the range complete only if a
    // serial occurs once in its kind.
    qint64 span = 0;
    if (qSubOverflow(lnum, fnum, &span))
        return false;
    return count - 1 == span;
}

QVariant serial(qint64 value)
{
    // The explicit 64-bit type keeps serials above 2,147,483,647 whole when they are bound.
    return QVariant::fromValue<qint64>(value);
}

// Both ends belong to the range. Whoever uses this text binds :fnum, :lnum and :Tkind, and may
// append further conditions with `and`.
const QString inRange = u"(Ticknum between :fnum and :lnum)and(Tkind=:Tkind)"_s;

} // namespace

bool findserialagTick(QString &num, const QString &Tkind, const QString &fnum, const QString &lnum,
                      TDataSet *ds)
{
    TDataSet *q = ds;
    const QVariant first = runValue(
        q,
        u"select min(Ticknum) as Ticknum from Ticketagdb where (Ticknum >=:fnum)and(Ticknum <=:lnum)and(Tkind=:Tkind)"_s,
        [&](TDataSet *d) {
            d->setParam(u"fnum"_s, fnum);
            d->setParam(u"lnum"_s, lnum);
            d->setParam(u"Tkind"_s, Tkind);
        });
    q->close();
    // min() over no rows still answers with one row holding NULL, so the value is tested and not
    // the row count. The dataset is already closed on both ways out.
    if (first.isNull())
        return false;
    num = QString::number(first.toLongLong());
    return true;
}

void setTickproperties(QString &Ticker, QString &ag, const QString &num, const QString &al,
                       TDataSet *ds)
{
    TDataSet *q = ds;
    runQuery(q,
             u"select Tickercode,custcode from Ticketdb where (Ticknum =:num)and(Tkind=:Tkind)"_s,
             [&](TDataSet *d) {
                 d->setParam(u"num"_s, num);
                 d->setParam(u"Tkind"_s, al);
             });
    if (q->recordCount() > 0) {
        // NULL columns become empty strings, so a filled `Ticker` with an empty `ag` means a
        // registered ticket without a present holder.
        q->first();
        Ticker = q->fieldByName(u"Tickercode"_s).toString();
        ag = q->fieldByName(u"custcode"_s).toString();
    } else {
        // Cleared so that values from an earlier look-up do not pass for this ticket's.
        Ticker.clear();
        ag.clear();
    }
}

bool findbackTick(const QString &Tkind, const QString &fnum, const QString &lnum, TDataSet *ds,
                  const QString &companycode)
{
    return anyTicket(ds, inRange + u"and(custcode=:custcode)"_s, [&](TDataSet *d) {
        d->setParam(u"fnum"_s, fnum);
        d->setParam(u"lnum"_s, lnum);
        d->setParam(u"Tkind"_s, Tkind);
        d->setParam(u"custcode"_s, companycode);
    });
}

bool findtotalTick(qint64 fnum, qint64 lnum, const QString &Tkind, TDataSet *ds)
{
    return anyTicket(ds, inRange, [&](TDataSet *d) {
        d->setParam(u"fnum"_s, serial(fnum));
        d->setParam(u"lnum"_s, serial(lnum));
        d->setParam(u"Tkind"_s, Tkind);
    });
}

bool findtotalagTick(qint64 fnum, qint64 lnum, const QString &Tkind, const QString &Tck,
                     const QString &ag, TDataSet *ds)
{
    // A missing serial, another holder and another present holder all lower the count in the same
    // way: 10..14 with one ticket elsewhere counts 4 and fails. misplacedTicketText finds out
    // which ticket it was.
    const qint64 count = countTickets(
        ds, inRange + u"and(Tickercode=:Tickercode)and(custcode=:custcode)"_s, [&](TDataSet *d) {
            d->setParam(u"fnum"_s, serial(fnum));
            d->setParam(u"lnum"_s, serial(lnum));
            d->setParam(u"Tkind"_s, Tkind);
            d->setParam(u"Tickercode"_s, Tck);
            d->setParam(u"custcode"_s, ag);
        });
    return isRangeLength(count, fnum, lnum);
}

bool findact(qint64 fnum, qint64 lnum, const QString &Tkind, qint16 act, TDataSet *ds)
{
    return anyTicket(ds, inRange + u"and(act=:act)"_s, [&](TDataSet *d) {
        d->setParam(u"fnum"_s, serial(fnum));
        d->setParam(u"lnum"_s, serial(lnum));
        d->setParam(u"Tkind"_s, Tkind);
        d->setParam(u"act"_s, int(act));
    });
}

bool findtotalserialTicket(qint64 fnum, qint64 lnum, qint32 sid, const QString &Tkind, TDataSet *ds)
{
    // A ticket since taken over by another movement carries that movement's serialid and is not
    // counted, so a single one makes the answer false.
    const qint64 count = countTickets(ds, inRange + u"and(serialid=:serialid)"_s, [&](TDataSet *d) {
        d->setParam(u"fnum"_s, serial(fnum));
        d->setParam(u"lnum"_s, serial(lnum));
        d->setParam(u"Tkind"_s, Tkind);
        d->setParam(u"serialid"_s, sid);
    });
    return isRangeLength(count, fnum, lnum);
}

qint64 longestRange(const QString &Tkind, TDataSet *ds)
{
    // Answered by the index on the kind and the range's length.
    TDataSet *q = ds;
    const QVariant longest =
        runValue(q,
                 u"select max("_s + q->connection()->dialect().rangeSpanExpression() +
                     u") as span from Tickserialdb where Tkind=:Tkind"_s,
                 [&](TDataSet *d) { d->setParam(u"Tkind"_s, Tkind); });
    // A row whose last serial lies below its first has a negative length. It is raised to 0,
    // because -1 is reserved for a kind without movements.
    return longest.isNull() ? -1 : std::max<qint64>(longest.toLongLong(), 0);
}

qint64 earliestCoveringStart(qint64 fnum, qint64 longest)
{
    // With longest 49, a range that covers 1000 can start no earlier than 951. `longest` must not
    // be negative, so the caller deals with -1 first; the subtraction can then overflow only
    // downwards, where the smallest 64-bit value leaves no start out.
    qint64 start = 0;
    if (qSubOverflow(fnum, longest, &start))
        return std::numeric_limits<qint64>::min();
    return start;
}

qint32 oldsid(QString &ag, const QString &al, qint64 num, qint32 id, TDataSet *ds)
{
    TDataSet *q = ds;
    ag.clear();
    // Runs before the main query because both use the same dataset.
    const qint64 longest = longestRange(al, q);
    if (longest < 0)
        return 0;
    // The latest covering movement: its range starts at most the kind's longest range before
    // the serial, so the index on (Tkind, Tickfnum) is read between both ends only.
    runQuery(
        q,
        u"select artid,custcode from Tickserialdb where artid=(select max(artid) from Tickserialdb "
        u"where (artid<:artid)and(Tkind=:Tkind)and(Tickfnum between :low and :fnum)and(Ticklnum>=:lnum))"_s,
        [&](TDataSet *d) {
            d->setParam(u"artid"_s, id);
            d->setParam(u"Tkind"_s, al);
            // The low bound loses no covering movement: one that starts below it would have to be
            // longer than the longest range of the kind.
            d->setParam(u"low"_s, serial(earliestCoveringStart(num, longest)));
            // Both ends are bound to the same serial: the range must start at or before it and end
            // at or after it.
            d->setParam(u"fnum"_s, serial(num));
            d->setParam(u"lnum"_s, serial(num));
        });
    if (q->recordCount() <= 0)
        return 0;
    q->first();
    ag = q->fieldByName(u"custcode"_s).toString();
    return q->fieldByName(u"artid"_s).toInt();
}

qint32 newartid(TDataSet *ds)
{
    TDataSet *q = ds;
    const QVariant largest =
        runValue(q, u"select max(artid) as artid from Tickserialdb"_s, [](TDataSet *) {});
    q->close();
    // Added in 64 bits, so that 2,147,483,647 + 1 is seen as too large instead of wrapping. The id
    // is worked out but not reserved: a second call before the row is stored gives the same
    // number.
    const qint64 id = largest.isNull() ? 1 : largest.toLongLong() + 1;
    if (id > std::numeric_limits<qint32>::max())
        throw q->connection()->failure(u"Every movement id is in use."_s);
    return qint32(id);
}

namespace {

// A party as the user knows it: its code and name, or the company's own stock.
QString partyText(TDataSet *q, const QString &code, const QString &companycode)
{
    // An empty `companycode` turns this wording off, and the code is then shown like that of any
    // other party.
    if (!companycode.isEmpty() && code == companycode)
        return u"انبار شرکت"_s;
    if (code.trimmed().isEmpty())
        return u"هيچ کس"_s;
    // This look-up replaces the result in `q`, so the caller must have copied its rows already.
    const QVariant name = runValue(q, u"select custname from custdb where custcode=:custcode"_s,
                                   [&](TDataSet *d) { d->setParam(u"custcode"_s, code); });
    const QString shown = u"«"_s + code + u"»"_s;
    // A missing or blank name leaves the code alone, without empty brackets.
    return name.isNull() || name.toString().trimmed().isEmpty()
               ? shown
               : shown + u" ("_s + name.toString().trimmed() + u')';
}

// One ticket row copied out of the dataset. The members stand in the order of the columns that
// ticketsOf selects, which fills them by position; a NULL serialid becomes 0.
struct TicketPlace
{
    qint64 serial = 0;
    QString holder;
    QString custcode;
    qint32 serialid = 0;
    int act = 0;
};

// The ticket rows of a range (at most a movement's 500), in serial order.
QList<TicketPlace> ticketsOf(TDataSet *q, qint64 fnum, qint64 lnum, const QString &Tkind)
{
    // The order by is what lets the callers find a gap by counting upwards from the first serial.
    runQuery(q,
             u"select Ticknum,Tickercode,custcode,serialid,act from Ticketdb where "_s + inRange +
                 u" order by Ticknum"_s,
             [&](TDataSet *d) {
                 d->setParam(u"fnum"_s, serial(fnum));
                 d->setParam(u"lnum"_s, serial(lnum));
                 d->setParam(u"Tkind"_s, Tkind);
             });
    QList<TicketPlace> places;
    for (q->first(); !q->eof(); q->next())
        places.append({q->field(0).toLongLong(), q->field(1).toString(), q->field(2).toString(),
                       q->field(3).toInt(), q->field(4).toInt()});
    // The rows are in the list by now, which frees the dataset for the party and movement look-ups
    // that follow.
    q->close();
    return places;
}

QString lastMovementPart(TDataSet *q, qint32 serialid)
{
    // A ticket without a movement has 0 here and gets no such part.
    return serialid > 0 ? u"؛ آخرين حرکت آن "_s + movementText(serialid, q) : QString();
}

} // namespace

QString movementText(qint32 artid, TDataSet *ds)
{
    TDataSet *q = ds;
    runQuery(q, u"select artkind,artdate from Tickserialdb where artid=:artid"_s,
             [&](TDataSet *d) { d->setParam(u"artid"_s, artid); });
    QString text = u"حرکت %1"_s.arg(artid);
    if (q->recordCount() > 0) {
        q->first();
        const MovementKindInfo *kind = movementKind(q->field(0).toInt());
        const QString date = q->field(1).toString().trimmed();
        QStringList about;
        // An unknown kind or an empty date is left out, and the brackets appear only if one of the
        // two is there.
        if (kind)
            about << kind->filterItem.trimmed();
        if (!date.isEmpty())
            about << date;
        if (!about.isEmpty())
            text += u" ("_s + about.join(u"، "_s) + u')';
    }
    q->close();
    return text;
}

QString registeredSerialText(qint64 fnum, qint64 lnum, const QString &Tkind, TDataSet *ds)
{
    TDataSet *q = ds;
    const QList<TicketPlace> places = ticketsOf(q, fnum, lnum, Tkind);
    if (places.isEmpty())
        return {};
    // The rows are in serial order, so this is the lowest registered serial; the number added
    // below counts all registered ones in the range.
    const TicketPlace &first = places.constFirst();
    QString text = u"سريال %1 از قبل ثبت شده است"_s.arg(first.serial);
    if (places.size() > 1)
        text += u" (%1 بليت از اين محدوده)"_s.arg(countText(places.size()));
    return text + lastMovementPart(q, first.serialid);
}

QString misplacedTicketText(qint64 fnum, qint64 lnum, const QString &Tkind, const QString &Tck,
                            const QString &ag, int act, const QString &companycode, TDataSet *ds)
{
    TDataSet *q = ds;
    const QList<TicketPlace> places = ticketsOf(q, fnum, lnum, Tkind);
    // Holds the serial the next row must have. With 10, 11 and 13 stored it stands at 12 when 13
    // arrives, and 12 is reported as not registered.
    qint64 expected = fnum;
    for (const TicketPlace &t : places) {
        if (t.serial != expected)
            break; // a gap: serial `expected` is not registered
        // The holder is tested before the place. Both parties are named without a company code, so
        // the company too appears by code and name.
        if (t.holder != Tck)
            return u"سريال %1 از صاحب امتياز %2 است، نه %3"_s.arg(t.serial).arg(
                partyText(q, t.holder, {}), partyText(q, Tck, {}));
        // A ticket held by the right party is still refused when its last movement was of kind
        // `act`.
        if (t.custcode != ag || t.act == act)
            return u"سريال %1 اکنون نزد %2 است"_s.arg(t.serial).arg(
                       partyText(q, t.custcode, companycode)) +
                   lastMovementPart(q, t.serialid);
        // Leaving before the increment keeps `expected` within the range, even when `lnum` is the
        // largest 64-bit value.
        if (expected == lnum)
            return {};
        ++expected;
    }
    // Reached by a gap, by rows that end before `lnum`, or by no rows at all; in each case
    // `expected` is the first missing serial.
    return u"سريال %1 ثبت نشده است"_s.arg(expected);
}

QString laterMovementText(qint64 fnum, qint64 lnum, qint32 sid, const QString &Tkind, TDataSet *ds)
{
    TDataSet *q = ds;
    const QList<TicketPlace> places = ticketsOf(q, fnum, lnum, Tkind);
    qint64 expected = fnum;
    for (const TicketPlace &t : places) {
        if (t.serial != expected)
            break;
        // Only a positive id can be named as the movement to delete first. A ticket with another
        // id that is 0 or less falls to the next test, which gives the serial alone.
        if (t.serialid != sid && t.serialid > 0)
            return u"ابتدا %1 را حذف کنيد: سريال %2 را جابجا کرده است"_s.arg(
                movementText(t.serialid, q), QString::number(t.serial));
        if (t.serialid != sid)
            return u"سريال %1 در حرکت ديگري است"_s.arg(t.serial);
        if (expected == lnum)
            return {};
        ++expected;
    }
    // As in misplacedTicketText, the fault nearest the start of the range is the one reported:
    // rows beyond a gap are not looked at.
    return u"سريال %1 ثبت نشده است"_s.arg(expected);
}
