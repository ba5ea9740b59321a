// The operations window's menus: printing (the receipt, the list to a spreadsheet), the
// operations (voiding, the movements' history) and the reports and search, each opened through
// the window's context, which knows which window it is.
#include "stock/Tickdoneu.h"

#include "data/pageddataset.h"
#include "export/exportmenu.h"
#include "locale/FarDialogs.h"
#include "stock/movementlist.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

void TTickdoneform::buildMenu()
{
    menus = new QMenuBar(this);
    menus->setObjectName(u"MainMenu1"_s);

    QMenu *print = menus->addMenu(u"چاپ"_s);
    printReceiptAction = print->addAction(u"چاپ رسيد "_s);
    printReceiptAction->setObjectName(u"N13"_s);
    connect(printReceiptAction, &QAction::triggered, this, &TTickdoneform::printReceipt);
    print->addSeparator();
    // The movement list as it is filtered and ordered, to a spreadsheet file.
    addExportActions(print, this, [this] { return movementGrid; });

    QMenu *operations = menus->addMenu(u"عمليات"_s);
    voidTicketsAction = operations->addAction(u"ابطال بليت خام"_s);
    voidTicketsAction->setObjectName(u"N20"_s);
    operations->addSeparator();
    // Who did what to the movements, and when: all of them, or the picked one.
    historyAction = operations->addAction(u"تاريخچه عمليات"_s);
    historyAction->setObjectName(u"N41"_s);
    connect(historyAction, &QAction::triggered, this,
            [this] { m_context.windows().openHistory(0, this); });
    movementHistoryAction = operations->addAction(u"تاريخچه حرکت انتخاب شده"_s);
    movementHistoryAction->setObjectName(u"N42"_s);
    connect(movementHistoryAction, &QAction::triggered, this, [this] {
        const qint32 artid = pickedArtid > 0 ? pickedArtid : listedMovement(*movements).pickedArtid;
        if (artid > 0)
            m_context.windows().openHistory(artid, this);
        else
            ShowMessage(u"حرکتي انتخاب نشده است"_s);
    });

    QMenu *reports = menus->addMenu(u"گزارشات"_s);
    agencyReportAction = reports->addAction(u"گزارش بر اساس آژانس ها"_s);
    agencyReportAction->setObjectName(u"N8"_s);
    reports->addSeparator();
    holderReportAction = reports->addAction(u"گزارش بر اساس صاحب امتياز"_s);
    holderReportAction->setObjectName(u"N10"_s);
    reports->addSeparator();
    otherAgenciesAction = reports->addAction(u"گزارش بليت ساير آژانس ها"_s);
    otherAgenciesAction->setObjectName(u"N12"_s);
    reports->addSeparator();
    missingNumbersAction = reports->addAction(u"گزارش شماره هاي مفقود"_s);
    missingNumbersAction->setObjectName(u"N43"_s);
    stockAuditAction = reports->addAction(u"بازرسي موجودي"_s);
    stockAuditAction->setObjectName(u"N44"_s);

    reports->addSeparator();
    // The stock in pictures, how long tickets have sat at the agencies, and the agencies about
    // to run out.
    overviewAction = reports->addAction(u"نمای کلی موجودی"_s);
    overviewAction->setObjectName(u"N45"_s);
    ageingAction = reports->addAction(u"سن بليت هاي نزد آژانس ها"_s);
    ageingAction->setObjectName(u"N46"_s);
    lowStockAction = reports->addAction(u"هشدار کمبود موجودي آژانس ها"_s);
    lowStockAction->setObjectName(u"N47"_s);

    QMenu *search = menus->addMenu(u"جستجو"_s);
    ticketSearchAction = search->addAction(u"بليت"_s);
    ticketSearchAction->setObjectName(u"N15"_s);

    // Every other window opens modally, owned by this one, and is gone when closed.
    const auto opens = [this](QAction *action, StockWindow window) {
        connect(action, &QAction::triggered, this,
                [this, window] { m_context.windows().open(window, this); });
    };
    opens(voidTicketsAction, StockWindow::VoidTickets);
    opens(agencyReportAction, StockWindow::AgencyReport);
    opens(holderReportAction, StockWindow::HolderReport);
    opens(otherAgenciesAction, StockWindow::OtherAgenciesTickets);
    opens(missingNumbersAction, StockWindow::MissingNumbers);
    opens(stockAuditAction, StockWindow::StockAudit);
    opens(overviewAction, StockWindow::StockOverview);
    opens(ageingAction, StockWindow::TicketAgeing);
    opens(lowStockAction, StockWindow::LowStock);
    opens(ticketSearchAction, StockWindow::TicketSearch);
}
