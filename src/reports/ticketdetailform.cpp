/*
 * Shows one set of remaining tickets in a window that can be filled again and again. The
 * constructor builds the controls around a paged list and never opens it; fill() points that list
 * at a new set and opens it, and closeEvent() closes it again. m_tickets holds the set last asked
 * for.
 */
#include "reports/ticketdetailform.h"

#include "data/datamodu.h"
#include "data/pageddataset.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TTicketDetailForm::TTicketDetailForm(const WindowContext &context, const QString &name,
                                     const QList<TGridColumn> &columns, QWidget *owner)
    : TListWindow(owner), m_context(context)
{
    setObjectName(name);
    setWindowTitle(u"صورت ريز مانده بليت "_s);
    // Shown beside its report window, which stays usable: never modal.
    setModal(false);

    ticketList = new TPagedDataSet(m_context.connection(), this);
    ticketList->setObjectName(u"DataSet1"_s);
    setRemainingList(*ticketList, m_tickets);

    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(2);
    headingPanel = new TCaptionPanel(u"Panel1"_s, this);
    headingPanel->setMinimumHeight(32);
    m_body->addWidget(headingPanel);
    // The tickets on white, drawn the grid's own way.
    ticketGrid = makeGrid(this, u"DBGrid1"_s, Selection::SingleRow, std::nullopt);
    setGridColour(ticketGrid, Qt::white);
    showRows(ticketGrid, ticketList, columns);
    widenSerialColumns(ticketGrid);
    m_body->addWidget(ticketGrid, 1);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);
    m_body->addWidget(statusBar);
}

void TTicketDetailForm::fill(const RemainingTickets &tickets)
{
    // Stored before the list opens, so tickets() already names the new set even when open()
    // throws.
    m_tickets = tickets;
    setRemainingList(*ticketList, tickets);
    ticketList->open();
}

void TTicketDetailForm::placeAt(int left, int top, int width, int height)
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // The frame stays inside the work area even where the screen is lower than the window.
    const int frame = frameGeometry().height() - geometry().height();
    // Only the height is limited. In a work area 728 high, with top 100 and a frame of 38, 590 is
    // left, so a wanted 600 becomes 590. The frame can measure 0 before the window is first shown,
    // so at least 30 is kept for it.
    resize(width, qMin(height, room.height() - top - qMax(frame, 30)));
    move(room.left() + left, room.top() + top);
}

void TTicketDetailForm::closeEvent(QCloseEvent *event)
{
    ticketList->close();
    TListWindow::closeEvent(event);
}
