#pragma once

#include "reports/ticketdetailform.h"

class QAction;
class QFrame;
class QLineEdit;
class QMenuBar;

// The agency detail window: the tickets now at one agency (of every kind or of one, all of
// them, the unsold or the sold ones), their count, and their print in a standard layout or
// compactly with two tickets to a line.
class TTickagbackform : public TTicketDetailForm
{
    Q_OBJECT

public:
    explicit TTickagbackform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickagbackform() override;

    QMenuBar *menus = nullptr;
    QAction *standardPrintAction = nullptr;
    QAction *compactPrintAction = nullptr; // two tickets to a line
    QFrame *countPanel = nullptr;
    QLineEdit *countBox = nullptr; // how many tickets are listed

public slots:
    void printStandard();
    void printCompact();

private:
    void showCount();
};
