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
    explicit TTickagbackform(QWidget *owner = nullptr);
    ~TTickagbackform() override;

    QMenuBar *MainMenu1 = nullptr;
    QAction *N2 = nullptr; // standard print
    QAction *N3 = nullptr; // compact print
    QFrame *Panel2 = nullptr;
    QLineEdit *Edit1 = nullptr; // the number of tickets listed

public slots:
    void N2Click();
    void N3Click();

private:
    void showCount();
};

extern TTickagbackform *Tickagbackform;
