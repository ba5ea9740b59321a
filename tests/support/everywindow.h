#pragma once

#include "app/Errors.h"
#include "app/logou.h"
#include "app/mainu.h"
#include "eticket/Eticketu.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "lookup/userlistu.h"
#include "reports/TickTickerbacku.h"
#include "reports/TickTickerrepu.h"
#include "reports/Tickagbacku.h"
#include "reports/Tickageingu.h"
#include "reports/Tickagrepu.h"
#include "reports/Tickagu.h"
#include "reports/Ticklowstocku.h"
#include "reports/Tickmissingu.h"
#include "reports/Tickoverviewu.h"
#include "stock/Tickauditu.h"
#include "stock/Tickdoneu.h"
#include "stock/Tickhistoryu.h"
#include "stock/Ticksearchu.h"
#include "stock/voidTicketu.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Every window of the program, made as the program makes it, for the tests that look at all of
// them (their size on the screen, their controls' object names) and for the screenshots
// (tools/window-shots.sh). Header only: the windows belong to the windows' library, which only
// the window tests link.
namespace everywindow {

struct Window
{
    const char *name;
    std::function<QWidget *()> make;
    bool grows = false; // takes more room on a larger screen
    bool shown = true;  // looked at shown (the splash is only made: showing it starts the run)
};

inline QList<Window> windows()
{
    using namespace Qt::StringLiterals;
    return {
        {"operations", [] { return new TTickdoneform; }, true},
        {"agency report", [] { return new TTickagrepform; }, true},
        {"holder report", [] { return new TTickTickerrepform; }, true},
        {"remaining tickets", [] { return new TTickagbackform; }, false},
        {"holder's remaining tickets", [] { return new TTickTickerbackform; }, false},
        {"other agencies' tickets", [] { return new TTickagForm; }, true},
        {"ticket search", [] { return new TTicksearchform; }, false},
        {"void tickets", [] { return new TvoidTicketform; }, false},
        {"history", [] { return new TTickhistoryform; }, true},
        {"missing numbers", [] { return new TTickmissingform; }, true},
        {"audit", [] { return new TTickauditform; }, true},
        {"stock overview", [] { return new TTickoverviewform; }, true},
        {"ticket ageing", [] { return new TTickageingform; }, true},
        {"low stock", [] { return new TTicklowstockform; }, true},
        {"e-tickets", [] { return new TEticketForm; }, false},
        {"agency picker", [] { return new Tcustlistform; }, false},
        {"user picker", [] { return new Tuserlistform; }, false},
        {"error window", [] { return new Terrorsform; }, false},
        {"main window", [] { return new TmainForm; }, false},
        {"splash", [] { return new Tlogoform; }, false, false},
        {"message box",
         [] {
             return CreateMessageDialog(QString(40, u'x') + u" "_s +
                                            QStringList(60, u"اطلاعات کامل نيست"_s).join(u' '),
                                        mtError, {mbOK}, mbYes);
         },
         false},
    };
}

} // namespace everywindow
