#include "eticket/Eticketu.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "lookup/pickergrid.h"
#include "lookup/userlistu.h"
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

TEticketForm *EticketForm = nullptr;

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
    return box->currentIndex() >= box->count() - 1;
}

} // namespace

TEticketForm::TEticketForm(QWidget *owner) : TEntryWindow(owner)
{
    EticketForm = this;
    setObjectName(u"EticketForm"_s);
    setWindowTitle(u"تخصیص حواله بلیت (Eticket)"_s);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(13);
    setFont(tahoma);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    DataSet1 = new TPagedDataSet(DataMod ? DataMod->MainConnection : nullptr, this);
    DataSet1->setObjectName(u"DataSet1"_s);
    DataSet1->setSource(listColumns, u"Etickserialdb"_s);
    DataSet1->setOrder({TOrderKey(u"Efnum"_s), TOrderKey(u"id"_s)});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    buildFilterPanel();
    layout->addWidget(Panel1);
    buildGrid();
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(prog);
    buildEntryPanel();
    layout->addWidget(Panel2);
    buildButtonPanel();
    layout->addWidget(Panel3);

    setTabOrder(custkind, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);

    buildKeyFlow();
    watchKeys();
    setFixedSize(sizeHint().expandedTo(QSize(640, 560)));
}

TEticketForm::~TEticketForm()
{
    if (EticketForm == this)
        EticketForm = nullptr;
}

void TEticketForm::buildFilterPanel()
{
    Panel1 = formboxes::makePanel(u"Panel1"_s, this);
    auto *outer = new QVBoxLayout(Panel1);
    outer->setContentsMargins(6, 2, 6, 4);
    outer->setSpacing(2);
    auto *title = new QLabel(u"فیلتر"_s, Panel1);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    outer->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(12);
    hdate = formboxes::makeDateBox(u"hdate"_s, Panel1);
    custcode = new QComboBox(Panel1);
    custcode->setObjectName(u"custcode"_s);
    usercode = new QComboBox(Panel1);
    usercode->setObjectName(u"usercode"_s);
    for (QComboBox *box : {custcode, usercode})
        box->setMinimumWidth(110);
    grid->addWidget(formboxes::caption(u"تاریخ"_s, Panel1), 0, 0);
    grid->addWidget(formboxes::caption(u"آژانس"_s, Panel1), 0, 1);
    grid->addWidget(formboxes::caption(u"کاربر"_s, Panel1), 0, 2);
    grid->addWidget(hdate, 1, 0);
    grid->addWidget(custcode, 1, 1);
    grid->addWidget(usercode, 1, 2);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);
}

void TEticketForm::buildGrid()
{
    DBGrid1 = makeGrid(this, u"DBGrid1"_s, Selection::SingleRow, RowColours{});
    // A date is never cut: the column is at least as wide as a date in the grid's font.
    const int dateWidth = qMax(75, DBGrid1->fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 16);
    m_model = showRows(DBGrid1, DataSet1,
                       {TGridColumn{u"artdate"_s, u"تاریخ"_s, dateWidth, true},
                        TGridColumn{u"custcode"_s, u"کد"_s, 75, true},
                        TGridColumn{u"Efnum"_s, u"از شماره"_s, 120, true},
                        TGridColumn{u"Elnum"_s, u"تا شماره"_s, 120, true},
                        TGridColumn{u"Tnum"_s, u"تعداد"_s, 65, true}});
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TEticketForm::titleClick);

    prog = new QProgressBar(this);
    prog->setObjectName(u"prog"_s);
    prog->setLayoutDirection(Qt::LeftToRight);
    prog->hide();
}

void TEticketForm::buildEntryPanel()
{
    Panel2 = formboxes::makePanel(u"Panel2"_s, this);

    custkind = new QComboBox(Panel2);
    custkind->setObjectName(u"custkind"_s);
    custkind->addItems({u"کاربران داخلی"_s, u"مشتریان"_s});
    custkind->setCurrentIndex(rkCustomer);
    connect(custkind, &QComboBox::activated, this, [this] {
        clearedits();
        Edit1->setFocus(Qt::TabFocusReason);
    });

    Edit1 = formboxes::makeBox(u"Edit1"_s, Panel2);
    Edit2 = formboxes::makeBox(u"Edit2"_s, Panel2);
    Edit3 = formboxes::makeBox(u"Edit3"_s, Panel2);
    Edit4 = formboxes::makeBox(u"Edit4"_s, Panel2);
    Edit5 = formboxes::makeBox(u"Edit5"_s, Panel2);
    const QFontMetrics metrics = Edit1->fontMetrics();
    // Voucher numbers and counts take digits only (Persian ones too), as many as a 32-bit
    // number has; the save refuses what the columns cannot hold.
    new NumberBox(Edit1, u"از شماره"_s, voucherDigits);
    new NumberBox(Edit2, u"تعداد"_s, voucherDigits);
    new NumberBox(Edit3, u"تاشماره"_s, voucherDigits);
    for (QLineEdit *e : {Edit1, Edit2, Edit3}) {
        // Numbers read left to right like any number.
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignCenter);
        e->setFixedWidth(metrics.horizontalAdvance(u"00000000000"_s) + 14);
    }
    formboxes::makeCodeBox(Edit4);
    Edit4->setFixedWidth(metrics.horizontalAdvance(u"WWWWW"_s) + 14);
    // The name is looked up, not typed.
    Edit5->setReadOnly(true);
    Edit5->setFocusPolicy(Qt::ClickFocus);
    QPalette look = Edit5->palette();
    look.setColor(QPalette::Base, look.color(QPalette::Window));
    Edit5->setPalette(look);
    Edit5->setMinimumWidth(metrics.averageCharWidth() * 30);
    connect(Edit4, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] {
            Edit5->setText(custkind->currentIndex() == rkUser ? usercodename(text)
                                                              : custcodename(text));
        });
    });

    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(new QLabel(u"نوع واگذاری"_s, Panel2), 0, 0);
    grid->addWidget(custkind, 0, 1, 1, 2);
    grid->addWidget(new QLabel(u"از شماره"_s, Panel2), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(new QLabel(u"تعداد"_s, Panel2), 1, 2);
    grid->addWidget(Edit2, 1, 3);
    grid->addWidget(new QLabel(u"تاشماره"_s, Panel2), 1, 4);
    grid->addWidget(Edit3, 1, 5);
    grid->addWidget(new QLabel(u"گیرنده"_s, Panel2), 2, 0);
    grid->addWidget(Edit4, 2, 1);
    grid->addWidget(Edit5, 2, 2, 1, 4);
    grid->setColumnStretch(6, 1);
}

void TEticketForm::buildButtonPanel()
{
    Panel3 = formboxes::makeButtonBar(u"Panel3"_s, this);
    Button1 = formboxes::addButton(Panel3, u"ذخیره"_s, u"Button1"_s);
    Button2 = formboxes::addButton(Panel3, u"اضافه"_s, u"Button2"_s);
    Button3 = formboxes::addButton(Panel3, u"حذف"_s, u"Button3"_s);
    connect(Button1, &QPushButton::clicked, this, &TEticketForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TEticketForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TEticketForm::Button3Click);
}

void TEticketForm::buildKeyFlow()
{
    keyFlow().onKey(Qt::Key_Up, hdate, [this] { formboxes::stepDateBox(hdate, true); });
    keyFlow().onKey(Qt::Key_Down, hdate, [this] { formboxes::stepDateBox(hdate, false); });
    keyFlow().onEnter(hdate, Edit1);
    keyFlow().onEnter(custcode, DBGrid1);
    keyFlow().onEnter(usercode, DBGrid1);
    keyFlow().onEnter(Edit1, Edit2);
    keyFlow().onEnter(Edit2, Edit3);
    keyFlow().onEnter(Edit3, Edit4);
    keyFlow().onEnter(Edit4, Button1);
    keyFlow().onKey(Qt::Key_F1, Edit4, [this] { guarded([this] { Edit4KeyF1(); }); });
    keyFlow().onEnter(DBGrid1, Edit1);
    setPickList(DBGrid1);
    onLeave(Edit2, [this] { Edit2Exit(); });
    onLeave(Edit3, [this] { Edit3Exit(); });
    onLeave(custcode, [this] { filterLeft(custcode); });
    onLeave(usercode, [this] { filterLeft(usercode); });
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TEticketForm::FormShow()
{
    hdate->setText(curdate());
    clearedits();
    setfilters();
    for (QComboBox *box : {custcode, usercode})
        box->setCurrentIndex(box->count() - 1);
    opentable();
    DataSet1->last();
    Edit1->setFocus(Qt::TabFocusReason);
}

void TEticketForm::closeEvent(QCloseEvent *event)
{
    DataSet1->close();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The list and its filters

void TEticketForm::opentable()
{
    BusyCursor busy;
    DataSet1->close();
    const bool byCustomer = !onBlankEntry(custcode);
    if (!byCustomer && onBlankEntry(usercode)) {
        DataSet1->setSource(listColumns, u"Etickserialdb"_s);
        DataSet1->setFilter({});
    } else {
        // The kind of an allocation is the agency flag of the number row at its first number.
        DataSet1->setSource(
            listColumns,
            u"Etickserialdb inner join Eticketdb on Eticketdb.Ticknum=Etickserialdb.Efnum"_s);
        const QComboBox *box = byCustomer ? custcode : usercode;
        DataSet1->setFilter(
            u"(Etickserialdb.custcode=:custcode)and(Eticketdb.agency=%1)"_s.arg(byCustomer ? 1 : 0),
            {{u"custcode"_s, box->currentText()}});
    }
    DataSet1->open();
}

void TEticketForm::setfilters()
{
    const ReceiverCodes codes = receiverCodes(*DataMod->query);
    for (QComboBox *box : {custcode, usercode}) {
        const QString remembered = box->currentText();
        box->clear();
        box->addItems(box == custcode ? codes.customers : codes.users);
        box->addItem(u" "_s);
        // A code whose allocations are gone falls back to no filter, not to an empty list.
        const int found = box->findText(remembered);
        box->setCurrentIndex(found >= 0 ? found : box->count() - 1);
    }
}

void TEticketForm::filterLeft(QComboBox *left)
{
    // The list left last decides the filter.
    QComboBox *other = left == custcode ? usercode : custcode;
    other->setCurrentIndex(other->count() - 1);
    guarded([this] { opentable(); });
}

void TEticketForm::titleClick(int column)
{
    guarded([this, column] {
        const QString field = m_model->fieldNameOf(column);
        if (!field.isEmpty() && DataSet1->active())
            DataSet1->setSort(picker::nextSort(DataSet1->sort(), field));
    });
    DBGrid1->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------------------------------------
// The entry boxes

void TEticketForm::clearedits()
{
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
    curid = 0;
    selected = {};
}

void TEticketForm::filledits()
{
    if (!DataSet1->active() || DataSet1->isEmpty() || DataSet1->recNo() < 1)
        return;
    const QString code = DataSet1->fieldByName(u"custcode"_s).toString();
    const qint64 first = DataSet1->fieldByName(u"Efnum"_s).toLongLong();
    clearedits();
    custkind->setCurrentIndex(custisagency(*DataMod->query, first) ? rkCustomer : rkUser);
    Edit1->setText(QString::number(first));
    Edit2->setText(DataSet1->fieldByName(u"Tnum"_s).toString());
    Edit3->setText(DataSet1->fieldByName(u"Elnum"_s).toString());
    Edit4->setText(code);
    curid = DataSet1->fieldByName(u"id"_s).toInt();
    selected = {curid, first, DataSet1->fieldByName(u"Elnum"_s).toLongLong()};
}

AllocationForm TEticketForm::allocationForm() const
{
    AllocationForm f;
    f.date = hdate->displayText();
    f.receiverKind = custkind->currentIndex();
    f.firstNumber = Edit1->text();
    f.lastNumber = Edit3->text();
    f.receiver = Edit4->text();
    f.receiverName = Edit5->text();
    return f;
}

void TEticketForm::Edit2Exit()
{
    if (!holdsNumber(Edit2))
        return;
    guarded([this] {
        const qint64 first = formboxes::numberOf(Edit1->text());
        const qint64 count = formboxes::numberOf(Edit2->text());
        // In 64 bits: the sum of two numbers near the top of the 32-bit columns is shown as it
        // is, and the save refuses it; only a sum beyond 64 bits leaves the to box alone.
        qint64 last = 0;
        if (!qAddOverflow(first, count - 1, &last))
            Edit3->setText(QString::number(last));
    });
}

void TEticketForm::Edit3Exit()
{
    if (!holdsNumber(Edit3))
        return;
    guarded([this] {
        const qint64 first = formboxes::numberOf(Edit1->text());
        const qint64 last = formboxes::numberOf(Edit3->text());
        if (last < first) {
            MessageDlg(msgBadRange, mtError, {mbOK}, 0, mbOK);
            Edit3->setFocus(Qt::TabFocusReason);
            return;
        }
        Edit2->setText(QString::number(last - first + 1));
    });
}

void TEticketForm::Edit4KeyF1()
{
    QString picked;
    if (custkind->currentIndex() == rkUser) {
        if (!userlistform)
            return;
        userlistform->exec();
        picked = userselect;
    } else {
        if (!custlistform)
            return;
        custlistform->kindsearch->setCurrentIndex(0); // travel agencies first
        custlistform->exec();
        picked = custselect;
    }
    // The box holds five characters; a longer id would be cut to another receiver's.
    if (picked.size() > receiverCodeLength) {
        MessageDlg(msgLongUserId, mtError, {mbOK}, 0, mbOK);
        Edit4->setFocus(Qt::TabFocusReason);
        return;
    }
    Edit4->setText(picked);
    Button1->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Save, add, delete

void TEticketForm::apply(const AllocationOutcome &outcome, bool lastRow)
{
    if (outcome.rebuildFilters)
        setfilters();
    if (outcome.reloadList) {
        opentable();
        if (lastRow)
            DataSet1->last();
    }
    if (outcome.clearForm)
        clearedits();
    switch (outcome.focus) {
    case AllocationFocus::None:
        break;
    case AllocationFocus::Date:
        hdate->setFocus(Qt::TabFocusReason);
        break;
    case AllocationFocus::FirstNumber:
        Edit1->setFocus(Qt::TabFocusReason);
        break;
    case AllocationFocus::LastNumber:
        Edit3->setFocus(Qt::TabFocusReason);
        break;
    case AllocationFocus::List:
        DBGrid1->setFocus(Qt::TabFocusReason);
        break;
    }
}

void TEticketForm::Button1Click()
{
    guarded([this] {
        AllocationOutcome outcome;
        {
            BusyCursor busy;
            DisabledWhile saving(Button1);
            DialogPrompt prompt;
            AllocationRecorder recorder(DataMod->MainConnection, prompt,
                                        formboxes::progressOf(prog));
            outcome = recorder.save(allocationForm());
        }
        apply(outcome, true);
    });
}

void TEticketForm::Button2Click()
{
    clearedits();
    Edit1->setFocus(Qt::TabFocusReason);
}

void TEticketForm::Button3Click()
{
    guarded([this] {
        AllocationOutcome outcome;
        {
            DisabledWhile deleting(Button3);
            DialogPrompt prompt;
            AllocationRecorder recorder(DataMod->MainConnection, prompt);
            outcome = recorder.remove(selected);
        }
        apply(outcome, false);
    });
}
