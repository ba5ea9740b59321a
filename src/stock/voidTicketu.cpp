/*
 * Lists unsold tickets with a void mark that a click or Space toggles, and names the holder of the
 * current one. The handlers share the cursor of `tickets`: showHolder and toggleCurrentTicket read
 * it, searchLeft and toggleAndMoveOn move it, and they find nothing to act on until formShow has
 * opened the list. Both ways of toggling pass through toggleAndMoveOn to toggleVoid, which writes
 * the mark and then has the row read again through a callback. TListWindow's event filter passes
 * key presses to keyPreview and calls searchLeft when the search box is left.
 */
#include "stock/voidTicketu.h"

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

namespace {

// The list's columns, right to left on screen; the void mark is the last one.
enum Column
{
    // The order must match the columns handed to showRows, since the delegate knows the mark by
    // its position alone.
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
        // The smallest of the three keeps the box square and inside its cell: a cell 18 pixels
        // high leaves 14, so a 16-pixel indicator is drawn at 14.
        const int side = std::min({style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget),
                                   area.width(), area.height()});
        QStyleOptionButton box;
        box.initFrom(widget);
        // Assigning the state drops what initFrom took from the grid, so the grid's focus or hover
        // does not show in every box.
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
        // Done after the base has filled the option, or the text would come back and be drawn
        // along with the box.
        if (index.column() == VoidColumn) {
            option->text.clear();
            option->features &= ~QStyleOptionViewItem::HasDisplay;
        }
    }
};

} // namespace

TvoidTicketform::TvoidTicketform(const WindowContext &context, QWidget *owner)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"voidTicketform"_s);
    setWindowTitle(u"پرونده بليتهاي ابطال شده"_s);
    setFixedSize(416, 570);

    tickets = new TPagedDataSet(m_context.connection(), this);
    tickets->setObjectName(u"DataSet1"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const CaptionedBox search =
        makeCaptionedBox(this, u"Panel1"_s, u"Label1"_s, u"جستجو(F3)"_s, u"Edit1"_s, 130);
    searchPanel = search.panel;
    searchLabel = search.label;
    serialSearchBox = search.box;
    // The search box takes a serial's digits only.
    new NumberBox(serialSearchBox, u"جستجو"_s, NumberBox::serialDigits);
    layout->addWidget(searchPanel);

    RowColours colours;
    colours.selected = QColor(166, 202, 240);
    colours.odd = QToolTip::palette().color(QPalette::ToolTipBase);
    colours.even = Qt::white;
    // No colours are given, so makeGrid sets no delegate of its own and the one below is the
    // grid's first.
    ticketGrid = makeGrid(this, u"DBGrid"_s, Selection::SingleRow, std::nullopt);
    ticketGrid->setItemDelegate(new VoidCellDelegate(colours, ticketGrid));
    setGridColour(ticketGrid, QColor(253, 254, 214));
    // The widths are minimums: showRows widens a column to its title plus 16 pixels, so a title
    // measuring 50 makes a 55-pixel column 66. No rows are read yet; openList sets the source
    // later.
    showRows(ticketGrid, tickets,
             {TGridColumn{u"Ticknum"_s, u"شماره"_s, 96, true},
              TGridColumn{u"Tkind"_s, u" "_s, 55, true},
              TGridColumn{u"custcode"_s, u"آژانس"_s, 63, true},
              TGridColumn{u"void"_s, u"ابطال"_s, 55, true}});
    connect(ticketGrid, &QAbstractItemView::clicked, this, [this] { ticketClicked(); });
    layout->addWidget(ticketGrid, 1);

    const CaptionedBox holder =
        makeCaptionedBox(this, u"Panel2"_s, u"Label2"_s, u"نام آژانس"_s, u"custname"_s);
    holderPanel = holder.panel;
    holderLabel = holder.label;
    holderNameBox = holder.box;
    holderNameBox->setReadOnly(true);
    holderNameBox->setFocusPolicy(Qt::ClickFocus); // not a Tab stop
    layout->addWidget(holderPanel);

    statusBar = makeStatusBar(this, u"StatusBar1"_s);
    layout->addWidget(statusBar);

    setTabOrder(serialSearchBox, ticketGrid);
    setSearchBox(serialSearchBox, ticketGrid);
    // Must come after the controls are made: it puts the event filter on the children that exist
    // at this moment, and one added later would have its keys and focus changes missed.
    watchKeys();
}

TvoidTicketform::~TvoidTicketform() = default;

void TvoidTicketform::openList()
{
    // Closed first, so that showing the window again reads the list anew.
    tickets->close();
    setVoidListSource(*tickets);
    tickets->open();
}

void TvoidTicketform::showHolder()
{
    // Record numbers start at 1, so a lower one means no current ticket; the box is cleared lest
    // it go on naming an earlier holder.
    if (!tickets->active() || tickets->recNo() < 1) {
        holderNameBox->clear();
        return;
    }
    holderNameBox->setText(m_context.partyName(tickets->fieldByName(u"custcode"_s).toString()));
}

bool TvoidTicketform::toggleCurrentTicket()
{
    if (!tickets->active() || tickets->recNo() < 1)
        return false;
    // The values are copied before the write because toggleVoid compares them with the stored
    // ones. A ticket shown unmarked is marked only if it is still unmarked; if another station has
    // marked it, no row matches and the result is not Toggled.
    VoidTicket shown;
    shown.ticknum = tickets->fieldByName(u"Ticknum"_s).toLongLong();
    shown.tkind = tickets->fieldByName(u"Tkind"_s).toString();
    shown.voided = voidFlag(tickets->fieldByName(u"void"_s));
    // Serial and kind together identify the row to read again, as tickets of different kinds may
    // share a serial.
    const QVariantMap key{{u"Ticknum"_s, QVariant::fromValue(shown.ticknum)},
                          {u"Tkind"_s, shown.tkind}};
    UserPrompt &prompt = m_context.prompt();
    // The row is read again whatever happened, so the box shows what is stored.
    const VoidToggleResult result = toggleVoid(m_context.connection(), prompt, shown,
                                               [this, &key] { tickets->rowUpdated(key); });
    return result == VoidToggleResult::Toggled;
}

void TvoidTicketform::toggleAndMoveOn()
{
    // The toggle is tested first, so a refused or failed one never moves the cursor. The guard
    // also covers the move.
    guarded([this] {
        // On the last ticket the cursor stays where it is.
        if (toggleCurrentTicket() && tickets->recNo() < tickets->recordCount())
            tickets->next();
    });
}

void TvoidTicketform::ticketClicked()
{
    // Guarded apart from the toggle: a failed name lookup is reported and the toggle still goes
    // ahead.
    guarded([this] { showHolder(); });
    toggleAndMoveOn();
}

void TvoidTicketform::formShow()
{
    // Runs within the guard of TListWindow::showEvent, so a failure to open is reported there and
    // the steps below are skipped.
    openList();
    ticketGrid->setFocus(Qt::TabFocusReason);
    // Entering the list names the current ticket's holder, whether or not the window is
    // active yet.
    showHolder();
}

void TvoidTicketform::closeEvent(QCloseEvent *event)
{
    tickets->close();
    QDialog::closeEvent(event);
}

bool TvoidTicketform::keyPreview(QObject *watched, QKeyEvent *key)
{
    // Space with a modifier is left to the grid. Returning true keeps the plain key from the grid,
    // which would otherwise handle it as a selection key.
    if (watched == ticketGrid && key->key() == Qt::Key_Space &&
        key->modifiers() == Qt::NoModifier) {
        toggleAndMoveOn();
        return true;
    }
    return false;
}

bool TvoidTicketform::eventFilter(QObject *watched, QEvent *event)
{
    // The release is used because the cursor has already moved on the press. Skipping auto-repeat
    // means that holding Down over 40 rows looks up one name at the end, not 40.
    if (event->type() == QEvent::KeyRelease && watched == ticketGrid) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && key->key() != Qt::Key_Escape)
            guarded([this] { showHolder(); });
    } else if (event->type() == QEvent::FocusIn && watched == ticketGrid) {
        // Coming back from a message box or a pop-up is no entering of the list.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { showHolder(); });
    }
    return TListWindow::eventFilter(watched, event);
}

void TvoidTicketform::searchLeft()
{
    // When Enter in the search box moves the focus to the list, this runs on the box's loss of
    // focus, before the list gains it, so showHolder then names the ticket found.
    guarded([this] {
        // Only a whole serial is sought, on the server; anything else seeks nothing.
        const std::optional<qint64> serial = searchSerial(serialSearchBox->text());
        if (serial && tickets->active())
            tickets->locate(u"Ticknum"_s, QVariant::fromValue(*serial));
    });
}
