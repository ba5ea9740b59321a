#pragma once

#include "reports/ticketageing.h"
#include "widgets/listwindow.h"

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
    explicit TTickageingform(QWidget *owner = nullptr);
    ~TTickageingform() override;

    // Reads the list afresh. Throws DbError.
    void openageing();
    // The tickets of the current agency and band. Throws DbError.
    void openTickets();
    int pickedBand() const { return m_band; }

    QMenuBar *MainMenu1 = nullptr;
    QAction *N1 = nullptr; // print the list
    QAction *N2 = nullptr; // print the tickets
    TCaptionPanel *Panel1 = nullptr;
    QTableView *DBGrid1 = nullptr; // agencies
    TCaptionPanel *Panel2 = nullptr;
    QTableView *DBGrid2 = nullptr; // tickets
    QStatusBar *StatusBar1 = nullptr;
    TDataSet *DataSet1 = nullptr;
    TPagedDataSet *DataSet2 = nullptr;

public slots:
    void N1Click();
    void N2Click();

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void picked();
    QString m_today;
    QString m_agency;
    int m_band = -1;
};

extern TTickageingform *Tickageingform;
