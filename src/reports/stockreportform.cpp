/*
 * Shows a stock report as three linked lists, where the kinds follow the current party and the
 * movements follow the current kind. The constructor builds the data sets, grids, menus and the
 * hidden detail window; the party sums are read on the first show, and the master links carry the
 * current row on to the other two lists. A pop-up entry turns the current rows into a
 * RemainingTickets value, which fills and titles the detail window. Printing takes the heading and
 * the movement list as they stand at that moment. Opening, detail, printing and sorting each run
 * inside runReportStep.
 */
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
// A party's detail window spans 10 to 510 across and a kind's starts at 510, so the two places
// meet without overlapping.
constexpr int detailLeftOfKind = 510;
constexpr int detailWidth = 500;
constexpr int detailHeight = 700;

// One pop-up entry as constant data: the action's object name, its caption and the tickets it asks
// for.
struct PopupEntry
{
    const char *name;
    const char16_t *caption;
    RemainingScope scope;
};

// The popup helper in the constructor takes arrays of exactly three entries, and the actions are
// looked up there again by these names, so a renamed entry must be renamed in both places.
const PopupEntry partyEntries[] = {{"N1", u"ريز مانده", RemainingScope::All},
                                   {"N2", u"ريز مانده خام", RemainingScope::Unsold},
                                   {"N3", u"ريز مانده فروش رفته", RemainingScope::Sold}};
const PopupEntry kindEntries[] = {{"N4", u"ريز مانده", RemainingScope::All},
                                  {"N5", u"ريز مانده خام", RemainingScope::Unsold},
                                  {"N6", u"ريز مانده فروش رفته", RemainingScope::Sold}};

} // namespace

// The order matters: each data set needs its master made before it, the grids need their data
// sets, and the pop-up menus need the grids.
TStockReportForm::TStockReportForm(const WindowContext &context, StockParty party,
                                   const QString &name, const TStockReportLayout &layout,
                                   const DetailFactory &detail, QWidget *owner)
    : TListWindow(owner), m_context(context), m_party(party), m_layout(layout)
{
    setObjectName(name);
    TConnection *connection = m_context.connection();

    // The detail window exists before any list is read: every pop-up entry finds it.
    m_detail = detail(m_context, this);
    m_detail->hide();

    parties = new TPagedDataSet(connection, this);
    parties->setObjectName(u"DataSet1"_s);
    kinds = new TDataSet(connection, this);
    kinds->setObjectName(u"DataSet2"_s);
    setKindSums(*kinds, party);
    // The kinds' statement has a parameter named after the party's code column, and the current
    // party row supplies it.
    kinds->setMaster(parties);
    movements = new TPagedDataSet(connection, this);
    movements->setObjectName(u"DataSet3"_s);
    setMovementList(*movements, party);
    // A kinds row carries the party's code as well as Tkind, the two parameters of the movements'
    // filter, so kinds alone can be the master.
    movements->setMaster(kinds);

    menus = new QMenuBar(this);
    menus->setObjectName(u"MainMenu1"_s);
    QMenu *print = menus->addMenu(u"چاپ"_s);
    printMovementsAction = print->addAction(layout.printCaption);
    printMovementsAction->setObjectName(u"N12"_s);
    connect(printMovementsAction, &QAction::triggered, this, &TStockReportForm::printMovements);

    headingPanel = new TCaptionPanel(u"Panel1"_s, this);
    headingPanel->setMinimumHeight(36);

    partyPanel = new QFrame(this);
    partyPanel->setObjectName(u"Panel2"_s);
    partyPanel->setFixedWidth(510);
    auto *right = new QVBoxLayout(partyPanel);
    right->setContentsMargins(0, 0, 0, 0);
    partyGrid = grid(u"DBGrid1"_s, layout.parties, parties);
    right->addWidget(partyGrid);

    kindPanel = new QFrame(this);
    kindPanel->setObjectName(u"Panel3"_s);
    auto *left = new QVBoxLayout(kindPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    kindGrid = grid(u"DBGrid2"_s, layout.kinds, kinds);
    kindGrid->setFixedHeight(192);
    left->addWidget(kindGrid);
    movementGrid = grid(u"DBGrid3"_s, layout.movements, movements);
    left->addWidget(movementGrid, 1);

    // Builds the pop-up menu of one grid. perKind decides whether its entries ask for the whole
    // party or only for the current kind.
    const auto popup = [this](const QString &menuName, const PopupEntry(&entries)[3],
                              QTableView *onGrid, bool perKind) {
        auto *menu = new QMenu(this);
        menu->setObjectName(menuName);
        for (const PopupEntry &entry : entries) {
            // Puts a separator before every entry but the first.
            if (menu->actions().size() > 0)
                menu->addSeparator();
            QAction *action = menu->addAction(QString::fromUtf16(entry.caption));
            action->setObjectName(QLatin1String(entry.name));
            // Copied by value into the connection, because the action fires long after this loop
            // has ended.
            const RemainingScope scope = entry.scope;
            connect(action, &QAction::triggered, this,
                    [this, scope, perKind] { openDetail(scope, perKind); });
        }
        offerExportIn(menu, onGrid);
        // With this policy the grid emits customContextMenuRequested instead of handling the
        // request itself. The point comes in viewport coordinates, so it is mapped from the
        // viewport, not from the grid, which also holds the headers.
        onGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(
            onGrid, &QWidget::customContextMenuRequested, menu,
            [menu, onGrid](const QPoint &at) { menu->popup(onGrid->viewport()->mapToGlobal(at)); });
        return menu;
    };
    partyMenu = popup(u"PopupMenu1"_s, partyEntries, partyGrid, false);
    kindMenu = popup(u"PopupMenu2"_s, kindEntries, kindGrid, true);
    // The names are those given in the entry tables; a name that does not match would leave a null
    // pointer here.
    partyRemainingAction = partyMenu->findChild<QAction *>(u"N1"_s);
    partyUnsoldAction = partyMenu->findChild<QAction *>(u"N2"_s);
    partySoldAction = partyMenu->findChild<QAction *>(u"N3"_s);
    kindRemainingAction = kindMenu->findChild<QAction *>(u"N4"_s);
    kindUnsoldAction = kindMenu->findChild<QAction *>(u"N5"_s);
    kindSoldAction = kindMenu->findChild<QAction *>(u"N6"_s);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);

    auto *lists = new QHBoxLayout;
    lists->setSpacing(4);
    lists->addWidget(partyPanel); // first in a right-to-left row: on the right
    // The stretch gives this side all the width left over by the fixed party panel.
    lists->addWidget(kindPanel, 1);
    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(4, 0, 4, 0);
    layoutBox->setSpacing(4);
    layoutBox->setMenuBar(menus);
    layoutBox->addWidget(headingPanel);
    layoutBox->addLayout(lists, 1);
    layoutBox->addWidget(statusBar);

    // The heading names the party the user stands on.
    connect(parties, &TRowSource::currentChanged, this, [this] {
        // Without a current row the caption is emptied, so the name of an earlier party does not
        // stay. printMovements takes its heading from this caption.
        guarded([this] {
            headingPanel->setCaption(
                parties->recNo() > 0 ? reportHeading(parties->fieldByName(u"custname"_s).toString())
                                     : QString());
        });
    });

    // Only a starting size: the first show fits the window to the screen.
    resize(1016, 728);
}

TStockReportForm::~TStockReportForm() = default;

// The rows come in as a TRowSource, so the paged lists and the plain kinds list are set up in the
// same way.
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

// Errors are passed on to the caller; showEvent therefore calls this inside runReportStep.
void TStockReportForm::openLists()
{
    // The kinds and movements re-open on the party the list stands on (setMaster).
    openPartySums(*parties, m_party);
}

// Qt sends a show event at each showing, but the placing, titling and reading belong to the first
// one only.
void TStockReportForm::showEvent(QShowEvent *event)
{
    TListWindow::showEvent(event);
    if (m_shown)
        return;
    // Set before the work starts, so a show event arriving during it returns at the test above.
    m_shown = true;
    // The window takes the screen's work area, its title bar included.
    fillScreen(this);
    setWindowTitle(m_context.caption(m_layout.title));
    runReportStep([this] { openLists(); });
    partyGrid->setFocus(Qt::TabFocusReason);
}

void TStockReportForm::closeEvent(QCloseEvent *event)
{
    m_detail->close();
    parties->close(); // its details close with it
    TListWindow::closeEvent(event);
}

// Empty stands for no current party, and openDetail then does nothing. The activity test comes
// first, so a closed list is not asked for its row.
QString TStockReportForm::currentParty() const
{
    if (!parties->active() || parties->recNo() < 1)
        return {};
    return parties->fieldByName(partyField(m_party)).toString();
}

QString TStockReportForm::currentKind() const
{
    if (!kinds->active() || kinds->recNo() < 1)
        return {};
    return kinds->fieldByName(u"Tkind"_s).toString();
}

// A step of its own, so a derived window can fill the detail list without the titling and placing
// of openDetail.
void TStockReportForm::fillDetail(const RemainingTickets &tickets)
{
    m_detail->fill(tickets);
}

// Builds the ticket selection from the current rows. For an agency's kind with scope Unsold,
// RemainingTickets::condition tests custcode, leaves out the agency's own tickets, and adds
// Tkind=:kind and waysold=0.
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
        // For a party entry the kind stays empty, which drops both the kind test from the
        // condition and the kind's name from the heading.
        if (perKind) {
            tickets.kind = currentKind();
            if (tickets.kind.isEmpty())
                return;
            kindName = kinds->fieldByName(u"custname"_s).toString();
        }
        // Titled from the party the user asked about, whatever the list holds.
        const QString partyName = parties->fieldByName(u"custname"_s).toString();
        m_detail->setHeading(remainingHeading(tickets, partyName, kindName));
        // If the read throws, the lines below are not reached, so a hidden detail window stays
        // hidden.
        fillDetail(tickets);
        m_detail->placeAt(perKind ? detailLeftOfKind : detailLeftOfParty, detailTop, detailWidth,
                          detailHeight);
        m_detail->show();
        // show() alone does not bring forward a window that is already open behind others.
        m_detail->raise();
        m_detail->activateWindow();
    });
}

// Adds the current kind's name to the party heading when there is one; otherwise the heading stays
// as the caption has it.
void TStockReportForm::printMovements()
{
    runReportStep([this] {
        QString heading = headingPanel->caption();
        if (kinds->active() && kinds->recNo() > 0)
            heading += u"  -  "_s + kinds->fieldByName(u"custname"_s).toString();
        // The destructor of print takes the movement list away from the shared report, also when
        // preparing throws, so print has to outlive the showing below.
        TStockPrint print(m_context.data(), m_context.session());
        showStockPrint(*print.prepareMovements(m_party, movements, heading), this);
    });
}

// The constructor does not connect the titles, so only a window that calls this sorts on clicks.
// Call it once: a second call would connect again, and one click would then sort twice.
void TStockReportForm::sortOnTitleClicks()
{
    for (QTableView *view : {partyGrid, kindGrid, movementGrid})
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, view](int column) { titleClick(view, column); });
}

// Repeated clicks on one column alternate: from no sort, sl gives "sl ASC", then "sl DESC", then
// "sl ASC" again.
void TStockReportForm::titleClick(QTableView *view, int column)
{
    runReportStep([this, view, column] {
        auto *model = qobject_cast<TDataSetModel *>(view->model());
        if (!model)
            return;
        const QString field = model->fieldNameOf(column);
        // A column without a field name cannot be sorted, so the click is ignored.
        if (field.isEmpty())
            return;
        // The sort is set on the data set behind the model, so the list itself is reordered and
        // not just the view.
        TRowSource *rows = model->dataSet();
        rows->setSort(nextTitleSort(rows->sort(), field));
        view->setFocus(Qt::MouseFocusReason);
    });
}
