#pragma once

#include "widgets/windowcontext.h"

#include <QDialog>

class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;

// The main window: a menu and a two-entry launcher for the operations window and the
// e-ticket window, each behind its right. It opens the connection and checks the database's
// application version when it is first shown.
class TmainForm : public QDialog
{
    Q_OBJECT

public:
    explicit TmainForm(const WindowContext &context, QWidget *owner = nullptr);
    ~TmainForm() override;

    QMenuBar *menus = nullptr;
    QMenu *ticketMenu = nullptr;
    QAction *operationsAction = nullptr;
    QAction *ticketMenuSeparator = nullptr;
    QAction *eticketAction = nullptr;
    QAction *exitAction = nullptr;
    QTabWidget *launcherPages = nullptr;
    QWidget *ticketPage = nullptr;
    QListWidget *launcher = nullptr;
    QStatusBar *statusBar = nullptr;

    // Set once the database did not carry this program's version: the window then closes and
    // the program ends.
    bool terminateRequested() const { return m_terminateRequested; }

    void openOperations();
    void openEtickets();
    void exitProgram();
    void openLauncherEntry();
    // The low-stock list, from the launcher's third entry.
    void openLowStock();
    // The agencies warned about on the launcher; -1 when the count could not be read.
    int lowStockCount() const { return m_lowStockCount; }
    void refreshLowStock();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void firstShow();
    void requestTerminate();
    void watchKeys(QWidget *widget);

    WindowContext m_context;
    bool m_shown = false;
    bool m_terminateRequested = false;
    int m_lowStockCount = -1;
};
