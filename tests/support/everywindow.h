#pragma once

#include "app/Errors.h"
#include "app/logou.h"
#include "app/mainu.h"
#include "app/programwindows.h"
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

// Every window of the program, made as the program makes it (with the context of the program's
// windows), for the tests that look at all of them (their controls' object names) and for the
// screenshots (tools/window-shots.sh). Header only: the windows belong to the windows' library,
// which only the window tests link.
namespace everywindow {

struct Window
{
    const char *name;
    std::function<QWidget *(const WindowContext &)> make;
    bool grows = false; // takes more room on a larger screen
    bool shown = true;  // looked at shown (the splash is only made: showing it starts the run)
};

inline QList<Window> windows()
{
    using namespace Qt::StringLiterals;
    return {
        {"operations", [](const WindowContext &c) { return new TTickdoneform(c); }, true},
        {"agency report", [](const WindowContext &c) { return new TTickagrepform(c); }, true},
        {"holder report", [](const WindowContext &c) { return new TTickTickerrepform(c); }, true},
        {"remaining tickets", [](const WindowContext &c) { return new TTickagbackform(c); }, false},
        {"holder's remaining tickets",
         [](const WindowContext &c) { return new TTickTickerbackform(c); }, false},
        {"other agencies' tickets", [](const WindowContext &c) { return new TTickagForm(c); },
         true},
        {"ticket search", [](const WindowContext &c) { return new TTicksearchform(c); }, false},
        {"void tickets", [](const WindowContext &c) { return new TvoidTicketform(c); }, false},
        {"history", [](const WindowContext &c) { return new TTickhistoryform(c); }, true},
        {"missing numbers", [](const WindowContext &c) { return new TTickmissingform(c); }, true},
        {"audit", [](const WindowContext &c) { return new TTickauditform(c); }, true},
        {"stock overview", [](const WindowContext &c) { return new TTickoverviewform(c); }, true},
        {"ticket ageing", [](const WindowContext &c) { return new TTickageingform(c); }, true},
        {"low stock", [](const WindowContext &c) { return new TTicklowstockform(c); }, true},
        {"e-tickets", [](const WindowContext &c) { return new TEticketForm(c); }, false},
        {"agency picker", [](const WindowContext &c) { return new Tcustlistform(c); }, false},
        {"user picker", [](const WindowContext &c) { return new Tuserlistform(c); }, false},
        {"error window", [](const WindowContext &) { return new Terrorsform; }, false},
        {"main window", [](const WindowContext &c) { return new TmainForm(c); }, false},
        {"splash", [](const WindowContext &c) { return new Tlogoform(c); }, false, false},
        {"message box",
         [](const WindowContext &) {
             return CreateMessageDialog(QString(40, u'x') + u" "_s +
                                            QStringList(60, u"اطلاعات کامل نيست"_s).join(u' '),
                                        mtError, {mbOK}, mbYes);
         },
         false},
    };
}

} // namespace everywindow
