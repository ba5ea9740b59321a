#include "stock/Tickauditu.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "export/exportmenu.h"
#include "stock/stockaudit.h"
#include "widgets/dialogprompt.h"
#include "widgets/statustext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TTickauditform *Tickauditform = nullptr;

TTickauditform::TTickauditform(QWidget *owner) : TListWindow(owner)
{
    Tickauditform = this;
    setObjectName(u"Tickauditform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    DataSet1 = new TDataSet(DataMod ? DataMod->MainConnection : nullptr, this);
    DataSet1->setObjectName(u"DataSet1"_s);

    auto *top = new QHBoxLayout;
    resultlabel = new QLabel(this);
    resultlabel->setObjectName(u"resultlabel"_s);
    QFont bold = resultlabel->font();
    bold.setBold(true);
    resultlabel->setFont(bold);
    Button1 = new QPushButton(u"بازرسي دوباره"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(u"ذخيره در فايل"_s, this);
    Button2->setObjectName(u"Button2"_s);
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);
    auto *saveMenu = new QMenu(Button2);
    saveMenu->setLayoutDirection(Qt::RightToLeft);
    addExportActions(saveMenu, this, [this] { return DBGrid; });
    Button2->setMenu(saveMenu);
    top->addWidget(resultlabel, 1);
    top->addWidget(Button1);
    top->addWidget(Button2);

    DBGrid = makeGrid(this, u"DBGrid"_s, Selection::SingleRow, RowColours{});
    setGridColour(DBGrid, stripedrows::evenColour);
    showRows(DBGrid, DataSet1,
             {{u"faultname"_s, u"خطا"_s, 210, false},
              {u"party"_s, u"طرف حساب"_s, 70, true},
              {u"Tkind"_s, u"نوع بليت"_s, 70, true},
              {u"Tickfnum"_s, u"از شماره"_s, 150, true},
              {u"Ticklnum"_s, u"تا شماره"_s, 150, true},
              {u"tickets"_s, u"تعداد"_s, 60, true},
              {u"artid"_s, u"حرکت"_s, 70, true},
              {u"latest"_s, u"آخرين حرکت"_s, 80, true},
              {u"detail"_s, u"شرح"_s, 420, false}});

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(top);
    layout->addWidget(DBGrid, 1);
    layout->addWidget(StatusBar1);
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { runaudit(); }); });
    watchKeys();
    designScreenSize(QSize(1200, 600));
}

TTickauditform::~TTickauditform()
{
    if (Tickauditform == this)
        Tickauditform = nullptr;
}

void TTickauditform::runaudit()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<AuditLine> lines;
    QElapsedTimer clock;
    clock.start();
    try {
        lines = auditStock(DataSet1->connection(), cur.companycode);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        DataSet1->close();
        resultlabel->setText(u"بازرسي انجام نشد"_s);
        throw;
    }
    QApplication::restoreOverrideCursor();
    DataSet1->openRows(auditFieldNames(), auditRows(lines));
    DataSet1->setSerialFields({u"Tickfnum"_s, u"Ticklnum"_s});
    qint64 tickets = 0;
    for (const AuditLine &l : lines)
        tickets += l.tickets();
    QPalette look = resultlabel->palette();
    look.setColor(QPalette::WindowText, lines.isEmpty() ? QColor(0, 110, 40) : QColor(170, 0, 0));
    resultlabel->setPalette(look);
    resultlabel->setText(lines.isEmpty() ? u"موجودي درست است: هيچ خطايي يافت نشد"_s
                                         : u"%1 خطا، %2 بليت"_s.arg(lines.size()).arg(tickets));
    showStatusText(this, u"بازرسي در %1 ثانيه"_s.arg(clock.elapsed() / 1000.0, 0, 'f', 1));
}

void TTickauditform::formShow()
{
    setWindowTitle(formcaption(u"بازرسي موجودي بليت"_s));
    guarded([this] { runaudit(); });
}

void TTickauditform::closeEvent(QCloseEvent *event)
{
    DataSet1->close();
    QDialog::closeEvent(event);
}
