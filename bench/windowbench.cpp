#include "windowbench.h"

#include "app/programwindows.h"
#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"

#include <cstdlib>

void attachDataModule(TConnection *stock)
{
    if (!DataMod)
        attachReports(*new TDataMod());
    if (DataMod->MainConnection->settings().database != stock->settings().database ||
        !DataMod->MainConnection->connected()) {
        if (!DataMod->MainConnection->open(stock->settings()))
            std::abort();
    }
}

void prepareWindowRun()
{
    cur.companycode = StockCache::company();
    cur.useradmin = true;
    cur.userid = 1;
    setDialogAnswerer([](const DialogRequest &) {
        DialogAnswer a;
        a.modalResult = 1;
        return a;
    });
}

const WindowContext &windowContext()
{
    // Made once, on the data module the first window of the run attached, and kept to the end:
    // its pickers are windows, which must not outlive the application object.
    static const auto *windows = new TProgramWindows(*DataMod, cur);
    return windows->context();
}
