#pragma once

#include "reports/ticketageing.h"
#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

class QAction;
class QMenuBar;
class QStatusBar;
class QTableView;
class TCaptionPanel;
class TDataSet;
class TPagedDataSet;

// The ticket ageing window: per agency, its tickets by days since the sending that put them
// there; below, the tickets of the picked agency, of the picked band's column (every band when
// another column is picked). Both lists print and export.
class TTickageingform : public TListWindow
{
    Q_OBJECT

public:
    explicit TTickageingform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickageingform() override;

    // Reads the list afresh. Throws DbError.
    void openAgeing();
    // The tickets of the current agency and band. Throws DbError.
    void openTickets();
    int pickedBand() const { return m_band; }

    QMenuBar *menus = nullptr;
    QAction *printAgeingAction = nullptr;
    QAction *printTicketsAction = nullptr;
    TCaptionPanel *ageingPanel = nullptr;
    QTableView *ageingGrid = nullptr; // the agencies by band
    TCaptionPanel *ticketPanel = nullptr;
    QTableView *ticketGrid = nullptr; // the picked agency's and band's tickets
    QStatusBar *statusBar = nullptr;
    TDataSet *agencies = nullptr;
    TPagedDataSet *tickets = nullptr;

public slots:
    void printAgeing();
    void printTickets();

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void picked();
    QString m_today;
    QString m_agency;
    int m_band = -1;

    WindowContext m_context;
};
