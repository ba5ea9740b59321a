#pragma once

#include "widgets/listwindow.h"

class QFrame;
class QLabel;
class QLineEdit;
class QModelIndex;
class QStatusBar;
class QTableView;
class TDataSet;

// The ticket search: the user types a serial and the window lists every movement whose range
// covers it (entry from the holder, sendings, returns, deliveries), of every ticket kind. A
// click on a code cell shows that code's name as the window's tooltip. Changes nothing.
class TTicksearchform : public TListWindow
{
    Q_OBJECT

public:
    explicit TTicksearchform(QWidget *owner = nullptr);
    ~TTicksearchform() override;

    // Searches for the serial in the box: an empty box empties the list; a text that is not a
    // serial is refused with a message and runs no query.
    void Edit1Exit();

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QTableView *DBGrid = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    TDataSet *DataSet = nullptr;

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
    void searchLeft() override { Edit1Exit(); }

private:
    void DBGridCellClick(const QModelIndex &index);
};

extern TTicksearchform *Ticksearchform;
