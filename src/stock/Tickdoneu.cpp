#include "stock/Tickdoneu.h"

#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "export/exportmenu.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "printing/reportpreview.h"
#include "stock/checkinputu.h"
#include "stock/movementlist.h"
#include "stock/receipt.h"
#include "widgets/dialogprompt.h"
#include "widgets/formboxes.h"
#include "widgets/numberbox.h"
#include "widgets/screenfit.h"
#include "widgets/statustext.h"
#include "widgets/stripedrows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QtNumeric>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString msgBadRange = u"شماره سريال صحيح نيست"_s;

// Texts compared as the stock windows always compared them: ordinally, so an empty text, a
// blank and "0" all come before any code or number.
bool sortsAfter(const QString &text, const QString &than)
{
    return QString::compare(text, than, Qt::CaseSensitive) > 0;
}

} // namespace

TTickdoneform::TTickdoneform(const WindowContext &context, QWidget *owner)
    : TEntryWindow(owner), m_context(context)
{
    setObjectName(u"Tickdoneform"_s);
    setFont(QFont());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setSizeGripEnabled(true);

    listOrder = u"artid"_s;
    movements = new TPagedDataSet(m_context.connection(), this);
    movements->setObjectName(u"DataSet1"_s);
    setMovementListSource(*movements);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    buildMenu();
    layout->setMenuBar(menus);
    buildTopPanel();
    layout->addWidget(topPanel);
    buildGrid();
    layout->addWidget(movementGrid, 1);
    layout->addWidget(progressBar);
    buildFormPanel();
    layout->addWidget(formPanel);
    buildButtonBar();
    layout->addWidget(buttonBar);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);
    // The status text is a label of its own: the bar's own message is drawn left to right.
    statusText = new QLabel(statusBar);
    statusText->setObjectName(u"StatusText"_s);
    statusText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    statusBar->addWidget(statusText, 1);
    layout->addWidget(statusBar);

    // The movement is typed in this order; the name boxes are not stops.
    setTabOrder(dateBox, ticketKindBox);
    setTabOrder(ticketKindBox, firstSerialBox);
    setTabOrder(firstSerialBox, countBox);
    setTabOrder(countBox, lastSerialBox);
    setTabOrder(lastSerialBox, movementKindBox);
    setTabOrder(movementKindBox, holderBox);
    setTabOrder(holderBox, agencyBox);
    setTabOrder(agencyBox, referenceBox);
    setTabOrder(referenceBox, correctReferenceButton);
    setTabOrder(correctReferenceButton, addButton);
    setTabOrder(addButton, saveButton);
    setTabOrder(saveButton, deleteButton);

    // The window sees every key first (Esc closes it from anywhere) and every focus change of
    // the form's boxes.
    buildKeyFlow();
    watchKeys();

    resize(1100, 680);
}

TTickdoneform::~TTickdoneform() = default;

void TTickdoneform::buildMenu()
{
    menus = new QMenuBar(this);
    menus->setObjectName(u"MainMenu1"_s);

    QMenu *print = menus->addMenu(u"چاپ"_s);
    printReceiptAction = print->addAction(u"چاپ رسيد "_s);
    printReceiptAction->setObjectName(u"N13"_s);
    connect(printReceiptAction, &QAction::triggered, this, &TTickdoneform::printReceipt);
    print->addSeparator();
    // The movement list as it is filtered and ordered, to a spreadsheet file.
    addExportActions(print, this, [this] { return movementGrid; });

    QMenu *operations = menus->addMenu(u"عمليات"_s);
    voidTicketsAction = operations->addAction(u"ابطال بليت خام"_s);
    voidTicketsAction->setObjectName(u"N20"_s);
    operations->addSeparator();
    // Who did what to the movements, and when: all of them, or the picked one.
    historyAction = operations->addAction(u"تاريخچه عمليات"_s);
    historyAction->setObjectName(u"N41"_s);
    connect(historyAction, &QAction::triggered, this,
            [this] { m_context.windows().openHistory(0, this); });
    movementHistoryAction = operations->addAction(u"تاريخچه حرکت انتخاب شده"_s);
    movementHistoryAction->setObjectName(u"N42"_s);
    connect(movementHistoryAction, &QAction::triggered, this, [this] {
        const qint32 artid = pickedArtid > 0 ? pickedArtid : listedMovement(*movements).pickedArtid;
        if (artid > 0)
            m_context.windows().openHistory(artid, this);
        else
            ShowMessage(u"حرکتي انتخاب نشده است"_s);
    });

    QMenu *reports = menus->addMenu(u"گزارشات"_s);
    agencyReportAction = reports->addAction(u"گزارش بر اساس آژانس ها"_s);
    agencyReportAction->setObjectName(u"N8"_s);
    reports->addSeparator();
    holderReportAction = reports->addAction(u"گزارش بر اساس صاحب امتياز"_s);
    holderReportAction->setObjectName(u"N10"_s);
    reports->addSeparator();
    otherAgenciesAction = reports->addAction(u"گزارش بليت ساير آژانس ها"_s);
    otherAgenciesAction->setObjectName(u"N12"_s);
    reports->addSeparator();
    missingNumbersAction = reports->addAction(u"گزارش شماره هاي مفقود"_s);
    missingNumbersAction->setObjectName(u"N43"_s);
    stockAuditAction = reports->addAction(u"بازرسي موجودي"_s);
    stockAuditAction->setObjectName(u"N44"_s);

    reports->addSeparator();
    // The stock in pictures, how long tickets have sat at the agencies, and the agencies about
    // to run out.
    overviewAction = reports->addAction(u"نمای کلی موجودی"_s);
    overviewAction->setObjectName(u"N45"_s);
    ageingAction = reports->addAction(u"سن بليت هاي نزد آژانس ها"_s);
    ageingAction->setObjectName(u"N46"_s);
    lowStockAction = reports->addAction(u"هشدار کمبود موجودي آژانس ها"_s);
    lowStockAction->setObjectName(u"N47"_s);

    QMenu *search = menus->addMenu(u"جستجو"_s);
    ticketSearchAction = search->addAction(u"بليت"_s);
    ticketSearchAction->setObjectName(u"N15"_s);

    // Every other window opens modally, owned by this one, and is gone when closed.
    const auto opens = [this](QAction *action, StockWindow window) {
        connect(action, &QAction::triggered, this,
                [this, window] { m_context.windows().open(window, this); });
    };
    opens(voidTicketsAction, StockWindow::VoidTickets);
    opens(agencyReportAction, StockWindow::AgencyReport);
    opens(holderReportAction, StockWindow::HolderReport);
    opens(otherAgenciesAction, StockWindow::OtherAgenciesTickets);
    opens(missingNumbersAction, StockWindow::MissingNumbers);
    opens(stockAuditAction, StockWindow::StockAudit);
    opens(overviewAction, StockWindow::StockOverview);
    opens(ageingAction, StockWindow::TicketAgeing);
    opens(lowStockAction, StockWindow::LowStock);
    opens(ticketSearchAction, StockWindow::TicketSearch);
}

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
    for (QComboBox *box : {holderFilterBox, agencyFilterBox}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(100);
        connect(box, &QComboBox::activated, this, &TTickdoneform::filterChosen);
    }
    for (const MovementKindInfo &kind : movementKinds())
        kindFilterBox->addItem(kind.filterItem);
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
        for (QComboBox *box : {holderFilterBox, agencyFilterBox, kindFilterBox})
            box->setCurrentIndex(box->count() - 1);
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
    connect(voidTicketsButton, &QPushButton::clicked, voidTicketsAction, &QAction::trigger);
    row->addWidget(voidTicketsButton);
}

void TTickdoneform::buildGrid()
{
    movementGrid = makeGrid(this, u"dbGrid"_s, Selection::Rows, RowColours{},
                            StripedRowDelegate::Highlight::SelectedRows);
    setGridColour(movementGrid, stripedrows::evenColour);
    QList<TGridColumn> columns;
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

void TTickdoneform::buildFormPanel()
{
    formPanel = formboxes::makePanel(u"Panel3"_s, this);
    ticketKindBox = formboxes::makeBox(u"edit1"_s, formPanel);
    firstSerialBox = formboxes::makeBox(u"edit2"_s, formPanel);
    countBox = formboxes::makeBox(u"edit3"_s, formPanel);
    lastSerialBox = formboxes::makeBox(u"edit4"_s, formPanel);
    ticketKindNameBox = formboxes::makeBox(u"edit5"_s, formPanel);
    holderBox = formboxes::makeBox(u"edit6"_s, formPanel);
    agencyBox = formboxes::makeBox(u"edit7"_s, formPanel);
    holderNameBox = formboxes::makeBox(u"edit8"_s, formPanel);
    agencyNameBox = formboxes::makeBox(u"edit9"_s, formPanel);
    referenceBox = formboxes::makeBox(u"Edit10"_s, formPanel);
    for (QLineEdit *e : {ticketKindBox, holderBox, agencyBox, referenceBox})
        formboxes::makeCodeBox(e);
    // Serials and counts take digits only (Persian ones too), as many as the columns hold.
    new NumberBox(firstSerialBox, u"ازشماره"_s, NumberBox::serialDigits);
    new NumberBox(countBox, u"تعداد"_s, NumberBox::countDigits);
    new NumberBox(lastSerialBox, u"تاشماره"_s, NumberBox::serialDigits);
    for (QLineEdit *e : {firstSerialBox, countBox, lastSerialBox}) {
        // Serials and counts read left to right like any number.
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignCenter);
    }
    ticketKindNameBox->setEnabled(false);
    ticketKindNameBox->setFocusPolicy(Qt::NoFocus);
    {
        // The kind's name is the only sign that the kind code is right: it is read as plainly
        // as a typed box, though it takes no input.
        QPalette look = ticketKindNameBox->palette();
        look.setColor(QPalette::Disabled, QPalette::Text,
                      look.color(QPalette::Active, QPalette::Text));
        look.setColor(QPalette::Disabled, QPalette::Base,
                      look.color(QPalette::Active, QPalette::Window));
        ticketKindNameBox->setPalette(look);
    }
    for (QLineEdit *e : {holderNameBox, agencyNameBox}) {
        // Names are looked up, not typed: they look like the panel, not like an input box.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        QPalette look = e->palette();
        look.setColor(QPalette::Base, look.color(QPalette::Window));
        e->setPalette(look);
    }

    movementKindBox = new QComboBox(formPanel);
    movementKindBox->setObjectName(u"ComboBox4"_s);
    for (const MovementKindInfo &kind : movementKinds())
        movementKindBox->addItem(kind.formItem);
    connect(movementKindBox, &QComboBox::activated, this, &TTickdoneform::movementKindChosen);

    correctReferenceButton = new QPushButton(u"اصلاح عطف"_s, formPanel);
    correctReferenceButton->setObjectName(u"Button4"_s);
    correctReferenceButton->setAutoDefault(false);
    connect(correctReferenceButton, &QPushButton::clicked, this, &TTickdoneform::correctReference);

    // Kind and range on the first line, the kind of movement and its parties on the second,
    // the reference on the third; every box as wide as what it holds.
    const QFontMetrics metrics = ticketKindBox->fontMetrics();
    const int codeWidth = metrics.horizontalAdvance(u"WWWWW"_s) + 14;
    const int serialWidth = metrics.horizontalAdvance(u"0000000000000"_s) + 14;
    const int countWidth = metrics.horizontalAdvance(u"00000"_s) + 14;
    const int nameWidth = metrics.averageCharWidth() * 34 + 14;
    for (QLineEdit *e : {ticketKindBox, holderBox, agencyBox, referenceBox})
        e->setFixedWidth(codeWidth);
    for (QLineEdit *e : {firstSerialBox, lastSerialBox})
        e->setFixedWidth(serialWidth);
    countBox->setFixedWidth(countWidth);
    for (QLineEdit *e : {ticketKindNameBox, holderNameBox, agencyNameBox})
        e->setFixedWidth(nameWidth);
    movementKindBox->setFixedWidth(codeWidth + nameWidth + 6);

    auto *lines = new QVBoxLayout(formPanel);
    lines->setContentsMargins(8, 6, 8, 6);
    lines->setSpacing(6);
    const auto line = [lines] {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        lines->addLayout(row);
        return row;
    };
    // The captions of the first column share one width, so the boxes behind them line up.
    const int captionWidth = metrics.horizontalAdvance(u"نوع عمليات"_s) + 12;
    const auto firstCaption = [this, captionWidth](const QString &text) {
        auto *label = new QLabel(text, formPanel);
        label->setFixedWidth(captionWidth);
        return label;
    };

    QHBoxLayout *first = line();
    first->addWidget(firstCaption(u"نوع"_s));
    first->addWidget(ticketKindBox);
    first->addWidget(ticketKindNameBox);
    first->addSpacing(18);
    first->addWidget(new QLabel(u"ازشماره"_s, formPanel));
    first->addWidget(firstSerialBox);
    first->addSpacing(12);
    first->addWidget(new QLabel(u"تعداد"_s, formPanel));
    first->addWidget(countBox);
    first->addSpacing(12);
    first->addWidget(new QLabel(u"تاشماره"_s, formPanel));
    first->addWidget(lastSerialBox);
    first->addStretch(1);

    QHBoxLayout *second = line();
    second->addWidget(firstCaption(u"نوع عمليات"_s));
    second->addWidget(movementKindBox);
    second->addSpacing(18);
    second->addWidget(new QLabel(u"صاحب امتياز"_s, formPanel));
    second->addWidget(holderBox);
    second->addWidget(holderNameBox);
    second->addSpacing(18);
    second->addWidget(new QLabel(u"آژانس"_s, formPanel));
    second->addWidget(agencyBox);
    second->addWidget(agencyNameBox);
    second->addStretch(1);

    QHBoxLayout *third = line();
    third->addWidget(firstCaption(u"عطف"_s));
    third->addWidget(referenceBox);
    third->addWidget(correctReferenceButton);
    third->addStretch(1);

    connect(ticketKindBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { ticketKindNameBox->setText(m_context.partyName(text)); });
    });
    connect(holderBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { holderNameBox->setText(m_context.partyName(text.trimmed())); });
    });
    connect(agencyBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { agencyNameBox->setText(m_context.partyName(text)); });
    });
}

void TTickdoneform::buildButtonBar()
{
    buttonBar = formboxes::makeButtonBar(u"Panel2"_s, this);
    addButton = formboxes::addButton(buttonBar, u"اضافه"_s, u"button1"_s);
    saveButton = formboxes::addButton(buttonBar, u"ذخيره"_s, u"button2"_s);
    deleteButton = formboxes::addButton(buttonBar, u"حذف"_s, u"button3"_s);
    connect(addButton, &QPushButton::clicked, this, &TTickdoneform::startNewMovement);
    connect(saveButton, &QPushButton::clicked, this, &TTickdoneform::saveMovement);
    connect(deleteButton, &QPushButton::clicked, this, &TTickdoneform::deleteMovement);
}

// ---------------------------------------------------------------------------------------------
// List loading

TTickdoneform::FilterCondition TTickdoneform::listFilter() const
{
    FilterCondition c;
    const QString holder = holderFilterBox->currentText();
    const QString agency = agencyFilterBox->currentText();
    const bool byHolder = sortsAfter(holder, u" "_s);
    const bool byAgency = sortsAfter(agency, u" "_s);
    if (byHolder) {
        c.where = u"(Tickercode=:Tickercode)"_s;
        c.params.insert(u"Tickercode"_s, holder);
    }
    if (byAgency) {
        if (!c.where.isEmpty())
            c.where += u"and"_s;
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
    shownFilter = where;
}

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
    for (int i = 0; i < agencyFilterBox->count() - 1; ++i)
        if (!agencies.contains(agencyFilterBox->itemText(i)))
            unlistedAgencies << agencyFilterBox->itemText(i);
}

void TTickdoneform::locateArtid(qint32 artid)
{
    if (movements->active())
        movements->locate(u"artid"_s, artid);
}

// ---------------------------------------------------------------------------------------------
// Form handling

void TTickdoneform::clearForm()
{
    pickedArtid = 0;
    printReceiptAction->setEnabled(false);
    printReceiptButton->hide();
    for (QLineEdit *e : {ticketKindBox, firstSerialBox, countBox, lastSerialBox, ticketKindNameBox,
                         holderBox, agencyBox, holderNameBox, agencyNameBox, referenceBox})
        e->clear();
    for (QLineEdit *e : {ticketKindBox, firstSerialBox, countBox, lastSerialBox})
        e->setEnabled(true);
}

void TTickdoneform::showPickedMovement()
{
    printReceiptAction->setEnabled(true);
    printReceiptButton->show();
    for (QLineEdit *e : {ticketKindBox, firstSerialBox, countBox, lastSerialBox})
        e->setEnabled(false);
    if (!movements->active() || movements->isEmpty() || movements->recNo() < 1)
        return;

    // The kind is the first counter that holds a count.
    const QList<MovementKindInfo> &kinds = movementKinds();
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const QVariant count = movements->fieldByName(kinds.at(i).counter);
        if (count.toLongLong() > 0) {
            formKind = kinds.at(i).kind;
            countBox->setText(count.toString());
            movementKindBox->setCurrentIndex(int(i));
            break;
        }
    }
    enablePartyBoxes();
    pickedArtid = movements->fieldByName(u"artid"_s).toInt();
    ticketKindBox->setText(movements->fieldByName(u"Tkind"_s).toString());
    firstSerialBox->setText(movements->fieldByName(u"Tickfnum"_s).toString());
    lastSerialBox->setText(movements->fieldByName(u"Ticklnum"_s).toString());
    holderBox->setText(movements->fieldByName(u"Tickercode"_s).toString());
    agencyBox->setText(movements->fieldByName(u"custcode"_s).toString());
    referenceBox->setText(movements->fieldByName(u"refer"_s).toString());
}

void TTickdoneform::enablePartyBoxes()
{
    switch (formKind) {
    case mkEntry:
        holderBox->setEnabled(true);
        agencyBox->setEnabled(false);
        agencyBox->setText(m_context.session().companycode);
        break;
    case mkSending:
        holderBox->setEnabled(false);
        agencyBox->setEnabled(true);
        break;
    default:
        holderBox->setEnabled(false);
        agencyBox->setEnabled(false);
        break;
    }
}

MovementForm TTickdoneform::movementForm() const
{
    MovementForm f;
    f.date = dateText();
    f.ticketKind = ticketKindBox->text();
    f.firstSerial = firstSerialBox->text();
    f.count = countBox->text();
    f.lastSerial = lastSerialBox->text();
    f.kindName = ticketKindNameBox->text();
    f.holder = holderBox->text();
    f.agency = agencyBox->text();
    f.holderName = holderNameBox->text();
    f.agencyName = agencyNameBox->text();
    f.reference = referenceBox->text();
    f.holderEditable = holderBox->isEnabled();
    f.artkind = formKind;
    f.pickedArtid = pickedArtid;
    return f;
}

QString TTickdoneform::dateText() const
{
    return dateBox->displayText();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TTickdoneform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The list gets what the screen offers (the columns need about 1000 pixels), title bar
        // and taskbar left room.
        fitToScreen(this, QSize(1280, 700));
        guarded([this] { firstShow(); });
    }
}

void TTickdoneform::firstShow()
{
    setWindowTitle(m_context.caption(u"عمليات آماري بليت"_s));
    formKind = mkEntry;
    enablePartyBoxes();
    listOrder = u"artid"_s;
    fillFilterLists();
    applyFilter(listOrder);
    dateBox->setText(m_context.today());
    clearForm();
    for (QComboBox *box : {holderFilterBox, agencyFilterBox, kindFilterBox})
        box->setCurrentIndex(box->count() - 1);
    movementKindBox->setCurrentIndex(0);
    dateBox->setFocus(Qt::TabFocusReason);
}

void TTickdoneform::closeEvent(QCloseEvent *event)
{
    movements->close();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Keyboard flow

void TTickdoneform::buildKeyFlow()
{
    // Enter moves on along the movement; Up goes back a box; F1 picks a code. Focus moved by
    // the window arrives as a Tab would: a box's text is selected, so typing replaces what the
    // window filled in.
    keyFlow().onKey(Qt::Key_Up, dateBox, [this] { formboxes::stepDateBox(dateBox, true); });
    keyFlow().onKey(Qt::Key_Down, dateBox, [this] { formboxes::stepDateBox(dateBox, false); });
    keyFlow().onEnter(dateBox, ticketKindBox);
    keyFlow().onKey(Qt::Key_F1, ticketKindBox,
                    [this] { pickAgencyInto(ticketKindBox, firstSerialBox); });
    keyFlow().onEnter(ticketKindBox, firstSerialBox);
    keyFlow().onEnter(firstSerialBox, countBox);
    keyFlow().onKey(Qt::Key_Up, firstSerialBox, ticketKindBox);
    keyFlow().onEnter(countBox, lastSerialBox);
    keyFlow().onEnter(lastSerialBox, movementKindBox);
    keyFlow().onKey(Qt::Key_Up, lastSerialBox, countBox);
    keyFlow().onEnter(movementKindBox, [this]() -> QWidget * {
        if (formKind == mkEntry)
            return holderBox;
        return formKind == mkSending ? agencyBox : referenceBox;
    });
    for (QLineEdit *party : {holderBox, agencyBox}) {
        keyFlow().onKey(Qt::Key_F1, party, [this, party] { pickAgencyInto(party, referenceBox); });
        keyFlow().onEnter(party, referenceBox);
    }
    keyFlow().onEnter(referenceBox, saveButton);
    keyFlow().onEnter(movementGrid, referenceBox);
    setPickList(movementGrid);
    onLeave(countBox, [this] { countLeft(); });
    onLeave(lastSerialBox, [this] { lastSerialLeft(); });
    onLeave(movementKindBox, [this] { movementKindLeft(); });
}

bool TTickdoneform::keyPreview(QObject *watched, QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    QWidget *w = qobject_cast<QWidget *>(watched);
    if (w && (w == holderFilterBox || w == agencyFilterBox || w->parent() == holderFilterBox ||
              w->parent() == agencyFilterBox)) {
        // A typed filter code applies on Enter, as a chosen one does.
        if (enter)
            filterChosen();
        return enter;
    }
    // The number boxes' own keys are theirs (NumberBox).
    return TEntryWindow::keyPreview(watched, key);
}

void TTickdoneform::countLeft()
{
    if (!sortsAfter(countBox->text(), u"0"_s))
        return;
    guarded([this] {
        const qint64 first = formboxes::numberOf(firstSerialBox->text());
        const qint64 count = formboxes::numberOf(countBox->text());
        // A last serial past the largest one a ticket can have is left for the save to refuse.
        qint64 last = 0;
        if (count > 0 && !qAddOverflow(first, count - 1, &last))
            lastSerialBox->setText(QString::number(last));
    });
}

void TTickdoneform::lastSerialLeft()
{
    guarded([this] { fillFromStock(); });
}

void TTickdoneform::fillFromStock()
{
    lastSerialBox->setText(lastSerialBox->text().trimmed());
    if (!sortsAfter(lastSerialBox->text(), u"0"_s) ||
        !sortsAfter(ticketKindNameBox->text(), u"0"_s))
        return;
    const qint64 first = formboxes::numberOf(firstSerialBox->text());
    const qint64 last = formboxes::numberOf(lastSerialBox->text());
    if (last < first) {
        MessageDlg(msgBadRange, mtError, {mbOK}, 0, mbOK);
        firstSerialBox->setFocus(Qt::TabFocusReason);
        return;
    }
    countBox->setText(QString::number(last - first + 1));
    if (formKind == mkEntry) {
        agencyBox->setText(m_context.session().companycode);
    } else {
        // Who the range's last ticket came from and who holds it now.
        QString holder;
        QString heldBy;
        setTickproperties(holder, heldBy, lastSerialBox->text(), ticketKindBox->text(),
                          &m_context.lookups());
        holderBox->setText(holder);
        agencyBox->setText(heldBy);
    }
}

void TTickdoneform::movementKindChosen(int index)
{
    if (const MovementKindInfo *kind = movementKindAt(index))
        formKind = kind->kind;
    enablePartyBoxes();
}

void TTickdoneform::movementKindLeft()
{
    guarded([this] {
        movementKindChosen(movementKindBox->currentIndex());
        if (ticketKindBox->text().isEmpty())
            return;
        if (formKind == mkEntry) {
            agencyBox->setText(m_context.session().companycode);
            return;
        }
        fillFromStock();
    });
}

void TTickdoneform::pickAgencyInto(QLineEdit *box, QWidget *next)
{
    // A cancelled pick empties the box, as the picker's empty choice always did.
    box->setText(m_context.windows().pickAgency());
    next->setFocus(Qt::TabFocusReason);
}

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
        listOrder = columns.at(column).orderBy;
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
        showPickedMovement();
        movementGrid->setFocus(Qt::TabFocusReason);
    });
}

// ---------------------------------------------------------------------------------------------
// Save, delete, correct reference

QStringList TTickdoneform::formState() const
{
    // Everything the save reads (movementForm): the date, the boxes, the kind of movement and
    // the picked movement; the looked-up names follow their codes.
    const MovementForm f = movementForm();
    return {f.date,
            f.ticketKind,
            f.firstSerial,
            f.count,
            f.lastSerial,
            f.kindName,
            f.holder,
            f.agency,
            f.holderName,
            f.agencyName,
            f.reference,
            QString::number(f.holderEditable),
            QString::number(f.artkind),
            QString::number(f.pickedArtid)};
}

std::function<void(const QString &)> TTickdoneform::statusEcho()
{
    // What was refused stays readable below the form once the message box is gone.
    return [this](const QString &message) { showStatus(message); };
}

void TTickdoneform::showStatus(const QString &text)
{
    if (text.isEmpty()) {
        clearStatusText(this); // an action starts
        return;
    }
    // One line: a refusal's detail follows its message.
    statusText->setText(QString(text).replace(u'\n', u"؛ "_s));
}

void TTickdoneform::focusTarget(FocusTarget target)
{
    switch (target) {
    case FocusTarget::None:
        break;
    case FocusTarget::Date:
        dateBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::FirstSerial:
        firstSerialBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Count:
        countBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Holder:
        holderBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Agency:
        agencyBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::List:
        movementGrid->setFocus(Qt::TabFocusReason);
        break;
    }
}

void TTickdoneform::startNewMovement()
{
    showStatus({});
    clearForm();
    dateBox->setFocus(Qt::TabFocusReason);
}

void TTickdoneform::saveMovement()
{
    // A click queued while the save ran, or the second click of a double click, would save the
    // form the first one left: it is ignored while the form is as that save left it.
    if (m_saving ||
        (m_saveEnded.isValid() && m_saveEnded.elapsed() < QApplication::doubleClickInterval() &&
         formState() == m_formAfterSave))
        return;
    m_saving = true;
    showStatus({}); // what the last action said is not this one's
    const auto ended = qScopeGuard([this] {
        m_saving = false;
        m_saveEnded.start();
        m_formAfterSave = formState();
    });
    guarded([this] {
        MovementOutcome outcome;
        const MovementForm form = movementForm();
        {
            BusyCursor busy;
            DisabledWhile saving(saveButton);
            EchoingPrompt prompt(m_context.prompt(), statusEcho());
            MovementRecorder recorder(m_context.connection(), m_context.session(), prompt,
                                      formboxes::progressOf(progressBar));
            outcome = recorder.save(form);
            progressBar->hide();
            if (outcome.printReceipt) {
                clearForm();
                pickedArtid = outcome.artid;
                busy.release();
                // The receipt is the new movement's, whatever rows the list had selected; a
                // failed print still ends in a cleared form and the new row listed.
                guarded([this] { printReceiptOf(false, false); });
            }
        }
        if (outcome.clearForm)
            clearForm();
        afterWrite(outcome, outcome.artid, false);
        if (outcome.written)
            if (const MovementKindInfo *kind = movementKind(form.artkind))
                showStatus(kind->doneMessage.arg(form.count.trimmed()));
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        focusTarget(outcome.focus);
    });
}

void TTickdoneform::deleteMovement()
{
    showStatus({});
    guarded([this] {
        MovementOutcome outcome;
        {
            DisabledWhile deleting(buttonBar);
            EchoingPrompt prompt(m_context.prompt(), statusEcho());
            MovementRecorder recorder(m_context.connection(), m_context.session(), prompt,
                                      formboxes::progressOf(progressBar));
            MovementForm picked = movementForm();
            const MovementForm listed = listedMovement(*movements);
            if (listed.pickedArtid == picked.pickedArtid)
                picked.pickedDate = listed.pickedDate; // the date box is not the movement's
            outcome = recorder.remove(picked);
            progressBar->hide();
        }
        if (outcome.clearForm)
            clearForm();
        afterWrite(outcome, outcome.artid, true);
        if (outcome.written)
            showStatus(u"حرکت حذف شد"_s);
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        focusTarget(outcome.focus);
    });
}

void TTickdoneform::correctReference()
{
    showStatus({});
    guarded([this] {
        const MovementForm listed = listedMovement(*movements);
        const qint32 artid = listed.pickedArtid;
        EchoingPrompt prompt(m_context.prompt(), statusEcho());
        MovementRecorder recorder(m_context.connection(), m_context.session(), prompt,
                                  formboxes::progressOf(progressBar));
        const MovementOutcome outcome = recorder.correctReference(listed, referenceBox->text());
        const qint32 target = outcome.artid > 0 ? outcome.artid : artid;
        if (outcome.clearForm)
            clearForm();
        afterWrite(outcome, target, false);
        if (outcome.written)
            showStatus(u"عطف حرکت اصلاح شد"_s);
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        if (outcome.locateArtid)
            locateArtid(target);
        focusTarget(outcome.focus);
    });
}

void TTickdoneform::afterWrite(const MovementOutcome &outcome, qint32 artid, bool removed)
{
    if (!outcome.written) {
        if (outcome.reloadList)
            applyFilter(listOrder);
        return;
    }
    // Only the movement written changes in the list; the cursor goes to the last row, as a
    // reload of the list leaves it.
    BusyCursor busy;
    const QVariantMap key{{u"artid"_s, artid}};
    if (removed) {
        movements->rowRemoved(key);
        movements->last();
    } else if (outcome.locateArtid) {
        movements->rowUpdated(key);
    } else {
        movements->rowInserted(key);
        movements->last();
    }
}

// ---------------------------------------------------------------------------------------------
// Receipt

void TTickdoneform::printReceipt()
{
    showStatus({});
    guarded([this] { printReceiptOf(true, true); });
}

void TTickdoneform::printReceiptOf(bool selectedRows, bool reload)
{
    ReceiptRequest request;
    if (selectedRows && movements->active()) {
        QList<int> rows;
        for (const QModelIndex &index : movementGrid->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        const int artidField = movements->fieldIndex(u"artid"_s);
        for (int row : rows)
            request.selectedArtids.append(movements->value(row, artidField).toInt());
    }
    request.pickedArtid = pickedArtid;
    request.artkind = formKind;
    request.date = dateText();
    request.kindFilterIndex = kindFilterBox->currentIndex();
    // A party filter counts as chosen exactly when it narrows the list (as listFilter reads it).
    request.noHolderFilter = !sortsAfter(holderFilterBox->currentText(), u" "_s);
    request.noAgencyFilter = !sortsAfter(agencyFilterBox->currentText(), u" "_s);

    const bool printed =
        ::printReceipt(m_context.data(), m_context.session(), request, m_context.prompt(),
                       [this](TReport &report) { ShowReport(report, this); });
    if (!printed || !reload)
        return;
    const qint32 picked = pickedArtid;
    movements->refresh();
    locateArtid(picked);
    movementGrid->setFocus(Qt::TabFocusReason);
}
