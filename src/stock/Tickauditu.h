#pragma once

#include "widgets/listwindow.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QTableView;
class TDataSet;

// The stock audit window: runs the stock check on the live database and lists every fault,
// a movement's or a run of tickets', with the serials and the movements involved; the list
// exports from its context menu or the save button.
class TTickauditform : public TListWindow
{
    Q_OBJECT

public:
    explicit TTickauditform(QWidget *owner = nullptr);
    ~TTickauditform() override;

    void runaudit();

    QPushButton *Button1 = nullptr; // audit again
    QPushButton *Button2 = nullptr; // save to a file
    QLabel *resultlabel = nullptr;
    QTableView *DBGrid = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    TDataSet *DataSet1 = nullptr;

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
};

extern TTickauditform *Tickauditform;
