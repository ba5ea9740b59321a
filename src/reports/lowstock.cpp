/*
 * Reads and writes the stock thresholds of Ticklowstockdb and matches them with the agencies'
 * remainders. readThresholds takes the sums first, then lays the agencies' own thresholds over
 * them by code, and last settles which threshold applies; readLowStock filters that same list.
 * Nothing is kept between calls, so what setThreshold commits counts at the next read.
 */
#include "reports/lowstock.h"

#include "base/datau.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "data/transaction.h"
#include "reports/stockreports.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

// A missing row gives no value, which differs from a stored 0: a default of 0 still warns an
// agency whose remainder is 0 or less.
std::optional<int> defaultThreshold(TConnection *connection)
{
    TDataSet q(connection);
    q.setSQL(u"select threshold from Ticklowstockdb where custcode=''"_s);
    q.open();
    if (q.recordCount() == 0)
        return std::nullopt;
    return q.value(0, 0).toInt();
}

QList<AgencyThreshold> readThresholds(TConnection *connection)
{
    TDataSet sums(connection);
    openPartySums(sums, StockParty::Agency);
    QList<AgencyThreshold> list;
    // Maps a code to its position in the list, not to a pointer, because appending may move the
    // elements.
    QHash<QString, qsizetype> at;
    const int code = sums.fieldIndex(partyField(StockParty::Agency));
    const int name = sums.fieldIndex(u"custname"_s);
    const int left = sums.fieldIndex(u"sl"_s);
    for (int row = 0; row < sums.recordCount(); ++row) {
        AgencyThreshold a;
        a.code = sums.value(row, code).toString();
        a.name = sums.value(row, name).toString();
        a.remaining = sums.value(row, left).toLongLong();
        at.insert(a.code, list.size());
        list.append(a);
    }
    // The agencies' own thresholds, also of agencies that hold no ticket yet.
    TDataSet own(connection);
    own.setSQL(u"select l.custcode,l.threshold,(select min(custdb.custname) from custdb where "
               "custdb.custcode=l.custcode) as custname from Ticklowstockdb l where l.custcode<>'' "
               "and exists(select 1 from custdb where custdb.custcode=l.custcode)"_s);
    own.open();
    bool added = false;
    for (int row = 0; row < own.recordCount(); ++row) {
        const QString agency = own.value(row, 0).toString();
        auto found = at.constFind(agency);
        if (found == at.cend()) {
            // Such an agency keeps the remainder 0, so with a threshold of its own from 0 up it
            // counts as warned.
            AgencyThreshold a;
            a.code = agency;
            a.name = own.value(row, 2).toString();
            found = at.insert(agency, list.size());
            list.append(a);
            added = true;
        }
        list[*found].own = own.value(row, 1).toInt();
    }
    // The appended agencies stand behind those of the sums, so the code order has to be made
    // again. The positions in the hash no longer fit afterwards and must not be used below.
    if (added)
        std::sort(list.begin(), list.end(), [](const AgencyThreshold &a, const AgencyThreshold &b) {
            return a.code < b.code;
        });
    // The test is whether an own threshold exists, not whether it is nonzero. With a default of 50
    // and 10 tickets left, an agency with its own 0 gets 0 and is not warned; one without gets 50
    // and is.
    const std::optional<int> fallback = defaultThreshold(connection);
    for (AgencyThreshold &a : list)
        a.applied = a.own ? a.own : fallback;
    return list;
}

QList<AgencyThreshold> readLowStock(TConnection *connection)
{
    QList<AgencyThreshold> list = readThresholds(connection);
    list.removeIf([](const AgencyThreshold &a) { return !a.warned(); });
    return list;
}

QString setThreshold(TConnection *connection, const current &session, const QString &code,
                     std::optional<int> threshold)
{
    // Thresholds steer the sendings: setting them takes the right to send.
    TDataSet rights(connection);
    if (!hasRight(rights, session, u"Tick"_s, 2))
        return u"شما مجوز تعيين حد هشدار موجودي را نداريد"_s;
    if (threshold && (*threshold < 0 || *threshold > kMaxThreshold))
        return u"حد هشدار بايد عددي از ۰ تا %1 باشد"_s.arg(kMaxThreshold);
    // The default belongs to no agency, so an empty code skips both checks.
    if (!code.isEmpty()) {
        if (code == session.companycode)
            return u"براي شرکت خود حد هشدار تعيين نمي شود"_s;
        TDataSet known(connection);
        known.setSQL(u"select count(*) from custdb where custcode=:code"_s);
        known.setParam(u"code"_s, code);
        known.open();
        if (known.value(0, 0).toLongLong() == 0)
            return u"کد آژانس %1 تعريف نشده است"_s.arg(code);
    }
    // The default's code is the empty text, never a null (which no row would match).
    const QString key = code.isEmpty() ? QString::fromLatin1("") : code;
    // Deleting first lets one path serve setting, changing and removing. The commit comes after
    // both statements, so an insert that throws never commits the delete alone.
    WriteTransaction transaction(connection);
    TCommand command(connection);
    command.execute(u"delete from Ticklowstockdb where custcode=:code"_s, {{u"code"_s, key}});
    if (threshold)
        command.execute(
            u"insert into Ticklowstockdb(custcode,threshold) values(:code,:threshold)"_s,
            {{u"code"_s, key}, {u"threshold"_s, *threshold}});
    transaction.commit();
    return {};
}
