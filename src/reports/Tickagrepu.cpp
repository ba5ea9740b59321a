#include "reports/Tickagrepu.h"

#include "base/strtools.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "reports/Tickagbacku.h"
#include "widgets/numberbox.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace Qt::StringLiterals;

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

TTickagrepform::TTickagrepform(const WindowContext &context, QWidget *owner)
    : TStockReportForm(
          context, StockParty::Agency, u"Tickagrepform"_s, agencyLayout(),
          [](const WindowContext &c, QWidget *self) { return new TTickagbackform(c, self); }, owner)
{

    auto *label = new QLabel(u"جستجوي آژانس(F3)"_s, headingPanel);
    nameSearchBox = new QLineEdit(headingPanel);
    nameSearchBox->setObjectName(u"Edit1"_s);
    nameSearchBox->setFixedWidth(200);
    makeNameSearch(nameSearchBox);
    headingPanel->row()->insertWidget(0, label);
    headingPanel->row()->insertWidget(1, nameSearchBox);
    setSearchBox(nameSearchBox, partyGrid);
    sortOnTitleClicks();
    watchKeys();
    // The list, not the search box, has the focus when the window opens.
    partyGrid->setFocus();
}

TTickagrepform::~TTickagrepform() = default;

TTickagbackform *TTickagrepform::detail() const
{
    return static_cast<TTickagbackform *>(detailForm());
}

void TTickagrepform::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        nameSearchBox->clear();
    TStockReportForm::showEvent(event);
}

void TTickagrepform::openAgenciesNamed(const QString &ag)
{
    // The search's order is the name's: a title click's order gives way to it (dropped while
    // the list is closed, so the old rows are not read again in the list's own order first).
    parties->close();
    parties->setSort({});
    openPartySums(*parties, StockParty::Agency, ag.trimmed(), SumsOrder::ByName);
}

void TTickagrepform::nameSearchLeft()
{
    kbdeng();
    nameSearchBox->setText(nameSearchBox->text().trimmed());
    runReportStep([this] { openAgenciesNamed(nameSearchBox->text()); });
}

bool TTickagrepform::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == nameSearchBox &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // A message box or a drop-down taking the focus for a moment is no entering or leaving.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn)
                kbdfarsi();
            else
                nameSearchLeft();
        }
    }
    return TStockReportForm::eventFilter(watched, event);
}
