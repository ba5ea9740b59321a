#include "reports/missingnumbers.h"

#include "data/dataset.h"
#include "data/transaction.h"
#include "printing/report.h"

#include <QtNumeric>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QVariant serial(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}

// The place's name inside a statement: the program's own texts, never typed ones.
QString placeNameCase(const QString &column)
{
    QString sql = u"case "_s + column;
    for (int place = rpStock; place <= rpMissing; ++place)
        sql += u" when %1 then N'%2'"_s.arg(place).arg(rangePlaceName(place));
    return sql + u" end"_s;
}

} // namespace

void openSerialGaps(TDataSet &gaps, const QString &tkind, const QString &holder)
{
    // Each entry against the furthest serial any earlier entry of its kind and holder reached:
    // a start beyond the one after it opens a gap between the holder's ranges. "Tickfnum - 1 >
    // reached" cannot overflow where "reached + 1" could at the largest serial.
    QString where = u"artkind=11"_s;
    if (!tkind.isEmpty())
        where += u" and Tkind=:Tkind"_s;
    if (!holder.isEmpty())
        where += u" and Tickercode=:Tickercode"_s;
    // The serials of a gap that the stock holds (another holder's entries of the kind) are not
    // missing: they are read by the ticket key, as runs (a run's serials less their rank are
    // one number), and the gap falls into the stretches between the serial before it, the runs
    // and the serial after it. A stretch ends one before the next begins; the differences
    // cannot overflow, and the serial after a gap is an entry's first, so no bound is formed
    // beyond the largest serial.
    const QString gap = u"select Tkind, Tickercode, reached + 1 as gapfirst, Tickfnum - 1 as "
                        u"gaplast from (select Tkind, Tickercode, Tickfnum, max(Ticklnum) over "
                        u"(partition by Tkind, Tickercode order by Tickfnum, artid rows between "
                        u"unbounded preceding and 1 preceding) as reached from Tickserialdb "
                        u"where "_s +
                        where + u") e where reached is not null and Tickfnum - 1 > reached"_s;
    const QString held =
        u"select g.Tkind, g.Tickercode, g.gapfirst, t.Ticknum, t.Ticknum - dense_rank() over "
        u"(partition by g.Tkind, g.Tickercode, g.gapfirst order by t.Ticknum) as run from g "
        u"join Ticketdb t on t.Tkind = g.Tkind and t.Ticknum between g.gapfirst and g.gaplast"_s;
    const QString blocks =
        u"select Tkind, Tickercode, gapfirst, gapfirst - 1 as bfirst, gapfirst - 1 as blast "
        u"from g union all select Tkind, Tickercode, gapfirst, min(Ticknum), max(Ticknum) "
        u"from held group by Tkind, Tickercode, gapfirst, run union all select Tkind, "
        u"Tickercode, gapfirst, gaplast + 1, gaplast + 1 from g"_s;
    const QString stretches =
        u"select Tkind, Tickercode, blast, lead(bfirst) over (partition by Tkind, Tickercode, "
        u"gapfirst order by bfirst, blast) as nextb from blocks"_s;
    gaps.close();
    gaps.clearParams();
    gaps.setSQL(u"with g as ("_s + gap + u"), held as ("_s + held + u"), blocks as ("_s + blocks +
                u"), stretches as ("_s + stretches +
                u") select s.Tkind, (select max(custname) from custdb where custcode=s.Tkind) "
                u"as kindname, s.Tickercode, (select max(custname) from custdb where "
                u"custcode=s.Tickercode) as holdername, s.blast + 1 as gapfirst, s.nextb - 1 as "
                u"gaplast, s.nextb - s.blast - 1 as gapsize from stretches s where s.nextb - "
                u"s.blast > 1 order by s.Tkind, s.Tickercode, gapfirst"_s);
    gaps.setSerialFields({u"gapfirst"_s, u"gaplast"_s});
    if (!tkind.isEmpty())
        gaps.setParam(u"Tkind"_s, tkind);
    if (!holder.isEmpty())
        gaps.setParam(u"Tickercode"_s, holder);
    // The planner takes the tickets in the gaps for many (it cannot know they are few) and
    // would compile the statement for longer than it runs.
    ReadSnapshot snapshot(gaps.connection());
    snapshot.planWithoutCompiling();
    gaps.open();
}

SerialRange readSerialRange(const QString &tkind, const QString &first, const QString &last)
{
    static const QString badInput = u"ورودي صحيح نيست"_s;
    static const QString badRange = u"شماره سريال صحيح نيست"_s;
    static const QString incomplete = u"اطلاعات کامل نيست"_s;
    SerialRange range;
    range.tkind = tkind.trimmed();
    if (range.tkind.isEmpty() || first.trimmed().isEmpty() || last.trimmed().isEmpty())
        throw std::invalid_argument(incomplete.toStdString());
    bool ok1 = false, ok2 = false;
    range.first = first.trimmed().toLongLong(&ok1);
    range.last = last.trimmed().toLongLong(&ok2);
    if (!ok1 || !ok2 || range.first < 0 || range.last < 0)
        throw std::invalid_argument(badInput.toStdString());
    qint64 span = 0;
    if (range.last < range.first || qSubOverflow(range.last, range.first, &span) ||
        span == std::numeric_limits<qint64>::max())
        throw std::invalid_argument(badRange.toStdString());
    return range;
}

QString rangePlaceName(int place)
{
    switch (place) {
    case rpStock:
        return u"در انبار شرکت"_s;
    case rpAgency:
        return u"نزد آژانس"_s;
    case rpDelivered:
        return u"تحويل به صاحب امتياز"_s;
    case rpVoided:
        return u"ابطال شده"_s;
    case rpSold:
        return u"فروخته شده"_s;
    case rpMissing:
        return u"ثبت نشده"_s;
    default:
        return {};
    }
}

void openRangeFigures(TDataSet &figures, const SerialRange &range, const QString &companycode)
{
    // Every ticket of the range in the first place that holds for it, counted per place (and
    // agency); each place gets its line even when it holds none (the agencies one line without
    // an agency then), and the serials without a ticket row make up the rest of the length.
    const QString inRange =
        u"from Ticketdb where Tkind=:Tkind and Ticknum between :fnum and :lnum"_s;
    const QString place = u"case when waysold > 0 then 5 when void <> 0 then 4 "
                          u"when custcode = Tickercode then 3 when custcode = :company then 1 "
                          u"else 2 end"_s;
    QString fixed;
    for (int p = rpStock; p <= rpMissing; ++p)
        fixed += (fixed.isEmpty() ? u"select "_s : u" union all select "_s) + QString::number(p) +
                 u" as place"_s;
    figures.close();
    figures.clearParams();
    figures.setSQL(
        u"select p.place, "_s + placeNameCase(u"p.place"_s) +
        u" as placename, t.agency, (select max(custname) from custdb where custcode=t.agency) "
        u"as agencyname, case when p.place = 6 then cast(:size as bigint) - (select count(*) "_s +
        inRange + u") else coalesce(t.tickets, 0) end as tickets from ("_s + fixed +
        u") p left join (select place, agency, count(*) as tickets from (select "_s + place +
        u" as place, case when waysold > 0 or void <> 0 or custcode = Tickercode or "
        u"custcode = :company then null else custcode end as agency "_s +
        inRange +
        u") r group by place, agency) t on t.place = p.place order by p.place, t.agency"_s);
    figures.setParam(u"Tkind"_s, range.tkind);
    figures.setParam(u"fnum"_s, serial(range.first));
    figures.setParam(u"lnum"_s, serial(range.last));
    figures.setParam(u"company"_s, companycode);
    figures.setParam(u"size"_s, serial(range.size()));
    figures.open();
}

void fillMissingReport(TReport &report, TDataSet &gaps, TDataSet &figures, const SerialRange &range,
                       const QString &apppath, const QString &companyname, const QString &date)
{
    report.LoadFromFile(apppath + u"Reports/frmissingrep.html"_s);
    report.addDataset(u"frgapsds"_s, &gaps);
    report.addDataset(u"frrangeds"_s, &figures);
    report.object(u"companymemo"_s).setText(companyname);
    report.object(u"datememo"_s).setText(date);
    // Without a chosen range the figures are empty and the range is shown as none.
    report.object(u"rangememo"_s)
        .setText(range.tkind.isEmpty()
                     ? u"-"_s
                     : u"%1: %2 - %3"_s.arg(range.tkind).arg(range.first).arg(range.last));
    qint64 total = 0;
    const int tickets = figures.fieldIndex(u"tickets"_s);
    for (int row = 0; figures.active() && row < figures.recordCount(); ++row)
        total += figures.value(row, tickets).toLongLong();
    report.object(u"totalmemo"_s).setText(QString::number(total));
}
