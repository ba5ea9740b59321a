// The operations window's list: the filter lists above it (holder, agency, kind of movement),
// the grid, the filter and order the list is read with, and a title click's new order.
#include "stock/Tickdoneu.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/dialect.h"
#include "data/pageddataset.h"
#include "stock/movementlist.h"
#include "widgets/dialogprompt.h"
#include "widgets/formboxes.h"
#include "widgets/stripedrows.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Lays out the strip above the list. The holder and agency lists stay empty here until
// fillFilterLists reads their codes; the kind list is filled at once from movementKinds.
void TTickdoneform::buildTopPanel()
{
    topPanel = formboxes::makePanel(u"Panel1"_s, this);
    auto *row = new QHBoxLayout(topPanel);
    row->setContentsMargins(6, 4, 6, 4);

    auto *dateColumn = new QVBoxLayout;
    dateColumn->addWidget(formboxes::caption(u"تاريخ"_s, topPanel));
    dateBox = formboxes::makeDateBox(u"hdate"_s, topPanel);
    dateColumn->addWidget(dateBox);
    row->addLayout(dateColumn);
    row->addSpacing(16);

    auto *filters = new QGridLayout;
    filters->setVerticalSpacing(2);
    holderFilterBox = new QComboBox(topPanel);
    holderFilterBox->setObjectName(u"ComboBox1"_s);
    agencyFilterBox = new QComboBox(topPanel);
    agencyFilterBox->setObjectName(u"ComboBox2"_s);
    kindFilterBox = new QComboBox(topPanel);
    kindFilterBox->setObjectName(u"ComboBox3"_s);
    // Both lists also take typed text, which listFilter reads just like a picked item. NoInsert
    // keeps that text out of the items, so the blank item stays last; the clear button and the
    // loop at the end of fillFilterLists both count on that.
    for (QComboBox *box : {holderFilterBox, agencyFilterBox}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(100);
        // activated fires on the user's choice, not on setCurrentIndex, so refilling or clearing a
        // list in code does not re-read the movements.
        connect(box, &QComboBox::activated, this, &TTickdoneform::filterChosen);
    }
    for (const MovementKindInfo &kind : movementKinds())
        kindFilterBox->addItem(kind.filterItem);
    // The blank item sits one past the last kind and means no choice: listFilter adds a kind
    // condition only for an index where movementKindAt finds a kind.
    kindFilterBox->addItem(u" "_s);
    // No kind is chosen until the window has listed every movement.
    kindFilterBox->setCurrentIndex(-1);
    kindFilterBox->setMinimumWidth(100);
    connect(kindFilterBox, &QComboBox::activated, this, &TTickdoneform::filterChosen);
    filters->addWidget(formboxes::caption(u"صاحب امتياز"_s, topPanel), 0, 0);
    filters->addWidget(formboxes::caption(u"آژانس"_s, topPanel), 0, 1);
    filters->addWidget(formboxes::caption(u"نوع عمليات"_s, topPanel), 0, 2);
    filters->addWidget(holderFilterBox, 1, 0);
    filters->addWidget(agencyFilterBox, 1, 1);
    filters->addWidget(kindFilterBox, 1, 2);
    row->addLayout(filters);

    clearFilterButton = new QPushButton(u"حذف\nفيلتر"_s, topPanel);
    clearFilterButton->setObjectName(u"Button5"_s);
    clearFilterButton->setAutoDefault(false);
    clearFilterButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(clearFilterButton, &QPushButton::clicked, this, [this] {
        // The last item is the blank one: a list of three codes and the blank has a count of 4, so
        // index 3 is chosen. A list not filled yet has a count of 0 and gets -1, which is no
        // selection.
        for (QComboBox *box : {holderFilterBox, agencyFilterBox, kindFilterBox})
            box->setCurrentIndex(box->count() - 1);
        // Called by hand because setCurrentIndex emits no activated; the movements are read once
        // for all three lists.
        filterChosen();
    });
    row->addWidget(clearFilterButton);

    refreshFiltersButton = new QPushButton(u"بروزرساني فيلترها"_s, topPanel);
    refreshFiltersButton->setObjectName(u"Button6"_s);
    refreshFiltersButton->setAutoDefault(false);
    refreshFiltersButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(refreshFiltersButton, &QPushButton::clicked, this, [this] {
        showStatus({});
        guarded([this] {
            // The refill must come before the re-read, since openList hands on the
            // unlistedAgencies gathered here. It also empties the holder and agency choices, while
            // the kind filter stays in force.
            fillFilterLists();
            applyFilter(listOrder);
            movementGrid->setFocus(Qt::TabFocusReason);
        });
    });
    row->addWidget(refreshFiltersButton);
    row->addStretch(1);

    printReceiptButton = new QPushButton(u"چاپ رسيد"_s, topPanel);
    printReceiptButton->setObjectName(u"BitBtn1"_s);
    printReceiptButton->setAutoDefault(false);
    printReceiptButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    printReceiptButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(printReceiptButton, &QPushButton::clicked, this, &TTickdoneform::printReceipt);
    row->addWidget(printReceiptButton);

    voidTicketsButton = new QPushButton(u"ابطال بليت خام"_s, topPanel);
    voidTicketsButton->setObjectName(u"BitBtn2"_s);
    voidTicketsButton->setAutoDefault(false);
    voidTicketsButton->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    voidTicketsButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Triggers the menu's own action, so button and menu item open the same window. buildMenu must
    // have created the action before this runs.
    connect(voidTicketsButton, &QPushButton::clicked, voidTicketsAction, &QAction::trigger);
    row->addWidget(voidTicketsButton);
}

void TTickdoneform::buildGrid()
{
    movementGrid = makeGrid(this, u"dbGrid"_s, Selection::Rows, RowColours{},
                            StripedRowDelegate::Highlight::SelectedRows);
    setGridColour(movementGrid, stripedrows::evenColour);
    QList<TGridColumn> columns;
    // Grid columns follow the order of movementListColumns, and titleClick uses the clicked
    // section as an index into that same list; the two have to stay in step.
    for (const MovementListColumn &c : movementListColumns())
        columns.append({c.field, c.title, c.width, c.centred});
    // No setSortingEnabled: a title click re-reads the list in the database's order
    // (titleClick), never the model's own sort.
    m_model = showRows(movementGrid, movements, columns);
    connect(movementGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TTickdoneform::titleClick);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(u"Prog"_s);
    progressBar->setTextVisible(false);
    progressBar->setMaximumHeight(14);
    progressBar->hide();
}

// Joins the chosen filters into one condition. Holder and kind 2, for example, give
// "(Tickercode=:Tickercode)and(artkind=2)", with the holder's code in params. With nothing chosen,
// where stays empty. The codes may be typed text and so are bound as parameters; the kind is the
// program's own number and goes straight into the text.
TTickdoneform::FilterCondition TTickdoneform::listFilter() const
{
    FilterCondition c;
    const QString holder = holderFilterBox->currentText();
    const QString agency = agencyFilterBox->currentText();
    // Text has to sort after a single space to count as a choice, so the blank item sets no
    // condition.
    const bool byHolder = sortsAfter(holder, u" "_s);
    const bool byAgency = sortsAfter(agency, u" "_s);
    if (byHolder) {
        c.where = u"(Tickercode=:Tickercode)"_s;
        c.params.insert(u"Tickercode"_s, holder);
    }
    if (byAgency) {
        if (!c.where.isEmpty())
            c.where += u"and"_s;
        // custdb has a custcode column too, so the table is named to mean the movement's own
        // agency.
        c.where += u"(Tickserialdb.custcode=:custcode)"_s;
        c.params.insert(u"custcode"_s, agency);
    }
    if (const MovementKindInfo *kind = movementKindAt(kindFilterBox->currentIndex())) {
        const QString part = u"(artkind=%1)"_s.arg(int(kind->kind));
        c.where += c.where.isEmpty() ? part : u"and"_s + part;
    }
    return c;
}

void TTickdoneform::openList(const FilterCondition &where, const QString &order)
{
    movements->close();
    setMovementListFilter(*movements, where.where, where.params, unlistedAgencies);
    movements->setOrder(movementListOrder(order, m_context.connection()->dialect()));
    // Opened at its end, the cursor on the last row.
    movements->open(TPagedDataSet::OpenAt::Last);
    // Recorded only after the open has returned, so it describes rows that were really read;
    // titleClick compares against it.
    shownFilter = where;
}

// Reads the filter boxes afresh, then checks the picked movement against the newly opened list, so
// the open has to come first. A pickedArtid of 0 means nothing is picked and skips the check.
void TTickdoneform::applyFilter(const QString &order)
{
    BusyCursor busy;
    openList(listFilter(), order);
    // A picked movement that the list no longer shows is not the form's any more: delete and
    // the receipt would act on a row the user cannot see.
    if (pickedArtid > 0 && !movements->contains({{u"artid"_s, pickedArtid}}))
        clearForm();
}

void TTickdoneform::fillFilterLists()
{
    // This query object is shared with other lookups, such as the one in fillFromStock, so each
    // use closes it, drops old parameters and sets its own SQL.
    TDataSet *q = &m_context.lookups();
    const auto fill = [q](QComboBox *box, const QString &sql) {
        box->clear();
        q->close();
        q->clearParams();
        q->setSQL(sql);
        q->open();
        for (q->first(); !q->eof(); q->next())
            box->addItem(q->field(0).toString());
        q->close();
        box->addItem(u" "_s);
        // Refilled lists start with no filter chosen.
        box->setCurrentIndex(-1);
        // listFilter goes by the text of these boxes, not their index, so leftover text would
        // still filter.
        box->setEditText(QString());
    };
    // Read by index, one step per code, however many movements there are.
    const Dialect &dialect = m_context.connection()->dialect();
    fill(holderFilterBox, dialect.distinctValues(u"Tickserialdb"_s, u"Tickercode"_s));
    fill(agencyFilterBox, dialect.distinctValues(u"Tickserialdb"_s, u"custcode"_s));
    // Which of the movements' agencies custdb lacks: the list's count leaves them out.
    QSet<QString> agencies;
    q->close();
    q->clearParams();
    q->setSQL(u"select custcode from custdb"_s);
    q->open();
    for (q->first(); !q->eof(); q->next())
        agencies.insert(q->field(0).toString());
    q->close();
    unlistedAgencies.clear();
    // Stops before the blank item: with two codes and the blank, only indexes 0 and 1 are checked.
    for (int i = 0; i < agencyFilterBox->count() - 1; ++i)
        if (!agencies.contains(agencyFilterBox->itemText(i)))
            unlistedAgencies << agencyFilterBox->itemText(i);
}

// Does nothing while the list is closed, as there are no rows to search.
void TTickdoneform::locateArtid(qint32 artid)
{
    if (movements->active())
        movements->locate(u"artid"_s, artid);
}

// Serves all three lists and the clear button. It passes on listOrder, so a new filter keeps the
// order last chosen by a title click.
void TTickdoneform::filterChosen()
{
    showStatus({});
    guarded([this] {
        applyFilter(listOrder);
        movementGrid->setFocus(Qt::TabFocusReason);
    });
}

void TTickdoneform::titleClick(int column)
{
    const auto &columns = movementListColumns();
    if (column < 0 || column >= columns.size())
        return;
    showStatus({});
    guarded([this, &columns, column] {
        // Remembered for later re-reads by filterChosen and the refresh button, too.
        listOrder = columns.at(column).orderBy;
        // The boxes may have changed since the last read, for instance by a typed code not yet
        // applied. Only an open list read with the same condition and parameters can merely be
        // reordered; otherwise it is read again in full.
        const FilterCondition where = listFilter();
        if (movements->active() && where.where == shownFilter.where &&
            where.params == shownFilter.params) {
            // The same rows in the clicked order, nothing counted again; the last row current.
            BusyCursor busy;
            movements->setOrder(movementListOrder(listOrder, m_context.connection()->dialect()));
            movements->last();
        } else {
            applyFilter(listOrder);
        }
        // Either way the cursor now stands on the last row, so the form is refilled from that row
        // to match the list.
        showPickedMovement();
        movementGrid->setFocus(Qt::TabFocusReason);
    });
}
