#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QTableView;
class TReport;

// What the stock report windows and their detail windows share.

// A panel whose caption is a heading (the report's party, the detail list's owner), with room
// for controls before it.
class TCaptionPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TCaptionPanel(const QString &name, QWidget *parent);

    QString caption() const;
    void setCaption(const QString &text);
    // The panel's row: controls added here stand before the caption (on its right).
    QHBoxLayout *row() const { return m_row; }

private:
    QHBoxLayout *m_row;
    QLabel *m_caption;
};

// Widens a grid's serial columns (Ticknum, Tickfnum, Ticklnum) to a 13-digit serial: real ticket
// serials are that long, and a cut serial reads as another one.
void widenSerialColumns(QTableView *grid);

// Runs a report window's handler: a failed statement is shown in the error window, a print
// the user stopped ends quietly, any other failure in the application's error box. The window
// stays usable whatever failed.
void runReportStep(const std::function<void()> &work);

// Shows a filled stock print in the preview, which reads its rows as its pages are learned,
// with progress and a stop. Throws DbError, ReportError.
void showStockPrint(TReport &report, QWidget *owner);
