#pragma once

#include "reports/stockreports.h"

#include <QObject>
#include <QString>

class TDataMod;
struct current;
class TReport;
class TRowSource;

// The templates of the stock reports' prints, under the program folder.
QString remainingTemplate(const QString &apppath);        // standard list of remaining tickets
QString compactRemainingTemplate(const QString &apppath); // two tickets to a line
QString movementTemplate(const QString &apppath, StockParty party);

// The report dataset names the templates read.
inline constexpr char16_t kRemainingDataset[] = u"frTickbackDataset";
inline constexpr char16_t kCompactDataset[] = u"frdatasetTmp";
QString movementDataset(StockParty party); // "frTickrevdb" / "frTickerrevdb"

// One print of a stock report's list through the data module's report component, headed with
// the session's company and the server's date. The template is loaded first: a missing one ends the
// print (ReportError naming the file) before anything is read or written. The lists offered to the
// report are taken away and the compact print's temporary table dropped by finish() or, at the
// latest, by the destructor.
class TStockPrint : public QObject
{
    Q_OBJECT

public:
    TStockPrint(TDataMod &dataModule, const current &session, QObject *parent = nullptr);
    ~TStockPrint() override;

    // The standard print of a detail list: the list as it stands, one line per ticket, titled
    // with the heading and today's date.
    TReport *prepareRemaining(TRowSource *list, const QString &heading);
    // The compact print: the same tickets two to a line, written into #Ticketdb by one
    // set-based statement in the list's order (positions 1 and 2, 3 and 4, ...; the last line
    // of an odd list has one ticket). Throws DbError or ReportError.
    TReport *prepareCompact(const RemainingTickets &tickets, const QString &heading);
    // The movement list of a report window's current party and kind.
    TReport *prepareMovements(StockParty party, TRowSource *movements, const QString &heading);

    void finish();

private:
    TReport *load(const QString &fileName, const QString &heading);

    TDataMod &m_dataModule;
    const current &m_session;
    QString m_offered; // the dataset name this print offered
    bool m_compactTable = false;
};

// The statement that writes a compact print's lines into #Ticketdb (exposed for tests).
QString compactLinesSql(const RemainingTickets &tickets);
