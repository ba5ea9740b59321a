#pragma once

#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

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
    explicit TTicksearchform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTicksearchform() override;

    // Searches for the serial in the box: an empty box empties the list; a text that is not a
    // serial is refused with a message and runs no query.
    void search();

    QFrame *searchPanel = nullptr;
    QLabel *searchLabel = nullptr;
    QLineEdit *serialBox = nullptr;
    QTableView *movementGrid = nullptr;
    QStatusBar *statusBar = nullptr;

    TDataSet *movements = nullptr;

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
    void searchLeft() override { search(); }

private:
    void cellClicked(const QModelIndex &index);

    WindowContext m_context;
};
