#include "reports/Tickagu.h"

#include "base/datau.h"
#include "base/errorreport.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/pageddataset.h"
#include "reports/agencytickets.h"
#include "widgets/dialogprompt.h"
#include "widgets/numberbox.h"
#include "widgets/screenfit.h"
#include "widgets/statustext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TTickagForm *TickagForm = nullptr;

namespace {

// The sales of one ticket, as the host recorded them.
const QList<TGridColumn> &saleColumns()
{
    static const QList<TGridColumn> columns = {
        {u"seldate"_s, u"تاريخ"_s, 75},          {u"selercode"_s, u"خريدار"_s, 60},
        {u"name"_s, u"نام مسافر"_s, 180, false}, {u"kind"_s, u" "_s, 35},
        {u"alcode"_s, u"هواپيمايي"_s, 60},       {u"flnum"_s, u"پرواز"_s, 60},
        {u"fldate"_s, u"تاريخ"_s, 75},           {u"sourcecode"_s, u"مبدأ"_s, 60},
        {u"destcode"_s, u"مقصد"_s, 60},          {u"userid"_s, u"کاربر"_s, 60}};
    return columns;
}

// The registrations; a click on a title orders the list by that column's field.
const QList<TGridColumn> &registrationColumns()
{
    static const QList<TGridColumn> columns = {{u"Ticknum"_s, u"شماره"_s, 100},
                                               {u"Tkind"_s, u"نوع"_s, 100},
                                               {u"custcode"_s, u"آژانس"_s, 100},
                                               {u"waysold"_s, u"رزرو"_s, 100}};
    return columns;
}

} // namespace

TTickagForm::TTickagForm(QWidget *owner) : TListWindow(owner)
{
    TickagForm = this;
    setObjectName(u"TickagForm"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setSizeGripEnabled(true);

    TConnection *connection = DataMod ? DataMod->MainConnection : nullptr;
    DataSet1 = new TPagedDataSet(connection, this);
    DataSet1->setObjectName(u"DataSet1"_s);
    setUpAgencyTicketList(*DataSet1);
    // The sales follow the current registration, read by the index on kind and serial.
    DataSet2 = new TDataSet(connection, this);
    DataSet2->setObjectName(u"DataSet2"_s);
    DataSet2->setSQL(u"select *from selw where (Ticknum=:Ticknum)and(Tkind=:Tkind)"_s);
    DataSet2->setSerialFields({u"Ticknum"_s});
    DataSet2->setMaster(DataSet1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setFixedHeight(97);
    auto *top = new QVBoxLayout(Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = makeGrid(Panel1, u"DBGrid1"_s, Selection::Cell, std::nullopt);
    setGridColour(DBGrid1, QColor(252, 249, 207));
    showRows(DBGrid1, DataSet2, saleColumns());
    // A ticket's few sales: the short columns (the passenger's kind under its blank title, the
    // codes) as wide as what they hold, never cut.
    for (int i = 0; i < saleColumns().size(); ++i)
        if (saleColumns().at(i).field != u"name"_s)
            DBGrid1->horizontalHeader()->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    top->addWidget(DBGrid1);
    layout->addWidget(Panel1);

    DBGrid = makeGrid(this, u"DBGrid"_s, Selection::SingleRow, std::nullopt);
    setGridColour(DBGrid, QColor(255, 255, 223));
    showRows(DBGrid, DataSet1, registrationColumns());
    layout->addWidget(DBGrid, 1);
    connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TTickagForm::DBGridTitleClick);
    connect(DBGrid, &QTableView::clicked, this, [this] { guarded([this] { setpasslist(); }); });

    const CaptionedBox search =
        makeCaptionedBox(this, u"Panel2"_s, u"Label1"_s, u"جستجو(F3)"_s, u"Edit1"_s,
                         fontMetrics().horizontalAdvance(u"00000000000000000000"_s) + 14);
    Panel2 = search.panel;
    Label1 = search.label;
    Edit1 = search.box;
    makeNumericSearch(Edit1);
    Button3 = new QPushButton(u"حذف"_s, Panel2);
    Button3->setObjectName(u"Button3"_s);
    // Enter belongs to the search box: no button of this window presses on it.
    Button3->setAutoDefault(false);
    Button3->setDefault(false);
    connect(Button3, &QPushButton::clicked, this, &TTickagForm::Button3Click);
    Panel2->layout()->addWidget(Button3);
    layout->addWidget(Panel2);

    StatusBar1 = makeStatusBar(this, u"StatusBar1"_s);
    layout->addWidget(StatusBar1);

    setSearchBox(Edit1, DBGrid);
    watchKeys();

    resize(508, 416);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TTickagForm::~TTickagForm()
{
    if (TickagForm == this)
        TickagForm = nullptr;
}

void TTickagForm::formShow()
{
    // Maximised; where no window manager does that, the window takes the screen's room, its
    // title bar included.
    fillScreen(this);
    setWindowTitle(formcaption(u"بليتهاي ساير آژانس ها"_s));
    Edit1->clear();
    opentable(u"Ticknum"_s);
    DBGrid->setFocus(Qt::OtherFocusReason);
}

void TTickagForm::closeEvent(QCloseEvent *event)
{
    DataSet1->close(); // the sales close with it
    TListWindow::closeEvent(event);
}

void TTickagForm::opentable(const QString &orderfields)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    openAgencyTicketList(*DataSet1, orderfields);
}

void TTickagForm::setpasslist()
{
    if (DataSet1->active())
        DataSet2->open();
    else
        DataSet2->close();
}

void TTickagForm::DBGridTitleClick(int column)
{
    const QList<TGridColumn> &columns = registrationColumns();
    if (column < 0 || column >= columns.size())
        return;
    guarded([this, &columns, column] { opentable(columns.at(column).field); });
}

void TTickagForm::Button3Click()
{
    guarded([this] {
        // The button stays enabled: the question is modal and the statement runs before any
        // other event, so the delete cannot be pressed twice, and a disabled button would pass
        // the focus on even when the right is refused and nothing is to happen.
        const std::optional<AgencyTicket> ticket = currentAgencyTicket(*DataSet1);
        DialogPrompt prompt;
        const AgencyTicketDeletion outcome =
            deleteAgencyTicket(DataMod->MainConnection, cur, prompt, ticket);
        if (!outcome.granted)
            return;
        if (outcome.deleted || outcome.reload) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            try {
                if (outcome.deleted) {
                    // In serial order again, the cursor on the last registration.
                    opentable(u"Ticknum"_s);
                    DataSet1->last();
                } else {
                    // The row as the host or the other station left it, in the same place.
                    DataSet1->refresh();
                }
            } catch (const DbError &e) {
                reportDatabaseError(e.providerErrors());
            }
        }
        DBGrid->setFocus(Qt::OtherFocusReason);
    });
}

bool TTickagForm::searchEntered()
{
    // Enter in an empty box is not this window's: it does nothing and presses nothing.
    if (Edit1->text().isEmpty())
        return false;
    clearStatusText(this);
    guarded([this] {
        if (!locateAgencyTicket(*DataSet1, Edit1->text()))
            showStatusText(this, u"بليت %1 پيدا نشد"_s.arg(Edit1->text().trimmed()));
    });
    return true;
}

bool TTickagForm::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (watched != DBGrid && watched != DBGrid->viewport())
        return false;
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        Button3Click();
        return true;
    }
    // The last registration, not the last one counted so far.
    if (key->key() == Qt::Key_End && key->modifiers() == Qt::ControlModifier) {
        guarded([this] { DataSet1->last(); });
        return true;
    }
    return false;
}

bool TTickagForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return TListWindow::eventFilter(watched, event);
    const bool inList = watched == DBGrid || watched == DBGrid->viewport();
    if (event->type() == QEvent::KeyRelease && inList) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && key->key() != Qt::Key_Escape)
            guarded([this] { setpasslist(); });
    } else if (event->type() == QEvent::FocusIn && watched == DBGrid) {
        // Coming back from a message box or a menu is no entering of the list.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { setpasslist(); });
    }
    return TListWindow::eventFilter(watched, event);
}
