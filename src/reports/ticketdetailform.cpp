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

TTicketDetailForm::TTicketDetailForm(const QString &name, const QList<TGridColumn> &columns,
                                     QWidget *owner)
    : TListWindow(owner)
{
    setObjectName(name);
    setWindowTitle(u"صورت ريز مانده بليت "_s);
    // Shown beside its report window, which stays usable: never modal.
    setModal(false);

    DataSet1 = new TPagedDataSet(DataMod ? DataMod->MainConnection : nullptr, this);
    DataSet1->setObjectName(u"DataSet1"_s);
    setRemainingList(*DataSet1, m_tickets);

    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(2);
    Panel1 = new TCaptionPanel(u"Panel1"_s, this);
    Panel1->setMinimumHeight(32);
    m_body->addWidget(Panel1);
    // The tickets on white, drawn the grid's own way.
    DBGrid1 = makeGrid(this, u"DBGrid1"_s, Selection::SingleRow, std::nullopt);
    setGridColour(DBGrid1, Qt::white);
    showRows(DBGrid1, DataSet1, columns);
    widenSerialColumns(DBGrid1);
    m_body->addWidget(DBGrid1, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    m_body->addWidget(StatusBar1);
}

void TTicketDetailForm::fill(const RemainingTickets &tickets)
{
    m_tickets = tickets;
    setRemainingList(*DataSet1, tickets);
    DataSet1->open();
}

void TTicketDetailForm::placeAt(int left, int top, int width, int height)
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // The frame stays inside the work area even where the screen is lower than the window.
    const int frame = frameGeometry().height() - geometry().height();
    resize(width, qMin(height, room.height() - top - qMax(frame, 30)));
    move(room.left() + left, room.top() + top);
}

void TTicketDetailForm::closeEvent(QCloseEvent *event)
{
    DataSet1->close();
    TListWindow::closeEvent(event);
}
