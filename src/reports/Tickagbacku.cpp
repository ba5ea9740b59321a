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

TTickagbackform *Tickagbackform = nullptr;

TTickagbackform::TTickagbackform(QWidget *owner)
    : TTicketDetailForm(u"Tickagbackform"_s,
                        {{u"Ticknum"_s, u"شماره"_s, 65},
                         {u"Tkind"_s, u"نوع"_s, 50},
                         {u"Tickercode"_s, u"صاحب امتياز"_s, 65},
                         {u"custcode"_s, u"آژانس"_s, 65},
                         {u"waysold"_s, u"رزرو"_s, 65},
                         {u"void"_s, u"ابطال"_s, 65}},
                        owner)
{
    Tickagbackform = this;

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(u"MainMenu1"_s);
    QMenu *print = MainMenu1->addMenu(u"چاپ "_s);
    N2 = print->addAction(u"استاندارد"_s);
    N2->setObjectName(u"N2"_s);
    N3 = print->addAction(u"فشرده"_s);
    N3->setObjectName(u"N3"_s);
    connect(N2, &QAction::triggered, this, &TTickagbackform::N2Click);
    connect(N3, &QAction::triggered, this, &TTickagbackform::N3Click);
    body()->setMenuBar(MainMenu1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(u"Panel2"_s);
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new QLabel(u"تعداد"_s, Panel2));
    Edit1 = new QLineEdit(Panel2);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus); // skipped by Tab
    Edit1->setAlignment(Qt::AlignCenter);
    Edit1->setFixedWidth(Edit1->fontMetrics().horizontalAdvance(u"0000000000"_s) + 16);
    row->addWidget(Edit1);
    row->addWidget(new QLabel(u"طغری"_s, Panel2));
    row->addStretch(1);
    body()->insertWidget(body()->count() - 1, Panel2);

    // The count follows the list whenever it is filled, emptied or closed.
    connect(DataSet1, &TRowSource::opened, this, &TTickagbackform::showCount);
    connect(DataSet1, &TRowSource::closed, this, &TTickagbackform::showCount);
    showCount();

    watchKeys();
    resize(492, 681);
}

TTickagbackform::~TTickagbackform()
{
    if (Tickagbackform == this)
        Tickagbackform = nullptr;
}

void TTickagbackform::showCount()
{
    Edit1->setText(QString::number(DataSet1->recordCount()));
}

void TTickagbackform::N2Click()
{
    runReportStep([this] {
        TStockPrint print(DataMod);
        showStockPrint(*print.prepareRemaining(DataSet1, heading()), this);
    });
}

void TTickagbackform::N3Click()
{
    runReportStep([this] {
        TStockPrint print(DataMod);
        showStockPrint(*print.prepareCompact(tickets(), heading()), this);
    });
}
