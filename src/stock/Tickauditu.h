#pragma once

#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QTableView;
class TDataSet;

// The stock audit window: runs the stock check on the live database and lists every fault,
// a movement's or a run of tickets', with the serials and the movements involved; the list
// exports from its context menu or the save button.
class TTickauditform : public TListWindow
{
    Q_OBJECT

public:
    explicit TTickauditform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickauditform() override;

    void runAudit();

    QPushButton *auditAgainButton = nullptr;
    QPushButton *saveButton = nullptr; // to a file
    QLabel *resultLabel = nullptr;
    QTableView *faultGrid = nullptr;
    QStatusBar *statusBar = nullptr;
    TDataSet *faults = nullptr;

protected:
    void formShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    WindowContext m_context;
};
