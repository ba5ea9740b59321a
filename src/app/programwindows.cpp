/*
 * Turns each StockWindow value into a concrete dialog and runs it modally, and serves the two
 * pickers that return a code as text. make builds a dialog on the shared context, while open and
 * openHistory do the building and running inside guarded. The pickers are built once in the
 * constructor and executed again for each pick.
 */
#include "app/programwindows.h"

#include "lookup/custlistu.h"
#include "lookup/userlistu.h"
#include "reports/TickTickerrepu.h"
#include "reports/Tickageingu.h"
#include "reports/Tickagrepu.h"
#include "reports/Tickagu.h"
#include "reports/Ticklowstocku.h"
#include "reports/Tickmissingu.h"
#include "reports/Tickoverviewu.h"
#include "stock/Tickauditu.h"
#include "stock/Tickhistoryu.h"
#include "stock/Ticksearchu.h"
#include "stock/voidTicketu.h"

#include <QComboBox>

// m_prompt is declared before m_context in the class, so it exists when the context is built on
// it. *this goes into the context before the pickers exist, so pickAgency and pickUser must not be
// called until the body has run.
TProgramWindows::TProgramWindows(TDataMod &data, const current &session)
    : m_context(data, session, m_prompt, *this)
{
    m_agencies = std::make_unique<Tcustlistform>(m_context);
    m_users = std::make_unique<Tuserlistform>(m_context);
}

// Defaulted here because the header only forward-declares the picker types, and unique_ptr needs
// them complete to delete them.
TProgramWindows::~TProgramWindows() = default;

std::unique_ptr<QDialog> TProgramWindows::make(StockWindow window, QWidget *owner) const
{
    switch (window) {
    case StockWindow::VoidTickets:
        return std::make_unique<TvoidTicketform>(m_context, owner);
    case StockWindow::TicketSearch:
        return std::make_unique<TTicksearchform>(m_context, owner);
    case StockWindow::AgencyReport:
        return std::make_unique<TTickagrepform>(m_context, owner);
    case StockWindow::HolderReport:
        return std::make_unique<TTickTickerrepform>(m_context, owner);
    case StockWindow::OtherAgenciesTickets:
        return std::make_unique<TTickagForm>(m_context, owner);
    case StockWindow::MissingNumbers:
        return std::make_unique<TTickmissingform>(m_context, owner);
    case StockWindow::StockAudit:
        return std::make_unique<TTickauditform>(m_context, owner);
    case StockWindow::StockOverview:
        return std::make_unique<TTickoverviewform>(m_context, owner);
    case StockWindow::TicketAgeing:
        return std::make_unique<TTickageingform>(m_context, owner);
    case StockWindow::LowStock:
        return std::make_unique<TTicklowstockform>(m_context, owner, false);
    }
    // Reached by a value without a case above; open then shows nothing.
    return nullptr;
}

void TProgramWindows::open(StockWindow window, QWidget *owner)
{
    // Modal, owned by the window that asked, gone when closed.
    guarded([this, window, owner] {
        if (const std::unique_ptr<QDialog> form = make(window, owner))
            form->exec();
    });
}

void TProgramWindows::openHistory(qint32 artid, QWidget *owner)
{
    guarded([this, artid, owner] {
        // A local dialog with a parent: its destructor takes it off the owner's list of children,
        // so the owner does not delete it again.
        TTickhistoryform form(m_context, owner, artid);
        form.exec();
    });
}

QString TProgramWindows::pickAgency()
{
    // Every code box picks among travel agencies first.
    m_agencies->kindSearchBox->setCurrentIndex(0);
    // The result of exec is not looked at, so what a cancelled pick yields rests on chosen().
    m_agencies->exec();
    return m_agencies->chosen();
}

QString TProgramWindows::pickUser()
{
    m_users->exec();
    return m_users->chosen();
}
