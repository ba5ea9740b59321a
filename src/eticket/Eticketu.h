#pragma once

#include "eticket/allocation.h"
#include "widgets/entrywindow.h"
#include "widgets/windowcontext.h"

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
    explicit TEticketForm(const WindowContext &context, QWidget *owner = nullptr);
    ~TEticketForm() override;

    void openList();
    void fillFilterLists();
    void showPickedAllocation();
    void clearForm();

    // The boxes as the recorder reads them.
    AllocationForm allocationForm() const;

    // The selected allocation (id 0: a new one is being typed) and the range it was read with.
    qint32 pickedId = 0;
    SelectedAllocation selected;

    QFrame *filterPanel = nullptr;
    QLineEdit *dateBox = nullptr;
    QComboBox *agencyFilterBox = nullptr;
    QComboBox *userFilterBox = nullptr;
    QTableView *allocationGrid = nullptr;
    QProgressBar *progressBar = nullptr;
    QFrame *entryPanel = nullptr;
    QComboBox *receiverKindBox = nullptr;
    QLineEdit *firstNumberBox = nullptr;
    QLineEdit *countBox = nullptr;
    QLineEdit *lastNumberBox = nullptr;
    QLineEdit *receiverBox = nullptr;
    QLineEdit *receiverNameBox = nullptr;
    QFrame *buttonPanel = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;

    TPagedDataSet *allocations = nullptr;

public slots:
    void saveAllocation();
    void startNewAllocation();
    void deleteAllocation();

protected:
    // Every showing (the window is made for each opening): showAllocations.
    void formShow() override { showAllocations(); }
    void closeEvent(QCloseEvent *event) override;
    void picked() override { showPickedAllocation(); }

private:
    void buildFilterPanel();
    void buildGrid();
    void buildEntryPanel();
    void buildButtonPanel();
    void buildKeyFlow();
    void showAllocations();

    void countLeft();
    void lastNumberLeft();
    void filterLeft(QComboBox *left);
    void pickReceiver();
    void titleClick(int column);
    // Carries out what the recorder decided; `lastRow`: the list's cursor goes to its last row.
    void apply(const AllocationOutcome &outcome, bool lastRow);

    TDataSetModel *m_model = nullptr;

    WindowContext m_context;
};
