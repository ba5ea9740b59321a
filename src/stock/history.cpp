/*
 * Builds and stores the audit rows of stock movements. MovementRecorder calls recordHistory inside
 * the transaction of a save, delete or reference correction, with before and after texts made by
 * MovementValues::text; the values come from the form for a save and from the stored row, through
 * stored, otherwise. recordHistory adds the server's clock and stationName, and asks movementLife
 * which life the row belongs to.
 */
#include "stock/history.h"

#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "data/rowsource.h"
#include "stock/movementkinds.h"

#include <QSysInfo>

using namespace Qt::StringLiterals;

// An action outside the three shows as its bare number, so 7 gives "7". setHistorySource places
// these names between single quotes in SQL, so a name must not contain one.
QString historyActionName(int action)
{
    switch (action) {
    case haSave:
        return u"ثبت"_s;
    case haDelete:
        return u"حذف"_s;
    case haReference:
        return u"اصلاح عطف"_s;
    default:
        return QString::number(action);
    }
}

QString MovementValues::text() const
{
    const MovementKindInfo *kind = movementKind(artkind);
    // One arg call fills all nine markers in a single pass. With chained calls an agency typed as
    // "%9" would itself be taken for a marker and replaced by the reference.
    return u"تاريخ %1، %2، نوع بليت %3، از %4 تا %5، تعداد %6، صاحب امتياز %7، آژانس %8، "
           u"عطف %9"_s.arg(date, kind ? kind->formItem : QString::number(artkind), ticketKind,
                           QString::number(first), QString::number(last), QString::number(count),
                           holder, agency, reference);
}

MovementValues MovementValues::stored(const TRowSource &movement)
{
    MovementValues v;
    v.date = movement.fieldByName(u"artdate"_s).toString();
    v.artkind = movement.fieldByName(u"artkind"_s).toInt();
    v.ticketKind = movement.fieldByName(u"Tkind"_s).toString();
    v.first = movement.fieldByName(u"Tickfnum"_s).toLongLong();
    v.last = movement.fieldByName(u"Ticklnum"_s).toLongLong();
    // Each kind keeps its count in a column of its own, so artkind has to be read first: 21 reads
    // Tnumsend. An unknown kind leaves the count at 0.
    if (const MovementKindInfo *kind = movementKind(v.artkind))
        v.count = movement.fieldByName(kind->counter).toInt();
    v.holder = movement.fieldByName(u"Tickercode"_s).toString();
    v.agency = movement.fieldByName(u"custcode"_s).toString();
    v.reference = movement.fieldByName(u"refer"_s).toString();
    return v;
}

QString stationName()
{
    const QString name = QSysInfo::machineHostName();
    // A machine without a name is recorded as "?"; a longer name is cut to 64 characters.
    return name.isEmpty() ? u"?"_s : name.left(64);
}

qint32 movementLife(TConnection *connection, qint32 artid)
{
    TDataSet q(connection);
    // A delete row carries the lifeid of the save it ends, so "not exists" drops ended lives. If
    // id 12 was saved in life 5, deleted, then saved again in life 9, the answer is 9; once that
    // one is deleted too, it is 0.
    q.setSQL(
        u"select max(h.lifeid) from Tickhistorydb h where h.artid=:artid and h.histaction=:save "
        u"and not exists(select 1 from Tickhistorydb d where d.lifeid=h.lifeid and "
        u"d.histaction=:delete)"_s);
    q.setParam(u"artid"_s, artid);
    q.setParam(u"save"_s, int(haSave));
    q.setParam(u"delete"_s, int(haDelete));
    q.open();
    q.first();
    // max over no matching rows still yields one row, holding null, which toInt turns into 0.
    return q.isEmpty() ? 0 : q.field(0).toInt();
}

void recordHistory(TConnection *connection, const current &session, HistoryAction action,
                   qint32 artid, const QString &before, const QString &after)
{
    TDataSet clock(connection);
    // Read once, so that the date and the time stored below belong to the same instant even around
    // midnight.
    const QDateTime now = serverNow(clock);
    // Numbered under the stock's write lock, which every movement holds: no two stations hand
    // out the same life. A row of a movement with no life of its own yet begins one.
    qint32 life = action == haSave ? 0 : movementLife(connection, artid);
    // Lives are numbered across the whole table, not per movement id: if the highest is 41 the
    // next is 42, and an empty table starts at 1.
    if (life == 0) {
        TDataSet next(connection);
        next.setSQL(u"select max(lifeid) from Tickhistorydb"_s);
        next.open();
        next.first();
        life = (next.isEmpty() ? 0 : next.field(0).toInt()) + 1;
    }
    QVariantMap p;
    p.insert(u"artid"_s, artid);
    p.insert(u"histaction"_s, int(action));
    p.insert(u"userid"_s, session.userid);
    p.insert(u"station"_s, stationName());
    // ASCII digits, because historyCondition converts the typed dates the same way and the query
    // compares the two.
    p.insert(u"histdate"_s, asciiDigits(longhdate(now)));
    p.insert(u"histtime"_s, now.time().toString(u"HH:mm:ss"_s));
    // An empty text is stored as a null string: a save has no old values and a delete no new ones.
    p.insert(u"oldvalues"_s, before.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : before);
    p.insert(u"newvalues"_s, after.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : after);
    p.insert(u"lifeid"_s, life);
    TCommand(connection)
        .execute(u"insert into "
                 u"Tickhistorydb(artid,histaction,userid,station,histdate,histtime,oldvalues,"
                 u"newvalues,lifeid) values "
                 u"(:artid,:histaction,:userid,:station,:histdate,:histtime,:oldvalues,"
                 u":newvalues,:lifeid)"_s,
                 p);
}
