#pragma once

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
    explicit TmainForm(QWidget *owner = nullptr);
    ~TmainForm() override;

    QMenuBar *MainMenu1 = nullptr;
    QMenu *N26 = nullptr;
    QAction *N27 = nullptr;
    QAction *N1 = nullptr;
    QAction *Eticket1 = nullptr;
    QAction *N23 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QListWidget *ListView2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // Set once the database did not carry this program's version: the window then closes and
    // the program ends.
    bool terminateRequested() const { return m_terminateRequested; }

    void N27Click();
    void Eticket1Click();
    void N23Click();
    void ListView2DblClick();
    // The low-stock list, from the launcher's third entry.
    void LowStockClick();
    // The agencies warned about on the launcher; -1 when the count could not be read.
    int lowStockCount() const { return m_lowStockCount; }
    void refreshLowStock();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void FormShow();
    void requestTerminate();
    void watchKeys(QWidget *widget);

    bool m_shown = false;
    bool m_terminateRequested = false;
    int m_lowStockCount = -1;
};

extern TmainForm *mainForm;
