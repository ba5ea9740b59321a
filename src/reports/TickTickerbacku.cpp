#include "reports/TickTickerbacku.h"

using namespace Qt::StringLiterals;

TTickTickerbackform::TTickTickerbackform(const WindowContext &context, QWidget *owner)
    : TTicketDetailForm(context, u"TickTickerbackform"_s,
                        // custcode is read but not shown: the holder's list is about the holder.
                        {{u"Ticknum"_s, u"شماره"_s, 83},
                         {u"Tkind"_s, u" نوع"_s, 50},
                         {u"Tickercode"_s, u"صاحب امتياز"_s, 75},
                         {u"waysold"_s, u"رزرو"_s, 65},
                         {u"void"_s, u"ابطال"_s, 65}},
                        owner)
{
    watchKeys();
    resize(492, 697);
}

TTickTickerbackform::~TTickTickerbackform() = default;
