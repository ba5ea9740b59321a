/*
 * Builds the main window and starts the program's work windows from it. The first show opens the
 * connection, compares the program's version with the one setcur delivers, and then either asks
 * the window to close or counts the agencies low on tickets. The menu and the launcher lead to the
 * same methods, which check the user's right, run a modal window and turn exceptions into
 * messages. Launcher entries are known by their row alone, so their order is shared between the
 * constructor, openLauncherEntry and refreshLowStock. An event filter on the window and its
 * children handles Esc, Enter and double-clicks.
 */
#include "app/mainu.h"

#include "app/startdoneu.h"
#include "base/datau.h"
#include "base/errorreport.h"
#include "data/datamodu.h"
#include "data/dberror.h"
#include "data/filingDatau.h"
#include "eticket/Eticketu.h"
#include "locale/FarDialogs.h"
#include "reports/Ticklowstocku.h"
#include "reports/lowstock.h"
#include "stock/Tickdoneu.h"
#include "widgets/popups.h"
#include "widgets/screenfit.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// firstShow closes the program when the version from setcur differs from this text in any
// character. BackgroundPanel draws its version from a literal of its own, which has to be changed
// along with this one.
const QString appVersion = u"12.4.4"_s;

// The e-ticket entry, one Persian and one Latin word, held in a right-to-left embedding: the
// menu and the launcher draw their texts left to right, which would put "Eticket" first.
const QString eticketCaption = u"\u202Bعملیات Eticket\u202C"_s;

// A blank ticket drawn for the launcher: a stub, a perforation and a few printed lines.
QIcon ticketIcon(const QColor &body, bool electronic)
{
    // Drawn at the launcher's icon size of 64 by 64. The ticket spans x 4 to 60 and y 14 to 50.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ticket;
    ticket.addRoundedRect(QRectF(4, 14, 56, 36), 5, 5);
    QPainterPath notches;
    notches.addEllipse(QPointF(44, 14), 4, 4);
    notches.addEllipse(QPointF(44, 50), 4, 4);
    // The notches are cut out before filling and outlining, so both follow the cut edge.
    ticket = ticket.subtracted(notches);
    p.fillPath(ticket, body);
    p.setPen(QPen(body.darker(140), 1.5));
    p.drawPath(ticket);
    p.setPen(QPen(Qt::white, 1.5, Qt::DotLine));
    // The perforation runs between the notches on the same x of 44: they reach down to y 18 and up
    // to y 46, and the line from 19 to 45 keeps one unit clear of each.
    p.drawLine(QPointF(44, 19), QPointF(44, 45));
    p.setPen(QPen(QColor(255, 255, 255, 220), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 24), QPointF(36, 24));
    p.drawLine(QPointF(10, 32), QPointF(30, 32));
    p.drawLine(QPointF(10, 40), QPointF(34, 40));
    if (electronic) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 235));
        // The mark is centred on the stub: 52 lies midway between the perforation at 44 and the
        // edge at 60, and 32 midway between 14 and 50.
        p.drawEllipse(QPointF(52, 32), 5, 5);
        p.setBrush(body.darker(130));
        p.drawEllipse(QPointF(52, 32), 2.5, 2.5);
    }
    return QIcon(pixmap);
}

// The empty part of the window beside the launcher, with the program's name.
class BackgroundPanel : public QFrame
{
public:
    explicit BackgroundPanel(QWidget *parent) : QFrame(parent)
    {
        setObjectName(u"backgroundPanel"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(rect().topLeft(), rect().bottomLeft());
        sky.setColorAt(0.0, QColor(0xe9, 0xf1, 0xfa));
        sky.setColorAt(1.0, QColor(0xc9, 0xdb, 0xef));
        p.fillRect(rect(), sky);
        QFont title = font();
        title.setPointSize(22);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0x2b, 0x4c, 0x7e, 150));
        // The title sits just above the middle and the version below it. In a panel 600 high the
        // centre is y 299, so the band starts at 239 and its bottom() is 298, which puts the
        // version's box at 304.
        const QRect band(rect().left(), rect().center().y() - 60, rect().width(), 60);
        p.drawText(band, Qt::AlignCenter, u"سيستم رزرواسيون بليت و تور"_s);
        QFont version = font();
        version.setPointSize(11);
        p.setFont(version);
        p.setPen(QColor(0x2b, 0x4c, 0x7e, 120));
        p.drawText(QRect(band.left(), band.bottom() + 6, band.width(), 30), Qt::AlignCenter,
                   u"Ver:12.4.4"_s);
    }
};

} // namespace

TmainForm::TmainForm(const WindowContext &context, QWidget *owner)
    : QDialog(owner), m_context(context)
{
    setObjectName(u"mainForm"_s);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(u"سيستم رزرواسيون "_s);
    setLayoutDirection(Qt::RightToLeft);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPointSize(10);
    setFont(tahoma);
    // Maximised where a window manager honours the request; sized to the screen's work area,
    // title bar included, where none runs, so the window fills the desktop either way.
    fillScreen(this);
    setWindowState(Qt::WindowMaximized);

    menus = new QMenuBar(this);
    menus->setObjectName(u"MainMenu1"_s);
    // Keeps the menu inside the window even on a desktop that would move it to a global menu bar.
    menus->setNativeMenuBar(false);

    ticketMenu = menus->addMenu(u"بليت"_s);
    ticketMenu->setObjectName(u"N26"_s);
    operationsAction = ticketMenu->addAction(u"عمليات"_s);
    operationsAction->setObjectName(u"N27"_s);
    operationsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    operationsAction->setShortcutContext(Qt::WindowShortcut);
    addAction(operationsAction); // the short-cut works while the menu is closed
    ticketMenuSeparator = ticketMenu->addSeparator();
    ticketMenuSeparator->setObjectName(u"N1"_s);
    eticketAction = ticketMenu->addAction(eticketCaption);
    eticketAction->setObjectName(u"Eticket1"_s);
    // Added to the bar itself, not to a menu, so one click on it triggers the exit.
    exitAction = menus->addAction(u"خروج"_s);
    exitAction->setObjectName(u"N23"_s);

    connect(operationsAction, &QAction::triggered, this, &TmainForm::openOperations);
    connect(eticketAction, &QAction::triggered, this, &TmainForm::openEtickets);
    connect(exitAction, &QAction::triggered, this, &TmainForm::exitProgram);

    launcherPages = new QTabWidget(this);
    launcherPages->setObjectName(u"PageControl1"_s);
    launcherPages->setFixedWidth(300);
    ticketPage = new QWidget(launcherPages);
    ticketPage->setObjectName(u"TabSheet2"_s);
    launcherPages->addTab(ticketPage, u"         بليت         "_s);

    launcher = new QListWidget(ticketPage);
    launcher->setObjectName(u"ListView2"_s);
    launcher->setViewMode(QListView::IconMode);
    launcher->setIconSize(QSize(64, 64));
    launcher->setGridSize(QSize(130, 110));
    launcher->setMovement(QListView::Static);
    launcher->setResizeMode(QListView::Adjust);
    launcher->setWordWrap(true);
    launcher->setSelectionMode(QAbstractItemView::SingleSelection);
    launcher->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The order of these three entries is a contract: openLauncherEntry maps rows 0, 1 and 2 to
    // operations, e-tickets and low stock, and refreshLowStock rewrites row 2. A new entry belongs
    // at the end, or both must change.
    launcher->addItem(
        new QListWidgetItem(ticketIcon(QColor(0x2f, 0x6d, 0xb5), false), u"عمليات بليت"_s));
    launcher->addItem(
        new QListWidgetItem(ticketIcon(QColor(0x1f, 0x8a, 0x70), true), eticketCaption));
    // The agencies about to run out of tickets, counted once the connection is open.
    launcher->addItem(
        new QListWidgetItem(ticketIcon(QColor(0xc2, 0x7c, 0x0e), false), u"هشدار کمبود موجودي"_s));
    // Starts with nothing selected, so Enter opens nothing until the user has chosen an entry.
    launcher->setCurrentItem(nullptr);
    launcher->clearSelection();
    auto *sheetLayout = new QVBoxLayout(ticketPage);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(launcher);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(launcherPages); // first in a right-to-left row: on the right
    body->addWidget(new BackgroundPanel(this), 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menus);
    layout->addLayout(body, 1);
    layout->addWidget(statusBar);

    // The window sees every key before its controls (Esc closes it from anywhere).
    watchKeys(this);
    // Mouse events of a list go to its viewport, not to the list, so the double-click is caught
    // there. Installing the same filter twice on one object does not make it run twice.
    launcher->viewport()->installEventFilter(this);
}

TmainForm::~TmainForm() = default;

// Reaches children at every depth, but only those that exist at the time of the call. It therefore
// comes last in the constructor; a control added later would need its own call for Esc to work
// from it.
void TmainForm::watchKeys(QWidget *widget)
{
    widget->installEventFilter(this);
    const auto children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
}

bool TmainForm::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_Escape) {
            if (popupOpen(watched))
                return false; // Esc closes the open menu, not the window
            // Closing ends the exec this window runs under. Returning true stops the key here, so
            // it does not travel on to the parent widgets and come through this filter again.
            close();
            return true;
        }
        // Keys go to the list itself, which holds the focus, while the double-click below is
        // looked for on its viewport.
        if (watched == launcher && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            openLauncherEntry();
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonDblClick && watched == launcher->viewport()) {
        openLauncherEntry();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TmainForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Show events come again, for instance when the window is restored; the connection and the
    // version check must run once only.
    if (!m_shown) {
        m_shown = true;
        firstShow();
    }
}

void TmainForm::firstShow()
{
    // Without a connection the window stays open under its design caption; every later
    // database operation fails and says so.
    if (!openConnection())
        return;
    // Stays empty if setcur fails before filling it. An empty version differs from appVersion, so
    // after the database error is reported the program also takes the closing path below.
    QString version;
    try {
        setcur(version);
    } catch (const DbError &error) {
        reportDatabaseError(error.providerErrors());
    }
    if (version != appVersion) {
        ShowMessage(u"سیستم شما بروز نیست "_s);
        // Only queues the closing, so the rest of this method still runs and the title is set in
        // this case too.
        requestTerminate();
    } else {
        refreshLowStock();
    }
    setWindowTitle(m_context.caption(u"سيستم رزرواسيون بليت و تور"_s));
}

void TmainForm::requestTerminate()
{
    // Takes effect once the current event is handled: the window closes, the splash follows
    // and the program ends.
    m_terminateRequested = true;
    // Queued because firstShow calls this from inside the show event, before the loop of exec is
    // running; a direct close would come while the window is still being shown.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TmainForm::openOperations()
{
    // Exceptions are stopped here because Qt does not support throwing through a signal's
    // delivery. Database errors go to reportDatabaseError with the provider's messages; other
    // standard exceptions become a plain error message.
    try {
        if (!m_context.hasRight(u"Tick"_s, 5))
            return;
        auto form = std::make_unique<TTickdoneform>(m_context, this);
        form->exec();
        // exec returns when the operations window closes; its work may have changed the stock, so
        // the launcher's count is read again.
        refreshLowStock();
    } catch (const DbError &error) {
        reportDatabaseError(error.providerErrors());
    } catch (const std::exception &error) {
        MessageDlg(QString::fromUtf8(error.what()), mtError, {mbOK}, 0, mbOK);
    }
}

void TmainForm::openEtickets()
{
    try {
        // Unlike the "Tick" check in openOperations and openLowStock, which returns without a
        // word, a refusal is told to the user here.
        if (!m_context.hasRight(u"netconf"_s, 3)) {
            ShowMessage(u"کاربر مجاز نيست "_s);
            return;
        }
        auto form = std::make_unique<TEticketForm>(m_context, this);
        form->exec();
    } catch (const DbError &error) {
        reportDatabaseError(error.providerErrors());
    } catch (const std::exception &error) {
        MessageDlg(QString::fromUtf8(error.what()), mtError, {mbOK}, 0, mbOK);
    }
}

void TmainForm::exitProgram()
{
    // The exec in Tlogoform::timerTicked returns, the splash then closes itself and its ended
    // signal quits the application.
    close();
}

// Goes by the selection, not by the current item, and does nothing when no entry is selected. With
// the third entry selected, row gives 2 and the low-stock window opens.
void TmainForm::openLauncherEntry()
{
    const QList<QListWidgetItem *> selected = launcher->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = launcher->row(selected.first());
    if (index == 0)
        openOperations();
    else if (index == 1)
        openEtickets();
    else if (index == 2)
        openLowStock();
}

void TmainForm::openLowStock()
{
    try {
        // The same right as for openOperations: who may not work with tickets does not see the
        // stock warning list either.
        if (!m_context.hasRight(u"Tick"_s, 5))
            return;
        TTicklowstockform form(m_context, this, true);
        form.exec();
        refreshLowStock();
    } catch (const DbError &error) {
        reportDatabaseError(error.providerErrors());
    } catch (const std::exception &error) {
        MessageDlg(QString::fromUtf8(error.what()), mtError, {mbOK}, 0, mbOK);
    }
}

void TmainForm::refreshLowStock()
{
    // Row 2 is the low-stock entry by the order in which the constructor adds them.
    QListWidgetItem *item = launcher->item(2);
    // A count that cannot be read is left out rather than shown wrong.
    try {
        // One row stands for one agency: with 4 rows the entry's second line shows 4, and with
        // none it shows 0.
        m_lowStockCount = int(readLowStock(m_context.connection()).size());
        item->setText(u"هشدار کمبود موجودي\n(%1 آژانس)"_s.arg(m_lowStockCount));
    } catch (const DbError &) {
        // -1 means the count is unknown, as distinct from 0 for no agency running low. The entry
        // goes back to its plain caption so that an earlier count does not stay on show.
        m_lowStockCount = -1;
        item->setText(u"هشدار کمبود موجودي"_s);
    }
}
