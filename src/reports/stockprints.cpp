#include "reports/stockprints.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "data/rowsource.h"
#include "printing/report.h"
#include "stock/createtemptables.h"

using namespace Qt::StringLiterals;

namespace {

// A memo the program fills when the template has it; a template without it prints as it is.
void setMemo(TReport &report, const QString &name, const QString &text)
{
    ReportObject memo = report.FindObject(name);
    if (!memo.isNull())
        memo.setText(text);
}

} // namespace

QString remainingTemplate(const QString &apppath)
{
    return apppath + u"Reports/frTickagbackrep.html"_s;
}

QString compactRemainingTemplate(const QString &apppath)
{
    return apppath + u"Reports/frzipTickagbackrep.html"_s;
}

QString movementTemplate(const QString &apppath, StockParty party)
{
    return apppath + (party == StockParty::Agency ? u"Reports/frcustTickrevrep.html"_s
                                                  : u"Reports/frTickerrevrep.html"_s);
}

QString movementDataset(StockParty party)
{
    return party == StockParty::Agency ? u"frTickrevdb"_s : u"frTickerrevdb"_s;
}

QString compactLinesSql(const RemainingTickets &tickets)
{
    // Each ticket numbered in the list's order; an odd position starts a line and takes the
    // ticket after it as its second half. No position counter lives in the program: the
    // database numbers any list, and the serials go in as full 64-bit text.
    const QString over = u" over(order by "_s + remainingOrder() + u')';
    return u"insert into #Ticketdb(id1,Ticknum1,alcod1,id2,Ticknum2,alcod2) "
           "select id1,Ticknum1,alcod1,id2,Ticknum2,alcod2 from (select row_number()"_s +
           over +
           u" as id1,cast(Ticknum as varchar(20)) as Ticknum1,Tkind as alcod1,"
           "case when lead(Ticknum)"_s +
           over + u" is null then null else row_number()"_s + over +
           u"+1 end as id2,cast(lead(Ticknum)"_s + over +
           u" as varchar(20)) as Ticknum2,lead(Tkind)"_s + over +
           u" as alcod2 from Ticketdb where "_s + tickets.condition() + u") pairs where id1%2=1"_s;
}

TStockPrint::TStockPrint(TDataMod &dataModule, const current &session, QObject *parent)
    : QObject(parent), m_dataModule(dataModule), m_session(session)
{}

TStockPrint::~TStockPrint()
{
    finish();
}

TReport *TStockPrint::load(const QString &fileName, const QString &heading)
{
    TReport *report = m_dataModule.AgencyReports;
    report->LoadFromFile(fileName); // throws naming a missing file: nothing is printed
    setMemo(*report, u"companymemo"_s, m_session.companyname);
    setMemo(*report, u"titlememo"_s, heading);
    setMemo(*report, u"hdatememo"_s, curdate(*m_dataModule.query));
    return report;
}

TReport *TStockPrint::prepareRemaining(TRowSource *list, const QString &heading)
{
    TReport *report = load(remainingTemplate(m_session.apppath), heading);
    m_offered = QString::fromUtf16(kRemainingDataset);
    report->addDataset(m_offered, list);
    setMemo(*report, u"countmemo"_s, QString::number(list->active() ? list->recordCount() : 0));
    return report;
}

TReport *TStockPrint::prepareCompact(const RemainingTickets &tickets, const QString &heading)
{
    TReport *report = load(compactRemainingTemplate(m_session.apppath), heading);
    createTickbackdb(*m_dataModule.CommandTmp);
    m_compactTable = true;
    m_dataModule.CommandTmp->execute(compactLinesSql(tickets), tickets.params());
    TDataSet *lines = m_dataModule.queryTmp;
    lines->close();
    lines->clearParams();
    lines->setSQL(u"select *from #Ticketdb order by id1"_s);
    lines->open();
    // The last line's last position is the number of tickets.
    qint64 count = 0;
    if (!lines->isEmpty()) {
        lines->last();
        const QVariant second = lines->fieldByName(u"id2"_s);
        count = (second.isNull() ? lines->fieldByName(u"id1"_s) : second).toLongLong();
        lines->first();
    }
    setMemo(*report, u"countmemo"_s, QString::number(count));
    // The data module offers queryTmp as frdatasetTmp; offered again, in case it was taken.
    report->addDataset(QString::fromUtf16(kCompactDataset), lines);
    return report;
}

TReport *TStockPrint::prepareMovements(StockParty party, TRowSource *movements,
                                       const QString &heading)
{
    TReport *report = load(movementTemplate(m_session.apppath, party), heading);
    m_offered = movementDataset(party);
    report->addDataset(m_offered, movements);
    return report;
}

void TStockPrint::finish()
{
    TReport *report = m_dataModule.AgencyReports;
    if (!m_offered.isEmpty() && report)
        report->removeDataset(m_offered);
    m_offered.clear();
    if (m_compactTable) {
        m_compactTable = false;
        m_dataModule.queryTmp->close();
        deleteTickbackdb(*m_dataModule.CommandTmp);
    }
}
