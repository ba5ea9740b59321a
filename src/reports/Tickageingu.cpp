/*
 * Counts per agency the tickets it holds in each age band and lists below them the tickets behind
 * the current cell. Opening the window reads the ageing for one fixed day; moving the cell in the
 * upper grid then sets the agency and band, and these with the day decide what the lower list
 * reads. The upper list therefore has to be filled first.
 */
#include "reports/Tickageingu.h"

#include "base/datau.h"
#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"
#include "export/exportmenu.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "printing/reportpreview.h"
#include "reports/reportwindows.h"
#include "reports/stockprints.h"
#include "widgets/dialogprompt.h"
#include "widgets/statustext.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The list's band columns start here (after the code and the name).
constexpr int kFirstBandColumn = 2;

} // namespace

TTickageingform::TTickageingform(const WindowContext &context, QWidget *owner)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"Tickageingform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    TConnection *connection = m_context.connection();
    agencies = new TDataSet(connection, this);
    agencies->setObjectName(u"DataSet1"_s);
    tickets = new TPagedDataSet(connection, this);
    tickets->setObjectName(u"DataSet2"_s);
    // Placeholder conditions only, as the set is not opened here: openTickets puts the picked
    // agency, band and day in their place first.
    setAgeingTickets(*tickets, QString(), -1, u"1400/01/01"_s);

    menus = new QMenuBar(this);
    menus->setObjectName(u"MainMenu1"_s);
    QMenu *print = menus->addMenu(u"چاپ"_s);
    printAgeingAction = print->addAction(u"چاپ فهرست سن بليت ها"_s);
    printAgeingAction->setObjectName(u"N1"_s);
    printTicketsAction = print->addAction(u"چاپ ريز بليت هاي انتخاب شده"_s);
    printTicketsAction->setObjectName(u"N2"_s);
    connect(printAgeingAction, &QAction::triggered, this, &TTickageingform::printAgeing);
    connect(printTicketsAction, &QAction::triggered, this, &TTickageingform::printTickets);
    print->addSeparator();
    // ageingGrid is still null at this point, so the export actions get a function that reads the
    // member when called, not its present value.
    addExportActions(print, this, [this] { return ageingGrid; });

    ageingPanel = new TCaptionPanel(u"Panel1"_s, this);
    ageingPanel->setCaption(u"سن بليت هاي نزد آژانس ها (روز از تاريخ ارسال)"_s);
    ageingGrid = makeGrid(this, u"DBGrid1"_s, Selection::Cell, RowColours{});
    setGridColour(ageingGrid, stripedrows::evenColour);
    agencies->openRows(ageingFields(), {});
    // The band columns must stay together, in band order and from kFirstBandColumn on: picked()
    // works out the band from the column's position, not from its field name.
    showRows(ageingGrid, agencies,
             {{u"custcode"_s, u"آژانس"_s, 70, true},
              {u"custname"_s, u"نام آژانس"_s, 230, false},
              {u"band0"_s, ageBandName(abUpTo30), 100, true},
              {u"band1"_s, ageBandName(abUpTo90), 100, true},
              {u"band2"_s, ageBandName(abUpTo180), 100, true},
              {u"band3"_s, ageBandName(abOver180), 110, true},
              {u"unknown"_s, ageBandName(abUnknown), 110, true},
              {u"total"_s, u"مانده"_s, 90, true}});
    offerExport(ageingGrid);

    ticketPanel = new TCaptionPanel(u"Panel2"_s, this);
    ticketGrid = makeGrid(this, u"DBGrid2"_s, Selection::SingleRow, std::nullopt);
    setGridColour(ticketGrid, Qt::white);
    showRows(ticketGrid, tickets,
             {{u"Ticknum"_s, u"شماره بليت"_s, 130, true},
              {u"Tkind"_s, u"نوع"_s, 60, true},
              {u"Tickercode"_s, u"صاحب امتياز"_s, 90, true},
              {u"artdate"_s, u"تاريخ ارسال"_s, 100, true},
              {u"serialid"_s, u"شماره حرکت"_s, 90, true},
              {u"void"_s, u"ابطال"_s, 50, true},
              {u"waysold"_s, u"فروش"_s, 60, true}});
    widenSerialColumns(ticketGrid);
    offerExport(ticketGrid);

    statusBar = makeStatusBar(this, u"StatusBar1"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setMenuBar(menus);
    layout->addWidget(ageingPanel);
    layout->addWidget(ageingGrid, 3);
    layout->addWidget(ticketPanel);
    layout->addWidget(ticketGrid, 2);
    layout->addWidget(statusBar);

    // A view gets a new selection model when a model is set on it, so this comes after showRows.
    // currentChanged also reports a move sideways in the same row, which matters because the
    // column picks the band.
    connect(ageingGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { picked(); });
    watchKeys();
    designScreenSize(QSize(1100, 690));
}

TTickageingform::~TTickageingform() = default;

void TTickageingform::formShow()
{
    setWindowTitle(m_context.caption(u"سن بليت هاي نزد آژانس ها"_s));
    guarded([this] { openAgeing(); });
}

void TTickageingform::openAgeing()
{
    // Kept in a member so that tickets opened later are aged against the same day as the counts
    // above them, even if the date changes meanwhile.
    m_today = m_context.today();
    const QList<AgencyAgeing> ageing =
        readTicketAgeing(m_context.connection(), m_context.session().companycode, m_today);
    agencies->openRows(ageingFields(), ageingRows(ageing));
    qint64 total = 0;
    for (const AgencyAgeing &a : ageing)
        total += a.total();
    showStatusText(this, u"%1 آژانس، %2 بليت، تا تاريخ %3"_s.arg(
                             countText(ageing.size()), countText(total), ltrIsolated(m_today)));
    // Moving to the first agency's first band column makes currentChanged call picked(), which
    // opens the tickets. With no agencies there is nothing to pick, so the lower list is closed.
    if (agencies->recordCount() > 0)
        ageingGrid->setCurrentIndex(ageingGrid->model()->index(0, kFirstBandColumn));
    else
        tickets->close();
}

// Turns the current cell into an agency and a band and opens their tickets. The agency code comes
// from the data set's current record, the band from the grid's column; without a valid cell or
// record the former choice stays.
void TTickageingform::picked()
{
    const QModelIndex at = ageingGrid->currentIndex();
    if (!at.isValid() || agencies->recNo() < 1)
        return;
    // Column 3 gives 3 - 2 = 1, the second band. The code column gives 0 - 2 = -2, out of range,
    // so the band becomes -1 and the tickets of every band are listed.
    const int column = at.column() - kFirstBandColumn;
    m_band = column >= 0 && column < abBandCount ? column : -1;
    m_agency = agencies->fieldByName(u"custcode"_s).toString();
    guarded([this] { openTickets(); });
}

void TTickageingform::openTickets()
{
    setAgeingTickets(*tickets, m_agency, m_band, m_today);
    tickets->open();
    // The count is taken after open(), so it belongs to the new rows. printTickets passes this
    // caption on as its heading.
    ticketPanel->setCaption(
        ageingTicketsHeading(agencies->fieldByName(u"custname"_s).toString(), m_band) +
        u"  (%1 بليت)"_s.arg(tickets->recordCount()));
}

void TTickageingform::printAgeing()
{
    TReport report;
    try {
        fillAgeingReport(report, *agencies, m_context.session().apppath,
                         m_context.session().companyname, m_context.today());
        ShowReport(report, this);
    } catch (const ReportError &e) {
        ShowMessage(e.message());
    }
}

void TTickageingform::printTickets()
{
    if (!tickets->active()) {
        ShowMessage(u"آژانسي انتخاب نشده است"_s);
        return;
    }
    runReportStep([this] {
        TStockPrint print(m_context.data(), m_context.session());
        showStockPrint(*print.prepareRemaining(tickets, ticketPanel->caption()), this);
    });
}

void TTickageingform::closeEvent(QCloseEvent *event)
{
    agencies->close();
    tickets->close();
    TListWindow::closeEvent(event);
}
