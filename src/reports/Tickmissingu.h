#pragma once

#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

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
    explicit TTickmissingform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickmissingform() override;

    void openGaps();    // the gaps for the kind and holder boxes (empty: all)
    void countRange();  // the figures for the range boxes
    void printReport(); // both lists through the template

    QLineEdit *kindFilterBox = nullptr;   // kind filter
    QLineEdit *kindNameBox = nullptr;     // its name
    QLineEdit *holderFilterBox = nullptr; // holder filter
    QLineEdit *holderNameBox = nullptr;   // its name
    QPushButton *showGapsButton = nullptr;
    QTableView *gapGrid = nullptr;      // gaps
    QLineEdit *rangeKindBox = nullptr;  // range kind
    QLineEdit *rangeFirstBox = nullptr; // range first serial
    QLineEdit *rangeLastBox = nullptr;  // range last serial
    QPushButton *countButton = nullptr;
    QTableView *figureGrid = nullptr; // figures
    QLabel *totalLabel = nullptr;
    QLabel *meaningLabel = nullptr;     // what the window calls missing
    QPushButton *printButton = nullptr; // print
    QStatusBar *statusBar = nullptr;
    TDataSet *gaps = nullptr;    // gaps
    TDataSet *figures = nullptr; // figures

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;

private:
    void gapPicked();
    bool m_filling = false;

    WindowContext m_context;
};
