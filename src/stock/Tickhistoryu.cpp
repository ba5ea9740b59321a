#include "stock/Tickhistoryu.h"

#include "base/datau.h"
#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "lookup/userlistu.h"
#include "stock/history.h"
#include "stock/historylist.h"
#include "widgets/dialogprompt.h"
#include "widgets/numberbox.h"
#include "widgets/statustext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TTickhistoryform *Tickhistoryform = nullptr;

namespace {

QLineEdit *dateBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setInputMask(u"9999/99/99; "_s);
    box->setAlignment(Qt::AlignCenter);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 24);
    return box;
}

QLineEdit *numberBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    makeNumericSearch(box, 9);
    box->setAlignment(Qt::AlignCenter);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(u"000000000"_s) + 16);
    return box;
}

} // namespace

TTickhistoryform::TTickhistoryform(QWidget *owner, qint32 artid) : TListWindow(owner)
{
    Tickhistoryform = this;
    setObjectName(u"Tickhistoryform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    DataSet1 = new TPagedDataSet(DataMod ? DataMod->MainConnection : nullptr, this);
    DataSet1->setObjectName(u"DataSet1"_s);
    setHistorySource(*DataSet1);

    auto *panel = new QFrame(this);
    panel->setObjectName(u"Panel1"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    fromdate = dateBox(u"fromdate"_s, panel);
    todate = dateBox(u"todate"_s, panel);
    useredit = numberBox(u"useredit"_s, panel);
    useredit->setToolTip(u"F1: فهرست کاربران"_s);
    username = new QLineEdit(panel);
    username->setObjectName(u"username"_s);
    username->setReadOnly(true);
    username->setFocusPolicy(Qt::NoFocus);
    username->setFixedWidth(username->fontMetrics().averageCharWidth() * 24);
    artidedit = numberBox(u"artidedit"_s, panel);
    m_pickedArtid = artid;
    if (artid > 0)
        artidedit->setText(QString::number(artid));
    Button1 = new QPushButton(u"اعمال فيلتر"_s, panel);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(u"حذف فيلتر"_s, panel);
    Button2->setObjectName(u"Button2"_s);
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);
    const auto label = [panel](const QString &text) { return new QLabel(text, panel); };
    row->addWidget(label(u"از تاريخ"_s));
    row->addWidget(fromdate);
    row->addSpacing(8);
    row->addWidget(label(u"تا تاريخ"_s));
    row->addWidget(todate);
    row->addSpacing(16);
    row->addWidget(label(u"کاربر"_s));
    row->addWidget(useredit);
    row->addWidget(username);
    row->addSpacing(16);
    row->addWidget(label(u"شماره حرکت"_s));
    row->addWidget(artidedit);
    row->addSpacing(16);
    row->addWidget(Button1);
    row->addWidget(Button2);
    row->addStretch(1);

    DBGrid = makeGrid(this, u"DBGrid"_s, Selection::SingleRow, RowColours{});
    setGridColour(DBGrid, stripedrows::evenColour);
    QList<TGridColumn> columns;
    for (const HistoryListColumn &c : historyListColumns())
        columns.append({c.field, c.title, c.width, c.centred});
    showRows(DBGrid, DataSet1, columns);
    DBGrid->setSortingEnabled(false);
    // The values before and after take the width left and wrap onto three lines: a movement's
    // every field is read whole.
    DBGrid->setWordWrap(true);
    DBGrid->setTextElideMode(Qt::ElideNone);
    DBGrid->verticalHeader()->setDefaultSectionSize(DBGrid->fontMetrics().lineSpacing() * 3 + 6);
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).field == u"oldvalues"_s || columns.at(i).field == u"newvalues"_s)
            DBGrid->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Stretch);
    connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const QString field = historyListColumns().value(column).field;
        if (field.isEmpty() || !DataSet1->active())
            return;
        guarded([this, &field] {
            const bool down = DataSet1->sort() == field + u" ASC"_s;
            DataSet1->setSort(field + (down ? u" DESC"_s : u" ASC"_s));
        });
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(panel);
    layout->addWidget(DBGrid, 1);
    layout->addWidget(StatusBar1);

    connect(Button1, &QPushButton::clicked, this, [this] { applyTyped(); });
    connect(Button2, &QPushButton::clicked, this, [this] {
        for (QLineEdit *box : {fromdate, todate, useredit, artidedit})
            box->clear();
        applyTyped();
    });
    connect(useredit, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { username->setText(usercodename(text.trimmed())); });
    });
    setSearchBox(artidedit, DBGrid);
    watchKeys();
    designScreenSize(QSize(1280, 640));
}

TTickhistoryform::~TTickhistoryform()
{
    if (Tickhistoryform == this)
        Tickhistoryform = nullptr;
}

void TTickhistoryform::ApplyFilter()
{
    HistoryFilter filter;
    filter.fromDate = fromdate->displayText();
    filter.toDate = todate->displayText();
    filter.userid = useredit->text();
    filter.artid = artidedit->text();
    filter.lifeid = m_life;
    const HistoryCondition condition = historyCondition(filter);
    if (!condition.refusal.isEmpty()) {
        MessageDlg(condition.refusal, mtError, {mbOK}, 0, mbOK);
        return;
    }
    DataSet1->close();
    DataSet1->setFilter(condition.where, condition.params);
    DataSet1->open();
    DataSet1->last();
    showStatusText(this, u"%1 رديف"_s.arg(countText(DataSet1->recordCount())));
}

void TTickhistoryform::applyTyped()
{
    m_life = 0;
    guarded([this] { ApplyFilter(); });
}

void TTickhistoryform::formShow()
{
    setWindowTitle(formcaption(u"تاريخچه عمليات بليت"_s));
    guarded([this] {
        // The movement's own life; where it has none, every row of its id.
        m_life = m_pickedArtid > 0 ? movementLife(DataSet1->connection(), m_pickedArtid) : 0;
        ApplyFilter();
    });
    DBGrid->setFocus(Qt::TabFocusReason);
}

void TTickhistoryform::closeEvent(QCloseEvent *event)
{
    DataSet1->close();
    QDialog::closeEvent(event);
}

bool TTickhistoryform::keyPreview(QObject *watched, QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == useredit && key->key() == Qt::Key_F1 && userlistform) {
        userlistform->exec();
        if (!userselect.isEmpty())
            useredit->setText(userselect);
        return true;
    }
    // Enter in a filter box applies the filter.
    if (enter && (watched == fromdate || watched == todate || watched == useredit)) {
        applyTyped();
        return true;
    }
    return false;
}

bool TTickhistoryform::searchEntered()
{
    applyTyped();
    return true;
}
