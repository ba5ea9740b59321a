#pragma once

#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class TDataSet;
class TPagedDataSet;

// The tickets the host registered for other agencies: the registrations (a paged list of the
// host's Ticketagdb) below, the sales of the current registration above, a search by serial and
// the delete of a registration without operations. Opened modally by the operations window.
class TTickagForm : public TListWindow
{
    Q_OBJECT

public:
    explicit TTickagForm(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickagForm() override;

    // Reads the registrations again ordered by one of their fields (never typed text), the
    // cursor on the first row.
    void openRegistrations(const QString &orderfields);
    // Reads the sales of the current registration.
    void showSales();

    QFrame *salesPanel = nullptr;
    QTableView *salesGrid = nullptr; // the current registration's sales
    QTableView *registrationGrid = nullptr;
    QFrame *searchPanel = nullptr;
    QLabel *searchLabel = nullptr;
    QLineEdit *serialSearchBox = nullptr;
    QPushButton *deleteButton = nullptr;
    QStatusBar *statusBar = nullptr;

    TPagedDataSet *registrations = nullptr;
    TDataSet *sales = nullptr;

public slots:
    void deleteRegistration();

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;
    bool searchEntered() override;

private:
    void registrationTitleClick(int column);

    WindowContext m_context;
};
