#pragma once

#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;
class QFrame;
class TPagedDataSet;

// The void window: every unsold blank ticket, by serial then kind, with its void mark as a
// check box. A click on any cell of a ticket, or Space, toggles its mark at once and moves on to
// the next ticket; the box at the bottom names the party that holds the current ticket now,
// and the search box finds a ticket by its serial. The list is a paged one: it opens as fast
// on a million tickets as on a few, and a toggle re-reads only that ticket's row.
class TvoidTicketform : public TListWindow
{
    Q_OBJECT

public:
    explicit TvoidTicketform(const WindowContext &context, QWidget *owner = nullptr);
    ~TvoidTicketform() override;

    void openList();
    void showHolder();
    // Toggles the current ticket's mark; true when the toggle was stored (the cursor then
    // moves on). A ticket changed meanwhile or a failed write leaves the cursor where it is,
    // showing what is stored.
    bool toggleCurrentTicket();

    QFrame *searchPanel = nullptr;
    QLabel *searchLabel = nullptr;
    QLineEdit *serialSearchBox = nullptr;
    QTableView *ticketGrid = nullptr;
    QFrame *holderPanel = nullptr;
    QLabel *holderLabel = nullptr;
    QLineEdit *holderNameBox = nullptr;
    QStatusBar *statusBar = nullptr;

    TPagedDataSet *tickets = nullptr;

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;
    void searchLeft() override;

private:
    void ticketClicked();
    void toggleAndMoveOn();

    WindowContext m_context;
};
