#include "stock/Ticksearchu.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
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

TTicksearchform *Ticksearchform = nullptr;

namespace {

const QString msgNotASerial = u"شماره بليت را فقط با رقم وارد کنيد"_s;
const QString msgNotFound = u"بليت %1 پيدا نشد"_s;

} // namespace

TTicksearchform::TTicksearchform(QWidget *owner) : TListWindow(owner)
{
    Ticksearchform = this;
    setObjectName(u"Ticksearchform"_s);
    setFixedSize(740, 394);

    DataSet = new TDataSet(DataMod ? DataMod->MainConnection : nullptr, this);
    DataSet->setObjectName(u"DataSet"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const CaptionedBox search =
        makeCaptionedBox(this, u"Panel1"_s, u"Label1"_s, u"جستجوي بليت (f3)"_s, u"Edit1"_s, 150);
    Panel1 = search.panel;
    Label1 = search.label;
    Edit1 = search.box;
    makeNumericSearch(Edit1);
    layout->addWidget(Panel1);

    // Single cells are picked here, and the rows are not striped.
    DBGrid = makeGrid(this, u"DBGrid"_s, Selection::Cell, std::nullopt);
    setGridColour(DBGrid, QColor(249, 245, 254));
    showRows(DBGrid, DataSet,
             {TGridColumn{u"artdate"_s, u"تاريخ"_s, 96, true},
              TGridColumn{u"Tkind"_s, u"نوع بليت"_s, 88, true},
              TGridColumn{u"Tickercode"_s, u"صاحب امتياز"_s, 96, true},
              TGridColumn{u"custcode"_s, u"آژانس"_s, 83, true},
              TGridColumn{u"kind"_s, u"نوع عمليات"_s, 132, true},
              TGridColumn{u"Tickfnum"_s, u"از شماره"_s, 95, true},
              TGridColumn{u"Ticklnum"_s, u"تا شماره"_s, 88, true}});
    connect(DBGrid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { DBGridCellClick(index); });
    layout->addWidget(DBGrid, 1);

    StatusBar1 = makeStatusBar(this, u"StatusBar1"_s);
    layout->addWidget(StatusBar1);

    setTabOrder(Edit1, DBGrid);
    setSearchBox(Edit1, DBGrid);
    watchKeys();
}

TTicksearchform::~TTicksearchform()
{
    if (Ticksearchform == this)
        Ticksearchform = nullptr;
}

void TTicksearchform::formShow()
{
    setWindowTitle(formcaption(u"جستجوي بليت"_s));
    Edit1->clear();
    Edit1->setFocus(Qt::TabFocusReason);
}

void TTicksearchform::closeEvent(QCloseEvent *event)
{
    DataSet->close();
    QDialog::closeEvent(event);
}

void TTicksearchform::Edit1Exit()
{
    clearStatusText(this);
    guarded([this] {
        DataSet->close();
        // An empty box seeks nothing: the list stays empty.
        if (Edit1->text().trimmed().isEmpty())
            return;
        // The serial is read here, never handed to the server as text to convert.
        const std::optional<qint64> serial = searchSerial(Edit1->text());
        if (!serial) {
            MessageDlg(msgNotASerial, mtError, {mbOK}, 0, mbOK);
            Edit1->setFocus(Qt::OtherFocusReason);
            return;
        }
        openTicketSearch(*DataSet, *serial);
        if (DataSet->isEmpty())
            showStatusText(this, msgNotFound.arg(*serial));
        // A cell is picked, not the whole row.
        if (!DataSet->isEmpty())
            DBGrid->selectionModel()->setCurrentIndex(DBGrid->model()->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect);
    });
}

void TTicksearchform::DBGridCellClick(const QModelIndex &index)
{
    guarded([this, &index] {
        const auto *model = static_cast<const TDataSetModel *>(index.model());
        const QString field = model->fieldNameOf(index.column());
        // The holder, agency and ticket kind columns hold codes of custdb.
        if (field == u"Tickercode"_s || field == u"custcode"_s || field == u"Tkind"_s)
            setToolTip(custcodename(index.data(TDataSetModel::ValueRole).toString()));
        else
            setToolTip(QString());
    });
}
