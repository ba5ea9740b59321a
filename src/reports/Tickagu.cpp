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

TTickagForm::TTickagForm(const WindowContext &context, QWidget *owner)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"TickagForm"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setSizeGripEnabled(true);

    TConnection *connection = m_context.connection();
    registrations = new TPagedDataSet(connection, this);
    registrations->setObjectName(u"DataSet1"_s);
    setUpAgencyTicketList(*registrations);
    // The sales follow the current registration, read by the index on kind and serial.
    sales = new TDataSet(connection, this);
    sales->setObjectName(u"DataSet2"_s);
    sales->setSQL(u"select *from selw where (Ticknum=:Ticknum)and(Tkind=:Tkind)"_s);
    sales->setSerialFields({u"Ticknum"_s});
    sales->setMaster(registrations);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    salesPanel = new QFrame(this);
    salesPanel->setObjectName(u"Panel1"_s);
    salesPanel->setFixedHeight(97);
    auto *top = new QVBoxLayout(salesPanel);
    top->setContentsMargins(0, 0, 0, 0);
    salesGrid = makeGrid(salesPanel, u"DBGrid1"_s, Selection::Cell, std::nullopt);
    setGridColour(salesGrid, QColor(252, 249, 207));
    showRows(salesGrid, sales, saleColumns());
    // A ticket's few sales: the short columns (the passenger's kind under its blank title, the
    // codes) as wide as what they hold, never cut.
    for (int i = 0; i < saleColumns().size(); ++i)
        if (saleColumns().at(i).field != u"name"_s)
            salesGrid->horizontalHeader()->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    top->addWidget(salesGrid);
    layout->addWidget(salesPanel);

    registrationGrid = makeGrid(this, u"DBGrid"_s, Selection::SingleRow, std::nullopt);
    setGridColour(registrationGrid, QColor(255, 255, 223));
    showRows(registrationGrid, registrations, registrationColumns());
    layout->addWidget(registrationGrid, 1);
    connect(registrationGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TTickagForm::registrationTitleClick);
    connect(registrationGrid, &QTableView::clicked, this,
            [this] { guarded([this] { showSales(); }); });

    const CaptionedBox search =
        makeCaptionedBox(this, u"Panel2"_s, u"Label1"_s, u"جستجو(F3)"_s, u"Edit1"_s,
                         fontMetrics().horizontalAdvance(u"00000000000000000000"_s) + 14);
    searchPanel = search.panel;
    searchLabel = search.label;
    serialSearchBox = search.box;
    makeNumericSearch(serialSearchBox);
    deleteButton = new QPushButton(u"حذف"_s, searchPanel);
    deleteButton->setObjectName(u"Button3"_s);
    // Enter belongs to the search box: no button of this window presses on it.
    deleteButton->setAutoDefault(false);
    deleteButton->setDefault(false);
    connect(deleteButton, &QPushButton::clicked, this, &TTickagForm::deleteRegistration);
    searchPanel->layout()->addWidget(deleteButton);
    layout->addWidget(searchPanel);

    statusBar = makeStatusBar(this, u"StatusBar1"_s);
    layout->addWidget(statusBar);

    setSearchBox(serialSearchBox, registrationGrid);
    watchKeys();

    resize(508, 416);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TTickagForm::~TTickagForm() = default;

void TTickagForm::formShow()
{
    // Maximised; where no window manager does that, the window takes the screen's room, its
    // title bar included.
    fillScreen(this);
    setWindowTitle(m_context.caption(u"بليتهاي ساير آژانس ها"_s));
    serialSearchBox->clear();
    openRegistrations(u"Ticknum"_s);
    registrationGrid->setFocus(Qt::OtherFocusReason);
}

void TTickagForm::closeEvent(QCloseEvent *event)
{
    registrations->close(); // the sales close with it
    TListWindow::closeEvent(event);
}

void TTickagForm::openRegistrations(const QString &orderfields)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    openAgencyTicketList(*registrations, orderfields);
}

void TTickagForm::showSales()
{
    if (registrations->active())
        sales->open();
    else
        sales->close();
}

void TTickagForm::registrationTitleClick(int column)
{
    const QList<TGridColumn> &columns = registrationColumns();
    if (column < 0 || column >= columns.size())
        return;
    guarded([this, &columns, column] { openRegistrations(columns.at(column).field); });
}

void TTickagForm::deleteRegistration()
{
    guarded([this] {
        // The button stays enabled: the question is modal and the statement runs before any
        // other event, so the delete cannot be pressed twice, and a disabled button would pass
        // the focus on even when the right is refused and nothing is to happen.
        const std::optional<AgencyTicket> ticket = currentAgencyTicket(*registrations);
        UserPrompt &prompt = m_context.prompt();
        const AgencyTicketDeletion outcome =
            deleteAgencyTicket(m_context.connection(), m_context.session(), prompt, ticket);
        if (!outcome.granted)
            return;
        if (outcome.deleted || outcome.reload) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            try {
                if (outcome.deleted) {
                    // In serial order again, the cursor on the last registration.
                    openRegistrations(u"Ticknum"_s);
                    registrations->last();
                } else {
                    // The row as the host or the other station left it, in the same place.
                    registrations->refresh();
                }
            } catch (const DbError &e) {
                reportDatabaseError(e.providerErrors());
            }
        }
        registrationGrid->setFocus(Qt::OtherFocusReason);
    });
}

bool TTickagForm::searchEntered()
{
    // Enter in an empty box is not this window's: it does nothing and presses nothing.
    if (serialSearchBox->text().isEmpty())
        return false;
    clearStatusText(this);
    guarded([this] {
        if (!locateAgencyTicket(*registrations, serialSearchBox->text()))
            showStatusText(this, u"بليت %1 پيدا نشد"_s.arg(serialSearchBox->text().trimmed()));
    });
    return true;
}

bool TTickagForm::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (watched != registrationGrid && watched != registrationGrid->viewport())
        return false;
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        deleteRegistration();
        return true;
    }
    // The last registration, not the last one counted so far.
    if (key->key() == Qt::Key_End && key->modifiers() == Qt::ControlModifier) {
        guarded([this] { registrations->last(); });
        return true;
    }
    return false;
}

bool TTickagForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return TListWindow::eventFilter(watched, event);
    const bool inList = watched == registrationGrid || watched == registrationGrid->viewport();
    if (event->type() == QEvent::KeyRelease && inList) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && key->key() != Qt::Key_Escape)
            guarded([this] { showSales(); });
    } else if (event->type() == QEvent::FocusIn && watched == registrationGrid) {
        // Coming back from a message box or a menu is no entering of the list.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { showSales(); });
    }
    return TListWindow::eventFilter(watched, event);
}
