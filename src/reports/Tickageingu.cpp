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

TTickageingform *Tickageingform = nullptr;

namespace {

// The list's band columns start here (after the code and the name).
constexpr int kFirstBandColumn = 2;

} // namespace

TTickageingform::TTickageingform(QWidget *owner) : TListWindow(owner)
{
    Tickageingform = this;
    setObjectName(u"Tickageingform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    TConnection *connection = DataMod ? DataMod->MainConnection : nullptr;
    DataSet1 = new TDataSet(connection, this);
    DataSet1->setObjectName(u"DataSet1"_s);
    DataSet2 = new TPagedDataSet(connection, this);
    DataSet2->setObjectName(u"DataSet2"_s);
    setAgeingTickets(*DataSet2, QString(), -1, u"1400/01/01"_s);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(u"MainMenu1"_s);
    QMenu *print = MainMenu1->addMenu(u"چاپ"_s);
    N1 = print->addAction(u"چاپ فهرست سن بليت ها"_s);
    N1->setObjectName(u"N1"_s);
    N2 = print->addAction(u"چاپ ريز بليت هاي انتخاب شده"_s);
    N2->setObjectName(u"N2"_s);
    connect(N1, &QAction::triggered, this, &TTickageingform::N1Click);
    connect(N2, &QAction::triggered, this, &TTickageingform::N2Click);
    print->addSeparator();
    addExportActions(print, this, [this] { return DBGrid1; });

    Panel1 = new TCaptionPanel(u"Panel1"_s, this);
    Panel1->setCaption(u"سن بليت هاي نزد آژانس ها (روز از تاريخ ارسال)"_s);
    DBGrid1 = makeGrid(this, u"DBGrid1"_s, Selection::Cell, RowColours{});
    setGridColour(DBGrid1, stripedrows::evenColour);
    DataSet1->openRows(ageingFields(), {});
    showRows(DBGrid1, DataSet1,
             {{u"custcode"_s, u"آژانس"_s, 70, true},
              {u"custname"_s, u"نام آژانس"_s, 230, false},
              {u"band0"_s, ageBandName(abUpTo30), 100, true},
              {u"band1"_s, ageBandName(abUpTo90), 100, true},
              {u"band2"_s, ageBandName(abUpTo180), 100, true},
              {u"band3"_s, ageBandName(abOver180), 110, true},
              {u"unknown"_s, ageBandName(abUnknown), 110, true},
              {u"total"_s, u"مانده"_s, 90, true}});
    offerExport(DBGrid1);

    Panel2 = new TCaptionPanel(u"Panel2"_s, this);
    DBGrid2 = makeGrid(this, u"DBGrid2"_s, Selection::SingleRow, std::nullopt);
    setGridColour(DBGrid2, Qt::white);
    showRows(DBGrid2, DataSet2,
             {{u"Ticknum"_s, u"شماره بليت"_s, 130, true},
              {u"Tkind"_s, u"نوع"_s, 60, true},
              {u"Tickercode"_s, u"صاحب امتياز"_s, 90, true},
              {u"artdate"_s, u"تاريخ ارسال"_s, 100, true},
              {u"serialid"_s, u"شماره حرکت"_s, 90, true},
              {u"void"_s, u"ابطال"_s, 50, true},
              {u"waysold"_s, u"فروش"_s, 60, true}});
    widenSerialColumns(DBGrid2);
    offerExport(DBGrid2);

    StatusBar1 = makeStatusBar(this, u"StatusBar1"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 3);
    layout->addWidget(Panel2);
    layout->addWidget(DBGrid2, 2);
    layout->addWidget(StatusBar1);

    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { picked(); });
    watchKeys();
    designScreenSize(QSize(1100, 690));
}

TTickageingform::~TTickageingform()
{
    if (Tickageingform == this)
        Tickageingform = nullptr;
}

void TTickageingform::formShow()
{
    setWindowTitle(formcaption(u"سن بليت هاي نزد آژانس ها"_s));
    guarded([this] { openageing(); });
}

void TTickageingform::openageing()
{
    m_today = curdate();
    const QList<AgencyAgeing> ageing =
        readTicketAgeing(DataMod->MainConnection, cur.companycode, m_today);
    DataSet1->openRows(ageingFields(), ageingRows(ageing));
    qint64 total = 0;
    for (const AgencyAgeing &a : ageing)
        total += a.total();
    showStatusText(this, u"%1 آژانس، %2 بليت، تا تاريخ %3"_s.arg(
                             countText(ageing.size()), countText(total), ltrIsolated(m_today)));
    if (DataSet1->recordCount() > 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, kFirstBandColumn));
    else
        DataSet2->close();
}

void TTickageingform::picked()
{
    const QModelIndex at = DBGrid1->currentIndex();
    if (!at.isValid() || DataSet1->recNo() < 1)
        return;
    const int column = at.column() - kFirstBandColumn;
    m_band = column >= 0 && column < abBandCount ? column : -1;
    m_agency = DataSet1->fieldByName(u"custcode"_s).toString();
    guarded([this] { openTickets(); });
}

void TTickageingform::openTickets()
{
    setAgeingTickets(*DataSet2, m_agency, m_band, m_today);
    DataSet2->open();
    Panel2->setCaption(
        ageingTicketsHeading(DataSet1->fieldByName(u"custname"_s).toString(), m_band) +
        u"  (%1 بليت)"_s.arg(DataSet2->recordCount()));
}

void TTickageingform::N1Click()
{
    TReport report;
    try {
        fillAgeingReport(report, *DataSet1, cur.apppath, cur.companyname, curdate());
        ShowReport(report, this);
    } catch (const ReportError &e) {
        ShowMessage(e.message());
    }
}

void TTickageingform::N2Click()
{
    if (!DataSet2->active()) {
        ShowMessage(u"آژانسي انتخاب نشده است"_s);
        return;
    }
    runReportStep([this] {
        TStockPrint print(DataMod);
        showStockPrint(*print.prepareRemaining(DataSet2, Panel2->caption()), this);
    });
}

void TTickageingform::closeEvent(QCloseEvent *event)
{
    DataSet1->close();
    DataSet2->close();
    TListWindow::closeEvent(event);
}
