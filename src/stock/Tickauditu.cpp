/*
 * Runs the stock audit and shows its result as a grid of faults, a summary line above it and the
 * time taken in the status bar. formShow() and the repeat button both reach runAudit() through
 * guarded(). runAudit() turns the lines from auditStock() into the rows of one data set, which the
 * grid shows until closeEvent() closes it.
 */
#include "stock/Tickauditu.h"

#include "base/datau.h"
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

TTickauditform::TTickauditform(const WindowContext &context, QWidget *owner)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"Tickauditform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    faults = new TDataSet(m_context.connection(), this);
    faults->setObjectName(u"DataSet1"_s);

    auto *top = new QHBoxLayout;
    resultLabel = new QLabel(this);
    resultLabel->setObjectName(u"resultlabel"_s);
    QFont bold = resultLabel->font();
    bold.setBold(true);
    resultLabel->setFont(bold);
    auditAgainButton = new QPushButton(u"بازرسي دوباره"_s, this);
    auditAgainButton->setObjectName(u"Button1"_s);
    saveButton = new QPushButton(u"ذخيره در فايل"_s, this);
    saveButton->setObjectName(u"Button2"_s);
    // In a dialog push buttons are auto-default, so without this Enter could press one of them.
    for (QPushButton *b : {auditAgainButton, saveButton})
        b->setAutoDefault(false);
    auto *saveMenu = new QMenu(saveButton);
    saveMenu->setLayoutDirection(Qt::RightToLeft);
    // The grid is created further down, so the action is given a function that reads faultGrid
    // when it is called, not the pointer's value now.
    addExportActions(saveMenu, this, [this] { return faultGrid; });
    saveButton->setMenu(saveMenu);
    top->addWidget(resultLabel, 1);
    top->addWidget(auditAgainButton);
    top->addWidget(saveButton);

    faultGrid = makeGrid(this, u"DBGrid"_s, Selection::SingleRow, RowColours{});
    setGridColour(faultGrid, stripedrows::evenColour);
    showRows(faultGrid, faults,
             {{u"faultname"_s, u"خطا"_s, 210, false},
              {u"party"_s, u"طرف حساب"_s, 70, true},
              {u"Tkind"_s, u"نوع بليت"_s, 70, true},
              {u"Tickfnum"_s, u"از شماره"_s, 150, true},
              {u"Ticklnum"_s, u"تا شماره"_s, 150, true},
              {u"tickets"_s, u"تعداد"_s, 60, true},
              {u"artid"_s, u"حرکت"_s, 70, true},
              {u"latest"_s, u"آخرين حرکت"_s, 80, true},
              {u"detail"_s, u"شرح"_s, 420, false}});

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(top);
    layout->addWidget(faultGrid, 1);
    layout->addWidget(statusBar);
    // runAudit() rethrows its failures, and Qt does not support an exception leaving a slot, hence
    // guarded().
    connect(auditAgainButton, &QPushButton::clicked, this,
            [this] { guarded([this] { runAudit(); }); });
    watchKeys();
    designScreenSize(QSize(1200, 600));
}

TTickauditform::~TTickauditform() = default;

void TTickauditform::runAudit()
{
    // Override cursors stack, so this one needs exactly one restore on each way out: in the catch
    // block or after it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<AuditLine> lines;
    QElapsedTimer clock;
    clock.start();
    try {
        lines = auditStock(faults->connection(), m_context.session().companycode);
    } catch (...) {
        // The cursor goes back first, so that whatever reports the error does not run under the
        // wait cursor. Closing the set keeps the faults of an earlier run from standing beside the
        // failure text.
        QApplication::restoreOverrideCursor();
        faults->close();
        resultLabel->setText(u"بازرسي انجام نشد"_s);
        throw;
    }
    QApplication::restoreOverrideCursor();
    faults->openRows(auditFieldNames(), auditRows(lines));
    faults->setSerialFields({u"Tickfnum"_s, u"Ticklnum"_s});
    // Summed over fault lines, so a ticket named by two lines counts twice: lines of 3 and 5
    // tickets give 8.
    qint64 tickets = 0;
    for (const AuditLine &l : lines)
        tickets += l.tickets();
    QPalette look = resultLabel->palette();
    look.setColor(QPalette::WindowText, lines.isEmpty() ? QColor(0, 110, 40) : QColor(170, 0, 0));
    resultLabel->setPalette(look);
    resultLabel->setText(lines.isEmpty() ? u"موجودي درست است: هيچ خطايي يافت نشد"_s
                                         : u"%1 خطا، %2 بليت"_s.arg(lines.size()).arg(tickets));
    // The clock is read here, so the time includes loading the rows as well as the audit; 2340 ms
    // shows as 2.3.
    showStatusText(this, u"بازرسي در %1 ثانيه"_s.arg(clock.elapsed() / 1000.0, 0, 'f', 1));
}

void TTickauditform::formShow()
{
    setWindowTitle(m_context.caption(u"بازرسي موجودي بليت"_s));
    // Audits afresh on each call, since closing the window has closed the earlier list.
    guarded([this] { runAudit(); });
}

void TTickauditform::closeEvent(QCloseEvent *event)
{
    faults->close();
    QDialog::closeEvent(event);
}
