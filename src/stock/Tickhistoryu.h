#pragma once

#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class TPagedDataSet;

// The movement history window: every save, delete and reference correction of a movement, with
// who did it, where and when, and the movement's values before and after; filtered by date,
// user and movement. The operations window opens it for every movement or for the picked one.
class TTickhistoryform : public TListWindow
{
    Q_OBJECT

public:
    // artid > 0: the history of the movement stored under that id now (its box filled in):
    // its own life, without the rows of an earlier movement that held the id. A filter the
    // user applies afterwards lists every row of the id typed, each life under its number.
    explicit TTickhistoryform(const WindowContext &context, QWidget *owner = nullptr,
                              qint32 artid = 0);
    ~TTickhistoryform() override;

    // Reads the filter boxes and lists what they choose; a refused filter is told and the list
    // keeps what it showed.
    void applyFilter();

    QLineEdit *fromDateBox = nullptr;
    QLineEdit *toDateBox = nullptr;
    QLineEdit *userBox = nullptr;
    QLineEdit *userNameBox = nullptr;
    QLineEdit *movementBox = nullptr;
    QPushButton *applyButton = nullptr; // apply the filter
    QPushButton *clearButton = nullptr; // clear the filter
    QTableView *historyGrid = nullptr;
    QStatusBar *statusBar = nullptr;
    TPagedDataSet *history = nullptr;

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;
    bool searchEntered() override; // Enter in the movement box applies the filter

private:
    void applyTyped(); // the filter the user applies: the picked movement's life no longer

    qint32 m_pickedArtid = 0;
    qint32 m_life = 0; // the picked movement's life while its history is listed
    WindowContext m_context;
};
