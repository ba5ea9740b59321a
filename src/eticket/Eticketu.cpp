/*
 * Runs the window in which ranges of voucher numbers are handed to customers or internal users.
 * The constructor builds the panels and wires the keys; showing the window sets the date, fills
 * the two filter boxes and opens the list. A picked row is copied into the entry boxes and
 * remembered in selected; saving sends the boxes to an AllocationRecorder, deleting sends the
 * remembered range. The recorder answers with an AllocationOutcome, which apply() turns into
 * rebuilt filters, a reread list, cleared boxes and a focus change. The save, delete and filter
 * handlers run inside guarded().
 */
#include "eticket/Eticketu.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "locale/FarDialogs.h"
#include "lookup/pickergrid.h"
#include "widgets/dialogprompt.h"
#include "widgets/formboxes.h"
#include "widgets/numberbox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString msgBadRange = u"شماره سريال صحيح نيست"_s;
// The digits of the largest voucher number, 2147483647.
constexpr int voucherDigits = 10;
const QString msgLongUserId = u"کد انتخاب شده بیش از 5 کاراکتر است و در کادر گیرنده جا نمی شود"_s;

// The columns of the allocation list; a filtered list joins the number row at the first number.
const QList<TListColumn> listColumns = {{u"id"_s, u"Etickserialdb.id"_s},
                                        {u"artdate"_s, u"Etickserialdb.artdate"_s},
                                        {u"custcode"_s, u"Etickserialdb.custcode"_s},
                                        {u"Efnum"_s, u"Etickserialdb.Efnum"_s, TListColumn::Serial},
                                        {u"Elnum"_s, u"Etickserialdb.Elnum"_s, TListColumn::Serial},
                                        {u"Tnum"_s, u"Etickserialdb.Tnum"_s}};

// Empty text and "0" leave the other boxes as they are.
bool holdsNumber(const QLineEdit *box)
{
    return !box->text().isEmpty() && box->text() != u"0"_s;
}

// The selected entry is the blank one at the end (or past it).
bool onBlankEntry(const QComboBox *box)
{
    // With three codes and the blank entry the count is 4, so index 3 is blank. A box not filled
    // yet has count 0 and index -1, and -1 >= -1 makes it blank too, so it filters nothing.
    return box->currentIndex() >= box->count() - 1;
}

} // namespace

// The widget pointers are null until the build methods run, so a build call comes before the line
// that lays out its widgets, and the tab order and key flow follow after the panels.
TEticketForm::TEticketForm(const WindowContext &context, QWidget *owner)
    : TEntryWindow(owner), m_context(context)
{
    setObjectName(u"EticketForm"_s);
    setWindowTitle(u"تخصیص حواله بلیت (Eticket)"_s);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(13);
    setFont(tahoma);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    allocations = new TPagedDataSet(m_context.connection(), this);
    allocations->setObjectName(u"DataSet1"_s);
    allocations->setSource(listColumns, u"Etickserialdb"_s);
    allocations->setOrder({TOrderKey(u"Efnum"_s), TOrderKey(u"id"_s)});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    buildFilterPanel();
    layout->addWidget(filterPanel);
    buildGrid();
    layout->addWidget(allocationGrid, 1);
    layout->addWidget(progressBar);
    buildEntryPanel();
    layout->addWidget(entryPanel);
    buildButtonPanel();
    layout->addWidget(buttonPanel);

    setTabOrder(receiverKindBox, firstNumberBox);
    setTabOrder(firstNumberBox, countBox);
    setTabOrder(countBox, lastNumberBox);
    setTabOrder(lastNumberBox, receiverBox);
    setTabOrder(receiverBox, saveButton);
    setTabOrder(saveButton, addButton);
    setTabOrder(addButton, deleteButton);

    buildKeyFlow();
    watchKeys();
    setFixedSize(sizeHint().expandedTo(QSize(640, 560)));
}

TEticketForm::~TEticketForm() = default;

void TEticketForm::buildFilterPanel()
{
    filterPanel = formboxes::makePanel(u"Panel1"_s, this);
    auto *outer = new QVBoxLayout(filterPanel);
    outer->setContentsMargins(6, 2, 6, 4);
    outer->setSpacing(2);
    auto *title = new QLabel(u"فیلتر"_s, filterPanel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    outer->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(12);
    dateBox = formboxes::makeDateBox(u"hdate"_s, filterPanel);
    agencyFilterBox = new QComboBox(filterPanel);
    agencyFilterBox->setObjectName(u"custcode"_s);
    userFilterBox = new QComboBox(filterPanel);
    userFilterBox->setObjectName(u"usercode"_s);
    for (QComboBox *box : {agencyFilterBox, userFilterBox})
        box->setMinimumWidth(110);
    grid->addWidget(formboxes::caption(u"تاریخ"_s, filterPanel), 0, 0);
    grid->addWidget(formboxes::caption(u"آژانس"_s, filterPanel), 0, 1);
    grid->addWidget(formboxes::caption(u"کاربر"_s, filterPanel), 0, 2);
    grid->addWidget(dateBox, 1, 0);
    grid->addWidget(agencyFilterBox, 1, 1);
    grid->addWidget(userFilterBox, 1, 2);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);
}

void TEticketForm::buildGrid()
{
    allocationGrid = makeGrid(this, u"DBGrid1"_s, Selection::SingleRow, RowColours{});
    // A date is never cut: the column is at least as wide as a date in the grid's font.
    const int dateWidth =
        qMax(75, allocationGrid->fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 16);
    // The id is read with the list but not shown; showPickedAllocation() needs it. titleClick()
    // hands these field names on as sort fields.
    m_model = showRows(allocationGrid, allocations,
                       {TGridColumn{u"artdate"_s, u"تاریخ"_s, dateWidth, true},
                        TGridColumn{u"custcode"_s, u"کد"_s, 75, true},
                        TGridColumn{u"Efnum"_s, u"از شماره"_s, 120, true},
                        TGridColumn{u"Elnum"_s, u"تا شماره"_s, 120, true},
                        TGridColumn{u"Tnum"_s, u"تعداد"_s, 65, true}});
    connect(allocationGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TEticketForm::titleClick);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(u"prog"_s);
    progressBar->setLayoutDirection(Qt::LeftToRight);
    progressBar->hide();
}

void TEticketForm::buildEntryPanel()
{
    entryPanel = formboxes::makePanel(u"Panel2"_s, this);

    receiverKindBox = new QComboBox(entryPanel);
    receiverKindBox->setObjectName(u"custkind"_s);
    // The index of the entry is used as the receiver kind, so the order of these two texts must
    // agree with rkUser and rkCustomer.
    receiverKindBox->addItems({u"کاربران داخلی"_s, u"مشتریان"_s});
    receiverKindBox->setCurrentIndex(rkCustomer);
    // activated comes from the user's choice, not from setCurrentIndex(), so
    // showPickedAllocation() can set the kind without wiping the boxes. A choice by hand clears
    // them, because a code typed for one kind would be looked up as the other.
    connect(receiverKindBox, &QComboBox::activated, this, [this] {
        clearForm();
        firstNumberBox->setFocus(Qt::TabFocusReason);
    });

    firstNumberBox = formboxes::makeBox(u"Edit1"_s, entryPanel);
    countBox = formboxes::makeBox(u"Edit2"_s, entryPanel);
    lastNumberBox = formboxes::makeBox(u"Edit3"_s, entryPanel);
    receiverBox = formboxes::makeBox(u"Edit4"_s, entryPanel);
    receiverNameBox = formboxes::makeBox(u"Edit5"_s, entryPanel);
    const QFontMetrics metrics = firstNumberBox->fontMetrics();
    // Voucher numbers and counts take digits only (Persian ones too), as many as a 32-bit
    // number has; the save refuses what the columns cannot hold.
    new NumberBox(firstNumberBox, u"از شماره"_s, voucherDigits);
    new NumberBox(countBox, u"تعداد"_s, voucherDigits);
    new NumberBox(lastNumberBox, u"تاشماره"_s, voucherDigits);
    for (QLineEdit *e : {firstNumberBox, countBox, lastNumberBox}) {
        // Numbers read left to right like any number.
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignCenter);
        e->setFixedWidth(metrics.horizontalAdvance(u"00000000000"_s) + 14);
    }
    formboxes::makeCodeBox(receiverBox);
    receiverBox->setFixedWidth(metrics.horizontalAdvance(u"WWWWW"_s) + 14);
    // The name is looked up, not typed.
    receiverNameBox->setReadOnly(true);
    receiverNameBox->setFocusPolicy(Qt::ClickFocus);
    QPalette look = receiverNameBox->palette();
    look.setColor(QPalette::Base, look.color(QPalette::Window));
    receiverNameBox->setPalette(look);
    receiverNameBox->setMinimumWidth(metrics.averageCharWidth() * 30);
    // Runs for typed text and for setText() and clear() alike, so the name follows the code. The
    // lookup depends on the kind at that moment: the kind must be set before the code, and a
    // change of kind alone does not refresh the name.
    connect(receiverBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] {
            receiverNameBox->setText(receiverKindBox->currentIndex() == rkUser
                                         ? m_context.userName(text)
                                         : m_context.partyName(text));
        });
    });

    auto *grid = new QGridLayout(entryPanel);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(new QLabel(u"نوع واگذاری"_s, entryPanel), 0, 0);
    grid->addWidget(receiverKindBox, 0, 1, 1, 2);
    grid->addWidget(new QLabel(u"از شماره"_s, entryPanel), 1, 0);
    grid->addWidget(firstNumberBox, 1, 1);
    grid->addWidget(new QLabel(u"تعداد"_s, entryPanel), 1, 2);
    grid->addWidget(countBox, 1, 3);
    grid->addWidget(new QLabel(u"تاشماره"_s, entryPanel), 1, 4);
    grid->addWidget(lastNumberBox, 1, 5);
    grid->addWidget(new QLabel(u"گیرنده"_s, entryPanel), 2, 0);
    grid->addWidget(receiverBox, 2, 1);
    grid->addWidget(receiverNameBox, 2, 2, 1, 4);
    grid->setColumnStretch(6, 1);
}

void TEticketForm::buildButtonPanel()
{
    buttonPanel = formboxes::makeButtonBar(u"Panel3"_s, this);
    saveButton = formboxes::addButton(buttonPanel, u"ذخیره"_s, u"Button1"_s);
    addButton = formboxes::addButton(buttonPanel, u"اضافه"_s, u"Button2"_s);
    deleteButton = formboxes::addButton(buttonPanel, u"حذف"_s, u"Button3"_s);
    connect(saveButton, &QPushButton::clicked, this, &TEticketForm::saveAllocation);
    connect(addButton, &QPushButton::clicked, this, &TEticketForm::startNewAllocation);
    connect(deleteButton, &QPushButton::clicked, this, &TEticketForm::deleteAllocation);
}

// Enter leads through the entry boxes in the order a range is typed. Leaving the count fills the
// last number and leaving the last number recomputes the count, so either one can be typed.
void TEticketForm::buildKeyFlow()
{
    keyFlow().onKey(Qt::Key_Up, dateBox, [this] { formboxes::stepDateBox(dateBox, true); });
    keyFlow().onKey(Qt::Key_Down, dateBox, [this] { formboxes::stepDateBox(dateBox, false); });
    keyFlow().onEnter(dateBox, firstNumberBox);
    keyFlow().onEnter(agencyFilterBox, allocationGrid);
    keyFlow().onEnter(userFilterBox, allocationGrid);
    keyFlow().onEnter(firstNumberBox, countBox);
    keyFlow().onEnter(countBox, lastNumberBox);
    keyFlow().onEnter(lastNumberBox, receiverBox);
    keyFlow().onEnter(receiverBox, saveButton);
    keyFlow().onKey(Qt::Key_F1, receiverBox, [this] { guarded([this] { pickReceiver(); }); });
    keyFlow().onEnter(allocationGrid, firstNumberBox);
    setPickList(allocationGrid);
    onLeave(countBox, [this] { countLeft(); });
    onLeave(lastNumberBox, [this] { lastNumberLeft(); });
    onLeave(agencyFilterBox, [this] { filterLeft(agencyFilterBox); });
    onLeave(userFilterBox, [this] { filterLeft(userFilterBox); });
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TEticketForm::showAllocations()
{
    dateBox->setText(m_context.today());
    clearForm();
    fillFilterLists();
    // fillFilterLists() keeps an earlier choice when its code is still there; both boxes are set
    // to blank here, before openList() reads them, so the window opens on the unfiltered list.
    for (QComboBox *box : {agencyFilterBox, userFilterBox})
        box->setCurrentIndex(box->count() - 1);
    openList();
    allocations->last();
    firstNumberBox->setFocus(Qt::TabFocusReason);
}

void TEticketForm::closeEvent(QCloseEvent *event)
{
    allocations->close();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The list and its filters

void TEticketForm::openList()
{
    BusyCursor busy;
    allocations->close();
    // A chosen customer code wins if both boxes hold one; the user box counts when the customer
    // box is blank.
    const bool byCustomer = !onBlankEntry(agencyFilterBox);
    if (!byCustomer && onBlankEntry(userFilterBox)) {
        // Without a filter the plain table is read: the inner join below leaves out an allocation
        // whose first number has no row in Eticketdb, while the full list still shows it.
        allocations->setSource(listColumns, u"Etickserialdb"_s);
        allocations->setFilter({});
    } else {
        // The kind of an allocation is the agency flag of the number row at its first number.
        allocations->setSource(
            listColumns,
            u"Etickserialdb inner join Eticketdb on Eticketdb.Ticknum=Etickserialdb.Efnum"_s);
        const QComboBox *box = byCustomer ? agencyFilterBox : userFilterBox;
        // The code goes in as a bound value, so quotes in it cannot break the statement; %1
        // receives 0 or 1. For customer code A12 the list keeps rows with custcode A12 whose first
        // number has agency 1, so a user with the same code stays out.
        allocations->setFilter(
            u"(Etickserialdb.custcode=:custcode)and(Eticketdb.agency=%1)"_s.arg(byCustomer ? 1 : 0),
            {{u"custcode"_s, box->currentText()}});
    }
    allocations->open();
}

void TEticketForm::fillFilterLists()
{
    const ReceiverCodes codes = receiverCodes(m_context.lookups());
    for (QComboBox *box : {agencyFilterBox, userFilterBox}) {
        const QString remembered = box->currentText();
        box->clear();
        box->addItems(box == agencyFilterBox ? codes.customers : codes.users);
        // The blank entry has to stay the last one: onBlankEntry() and the resets to count() - 1
        // rely on its place, not on its text.
        box->addItem(u" "_s);
        // A code whose allocations are gone falls back to no filter, not to an empty list.
        const int found = box->findText(remembered);
        box->setCurrentIndex(found >= 0 ? found : box->count() - 1);
    }
}

// Sets the other box to blank and rereads the list. Leaving a box on its own blank entry therefore
// shows the unfiltered list, even if the other box held a code before.
void TEticketForm::filterLeft(QComboBox *left)
{
    // The list left last decides the filter.
    QComboBox *other = left == agencyFilterBox ? userFilterBox : agencyFilterBox;
    other->setCurrentIndex(other->count() - 1);
    guarded([this] { openList(); });
}

void TEticketForm::titleClick(int column)
{
    // A column without a field name, or a closed list, leaves the sort as it is. The new sort is
    // worked out from the present one and the clicked field.
    guarded([this, column] {
        const QString field = m_model->fieldNameOf(column);
        if (!field.isEmpty() && allocations->active())
            allocations->setSort(picker::nextSort(allocations->sort(), field));
    });
    allocationGrid->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------------------------------------
// The entry boxes

void TEticketForm::clearForm()
{
    // receiverNameBox is not in the loop: clearing the receiver code fires textChanged, and that
    // handler sets the name. Date and receiver kind keep their values, so several ranges can be
    // entered in a row for the same kind.
    for (QLineEdit *e : {firstNumberBox, countBox, lastNumberBox, receiverBox})
        e->clear();
    // The picked allocation must be forgotten together with the boxes; otherwise a delete after
    // clearing would still name the earlier row.
    pickedId = 0;
    selected = {};
}

void TEticketForm::showPickedAllocation()
{
    if (!allocations->active() || allocations->isEmpty() || allocations->recNo() < 1)
        return;
    const QString code = allocations->fieldByName(u"custcode"_s).toString();
    const qint64 first = allocations->fieldByName(u"Efnum"_s).toLongLong();
    // Clears first, because clearForm() also resets pickedId and selected, which are filled again
    // at the end.
    clearForm();
    // The listed columns do not hold the kind, so it is asked for by the first number. It has to
    // be set before the receiver code below, whose textChanged handler picks the name lookup by
    // kind.
    receiverKindBox->setCurrentIndex(custisagency(m_context.lookups(), first) ? rkCustomer
                                                                              : rkUser);
    firstNumberBox->setText(QString::number(first));
    countBox->setText(allocations->fieldByName(u"Tnum"_s).toString());
    lastNumberBox->setText(allocations->fieldByName(u"Elnum"_s).toString());
    receiverBox->setText(code);
    pickedId = allocations->fieldByName(u"id"_s).toInt();
    // Keeps the range as it was read. Edits in the boxes do not reach it, so deleteAllocation()
    // passes on the stored range rather than what has been typed since.
    selected = {pickedId, first, allocations->fieldByName(u"Elnum"_s).toLongLong()};
}

AllocationForm TEticketForm::allocationForm() const
{
    // The count is left out: the range is given by its first and last number, and a typed count
    // takes part through the last number that countLeft() writes.
    AllocationForm f;
    f.date = dateBox->displayText();
    f.receiverKind = receiverKindBox->currentIndex();
    f.firstNumber = firstNumberBox->text();
    f.lastNumber = lastNumberBox->text();
    f.receiver = receiverBox->text();
    f.receiverName = receiverNameBox->text();
    return f;
}

void TEticketForm::countLeft()
{
    if (!holdsNumber(countBox))
        return;
    guarded([this] {
        // Both ends belong to the range, hence the minus one below: first 1000 and count 50 give
        // last 1049.
        const qint64 first = formboxes::numberOf(firstNumberBox->text());
        const qint64 count = formboxes::numberOf(countBox->text());
        // In 64 bits: the sum of two numbers near the top of the 32-bit columns is shown as it
        // is, and the save refuses it; only a sum beyond 64 bits leaves the to box alone.
        qint64 last = 0;
        if (!qAddOverflow(first, count - 1, &last))
            lastNumberBox->setText(QString::number(last));
    });
}

void TEticketForm::lastNumberLeft()
{
    if (!holdsNumber(lastNumberBox))
        return;
    guarded([this] {
        const qint64 first = formboxes::numberOf(firstNumberBox->text());
        const qint64 last = formboxes::numberOf(lastNumberBox->text());
        // Equal ends are a range of one voucher and pass. For last 999 against first 1000 the
        // message appears, the focus goes back to the box, and the count keeps its old text.
        if (last < first) {
            MessageDlg(msgBadRange, mtError, {mbOK}, 0, mbOK);
            lastNumberBox->setFocus(Qt::TabFocusReason);
            return;
        }
        // Inclusive again: 1000 to 1049 gives 50. Setting the text does not run countLeft(), which
        // waits for the box to be left, so the two do not chase each other.
        countBox->setText(QString::number(last - first + 1));
    });
}

void TEticketForm::pickReceiver()
{
    // A user from the user picker, a customer from the agency picker (travel agencies first).
    const QString picked = receiverKindBox->currentIndex() == rkUser
                               ? m_context.windows().pickUser()
                               : m_context.windows().pickAgency();
    // The box holds five characters; a longer id would be cut to another receiver's.
    if (picked.size() > receiverCodeLength) {
        MessageDlg(msgLongUserId, mtError, {mbOK}, 0, mbOK);
        receiverBox->setFocus(Qt::TabFocusReason);
        return;
    }
    receiverBox->setText(picked);
    saveButton->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Save, add, delete

void TEticketForm::apply(const AllocationOutcome &outcome, bool lastRow)
{
    // Filters come before the list: rebuilding them can drop a vanished code to the blank entry,
    // and openList() reads the boxes to choose its source and filter.
    if (outcome.rebuildFilters)
        fillFilterLists();
    if (outcome.reloadList) {
        openList();
        if (lastRow)
            allocations->last();
    }
    if (outcome.clearForm)
        clearForm();
    switch (outcome.focus) {
    case AllocationFocus::None:
        break;
    case AllocationFocus::Date:
        dateBox->setFocus(Qt::TabFocusReason);
        break;
    case AllocationFocus::FirstNumber:
        firstNumberBox->setFocus(Qt::TabFocusReason);
        break;
    case AllocationFocus::LastNumber:
        lastNumberBox->setFocus(Qt::TabFocusReason);
        break;
    case AllocationFocus::List:
        allocationGrid->setFocus(Qt::TabFocusReason);
        break;
    }
}

void TEticketForm::saveAllocation()
{
    guarded([this] {
        // The outcome outlives the inner block, whose end destroys the busy cursor and the button
        // lock before apply() moves the focus. If save() throws, apply() is skipped and the boxes
        // keep what was typed.
        AllocationOutcome outcome;
        {
            BusyCursor busy;
            DisabledWhile saving(saveButton);
            UserPrompt &prompt = m_context.prompt();
            AllocationRecorder recorder(m_context.connection(), prompt,
                                        formboxes::progressOf(progressBar));
            outcome = recorder.save(allocationForm());
        }
        apply(outcome, true);
    });
}

void TEticketForm::startNewAllocation()
{
    // Empties the entry boxes without writing anything; the filters and the list stay as they are.
    clearForm();
    firstNumberBox->setFocus(Qt::TabFocusReason);
}

void TEticketForm::deleteAllocation()
{
    guarded([this] {
        AllocationOutcome outcome;
        {
            DisabledWhile deleting(deleteButton);
            UserPrompt &prompt = m_context.prompt();
            AllocationRecorder recorder(m_context.connection(), prompt);
            // selected may still be empty when no row was picked; it is passed on as it is, and
            // the recorder's outcome says what follows.
            outcome = recorder.remove(selected);
        }
        apply(outcome, false);
    });
}
