#pragma once

#include "widgets/listwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class TDataSet;

// The missing-number window: the gaps in the ranges received per kind and holder, and for a
// chosen range (typed, or the gap picked in the list) where its serials are; both lists print
// through the report template and export from their context menus.
class TTickmissingform : public TListWindow
{
    Q_OBJECT

public:
    explicit TTickmissingform(QWidget *owner = nullptr);
    ~TTickmissingform() override;

    void opengaps();    // the gaps for the kind and holder boxes (empty: all)
    void countrange();  // the figures for the range boxes
    void printreport(); // both lists through the template

    QLineEdit *edit1 = nullptr; // kind filter
    QLineEdit *edit5 = nullptr; // its name
    QLineEdit *edit6 = nullptr; // holder filter
    QLineEdit *edit8 = nullptr; // its name
    QPushButton *Button1 = nullptr;
    QTableView *DBGrid1 = nullptr; // gaps
    QLineEdit *edit2 = nullptr;    // range kind
    QLineEdit *edit3 = nullptr;    // range first serial
    QLineEdit *edit4 = nullptr;    // range last serial
    QPushButton *Button2 = nullptr;
    QTableView *DBGrid2 = nullptr; // figures
    QLabel *totallabel = nullptr;
    QLabel *meaninglabel = nullptr; // what the window calls missing
    QPushButton *Button3 = nullptr; // print
    QStatusBar *StatusBar1 = nullptr;
    TDataSet *DataSet1 = nullptr; // gaps
    TDataSet *DataSet2 = nullptr; // figures

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;

private:
    void gapPicked();
    bool m_filling = false;
};

extern TTickmissingform *Tickmissingform;
