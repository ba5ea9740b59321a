#include "stock/voidTicketu.h"

#include "data/datamodu.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "stock/ticketsearch.h"
#include "stock/voidticket.h"
#include "widgets/dialogprompt.h"
#include "widgets/numberbox.h"
#include "widgets/stripedrows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStatusBar>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

TvoidTicketform *voidTicketform = nullptr;

namespace {

// The list's columns, right to left on screen; the void mark is the last one.
enum Column
{
    TicknumColumn,
    TkindColumn,
    CustcodeColumn,
    VoidColumn
};

// The void list's rows in the window's colours, the void mark drawn as a check box in place of
// its value.
class VoidCellDelegate : public StripedRowDelegate
{
public:
    VoidCellDelegate(const RowColours &colours, QObject *parent)
        : StripedRowDelegate(Highlight::SelectedOrCurrentRow, colours, parent)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        StripedRowDelegate::paint(painter, option, index);
        if (index.column() != VoidColumn)
            return;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // The box stands in the cell inset 30 pixels from its left edge and 2 from the others.
        const QRect area = option.rect.adjusted(30, 2, -2, -2);
        const int side = std::min({style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget),
                                   area.width(), area.height()});
        QStyleOptionButton box;
        box.initFrom(widget);
        box.state =
            QStyle::State_Enabled |
            (voidFlag(index.data(TDataSetModel::ValueRole)) ? QStyle::State_On : QStyle::State_Off);
        box.rect = QRect(0, 0, side, side);
        box.rect.moveCenter(area.center());
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        StripedRowDelegate::initStyleOption(option, index);
        if (index.column() == VoidColumn) {
            option->text.clear();
            option->features &= ~QStyleOptionViewItem::HasDisplay;
        }
    }
};

} // namespace

TvoidTicketform::TvoidTicketform(QWidget *owner) : TListWindow(owner)
{
    voidTicketform = this;
    setObjectName(u"voidTicketform"_s);
    setWindowTitle(u"پرونده بليتهاي ابطال شده"_s);
    setFixedSize(416, 570);

    DataSet1 = new TPagedDataSet(DataMod ? DataMod->MainConnection : nullptr, this);
    DataSet1->setObjectName(u"DataSet1"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const CaptionedBox search =
        makeCaptionedBox(this, u"Panel1"_s, u"Label1"_s, u"جستجو(F3)"_s, u"Edit1"_s, 130);
    Panel1 = search.panel;
    Label1 = search.label;
    Edit1 = search.box;
    // The search box takes a serial's digits only.
    new NumberBox(Edit1, u"جستجو"_s, NumberBox::serialDigits);
    layout->addWidget(Panel1);

    RowColours colours;
    colours.selected = QColor(166, 202, 240);
    colours.odd = QToolTip::palette().color(QPalette::ToolTipBase);
    colours.even = Qt::white;
    DBGrid = makeGrid(this, u"DBGrid"_s, Selection::SingleRow, std::nullopt);
    DBGrid->setItemDelegate(new VoidCellDelegate(colours, DBGrid));
    setGridColour(DBGrid, QColor(253, 254, 214));
    showRows(DBGrid, DataSet1,
             {TGridColumn{u"Ticknum"_s, u"شماره"_s, 96, true},
              TGridColumn{u"Tkind"_s, u" "_s, 55, true},
              TGridColumn{u"custcode"_s, u"آژانس"_s, 63, true},
              TGridColumn{u"void"_s, u"ابطال"_s, 55, true}});
    connect(DBGrid, &QAbstractItemView::clicked, this, [this] { DBGridCellClick(); });
    layout->addWidget(DBGrid, 1);

    const CaptionedBox holder =
        makeCaptionedBox(this, u"Panel2"_s, u"Label2"_s, u"نام آژانس"_s, u"custname"_s);
    Panel2 = holder.panel;
    Label2 = holder.label;
    custname = holder.box;
    custname->setReadOnly(true);
    custname->setFocusPolicy(Qt::ClickFocus); // not a Tab stop
    layout->addWidget(Panel2);

    StatusBar1 = makeStatusBar(this, u"StatusBar1"_s);
    layout->addWidget(StatusBar1);

    setTabOrder(Edit1, DBGrid);
    setSearchBox(Edit1, DBGrid);
    watchKeys();
}

TvoidTicketform::~TvoidTicketform()
{
    if (voidTicketform == this)
        voidTicketform = nullptr;
}

void TvoidTicketform::opentable()
{
    DataSet1->close();
    setVoidListSource(*DataSet1);
    DataSet1->open();
}

void TvoidTicketform::filledits()
{
    if (!DataSet1->active() || DataSet1->recNo() < 1) {
        custname->clear();
        return;
    }
    custname->setText(custcodename(DataSet1->fieldByName(u"custcode"_s).toString()));
}

bool TvoidTicketform::SaveBoolean()
{
    if (!DataSet1->active() || DataSet1->recNo() < 1)
        return false;
    VoidTicket shown;
    shown.ticknum = DataSet1->fieldByName(u"Ticknum"_s).toLongLong();
    shown.tkind = DataSet1->fieldByName(u"Tkind"_s).toString();
    shown.voided = voidFlag(DataSet1->fieldByName(u"void"_s));
    const QVariantMap key{{u"Ticknum"_s, QVariant::fromValue(shown.ticknum)},
                          {u"Tkind"_s, shown.tkind}};
    DialogPrompt prompt;
    // The row is read again whatever happened, so the box shows what is stored.
    const VoidToggleResult result = toggleVoid(DataMod->MainConnection, prompt, shown,
                                               [this, &key] { DataSet1->rowUpdated(key); });
    return result == VoidToggleResult::Toggled;
}

void TvoidTicketform::toggleAndMoveOn()
{
    guarded([this] {
        // On the last ticket the cursor stays where it is.
        if (SaveBoolean() && DataSet1->recNo() < DataSet1->recordCount())
            DataSet1->next();
    });
}

void TvoidTicketform::DBGridCellClick()
{
    guarded([this] { filledits(); });
    toggleAndMoveOn();
}

void TvoidTicketform::formShow()
{
    opentable();
    DBGrid->setFocus(Qt::TabFocusReason);
    // Entering the list names the current ticket's holder, whether or not the window is
    // active yet.
    filledits();
}

void TvoidTicketform::closeEvent(QCloseEvent *event)
{
    DataSet1->close();
    QDialog::closeEvent(event);
}

bool TvoidTicketform::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (watched == DBGrid && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
        toggleAndMoveOn();
        return true;
    }
    return false;
}

bool TvoidTicketform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && watched == DBGrid) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && key->key() != Qt::Key_Escape)
            guarded([this] { filledits(); });
    } else if (event->type() == QEvent::FocusIn && watched == DBGrid) {
        // Coming back from a message box or a pop-up is no entering of the list.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { filledits(); });
    }
    return TListWindow::eventFilter(watched, event);
}

void TvoidTicketform::searchLeft()
{
    guarded([this] {
        // Only a whole serial is sought, on the server; anything else seeks nothing.
        const std::optional<qint64> serial = searchSerial(Edit1->text());
        if (serial && DataSet1->active())
            DataSet1->locate(u"Ticknum"_s, QVariant::fromValue(*serial));
    });
}
