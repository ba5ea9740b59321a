#pragma once

#include "eticket/allocation.h"
#include "widgets/entrywindow.h"

#include <QString>

class QComboBox;
class QFrame;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TDataSetModel;
class TPagedDataSet;

// The e-ticket window: ranges of voucher numbers handed to a customer or an internal user. The
// allocation list (paged, filtered by a customer or a user code) on top, the entry boxes below
// it, save, add and delete at the bottom. The window reads its boxes into an AllocationForm and
// lets the AllocationRecorder decide and write.
class TEticketForm : public TEntryWindow
{
    Q_OBJECT

public:
    explicit TEticketForm(QWidget *owner = nullptr);
    ~TEticketForm() override;

    void opentable();
    void setfilters();
    void filledits();
    void clearedits();

    // The boxes as the recorder reads them.
    AllocationForm allocationForm() const;

    // The selected allocation (id 0: a new one is being typed) and the range it was read with.
    qint32 curid = 0;
    SelectedAllocation selected;

    QFrame *Panel1 = nullptr;
    QLineEdit *hdate = nullptr;
    QComboBox *custcode = nullptr;
    QComboBox *usercode = nullptr;
    QTableView *DBGrid1 = nullptr;
    QProgressBar *prog = nullptr;
    QFrame *Panel2 = nullptr;
    QComboBox *custkind = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QFrame *Panel3 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;

    TPagedDataSet *DataSet1 = nullptr;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    // Every showing (the window is made for each opening): FormShow.
    void formShow() override { FormShow(); }
    void closeEvent(QCloseEvent *event) override;
    void picked() override { filledits(); }

private:
    void buildFilterPanel();
    void buildGrid();
    void buildEntryPanel();
    void buildButtonPanel();
    void buildKeyFlow();
    void FormShow();

    void Edit2Exit();
    void Edit3Exit();
    void filterLeft(QComboBox *left);
    void Edit4KeyF1();
    void titleClick(int column);
    // Carries out what the recorder decided; `lastRow`: the list's cursor goes to its last row.
    void apply(const AllocationOutcome &outcome, bool lastRow);

    TDataSetModel *m_model = nullptr;
};

extern TEticketForm *EticketForm;
