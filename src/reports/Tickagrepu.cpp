#include "reports/Tickagrepu.h"

#include "base/strtools.h"
#include "data/dataset.h"
#include "reports/Tickagbacku.h"
#include "widgets/numberbox.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace Qt::StringLiterals;

TTickagrepform *Tickagrepform = nullptr;

namespace {

TStockReportLayout agencyLayout()
{
    TStockReportLayout l;
    l.title = u"گزارش بليت هاي ارسالي به آژانس ها"_s;
    l.printCaption = u"بليتهاي ارسالي و برگشتي"_s;
    l.parties = {{u"custcode"_s, u"کد"_s, 71},
                 {u"custname"_s, u"نام آژانس"_s, 162, false},
                 {u"ss"_s, u"ارسال"_s, 63},
                 {u"sb"_s, u"برگشت"_s, 59},
                 {u"sl"_s, u"مانده"_s, 66}};
    l.kinds = {{u"Tkind"_s, u"نوع"_s, 70},
               {u"custname"_s, u"نام نوع بليط"_s, 171, false},
               {u"ss"_s, u"ارسال"_s, 65},
               {u"sb"_s, u"برگشت"_s, 76},
               {u"sl"_s, u"مانده"_s, 65}};
    l.movements = {{u"artdate"_s, u"تاريخ"_s, 105},   {u"Tkind"_s, u"نوع"_s, 0},
                   {u"Tickfnum"_s, u"ازشماره"_s, 91}, {u"Ticklnum"_s, u"تاشماره"_s, 86},
                   {u"tnumsend"_s, u"ارسال"_s, 55},   {u"tnumback"_s, u"برگشت"_s, 55}};
    return l;
}

} // namespace

TTickagrepform::TTickagrepform(QWidget *owner)
    : TStockReportForm(
          StockParty::Agency, u"Tickagrepform"_s, agencyLayout(),
          [](QWidget *self) { return new TTickagbackform(self); }, owner)
{
    Tickagrepform = this;

    auto *label = new QLabel(u"جستجوي آژانس(F3)"_s, Panel1);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setFixedWidth(200);
    makeNameSearch(Edit1);
    Panel1->row()->insertWidget(0, label);
    Panel1->row()->insertWidget(1, Edit1);
    setSearchBox(Edit1, DBGrid1);
    sortOnTitleClicks();
    watchKeys();
    // The list, not the search box, has the focus when the window opens.
    DBGrid1->setFocus();
}

TTickagrepform::~TTickagrepform()
{
    if (Tickagrepform == this)
        Tickagrepform = nullptr;
}

TTickagbackform *TTickagrepform::detail() const
{
    return static_cast<TTickagbackform *>(detailForm());
}

void TTickagrepform::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        Edit1->clear();
    TStockReportForm::showEvent(event);
}

void TTickagrepform::openfiltertables(const QString &ag)
{
    // The search's order is the name's: a title click's order gives way to it.
    DataSet1->setSort({});
    openPartySums(*DataSet1, StockParty::Agency, ag.trimmed(), SumsOrder::ByName);
}

void TTickagrepform::Edit1Exit()
{
    kbdeng();
    Edit1->setText(Edit1->text().trimmed());
    runReportStep([this] { openfiltertables(Edit1->text()); });
}

bool TTickagrepform::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // A message box or a drop-down taking the focus for a moment is no entering or leaving.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn)
                kbdfarsi();
            else
                Edit1Exit();
        }
    }
    return TStockReportForm::eventFilter(watched, event);
}
