#include "reports/ticketageing.h"

#include "base/datetoolsu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "printing/report.h"
#include "reports/stockreports.h"

#include <QHash>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The first and last day of each band, counted back from today; the last band has no end.
constexpr int bandFirstDay[] = {0, 31, 91, 181};
constexpr int bandLastDay[] = {30, 90, 180, -1};

// The date of the sending that placed a ticket.
const QString placedDate =
    u"(select Tickserialdb.artdate from Tickserialdb where Tickserialdb.artid=Ticketdb.serialid)"_s;

} // namespace

QString ageBandName(int band)
{
    static const QString names[] = {u"تا ۳۰ روز"_s, u"۳۱ تا ۹۰ روز"_s, u"۹۱ تا ۱۸۰ روز"_s,
                                    u"بيش از ۱۸۰ روز"_s, u"بدون تاريخ ارسال"_s};
    return band >= 0 && band < abBandCount ? names[band] : u"همه"_s;
}

AgeBand ageBandOf(int days)
{
    if (days <= 30)
        return abUpTo30;
    if (days <= 90)
        return abUpTo90;
    if (days <= 180)
        return abUpTo180;
    return abOver180;
}

qint64 AgencyAgeing::total() const
{
    qint64 sum = 0;
    for (qint64 n : tickets)
        sum += n;
    return sum;
}

QList<AgencyAgeing> readTicketAgeing(TConnection *connection, const QString &companycode,
                                     const QString &today)
{
    // The agencies as the agency report knows them (named in custdb), by code.
    TDataSet sums(connection);
    openPartySums(sums, StockParty::Agency);
    QList<PartyRemainder> agencies;
    const int code = sums.fieldIndex(partyField(StockParty::Agency));
    const int name = sums.fieldIndex(u"custname"_s);
    for (int row = 0; row < sums.recordCount(); ++row)
        agencies.append({sums.value(row, code).toString(), sums.value(row, name).toString(), 0});
    return readTicketAgeing(connection, companycode, today, agencies);
}

QList<AgencyAgeing> readTicketAgeing(TConnection *connection, const QString &companycode,
                                     const QString &today, const QList<PartyRemainder> &agencies)
{
    QList<AgencyAgeing> list;
    QHash<QString, qsizetype> at;
    for (const PartyRemainder &agency : agencies) {
        AgencyAgeing a;
        a.code = agency.code;
        a.name = agency.name;
        at.insert(a.code, list.size());
        list.append(a);
    }

    // The tickets outside the company's stock per holder-now and placing movement, as the
    // ageing counts keep them with the movements (with those whose holder-now is their own
    // holder apart: such a ticket was delivered back, unless a sending put it there, the holder
    // being also an agency), and the date of each placing movement by its key.
    TDataSet placed(connection);
    placed.setSQL(u"select g.custcode,s.artdate,g.tickets-g.owntickets+case when s.artkind=21 then "
                  "g.owntickets else 0 end as n from Tickageingdb g "
                  "left join Tickserialdb s on s.artid=g.serialid where g.custcode<>:company"_s);
    placed.setParam(u"company"_s, companycode);
    placed.open();
    QHash<QString, int> daysOf; // each date counted once
    for (int row = 0; row < placed.recordCount(); ++row) {
        const auto agency = at.constFind(placed.value(row, 0).toString());
        if (agency == at.cend())
            continue;
        const QString date = placed.value(row, 1).toString();
        int band = abUnknown;
        if (isValidHdate(date)) {
            auto days = daysOf.constFind(date);
            if (days == daysOf.cend())
                days = daysOf.insert(date, daysBetween(date, today));
            band = ageBandOf(*days);
        }
        list[*agency].tickets[band] += placed.value(row, 2).toLongLong();
    }
    list.removeIf([](const AgencyAgeing &a) { return a.total() == 0; });
    return list;
}

QStringList ageingFields()
{
    return {u"custcode"_s, u"custname"_s, u"band0"_s,   u"band1"_s,
            u"band2"_s,    u"band3"_s,    u"unknown"_s, u"total"_s};
}

QList<QVariantList> ageingRows(const QList<AgencyAgeing> &ageing)
{
    QList<QVariantList> rows;
    rows.reserve(ageing.size());
    for (const AgencyAgeing &a : ageing) {
        QVariantList row{a.code, a.name};
        for (qint64 n : a.tickets)
            row.append(n);
        row.append(a.total());
        rows.append(row);
    }
    return rows;
}

void setAgeingTickets(TPagedDataSet &list, const QString &agency, int band, const QString &today)
{
    RemainingTickets tickets;
    tickets.party = StockParty::Agency;
    tickets.code = agency;
    QString condition = tickets.condition();
    QVariantMap params = tickets.params();
    if (band >= abUpTo30 && band <= abOver180) {
        // A band is a span of sending dates, and stored dates compare as text: the oldest
        // date that is still in the band, and the newest (none for the first band, so that a
        // date after today counts there as readTicketAgeing counts it).
        if (bandLastDay[band] >= 0) {
            condition += u"and("_s + placedDate + u">=:oldest)"_s;
            params.insert(u"oldest"_s, hdateDaysBefore(today, bandLastDay[band]));
        }
        if (band != abUpTo30) {
            condition += u"and("_s + placedDate + u"<=:newest)"_s;
            params.insert(u"newest"_s, hdateDaysBefore(today, bandFirstDay[band]));
        }
    } else if (band == abUnknown) {
        condition += u"and(coalesce("_s + placedDate + u",'')='')"_s;
    }
    list.close();
    list.setSource({{u"Ticknum"_s, {}, TListColumn::Serial},
                    {u"Tkind"_s, {}},
                    {u"Tickercode"_s, {}},
                    {u"custcode"_s, {}},
                    {u"void"_s, u"case when Ticketdb.void<>0 then '*' else '' end"_s},
                    {u"serialid"_s, {}},
                    {u"waysold"_s, {}},
                    {u"artdate"_s, placedDate}},
                   u"Ticketdb"_s);
    list.setFilter(condition, params);
    QList<TOrderKey> order;
    for (const QString &key : remainingOrder().split(u','))
        order << TOrderKey(key);
    list.setOrder(order);
}

QString ageingTicketsHeading(const QString &agencyName, int band)
{
    QString text = u"صورت ريز مانده بليت نزد  "_s + agencyName;
    if (band >= 0 && band < abBandCount)
        text += u"  -  "_s + ageBandName(band);
    return text;
}

void fillAgeingReport(TReport &report, TRowSource &list, const QString &apppath,
                      const QString &companyname, const QString &date)
{
    report.LoadFromFile(apppath + u"Reports/frageingrep.html"_s);
    report.addDataset(u"frageingds"_s, &list);
    report.object(u"companymemo"_s).setText(companyname);
    report.object(u"datememo"_s).setText(date);
    const QStringList fields = ageingFields();
    for (int f = 2; f < fields.size(); ++f) {
        const int column = list.fieldIndex(fields.at(f));
        qint64 sum = 0;
        for (int row = 0; list.active() && row < list.recordCount(); ++row)
            sum += list.value(row, column).toLongLong();
        report.object(fields.at(f) + u"memo"_s).setText(QString::number(sum));
    }
}
