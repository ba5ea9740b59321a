#pragma once

#include "reports/reportwindows.h"
#include "reports/stockreports.h"
#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

#include <QList>

class QStatusBar;
class QTableView;
class QVBoxLayout;
class TPagedDataSet;

// A list of the single tickets behind a stock report's remainder, one row per serial. The
// report window that owns it fills it, sets its heading and place and shows it without
// blocking; Esc or closing hides it (its list is closed) until the next command fills it again.
class TTicketDetailForm : public TListWindow
{
    Q_OBJECT

public:
    TTicketDetailForm(const WindowContext &context, const QString &name,
                      const QList<TGridColumn> &columns, QWidget *owner = nullptr);

    // Fills the list with these tickets, counted by count(*), read a page at a time.
    // Throws DbError (the list then stays closed).
    void fill(const RemainingTickets &tickets);
    const RemainingTickets &tickets() const { return m_tickets; }

    QString heading() const { return headingPanel->caption(); }
    void setHeading(const QString &text) { headingPanel->setCaption(text); }

    // Places the window at this point of the screen's work area, this size.
    void placeAt(int left, int top, int width, int height);

    TCaptionPanel *headingPanel = nullptr;
    QTableView *ticketGrid = nullptr;
    QStatusBar *statusBar = nullptr;
    TPagedDataSet *ticketList = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override; // FormClose: the list is closed
    // The window's column of controls: the panel, the list, then what a window adds, the
    // status bar last.
    QVBoxLayout *body() const { return m_body; }

    WindowContext m_context;

private:
    QVBoxLayout *m_body;
    RemainingTickets m_tickets;
};
