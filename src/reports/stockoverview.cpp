/*
 * Gathers one snapshot of the ticket stock: what remains per agency, per holder and per kind, and
 * what moved in each of the last twelve months. readStockOverview runs the queries one after
 * another and copies their rows into plain lists. One data set serves the agencies and then the
 * holders, and the kinds are queried once per holder, so the holders must be read first.
 */
#include "reports/stockoverview.h"

#include "base/datetoolsu.h"
#include "data/dataset.h"
#include "reports/stockreports.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The rows are copied out, so the caller can reopen sums for another list straight after. The open
// list must have the columns custname and sl beside codeField.
QList<PartyRemainder> remainders(TDataSet &sums, const QString &codeField)
{
    QList<PartyRemainder> list;
    const int code = sums.fieldIndex(codeField);
    const int name = sums.fieldIndex(u"custname"_s);
    const int left = sums.fieldIndex(u"sl"_s);
    for (int row = 0; row < sums.recordCount(); ++row)
        list.append({sums.value(row, code).toString(), sums.value(row, name).toString(),
                     sums.value(row, left).toLongLong()});
    return list;
}

} // namespace

// Agencies with a zero or negative remainder are in neither part: remainders of 50, 30 and -5 give
// 80.
qint64 StockOverview::agencyTotal() const
{
    qint64 total = otherAgencies;
    for (const PartyRemainder &a : topAgencies)
        total += a.remaining;
    return total;
}

QStringList lastMonths(const QString &today, int count)
{
    // The year and month are cut out by position below, so the text is checked first.
    if (!isValidHdate(today))
        throw std::invalid_argument("not a valid date: " + today.toStdString());
    int year = today.left(4).toInt();
    int month = today.mid(5, 2).toInt();
    QStringList months;
    // Walks back from the month of today and prepends, so the oldest ends up first: 1403/02 with a
    // count of 3 gives 1402/12, 1403/01, 1403/02.
    for (int i = 0; i < count; ++i) {
        months.prepend(
            u"%1/%2"_s.arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')));
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    return months;
}

StockOverview readStockOverview(TConnection *connection, const QString &today, int topAgencies)
{
    StockOverview overview;
    TDataSet sums(connection);

    openPartySums(sums, StockParty::Agency);
    overview.agencies = remainders(sums, partyField(StockParty::Agency));
    // A copy is filtered and sorted, since overview.agencies keeps every agency in code order.
    QList<PartyRemainder> agencies = overview.agencies;
    agencies.removeIf([](const PartyRemainder &a) { return a.remaining <= 0; });
    std::stable_sort(
        agencies.begin(), agencies.end(),
        [](const PartyRemainder &a, const PartyRemainder &b) { return a.remaining > b.remaining; });
    for (int i = 0; i < agencies.size(); ++i) {
        if (i < topAgencies) {
            overview.topAgencies.append(agencies.at(i));
        } else {
            overview.otherAgencies += agencies.at(i).remaining;
            ++overview.otherAgencyCount;
        }
    }

    // Each holder's remainder, then its kinds: a kind's remainder is the sum of its holders'.
    openPartySums(sums, StockParty::Holder);
    overview.holders = remainders(sums, partyField(StockParty::Holder));
    // Maps a kind's code to its position in overview.kinds; the positions hold only until the sort
    // below moves the entries.
    QHash<QString, qsizetype> kindAt;
    TDataSet kinds(connection);
    setKindSums(kinds, StockParty::Holder);
    for (const PartyRemainder &holder : std::as_const(overview.holders)) {
        kinds.close();
        kinds.setParam(partyField(StockParty::Holder), holder.code);
        kinds.open();
        for (const PartyRemainder &kind : remainders(kinds, u"Tkind"_s)) {
            const auto at = kindAt.constFind(kind.code);
            if (at == kindAt.cend()) {
                kindAt.insert(kind.code, overview.kinds.size());
                overview.kinds.append(kind);
            } else {
                // A kind met under an earlier holder is added to: 40 tickets there and 25 here
                // make 65.
                overview.kinds[*at].remaining += kind.remaining;
            }
        }
    }
    std::sort(overview.kinds.begin(), overview.kinds.end(),
              [](const PartyRemainder &a, const PartyRemainder &b) { return a.code < b.code; });

    // The counters of the months' movements, read by date through the movements' date index.
    const QStringList months = lastMonths(today);
    TDataSet moved(connection);
    moved.setSQL(u"select substring(artdate,1,7) as ym,sum(Tnumin) as si,sum(Tnumsend) as ss,"
                 "sum(Tnumback) as sb,sum(Tnumout) as so from Tickserialdb "
                 "where artdate>=:first and artdate<:after group by substring(artdate,1,7)"_s);
    moved.setParam(u"first"_s, QString(months.first() + u"/01"_s));
    // Every date of the last month sorts before "yyyy/mm/99".
    moved.setParam(u"after"_s, QString(months.last() + u"/99"_s));
    moved.open();
    QHash<QString, MonthMovements> byMonth;
    for (int row = 0; row < moved.recordCount(); ++row) {
        MonthMovements m;
        m.month = moved.value(row, 0).toString();
        m.entered = moved.value(row, 1).toLongLong();
        m.sent = moved.value(row, 2).toLongLong();
        m.returned = moved.value(row, 3).toLongLong();
        m.delivered = moved.value(row, 4).toLongLong();
        byMonth.insert(m.month, m);
    }
    for (const QString &month : months) {
        // A month without movements has no row: value() then gives zero counts and an empty name,
        // so the name is set afterwards.
        MonthMovements m = byMonth.value(month);
        m.month = month;
        overview.months.append(m);
    }
    return overview;
}
