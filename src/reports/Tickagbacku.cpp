/*
 * Adds a ticket count and a print menu with a standard and a compact form to the ticket detail
 * window. The inherited ticket list drives it all: its opened and closed signals refresh the
 * count, and the prints are prepared from the same tickets.
 */
#include "reports/Tickagbacku.h"

#include "data/datamodu.h"
#include "data/pageddataset.h"
#include "reports/stockprints.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TTickagbackform::TTickagbackform(const WindowContext &context, QWidget *owner)
    : TTicketDetailForm(context, u"Tickagbackform"_s,
                        {{u"Ticknum"_s, u"شماره"_s, 65},
                         {u"Tkind"_s, u"نوع"_s, 50},
                         {u"Tickercode"_s, u"صاحب امتياز"_s, 65},
                         {u"custcode"_s, u"آژانس"_s, 65},
                         {u"waysold"_s, u"رزرو"_s, 65},
                         {u"void"_s, u"ابطال"_s, 65}},
                        owner)
{

    menus = new QMenuBar(this);
    menus->setObjectName(u"MainMenu1"_s);
    QMenu *print = menus->addMenu(u"چاپ "_s);
    standardPrintAction = print->addAction(u"استاندارد"_s);
    standardPrintAction->setObjectName(u"N2"_s);
    compactPrintAction = print->addAction(u"فشرده"_s);
    compactPrintAction->setObjectName(u"N3"_s);
    connect(standardPrintAction, &QAction::triggered, this, &TTickagbackform::printStandard);
    connect(compactPrintAction, &QAction::triggered, this, &TTickagbackform::printCompact);
    // The layout keeps the menu bar above its contents, so it needs no place among the rows.
    body()->setMenuBar(menus);

    countPanel = new QFrame(this);
    countPanel->setObjectName(u"Panel2"_s);
    countPanel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(countPanel);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new QLabel(u"تعداد"_s, countPanel));
    countBox = new QLineEdit(countPanel);
    countBox->setObjectName(u"Edit1"_s);
    countBox->setReadOnly(true);
    countBox->setFocusPolicy(Qt::NoFocus); // skipped by Tab
    countBox->setAlignment(Qt::AlignCenter);
    // Room for ten digits, with 16 pixels over for the frame and margins.
    countBox->setFixedWidth(countBox->fontMetrics().horizontalAdvance(u"0000000000"_s) + 16);
    row->addWidget(countBox);
    row->addWidget(new QLabel(u"طغری"_s, countPanel));
    row->addStretch(1);
    // Goes in ahead of the layout's last item, which therefore stays at the bottom. This counts on
    // the base class having filled the layout already.
    body()->insertWidget(body()->count() - 1, countPanel);

    // The count follows the list whenever it is filled, emptied or closed.
    connect(ticketList, &TRowSource::opened, this, &TTickagbackform::showCount);
    connect(ticketList, &TRowSource::closed, this, &TTickagbackform::showCount);
    // The signals tell only of later changes, so the box is filled once here.
    showCount();

    watchKeys();
    resize(492, 681);
}

TTickagbackform::~TTickagbackform() = default;

void TTickagbackform::showCount()
{
    countBox->setText(QString::number(ticketList->recordCount()));
}

// The print object lives inside the step, so what it prepared is used up before the step ends:
// showStockPrint() must be done with it on returning.
void TTickagbackform::printStandard()
{
    runReportStep([this] {
        TStockPrint print(m_context.data(), m_context.session());
        showStockPrint(*print.prepareRemaining(ticketList, heading()), this);
    });
}

// Works like printStandard(), but hands over what tickets() returns instead of the list itself.
void TTickagbackform::printCompact()
{
    runReportStep([this] {
        TStockPrint print(m_context.data(), m_context.session());
        showStockPrint(*print.prepareCompact(tickets(), heading()), this);
    });
}
