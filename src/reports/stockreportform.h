#pragma once

#include "reports/reportwindows.h"
#include "reports/stockreports.h"
#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

#include <QList>

#include <functional>

class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTableView;
class TDataSet;
class TPagedDataSet;
class TRowSource;
class TTicketDetailForm;

// What a stock report window shows and says, apart from its lists' statements.
struct TStockReportLayout
{
    QString title;                // the window's own title, before the company and the user
    QString printCaption;         // printMovementsAction
    QList<TGridColumn> parties;   // partyGrid
    QList<TGridColumn> kinds;     // kindGrid
    QList<TGridColumn> movements; // movementGrid
};

// A stock report window: the parties with their sums on the right, the current party's kinds
// on the left above the movements of the current kind; the pop-up menus of the party and kind
// lists fill the detail window with the tickets behind a remainder, and "چاپ" prints the
// movement list. The detail window is made with the window, before any list is read, so a
// failed query (shown in the error window) leaves a window whose every entry still works.
class TStockReportForm : public TListWindow
{
    Q_OBJECT

public:
    using DetailFactory =
        std::function<TTicketDetailForm *(const WindowContext &context, QWidget *owner)>;

    TStockReportForm(const WindowContext &context, StockParty party, const QString &name,
                     const TStockReportLayout &layout, const DetailFactory &detail,
                     QWidget *owner = nullptr);
    ~TStockReportForm() override;

    StockParty party() const { return m_party; }
    TTicketDetailForm *detailForm() const { return m_detail; }

    // Reads the party sums afresh, ordered by code; the kinds and movements follow the current
    // party. Throws DbError.
    void openLists();

    QMenuBar *menus = nullptr;
    QAction *printMovementsAction = nullptr;
    TCaptionPanel *headingPanel = nullptr;
    QFrame *partyPanel = nullptr;
    QFrame *kindPanel = nullptr;
    QTableView *partyGrid = nullptr;
    QTableView *kindGrid = nullptr;
    QTableView *movementGrid = nullptr;
    QMenu *partyMenu = nullptr;
    QMenu *kindMenu = nullptr;
    QAction *partyRemainingAction = nullptr;
    QAction *partyUnsoldAction = nullptr;
    QAction *partySoldAction = nullptr;
    QAction *kindRemainingAction = nullptr;
    QAction *kindUnsoldAction = nullptr;
    QAction *kindSoldAction = nullptr;
    QStatusBar *statusBar = nullptr;

    TPagedDataSet *parties = nullptr;
    TDataSet *kinds = nullptr;
    TPagedDataSet *movements = nullptr;

public slots:
    void printMovements();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Fills the detail window's list with these tickets: the detail procedures of both
    // reports (openagback ... openagalbackreserve, openTickerback ... openTickeralbackreserve)
    // are the values of RemainingTickets. Throws DbError.
    void fillDetail(const RemainingTickets &tickets);
    // The current party's code; empty when no party is listed.
    QString currentParty() const;
    // The current kind of the current party; empty when none is listed.
    QString currentKind() const;

    // A click on a column title of a list orders it by that column (nextTitleSort).
    void sortOnTitleClicks();

    WindowContext m_context;

private:
    QTableView *grid(const QString &name, const QList<TGridColumn> &columns, TRowSource *rows);
    // A pop-up entry: the current party's (or its current kind's) tickets in the detail window,
    // titled from that party (and kind), placed over the left of the screen for a party and
    // over the right for a kind, shown without blocking.
    void openDetail(RemainingScope scope, bool perKind);
    void titleClick(QTableView *grid, int column);

    StockParty m_party;
    TStockReportLayout m_layout;
    TTicketDetailForm *m_detail = nullptr;
    bool m_shown = false;
};
