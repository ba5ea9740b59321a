#include "stock/Tickdoneu.h"

#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "export/exportmenu.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "printing/report.h"
#include "printing/reportpreview.h"
#include "reports/TickTickerrepu.h"
#include "reports/Tickageingu.h"
#include "reports/Tickagrepu.h"
#include "reports/Tickagu.h"
#include "reports/Ticklowstocku.h"
#include "reports/Tickmissingu.h"
#include "reports/Tickoverviewu.h"
#include "stock/Tickauditu.h"
#include "stock/Tickhistoryu.h"
#include "stock/Ticksearchu.h"
#include "stock/checkinputu.h"
#include "stock/movementlist.h"
#include "stock/receipt.h"
#include "stock/voidTicketu.h"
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

TTickdoneform *Tickdoneform = nullptr;

namespace {

const QString msgBadRange = u"شماره سريال صحيح نيست"_s;

// Texts compared as the stock windows always compared them: ordinally, so an empty text, a
// blank and "0" all come before any code or number.
bool sortsAfter(const QString &text, const QString &than)
{
    return QString::compare(text, than, Qt::CaseSensitive) > 0;
}

// A window this one opens: created with it as owner, shown modally, destroyed when it closes.
template <typename Form> void openOwned(QWidget *owner)
{
    guarded([owner] {
        Form form(owner);
        form.exec();
    });
}

} // namespace

TTickdoneform::TTickdoneform(QWidget *owner) : TEntryWindow(owner)
{
    Tickdoneform = this;
    setObjectName(u"Tickdoneform"_s);
    setFont(QFont());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setSizeGripEnabled(true);

    ordfield = u"artid"_s;
    DataSet1 = new TPagedDataSet(DataMod ? DataMod->MainConnection : nullptr, this);
    DataSet1->setObjectName(u"DataSet1"_s);
    setMovementListSource(*DataSet1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    buildMenu();
    layout->setMenuBar(MainMenu1);
    buildTopPanel();
    layout->addWidget(Panel1);
    buildGrid();
    layout->addWidget(dbGrid, 1);
    layout->addWidget(Prog);
    buildFormPanel();
    layout->addWidget(Panel3);
    buildButtonBar();
    layout->addWidget(Panel2);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    // The status text is a label of its own: the bar's own message is drawn left to right.
    StatusText = new QLabel(StatusBar1);
    StatusText->setObjectName(u"StatusText"_s);
    StatusText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    StatusBar1->addWidget(StatusText, 1);
    layout->addWidget(StatusBar1);

    // The movement is typed in this order; the name boxes are not stops.
    setTabOrder(hdate, edit1);
    setTabOrder(edit1, edit2);
    setTabOrder(edit2, edit3);
    setTabOrder(edit3, edit4);
    setTabOrder(edit4, ComboBox4);
    setTabOrder(ComboBox4, edit6);
    setTabOrder(edit6, edit7);
    setTabOrder(edit7, Edit10);
    setTabOrder(Edit10, Button4);
    setTabOrder(Button4, button1);
    setTabOrder(button1, button2);
    setTabOrder(button2, button3);

    // The window sees every key first (Esc closes it from anywhere) and every focus change of
    // the form's boxes.
    buildKeyFlow();
    watchKeys();

    resize(1100, 680);
}

TTickdoneform::~TTickdoneform()
{
    if (Tickdoneform == this)
        Tickdoneform = nullptr;
}

void TTickdoneform::buildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(u"MainMenu1"_s);

    QMenu *print = MainMenu1->addMenu(u"چاپ"_s);
    N13 = print->addAction(u"چاپ رسيد "_s);
    N13->setObjectName(u"N13"_s);
    connect(N13, &QAction::triggered, this, &TTickdoneform::N13Click);
    print->addSeparator();
    // The movement list as it is filtered and ordered, to a spreadsheet file.
    addExportActions(print, this, [this] { return dbGrid; });

    QMenu *operations = MainMenu1->addMenu(u"عمليات"_s);
    N20 = operations->addAction(u"ابطال بليت خام"_s);
    N20->setObjectName(u"N20"_s);
    operations->addSeparator();
    // Who did what to the movements, and when: all of them, or the picked one.
    N41 = operations->addAction(u"تاريخچه عمليات"_s);
    N41->setObjectName(u"N41"_s);
    connect(N41, &QAction::triggered, this, [this] { openHistory(0); });
    N42 = operations->addAction(u"تاريخچه حرکت انتخاب شده"_s);
    N42->setObjectName(u"N42"_s);
    connect(N42, &QAction::triggered, this, [this] {
        const qint32 artid = curid > 0 ? curid : listedMovement(*DataSet1).pickedArtid;
        if (artid > 0)
            openHistory(artid);
        else
            ShowMessage(u"حرکتي انتخاب نشده است"_s);
    });

    QMenu *reports = MainMenu1->addMenu(u"گزارشات"_s);
    N8 = reports->addAction(u"گزارش بر اساس آژانس ها"_s);
    N8->setObjectName(u"N8"_s);
    reports->addSeparator();
    N10 = reports->addAction(u"گزارش بر اساس صاحب امتياز"_s);
    N10->setObjectName(u"N10"_s);
    // The stock reports: modal, owned by this window, gone when closed.
    connect(N8, &QAction::triggered, this, [this] { TTickagrepform(this).exec(); });
    connect(N10, &QAction::triggered, this, [this] { TTickTickerrepform(this).exec(); });
    reports->addSeparator();
    N12 = reports->addAction(u"گزارش بليت ساير آژانس ها"_s);
    N12->setObjectName(u"N12"_s);
    reports->addSeparator();
    N43 = reports->addAction(u"گزارش شماره هاي مفقود"_s);
    N43->setObjectName(u"N43"_s);
    connect(N43, &QAction::triggered, this, [this] {
        guarded([this] {
            TTickmissingform form(this);
            form.exec();
        });
    });
    N44 = reports->addAction(u"بازرسي موجودي"_s);
    N44->setObjectName(u"N44"_s);
    connect(N44, &QAction::triggered, this, [this] {
        guarded([this] {
            TTickauditform form(this);
            form.exec();
        });
    });

    reports->addSeparator();
    // The stock in pictures, how long tickets have sat at the agencies, and the agencies about
    // to run out.
    N45 = reports->addAction(u"نمای کلی موجودی"_s);
    N45->setObjectName(u"N45"_s);
    N46 = reports->addAction(u"سن بليت هاي نزد آژانس ها"_s);
    N46->setObjectName(u"N46"_s);
    N47 = reports->addAction(u"هشدار کمبود موجودي آژانس ها"_s);
    N47->setObjectName(u"N47"_s);
    connect(N45, &QAction::triggered, this, [this] {
        guarded([this] {
            TTickoverviewform form(this);
            form.exec();
        });
    });
    connect(N46, &QAction::triggered, this, [this] {
        guarded([this] {
            TTickageingform form(this);
            form.exec();
        });
    });
    connect(N47, &QAction::triggered, this, [this] {
        guarded([this] {
            TTicklowstockform form(this, false);
            form.exec();
        });
    });

    QMenu *search = MainMenu1->addMenu(u"جستجو"_s);
    N15 = search->addAction(u"بليت"_s);
    N15->setObjectName(u"N15"_s);
    connect(N20, &QAction::triggered, this, [this] { openOwned<TvoidTicketform>(this); });
    connect(N15, &QAction::triggered, this, [this] { openOwned<TTicksearchform>(this); });
    connect(N12, &QAction::triggered, this, [this] { openOwned<TTickagForm>(this); });
}

void TTickdoneform::openHistory(qint32 artid)
{
    guarded([this, artid] {
        TTickhistoryform form(this, artid);
        form.exec();
    });
}

void TTickdoneform::buildTopPanel()
{
    Panel1 = formboxes::makePanel(u"Panel1"_s, this);
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(6, 4, 6, 4);

    auto *dateColumn = new QVBoxLayout;
    dateColumn->addWidget(formboxes::caption(u"تاريخ"_s, Panel1));
    hdate = formboxes::makeDateBox(u"hdate"_s, Panel1);
    dateColumn->addWidget(hdate);
    row->addLayout(dateColumn);
    row->addSpacing(16);

    auto *filters = new QGridLayout;
    filters->setVerticalSpacing(2);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(u"ComboBox2"_s);
    ComboBox3 = new QComboBox(Panel1);
    ComboBox3->setObjectName(u"ComboBox3"_s);
    for (QComboBox *box : {ComboBox1, ComboBox2}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(100);
        connect(box, &QComboBox::activated, this, &TTickdoneform::filterChosen);
    }
    for (const MovementKindInfo &kind : movementKinds())
        ComboBox3->addItem(kind.filterItem);
    ComboBox3->addItem(u" "_s);
    // No kind is chosen until the window has listed every movement.
    ComboBox3->setCurrentIndex(-1);
    ComboBox3->setMinimumWidth(100);
    connect(ComboBox3, &QComboBox::activated, this, &TTickdoneform::filterChosen);
    filters->addWidget(formboxes::caption(u"صاحب امتياز"_s, Panel1), 0, 0);
    filters->addWidget(formboxes::caption(u"آژانس"_s, Panel1), 0, 1);
    filters->addWidget(formboxes::caption(u"نوع عمليات"_s, Panel1), 0, 2);
    filters->addWidget(ComboBox1, 1, 0);
    filters->addWidget(ComboBox2, 1, 1);
    filters->addWidget(ComboBox3, 1, 2);
    row->addLayout(filters);

    Button5 = new QPushButton(u"حذف\nفيلتر"_s, Panel1);
    Button5->setObjectName(u"Button5"_s);
    Button5->setAutoDefault(false);
    Button5->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(Button5, &QPushButton::clicked, this, [this] {
        for (QComboBox *box : {ComboBox1, ComboBox2, ComboBox3})
            box->setCurrentIndex(box->count() - 1);
        filterChosen();
    });
    row->addWidget(Button5);

    Button6 = new QPushButton(u"بروزرساني فيلترها"_s, Panel1);
    Button6->setObjectName(u"Button6"_s);
    Button6->setAutoDefault(false);
    Button6->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(Button6, &QPushButton::clicked, this, [this] {
        showStatus({});
        guarded([this] {
            setfilters();
            ApplyFilter(ordfield);
            dbGrid->setFocus(Qt::TabFocusReason);
        });
    });
    row->addWidget(Button6);
    row->addStretch(1);

    BitBtn1 = new QPushButton(u"چاپ رسيد"_s, Panel1);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setAutoDefault(false);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    BitBtn1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(BitBtn1, &QPushButton::clicked, this, &TTickdoneform::N13Click);
    row->addWidget(BitBtn1);

    BitBtn2 = new QPushButton(u"ابطال بليت خام"_s, Panel1);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn2->setAutoDefault(false);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    BitBtn2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(BitBtn2, &QPushButton::clicked, N20, &QAction::trigger);
    row->addWidget(BitBtn2);
}

void TTickdoneform::buildGrid()
{
    dbGrid = makeGrid(this, u"dbGrid"_s, Selection::Rows, RowColours{},
                      StripedRowDelegate::Highlight::SelectedRows);
    setGridColour(dbGrid, stripedrows::evenColour);
    QList<TGridColumn> columns;
    for (const MovementListColumn &c : movementListColumns())
        columns.append({c.field, c.title, c.width, c.centred});
    // No setSortingEnabled: a title click re-reads the list in the database's order
    // (titleClick), never the model's own sort.
    m_model = showRows(dbGrid, DataSet1, columns);
    connect(dbGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TTickdoneform::titleClick);

    Prog = new QProgressBar(this);
    Prog->setObjectName(u"Prog"_s);
    Prog->setTextVisible(false);
    Prog->setMaximumHeight(14);
    Prog->hide();
}

void TTickdoneform::buildFormPanel()
{
    Panel3 = formboxes::makePanel(u"Panel3"_s, this);
    edit1 = formboxes::makeBox(u"edit1"_s, Panel3);
    edit2 = formboxes::makeBox(u"edit2"_s, Panel3);
    edit3 = formboxes::makeBox(u"edit3"_s, Panel3);
    edit4 = formboxes::makeBox(u"edit4"_s, Panel3);
    edit5 = formboxes::makeBox(u"edit5"_s, Panel3);
    edit6 = formboxes::makeBox(u"edit6"_s, Panel3);
    edit7 = formboxes::makeBox(u"edit7"_s, Panel3);
    edit8 = formboxes::makeBox(u"edit8"_s, Panel3);
    edit9 = formboxes::makeBox(u"edit9"_s, Panel3);
    Edit10 = formboxes::makeBox(u"Edit10"_s, Panel3);
    for (QLineEdit *e : {edit1, edit6, edit7, Edit10})
        formboxes::makeCodeBox(e);
    // Serials and counts take digits only (Persian ones too), as many as the columns hold.
    new NumberBox(edit2, u"ازشماره"_s, NumberBox::serialDigits);
    new NumberBox(edit3, u"تعداد"_s, NumberBox::countDigits);
    new NumberBox(edit4, u"تاشماره"_s, NumberBox::serialDigits);
    for (QLineEdit *e : {edit2, edit3, edit4}) {
        // Serials and counts read left to right like any number.
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignCenter);
    }
    edit5->setEnabled(false);
    edit5->setFocusPolicy(Qt::NoFocus);
    {
        // The kind's name is the only sign that the kind code is right: it is read as plainly
        // as a typed box, though it takes no input.
        QPalette look = edit5->palette();
        look.setColor(QPalette::Disabled, QPalette::Text,
                      look.color(QPalette::Active, QPalette::Text));
        look.setColor(QPalette::Disabled, QPalette::Base,
                      look.color(QPalette::Active, QPalette::Window));
        edit5->setPalette(look);
    }
    for (QLineEdit *e : {edit8, edit9}) {
        // Names are looked up, not typed: they look like the panel, not like an input box.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        QPalette look = e->palette();
        look.setColor(QPalette::Base, look.color(QPalette::Window));
        e->setPalette(look);
    }

    ComboBox4 = new QComboBox(Panel3);
    ComboBox4->setObjectName(u"ComboBox4"_s);
    for (const MovementKindInfo &kind : movementKinds())
        ComboBox4->addItem(kind.formItem);
    connect(ComboBox4, &QComboBox::activated, this, &TTickdoneform::ComboBox4Select);

    Button4 = new QPushButton(u"اصلاح عطف"_s, Panel3);
    Button4->setObjectName(u"Button4"_s);
    Button4->setAutoDefault(false);
    connect(Button4, &QPushButton::clicked, this, &TTickdoneform::Button4Click);

    // Kind and range on the first line, the kind of movement and its parties on the second,
    // the reference on the third; every box as wide as what it holds.
    const QFontMetrics metrics = edit1->fontMetrics();
    const int codeWidth = metrics.horizontalAdvance(u"WWWWW"_s) + 14;
    const int serialWidth = metrics.horizontalAdvance(u"0000000000000"_s) + 14;
    const int countWidth = metrics.horizontalAdvance(u"00000"_s) + 14;
    const int nameWidth = metrics.averageCharWidth() * 34 + 14;
    for (QLineEdit *e : {edit1, edit6, edit7, Edit10})
        e->setFixedWidth(codeWidth);
    for (QLineEdit *e : {edit2, edit4})
        e->setFixedWidth(serialWidth);
    edit3->setFixedWidth(countWidth);
    for (QLineEdit *e : {edit5, edit8, edit9})
        e->setFixedWidth(nameWidth);
    ComboBox4->setFixedWidth(codeWidth + nameWidth + 6);

    auto *lines = new QVBoxLayout(Panel3);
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
        auto *label = new QLabel(text, Panel3);
        label->setFixedWidth(captionWidth);
        return label;
    };

    QHBoxLayout *first = line();
    first->addWidget(firstCaption(u"نوع"_s));
    first->addWidget(edit1);
    first->addWidget(edit5);
    first->addSpacing(18);
    first->addWidget(new QLabel(u"ازشماره"_s, Panel3));
    first->addWidget(edit2);
    first->addSpacing(12);
    first->addWidget(new QLabel(u"تعداد"_s, Panel3));
    first->addWidget(edit3);
    first->addSpacing(12);
    first->addWidget(new QLabel(u"تاشماره"_s, Panel3));
    first->addWidget(edit4);
    first->addStretch(1);

    QHBoxLayout *second = line();
    second->addWidget(firstCaption(u"نوع عمليات"_s));
    second->addWidget(ComboBox4);
    second->addSpacing(18);
    second->addWidget(new QLabel(u"صاحب امتياز"_s, Panel3));
    second->addWidget(edit6);
    second->addWidget(edit8);
    second->addSpacing(18);
    second->addWidget(new QLabel(u"آژانس"_s, Panel3));
    second->addWidget(edit7);
    second->addWidget(edit9);
    second->addStretch(1);

    QHBoxLayout *third = line();
    third->addWidget(firstCaption(u"عطف"_s));
    third->addWidget(Edit10);
    third->addWidget(Button4);
    third->addStretch(1);

    connect(edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { edit5->setText(custcodename(text)); });
    });
    connect(edit6, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { edit8->setText(custcodename(text.trimmed())); });
    });
    connect(edit7, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { edit9->setText(custcodename(text)); });
    });
}

void TTickdoneform::buildButtonBar()
{
    Panel2 = formboxes::makeButtonBar(u"Panel2"_s, this);
    button1 = formboxes::addButton(Panel2, u"اضافه"_s, u"button1"_s);
    button2 = formboxes::addButton(Panel2, u"ذخيره"_s, u"button2"_s);
    button3 = formboxes::addButton(Panel2, u"حذف"_s, u"button3"_s);
    connect(button1, &QPushButton::clicked, this, &TTickdoneform::button1Click);
    connect(button2, &QPushButton::clicked, this, &TTickdoneform::button2Click);
    connect(button3, &QPushButton::clicked, this, &TTickdoneform::button3Click);
}

// ---------------------------------------------------------------------------------------------
// List loading

TTickdoneform::FilterCondition TTickdoneform::sqlwhere() const
{
    FilterCondition c;
    const QString holder = ComboBox1->currentText();
    const QString agency = ComboBox2->currentText();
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
    if (const MovementKindInfo *kind = movementKindAt(ComboBox3->currentIndex())) {
        const QString part = u"(artkind=%1)"_s.arg(int(kind->kind));
        c.where += c.where.isEmpty() ? part : u"and"_s + part;
    }
    return c;
}

void TTickdoneform::opentable(const QString &orderfields)
{
    openfiltertable({}, orderfields);
}

void TTickdoneform::openfiltertable(const FilterCondition &where, const QString &orderfields)
{
    DataSet1->close();
    setMovementListFilter(*DataSet1, where.where, where.params, unlistedAgencies);
    DataSet1->setOrder(movementListOrder(orderfields, DataMod->MainConnection->dialect()));
    // Opened at its end, the cursor on the last row.
    DataSet1->open(TPagedDataSet::OpenAt::Last);
    listedFilter = where;
}

void TTickdoneform::ApplyFilter(const QString &orderfields)
{
    BusyCursor busy;
    const FilterCondition where = sqlwhere();
    if (!where.where.isEmpty())
        openfiltertable(where, orderfields);
    else
        opentable(orderfields);
    // A picked movement that the list no longer shows is not the form's any more: delete and
    // the receipt would act on a row the user cannot see.
    if (curid > 0 && !DataSet1->contains({{u"artid"_s, curid}}))
        clearedits();
}

void TTickdoneform::setfilters()
{
    TDataSet *q = DataMod->query;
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
    const Dialect &dialect = DataMod->MainConnection->dialect();
    fill(ComboBox1, dialect.distinctValues(u"Tickserialdb"_s, u"Tickercode"_s));
    fill(ComboBox2, dialect.distinctValues(u"Tickserialdb"_s, u"custcode"_s));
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
    for (int i = 0; i < ComboBox2->count() - 1; ++i)
        if (!agencies.contains(ComboBox2->itemText(i)))
            unlistedAgencies << ComboBox2->itemText(i);
}

void TTickdoneform::locateArtid(qint32 artid)
{
    if (DataSet1->active())
        DataSet1->locate(u"artid"_s, artid);
}

// ---------------------------------------------------------------------------------------------
// Form handling

void TTickdoneform::clearedits()
{
    curid = 0;
    N13->setEnabled(false);
    BitBtn1->hide();
    for (QLineEdit *e : {edit1, edit2, edit3, edit4, edit5, edit6, edit7, edit8, edit9, Edit10})
        e->clear();
    for (QLineEdit *e : {edit1, edit2, edit3, edit4})
        e->setEnabled(true);
}

void TTickdoneform::filledits()
{
    N13->setEnabled(true);
    BitBtn1->show();
    for (QLineEdit *e : {edit1, edit2, edit3, edit4})
        e->setEnabled(false);
    if (!DataSet1->active() || DataSet1->isEmpty() || DataSet1->recNo() < 1)
        return;

    // The kind is the first counter that holds a count.
    const QList<MovementKindInfo> &kinds = movementKinds();
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const QVariant count = DataSet1->fieldByName(kinds.at(i).counter);
        if (count.toLongLong() > 0) {
            artkind = kinds.at(i).kind;
            edit3->setText(count.toString());
            ComboBox4->setCurrentIndex(int(i));
            break;
        }
    }
    setTickproperty();
    curid = DataSet1->fieldByName(u"artid"_s).toInt();
    edit1->setText(DataSet1->fieldByName(u"Tkind"_s).toString());
    edit2->setText(DataSet1->fieldByName(u"Tickfnum"_s).toString());
    edit4->setText(DataSet1->fieldByName(u"Ticklnum"_s).toString());
    edit6->setText(DataSet1->fieldByName(u"Tickercode"_s).toString());
    edit7->setText(DataSet1->fieldByName(u"custcode"_s).toString());
    Edit10->setText(DataSet1->fieldByName(u"refer"_s).toString());
}

void TTickdoneform::setTickproperty()
{
    switch (artkind) {
    case mkEntry:
        edit6->setEnabled(true);
        edit7->setEnabled(false);
        edit7->setText(cur.companycode);
        break;
    case mkSending:
        edit6->setEnabled(false);
        edit7->setEnabled(true);
        break;
    default:
        edit6->setEnabled(false);
        edit7->setEnabled(false);
        break;
    }
}

MovementForm TTickdoneform::movementForm() const
{
    MovementForm f;
    f.date = hdateText();
    f.ticketKind = edit1->text();
    f.firstSerial = edit2->text();
    f.count = edit3->text();
    f.lastSerial = edit4->text();
    f.kindName = edit5->text();
    f.holder = edit6->text();
    f.agency = edit7->text();
    f.holderName = edit8->text();
    f.agencyName = edit9->text();
    f.reference = Edit10->text();
    f.holderEditable = edit6->isEnabled();
    f.artkind = artkind;
    f.pickedArtid = curid;
    return f;
}

QString TTickdoneform::hdateText() const
{
    return hdate->displayText();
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
        guarded([this] { FormShow(); });
    }
}

void TTickdoneform::FormShow()
{
    setWindowTitle(formcaption(u"عمليات آماري بليت"_s));
    artkind = mkEntry;
    setTickproperty();
    ordfield = u"artid"_s;
    setfilters();
    ApplyFilter(ordfield);
    hdate->setText(curdate());
    clearedits();
    for (QComboBox *box : {ComboBox1, ComboBox2, ComboBox3})
        box->setCurrentIndex(box->count() - 1);
    ComboBox4->setCurrentIndex(0);
    hdate->setFocus(Qt::TabFocusReason);
}

void TTickdoneform::closeEvent(QCloseEvent *event)
{
    DataSet1->close();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Keyboard flow

void TTickdoneform::buildKeyFlow()
{
    // Enter moves on along the movement; Up goes back a box; F1 picks a code. Focus moved by
    // the window arrives as a Tab would: a box's text is selected, so typing replaces what the
    // window filled in.
    keyFlow().onKey(Qt::Key_Up, hdate, [this] { formboxes::stepDateBox(hdate, true); });
    keyFlow().onKey(Qt::Key_Down, hdate, [this] { formboxes::stepDateBox(hdate, false); });
    keyFlow().onEnter(hdate, edit1);
    keyFlow().onKey(Qt::Key_F1, edit1, [this] { pickAgencyInto(edit1, edit2); });
    keyFlow().onEnter(edit1, edit2);
    keyFlow().onEnter(edit2, edit3);
    keyFlow().onKey(Qt::Key_Up, edit2, edit1);
    keyFlow().onEnter(edit3, edit4);
    keyFlow().onEnter(edit4, ComboBox4);
    keyFlow().onKey(Qt::Key_Up, edit4, edit3);
    keyFlow().onEnter(ComboBox4, [this]() -> QWidget * {
        if (artkind == mkEntry)
            return edit6;
        return artkind == mkSending ? edit7 : Edit10;
    });
    for (QLineEdit *party : {edit6, edit7}) {
        keyFlow().onKey(Qt::Key_F1, party, [this, party] { pickAgencyInto(party, Edit10); });
        keyFlow().onEnter(party, Edit10);
    }
    keyFlow().onEnter(Edit10, button2);
    keyFlow().onEnter(dbGrid, Edit10);
    setPickList(dbGrid);
    onLeave(edit3, [this] { edit3Exit(); });
    onLeave(edit4, [this] { edit4Exit(); });
    onLeave(ComboBox4, [this] { ComboBox4Exit(); });
}

bool TTickdoneform::keyPreview(QObject *watched, QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    QWidget *w = qobject_cast<QWidget *>(watched);
    if (w && (w == ComboBox1 || w == ComboBox2 || w->parent() == ComboBox1 ||
              w->parent() == ComboBox2)) {
        // A typed filter code applies on Enter, as a chosen one does.
        if (enter)
            filterChosen();
        return enter;
    }
    // The number boxes' own keys are theirs (NumberBox).
    return TEntryWindow::keyPreview(watched, key);
}

void TTickdoneform::edit3Exit()
{
    if (!sortsAfter(edit3->text(), u"0"_s))
        return;
    guarded([this] {
        const qint64 first = formboxes::numberOf(edit2->text());
        const qint64 count = formboxes::numberOf(edit3->text());
        // A last serial past the largest one a ticket can have is left for the save to refuse.
        qint64 last = 0;
        if (count > 0 && !qAddOverflow(first, count - 1, &last))
            edit4->setText(QString::number(last));
    });
}

void TTickdoneform::edit4Exit()
{
    guarded([this] { fillFromStock(); });
}

void TTickdoneform::fillFromStock()
{
    edit4->setText(edit4->text().trimmed());
    if (!sortsAfter(edit4->text(), u"0"_s) || !sortsAfter(edit5->text(), u"0"_s))
        return;
    const qint64 first = formboxes::numberOf(edit2->text());
    const qint64 last = formboxes::numberOf(edit4->text());
    if (!truerange(first, last)) {
        MessageDlg(msgBadRange, mtError, {mbOK}, 0, mbOK);
        edit2->setFocus(Qt::TabFocusReason);
        return;
    }
    edit3->setText(QString::number(last - first + 1));
    if (artkind == mkEntry) {
        edit7->setText(cur.companycode);
    } else {
        QString ticker;
        QString ag;
        setTickproperties(ticker, ag, edit4->text(), edit1->text());
        edit6->setText(ticker);
        edit7->setText(ag);
    }
}

void TTickdoneform::ComboBox4Select(int index)
{
    if (const MovementKindInfo *kind = movementKindAt(index))
        artkind = kind->kind;
    setTickproperty();
}

void TTickdoneform::ComboBox4Exit()
{
    guarded([this] {
        ComboBox4Select(ComboBox4->currentIndex());
        if (edit1->text().isEmpty())
            return;
        if (artkind == mkEntry) {
            edit7->setText(cur.companycode);
            return;
        }
        fillFromStock();
    });
}

void TTickdoneform::pickAgencyInto(QLineEdit *box, QWidget *next)
{
    if (!custlistform)
        return;
    // Every code box of this window picks among travel agencies first.
    if (custlistform->kindsearch)
        custlistform->kindsearch->setCurrentIndex(0);
    custlistform->exec();
    box->setText(custselect);
    next->setFocus(Qt::TabFocusReason);
}

void TTickdoneform::filterChosen()
{
    showStatus({});
    guarded([this] {
        ApplyFilter(ordfield);
        dbGrid->setFocus(Qt::TabFocusReason);
    });
}

void TTickdoneform::titleClick(int column)
{
    const auto &columns = movementListColumns();
    if (column < 0 || column >= columns.size())
        return;
    showStatus({});
    guarded([this, &columns, column] {
        ordfield = columns.at(column).orderBy;
        const FilterCondition where = sqlwhere();
        if (DataSet1->active() && where.where == listedFilter.where &&
            where.params == listedFilter.params) {
            // The same rows in the clicked order, nothing counted again; the last row current.
            BusyCursor busy;
            DataSet1->setOrder(movementListOrder(ordfield, DataMod->MainConnection->dialect()));
            DataSet1->last();
        } else {
            ApplyFilter(ordfield);
        }
        filledits();
        dbGrid->setFocus(Qt::TabFocusReason);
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
    StatusText->setText(QString(text).replace(u'\n', u"؛ "_s));
}

void TTickdoneform::focusTarget(FocusTarget target)
{
    switch (target) {
    case FocusTarget::None:
        break;
    case FocusTarget::Date:
        hdate->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::FirstSerial:
        edit2->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Count:
        edit3->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Holder:
        edit6->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Agency:
        edit7->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::List:
        dbGrid->setFocus(Qt::TabFocusReason);
        break;
    }
}

void TTickdoneform::button1Click()
{
    showStatus({});
    clearedits();
    hdate->setFocus(Qt::TabFocusReason);
}

void TTickdoneform::button2Click()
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
            DisabledWhile saving(button2);
            DialogPrompt prompt(statusEcho());
            MovementRecorder recorder(DataMod->MainConnection, cur, prompt,
                                      formboxes::progressOf(Prog));
            outcome = recorder.save(form);
            Prog->hide();
            if (outcome.printReceipt) {
                clearedits();
                curid = outcome.artid;
                busy.release();
                // The receipt is the new movement's, whatever rows the list had selected; a
                // failed print still ends in a cleared form and the new row listed.
                guarded([this] { printMovementReceipt(false, false); });
            }
        }
        if (outcome.clearForm)
            clearedits();
        afterWrite(outcome, outcome.artid, false);
        if (outcome.written)
            if (const MovementKindInfo *kind = movementKind(form.artkind))
                showStatus(kind->doneMessage.arg(form.count.trimmed()));
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        focusTarget(outcome.focus);
    });
}

void TTickdoneform::button3Click()
{
    showStatus({});
    guarded([this] {
        MovementOutcome outcome;
        {
            DisabledWhile deleting(Panel2);
            DialogPrompt prompt(statusEcho());
            MovementRecorder recorder(DataMod->MainConnection, cur, prompt,
                                      formboxes::progressOf(Prog));
            MovementForm picked = movementForm();
            const MovementForm listed = listedMovement(*DataSet1);
            if (listed.pickedArtid == picked.pickedArtid)
                picked.pickedDate = listed.pickedDate; // the date box is not the movement's
            outcome = recorder.remove(picked);
            Prog->hide();
        }
        if (outcome.clearForm)
            clearedits();
        afterWrite(outcome, outcome.artid, true);
        if (outcome.written)
            showStatus(u"حرکت حذف شد"_s);
        if (!outcome.status.isEmpty())
            showStatus(outcome.status);
        focusTarget(outcome.focus);
    });
}

void TTickdoneform::Button4Click()
{
    showStatus({});
    guarded([this] {
        const MovementForm listed = listedMovement(*DataSet1);
        const qint32 artid = listed.pickedArtid;
        DialogPrompt prompt(statusEcho());
        MovementRecorder recorder(DataMod->MainConnection, cur, prompt,
                                  formboxes::progressOf(Prog));
        const MovementOutcome outcome = recorder.correctReference(listed, Edit10->text());
        const qint32 target = outcome.artid > 0 ? outcome.artid : artid;
        if (outcome.clearForm)
            clearedits();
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
            ApplyFilter(ordfield);
        return;
    }
    // Only the movement written changes in the list; the cursor goes to the last row, as a
    // reload of the list leaves it.
    BusyCursor busy;
    const QVariantMap key{{u"artid"_s, artid}};
    if (removed) {
        DataSet1->rowRemoved(key);
        DataSet1->last();
    } else if (outcome.locateArtid) {
        DataSet1->rowUpdated(key);
    } else {
        DataSet1->rowInserted(key);
        DataSet1->last();
    }
}

// ---------------------------------------------------------------------------------------------
// Receipt

void TTickdoneform::N13Click()
{
    showStatus({});
    guarded([this] { printMovementReceipt(true, true); });
}

void TTickdoneform::printMovementReceipt(bool selectedRows, bool reload)
{
    ReceiptRequest request;
    if (selectedRows && DataSet1->active()) {
        QList<int> rows;
        for (const QModelIndex &index : dbGrid->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        const int artidField = DataSet1->fieldIndex(u"artid"_s);
        for (int row : rows)
            request.selectedArtids.append(DataSet1->value(row, artidField).toInt());
    }
    request.curid = curid;
    request.artkind = artkind;
    request.hdate = hdateText();
    request.comboBox3Index = ComboBox3->currentIndex();
    // A party filter counts as chosen exactly when it narrows the list (as sqlwhere reads it).
    request.comboBox1Last = !sortsAfter(ComboBox1->currentText(), u" "_s);
    request.comboBox2Last = !sortsAfter(ComboBox2->currentText(), u" "_s);

    DialogPrompt prompt;
    const bool printed =
        printReceipt(request, prompt, [this](TReport &report) { ShowReport(report, this); });
    if (!printed || !reload)
        return;
    const qint32 picked = curid;
    DataSet1->refresh();
    locateArtid(picked);
    dbGrid->setFocus(Qt::TabFocusReason);
}
