#include "stock/stockcheck.h"

#include "base/datau.h"
#include "data/dataset.h"
#include "stock/movements.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Article
{
    qint32 artid = 0;
    qint64 first = 0;
    qint64 last = 0;
    int kind = 0;
    QString custcode;
};

} // namespace

QStringList stockViolations(TConnection *connection, const QString &companycode)
{
    QStringList violations;
    TDataSet q(connection);

    // Movements, grouped by ticket kind, latest first.
    QHash<QString, QList<Article>> byKind;
    QSet<qint32> ids;
    q.setSQL(
        u"select artid,Tkind,Tickfnum,Ticklnum,artkind,custcode,Tnumin,Tnumsend,Tnumback,Tnumout from Tickserialdb"_s);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        Article a;
        a.artid = q.fieldByName(u"artid"_s).toInt();
        a.first = q.fieldByName(u"Tickfnum"_s).toLongLong();
        a.last = q.fieldByName(u"Ticklnum"_s).toLongLong();
        a.kind = q.fieldByName(u"artkind"_s).toInt();
        a.custcode = q.fieldByName(u"custcode"_s).toString();
        const QString where = u"movement %1"_s.arg(a.artid);
        if (ids.contains(a.artid))
            violations << where + u": artid stored twice"_s;
        ids.insert(a.artid);
        if (a.last < a.first)
            violations << where + u": last serial below the first"_s;
        const int own = movementKindIndex(a.kind);
        if (own < 0)
            violations << where + u": unknown kind %1"_s.arg(a.kind);
        for (int i = 0; i < 4; ++i) {
            const qint64 value = q.fieldByName(movementKinds().at(i).counter).toLongLong();
            const qint64 expected = i == own ? a.last - a.first + 1 : 0;
            if (value != expected)
                violations << where +
                                  u": %1 is %2, expected %3"_s.arg(movementKinds().at(i).counter)
                                      .arg(value)
                                      .arg(expected);
        }
        byKind[q.fieldByName(u"Tkind"_s).toString()].append(a);
    }
    q.close();
    for (auto &list : byKind)
        std::sort(list.begin(), list.end(),
                  [](const Article &l, const Article &r) { return l.artid > r.artid; });

    q.setSQL(u"select Ticknum,Tkind,Tickercode,custcode,serialid from Ticketdb"_s);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const qint64 num = q.fieldByName(u"Ticknum"_s).toLongLong();
        const QString kind = q.fieldByName(u"Tkind"_s).toString();
        const QString holder = q.fieldByName(u"Tickercode"_s).toString();
        const QString custcode = q.fieldByName(u"custcode"_s).toString();
        const qint32 serialid = q.fieldByName(u"serialid"_s).toInt();
        const QString where = u"ticket %1 %2"_s.arg(kind).arg(num);

        const Article *latest = nullptr;
        const auto it = byKind.constFind(kind);
        if (it != byKind.constEnd()) {
            for (const Article &a : *it) {
                if (a.first <= num && num <= a.last) {
                    latest = &a;
                    break;
                }
            }
        }
        const qint32 expectedId = latest ? latest->artid : 0;
        if (serialid != expectedId) {
            violations << where + u": serialid %1, latest covering movement %2"_s.arg(serialid).arg(
                                      expectedId);
            continue;
        }
        if (!latest)
            continue;
        QString expectedHolder;
        switch (latest->kind) {
        case mkEntry:
        case mkReturn:
            expectedHolder = companycode;
            break;
        case mkSending:
            expectedHolder = latest->custcode;
            break;
        case mkDelivery:
            expectedHolder = holder;
            break;
        default:
            continue;
        }
        if (custcode != expectedHolder)
            violations << where +
                              u": held by '%1', movement %2 of kind %3 leaves it with '%4'"_s.arg(
                                  custcode, QString::number(latest->artid),
                                  QString::number(latest->kind), expectedHolder);
    }
    q.close();
    return violations;
}

QStringList stockViolations(TConnection *connection)
{
    return stockViolations(connection, cur.companycode);
}
