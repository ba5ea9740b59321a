/*
 * Sets up the stock report for holders: the columns and captions of its three lists, and a
 * function that makes the ticket window belonging to it. The rest is left to the base form.
 */
#include "reports/TickTickerrepu.h"

#include "reports/TickTickerbacku.h"

#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// A holder's remainder is entered - delivered back + taken back: the taken-back column
// ("برگشت") makes the three add up on screen.
TStockReportLayout holderLayout()
{
    TStockReportLayout l;
    l.title = u"گزارش بر اساس صاحبان امتياز"_s;
    l.printCaption = u"ليست بليطهاي وارده و تحويل شده"_s;
    // Entered, delivered, taken back and remaining stand side by side: 100 - 30 + 5 = 75.
    l.parties = {{u"Tickercode"_s, u"کد"_s, 68}, {u"custname"_s, u"نام صاحب امتياز"_s, 164, false},
                 {u"ss"_s, u"ورود"_s, 73},       {u"sb"_s, u"تحويل"_s, 71},
                 {u"sr"_s, u"برگشت"_s, 55},      {u"sl"_s, u"مانده"_s, 55}};
    l.kinds = {{u"Tkind"_s, u"نوع"_s, 68}, {u"custname"_s, u"نام نوع بليط"_s, 167, false},
               {u"ss"_s, u"ورود"_s, 67},   {u"sb"_s, u"تحويل"_s, 71},
               {u"sr"_s, u"برگشت"_s, 55},  {u"sl"_s, u"مانده"_s, 63}};
    // Single movements carry no remainder, so this list ends with the taken-back column.
    l.movements = {{u"artdate"_s, u"تاريخ"_s, 94},    {u"Tkind"_s, u"نوع"_s, 68},
                   {u"Tickfnum"_s, u"ازشماره"_s, 85}, {u"Ticklnum"_s, u"تاشماره"_s, 89},
                   {u"tnumin"_s, u"ورود"_s, 56},      {u"tnumout"_s, u"تحويل"_s, 60},
                   {u"tnumback"_s, u"برگشت"_s, 56}};
    return l;
}

} // namespace

TTickTickerrepform::TTickTickerrepform(const WindowContext &context, QWidget *owner)
    : TStockReportForm(
          context, StockParty::Holder, u"TickTickerrepform"_s, holderLayout(),
          [](const WindowContext &c, QWidget *self) { return new TTickTickerbackform(c, self); },
          owner)
{
    watchKeys();
    partyGrid->setFocus();
}

TTickTickerrepform::~TTickTickerrepform() = default;

// The cast holds because the function given to the base constructor makes this very class; change
// both together. A null pointer stays null.
TTickTickerbackform *TTickTickerrepform::detail() const
{
    return static_cast<TTickTickerbackform *>(detailForm());
}
