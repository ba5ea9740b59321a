/*
 * Finds the movements that cover a typed ticket serial and shows them in a fixed-size window. The
 * base class's searchLeft hook runs search(), which empties the list, reads the box as a number
 * and only then queries, so old rows do not stand beside a new serial. Clicks on cells take a
 * separate path: cellClicked turns a code into a name and puts it in the window's tooltip.
 */
#include "stock/Ticksearchu.h"

#include "data/dataset.h"
#include "data/tablemodel.h"
#include "locale/FarDialogs.h"
#include "stock/ticketsearch.h"
#include "widgets/dialogprompt.h"
#include "widgets/numberbox.h"
#include "widgets/statustext.h"

#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString msgNotASerial = u"شماره بليت را فقط با رقم وارد کنيد"_s;
// %1 receives the parsed number and not the typed text, so it prints without leading zeros.
const QString msgNotFound = u"بليت %1 پيدا نشد"_s;

} // namespace

TTicksearchform::TTicksearchform(const WindowContext &context, QWidget *owner)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"Ticksearchform"_s);
    setFixedSize(740, 394);

    movements = new TDataSet(m_context.connection(), this);
    movements->setObjectName(u"DataSet"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const CaptionedBox search =
        makeCaptionedBox(this, u"Panel1"_s, u"Label1"_s, u"جستجوي بليت (f3)"_s, u"Edit1"_s, 150);
    searchPanel = search.panel;
    searchLabel = search.label;
    serialBox = search.box;
    makeNumericSearch(serialBox);
    layout->addWidget(searchPanel);

    // Single cells are picked here, and the rows are not striped.
    movementGrid = makeGrid(this, u"DBGrid"_s, Selection::Cell, std::nullopt);
    setGridColour(movementGrid, QColor(249, 245, 254));
    // The widths add up to 678 of the window's fixed 740 pixels, so a wider column has little room
    // to grow into. cellClicked recognises the code columns by these field names, so a renamed
    // field must change there too.
    showRows(movementGrid, movements,
             {TGridColumn{u"artdate"_s, u"تاريخ"_s, 96, true},
              TGridColumn{u"Tkind"_s, u"نوع بليت"_s, 88, true},
              TGridColumn{u"Tickercode"_s, u"صاحب امتياز"_s, 96, true},
              TGridColumn{u"custcode"_s, u"آژانس"_s, 83, true},
              TGridColumn{u"kind"_s, u"نوع عمليات"_s, 132, true},
              TGridColumn{u"Tickfnum"_s, u"از شماره"_s, 95, true},
              TGridColumn{u"Ticklnum"_s, u"تا شماره"_s, 88, true}});
    connect(movementGrid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { cellClicked(index); });
    layout->addWidget(movementGrid, 1);

    statusBar = makeStatusBar(this, u"StatusBar1"_s);
    layout->addWidget(statusBar);

    setTabOrder(serialBox, movementGrid);
    setSearchBox(serialBox, movementGrid);
    watchKeys();
}

TTicksearchform::~TTicksearchform() = default;

// Showing the window runs no query; it only empties the box and puts the cursor there, ready for a
// serial.
void TTicksearchform::formShow()
{
    setWindowTitle(m_context.caption(u"جستجوي بليت"_s));
    serialBox->clear();
    serialBox->setFocus(Qt::TabFocusReason);
}

void TTicksearchform::closeEvent(QCloseEvent *event)
{
    movements->close();
    QDialog::closeEvent(event);
}

// There are four outcomes: an empty box, a refused text, a serial without movements and a list of
// rows. The status line is cleared first so that an earlier "not found" does not outlast its
// search.
void TTicksearchform::search()
{
    clearStatusText(this);
    guarded([this] {
        // Closing comes before both early returns, so an empty box or a refused text leaves no
        // rows of the previous search behind.
        movements->close();
        // An empty box seeks nothing: the list stays empty.
        if (serialBox->text().trimmed().isEmpty())
            return;
        // The serial is read here, never handed to the server as text to convert.
        const std::optional<qint64> serial = searchSerial(serialBox->text());
        if (!serial) {
            MessageDlg(msgNotASerial, mtError, {mbOK}, 0, mbOK);
            // The focus goes back to the box so that the refused text can be corrected at once.
            serialBox->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The optional is known to hold a value here, and the query gets a 64-bit number.
        openTicketSearch(*movements, *serial);
        if (movements->isEmpty())
            showStatusText(this, msgNotFound.arg(*serial));
        // A cell is picked, not the whole row.
        if (!movements->isEmpty())
            movementGrid->selectionModel()->setCurrentIndex(movementGrid->model()->index(0, 0),
                                                            QItemSelectionModel::ClearAndSelect);
    });
}

// The tooltip belongs to the whole window, so a click on any other column has to clear it, or the
// last name would stay up beside an unrelated cell.
void TTicksearchform::cellClicked(const QModelIndex &index)
{
    guarded([this, &index] {
        // The cast is unchecked: it relies on the index coming from the grid, whose model showRows
        // set up. Another model or a proxy in between would break it.
        const auto *model = static_cast<const TDataSetModel *>(index.model());
        const QString field = model->fieldNameOf(index.column());
        // The holder, agency and ticket kind columns hold codes of custdb.
        if (field == u"Tickercode"_s || field == u"custcode"_s || field == u"Tkind"_s)
            setToolTip(m_context.partyName(index.data(TDataSetModel::ValueRole).toString()));
        else
            setToolTip(QString());
    });
}
