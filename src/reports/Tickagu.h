#pragma once

#include "widgets/listwindow.h"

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
    explicit TTickagForm(QWidget *owner = nullptr);
    ~TTickagForm() override;

    // Reads the registrations again ordered by one of their fields (never typed text), the
    // cursor on the first row.
    void opentable(const QString &orderfields);
    // Reads the sales of the current registration.
    void setpasslist();

    QFrame *Panel1 = nullptr;
    QTableView *DBGrid1 = nullptr; // sales
    QTableView *DBGrid = nullptr;  // registrations
    QFrame *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button3 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    TPagedDataSet *DataSet1 = nullptr;
    TDataSet *DataSet2 = nullptr;

public slots:
    void Button3Click();

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;
    bool searchEntered() override;

private:
    void DBGridTitleClick(int column);
};

extern TTickagForm *TickagForm;
