#include "reports/stockreportform.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "export/exportmenu.h"
#include "reports/stockprints.h"
#include "reports/ticketdetailform.h"
#include "widgets/dialogprompt.h"
#include "widgets/screenfit.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The lists' own background; their rows are striped in the report windows' colours.
const QColor gridColour{255, 255, 223};

// Where the detail window goes: a party's tickets over the left of the screen (over the kinds
// and movements), a kind's over the right (over the parties).
constexpr int detailTop = 15;
constexpr int detailLeftOfParty = 10;
constexpr int detailLeftOfKind = 510;
constexpr int detailWidth = 500;
constexpr int detailHeight = 700;

struct PopupEntry
{
    const char *name;
    const char16_t *caption;
    RemainingScope scope;
};

const PopupEntry partyEntries[] = {{"N1", u"ريز مانده", RemainingScope::All},
                                   {"N2", u"ريز مانده خام", RemainingScope::Unsold},
                                   {"N3", u"ريز مانده فروش رفته", RemainingScope::Sold}};
const PopupEntry kindEntries[] = {{"N4", u"ريز مانده", RemainingScope::All},
                                  {"N5", u"ريز مانده خام", RemainingScope::Unsold},
                                  {"N6", u"ريز مانده فروش رفته", RemainingScope::Sold}};

} // namespace

TStockReportForm::TStockReportForm(StockParty party, const QString &name,
                                   const TStockReportLayout &layout, const DetailFactory &detail,
                                   QWidget *owner)
    : TListWindow(owner), m_party(party), m_layout(layout)
{
    setObjectName(name);
    TConnection *connection = DataMod ? DataMod->MainConnection : nullptr;

    // The detail window exists before any list is read: every pop-up entry finds it.
    m_detail = detail(this);
    m_detail->hide();

    DataSet1 = new TDataSet(connection, this);
    DataSet1->setObjectName(u"DataSet1"_s);
    DataSet2 = new TDataSet(connection, this);
    DataSet2->setObjectName(u"DataSet2"_s);
    setKindSums(*DataSet2, party);
    DataSet2->setMaster(DataSet1);
    DataSet3 = new TPagedDataSet(connection, this);
    DataSet3->setObjectName(u"DataSet3"_s);
    setMovementList(*DataSet3, party);
    DataSet3->setMaster(DataSet2);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(u"MainMenu1"_s);
    QMenu *print = MainMenu1->addMenu(u"چاپ"_s);
    N12 = print->addAction(layout.printCaption);
    N12->setObjectName(u"N12"_s);
    connect(N12, &QAction::triggered, this, &TStockReportForm::N12Click);

    Panel1 = new TCaptionPanel(u"Panel1"_s, this);
    Panel1->setMinimumHeight(36);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(u"Panel2"_s);
    Panel2->setFixedWidth(510);
    auto *right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = grid(u"DBGrid1"_s, layout.parties, DataSet1);
    right->addWidget(DBGrid1);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(u"Panel3"_s);
    auto *left = new QVBoxLayout(Panel3);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    DBGrid2 = grid(u"DBGrid2"_s, layout.kinds, DataSet2);
    DBGrid2->setFixedHeight(192);
    left->addWidget(DBGrid2);
    DBGrid3 = grid(u"DBGrid3"_s, layout.movements, DataSet3);
    left->addWidget(DBGrid3, 1);

    const auto popup = [this](const QString &menuName, const PopupEntry(&entries)[3],
                              QTableView *onGrid, bool perKind) {
        auto *menu = new QMenu(this);
        menu->setObjectName(menuName);
        for (const PopupEntry &entry : entries) {
            if (menu->actions().size() > 0)
                menu->addSeparator();
            QAction *action = menu->addAction(QString::fromUtf16(entry.caption));
            action->setObjectName(QLatin1String(entry.name));
            const RemainingScope scope = entry.scope;
            connect(action, &QAction::triggered, this,
                    [this, scope, perKind] { openDetail(scope, perKind); });
        }
        offerExportIn(menu, onGrid);
        onGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(
            onGrid, &QWidget::customContextMenuRequested, menu,
            [menu, onGrid](const QPoint &at) { menu->popup(onGrid->viewport()->mapToGlobal(at)); });
        return menu;
    };
    PopupMenu1 = popup(u"PopupMenu1"_s, partyEntries, DBGrid1, false);
    PopupMenu2 = popup(u"PopupMenu2"_s, kindEntries, DBGrid2, true);
    N1 = PopupMenu1->findChild<QAction *>(u"N1"_s);
    N2 = PopupMenu1->findChild<QAction *>(u"N2"_s);
    N3 = PopupMenu1->findChild<QAction *>(u"N3"_s);
    N4 = PopupMenu2->findChild<QAction *>(u"N4"_s);
    N5 = PopupMenu2->findChild<QAction *>(u"N5"_s);
    N6 = PopupMenu2->findChild<QAction *>(u"N6"_s);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);

    auto *lists = new QHBoxLayout;
    lists->setSpacing(4);
    lists->addWidget(Panel2); // first in a right-to-left row: on the right
    lists->addWidget(Panel3, 1);
    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(4, 0, 4, 0);
    layoutBox->setSpacing(4);
    layoutBox->setMenuBar(MainMenu1);
    layoutBox->addWidget(Panel1);
    layoutBox->addLayout(lists, 1);
    layoutBox->addWidget(StatusBar1);

    // The heading names the party the user stands on.
    connect(DataSet1, &TRowSource::currentChanged, this, [this] {
        guarded([this] {
            Panel1->setCaption(DataSet1->recNo() > 0
                                   ? reportHeading(DataSet1->fieldByName(u"custname"_s).toString())
                                   : QString());
        });
    });

    resize(1016, 728);
}

TStockReportForm::~TStockReportForm() = default;

QTableView *TStockReportForm::grid(const QString &name, const QList<TGridColumn> &columns,
                                   TRowSource *rows)
{
    QTableView *view = makeGrid(this, name, Selection::SingleRow, RowColours{},
                                StripedRowDelegate::Highlight::SelectedOrCurrentRow);
    setGridColour(view, gridColour);
    showRows(view, rows, columns);
    widenSerialColumns(view);
    // No title click sorts the grid's model: a report that sorts asks its list (titleClick).
    view->horizontalHeader()->setSortIndicatorShown(false);
    return view;
}

void TStockReportForm::opentables()
{
    // The kinds and movements re-open on the party the list stands on (setMaster).
    openPartySums(*DataSet1, m_party);
}

void TStockReportForm::showEvent(QShowEvent *event)
{
    TListWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The window takes the screen's work area, its title bar included.
    fillScreen(this);
    setWindowTitle(formcaption(m_layout.title));
    runReportStep([this] { opentables(); });
    DBGrid1->setFocus(Qt::TabFocusReason);
}

void TStockReportForm::closeEvent(QCloseEvent *event)
{
    m_detail->close();
    DataSet1->close(); // its details close with it
    TListWindow::closeEvent(event);
}

QString TStockReportForm::currentParty() const
{
    if (!DataSet1->active() || DataSet1->recNo() < 1)
        return {};
    return DataSet1->fieldByName(partyField(m_party)).toString();
}

QString TStockReportForm::currentKind() const
{
    if (!DataSet2->active() || DataSet2->recNo() < 1)
        return {};
    return DataSet2->fieldByName(u"Tkind"_s).toString();
}

void TStockReportForm::fillDetail(const RemainingTickets &tickets)
{
    m_detail->fill(tickets);
}

void TStockReportForm::openDetail(RemainingScope scope, bool perKind)
{
    runReportStep([this, scope, perKind] {
        RemainingTickets tickets;
        tickets.party = m_party;
        tickets.code = currentParty();
        tickets.scope = scope;
        if (tickets.code.isEmpty())
            return; // no party listed: nothing to show
        QString kindName;
        if (perKind) {
            tickets.kind = currentKind();
            if (tickets.kind.isEmpty())
                return;
            kindName = DataSet2->fieldByName(u"custname"_s).toString();
        }
        // Titled from the party the user asked about, whatever the list holds.
        const QString partyName = DataSet1->fieldByName(u"custname"_s).toString();
        m_detail->setHeading(remainingHeading(tickets, partyName, kindName));
        fillDetail(tickets);
        m_detail->placeAt(perKind ? detailLeftOfKind : detailLeftOfParty, detailTop, detailWidth,
                          detailHeight);
        m_detail->show();
        m_detail->raise();
        m_detail->activateWindow();
    });
}

void TStockReportForm::N12Click()
{
    runReportStep([this] {
        QString heading = Panel1->caption();
        if (DataSet2->active() && DataSet2->recNo() > 0)
            heading += u"  -  "_s + DataSet2->fieldByName(u"custname"_s).toString();
        TStockPrint print(DataMod);
        showStockPrint(*print.prepareMovements(m_party, DataSet3, heading), this);
    });
}

void TStockReportForm::sortOnTitleClicks()
{
    for (QTableView *view : {DBGrid1, DBGrid2, DBGrid3})
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, view](int column) { titleClick(view, column); });
}

void TStockReportForm::titleClick(QTableView *view, int column)
{
    runReportStep([this, view, column] {
        auto *model = qobject_cast<TDataSetModel *>(view->model());
        if (!model)
            return;
        const QString field = model->fieldNameOf(column);
        if (field.isEmpty())
            return;
        TRowSource *rows = model->dataSet();
        rows->setSort(nextTitleSort(rows->sort(), field));
        view->setFocus(Qt::MouseFocusReason);
    });
}
