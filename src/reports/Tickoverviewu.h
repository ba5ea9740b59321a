#pragma once

#include "reports/stockoverview.h"
#include "reports/ticketageing.h"
#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

#include <QList>

class QAction;
class QChart;
class QChartView;
class QMenuBar;
class QStatusBar;

// The stock overview "نمای کلی موجودی": the stock in pictures, right to left with Persian
// labels and digits. The remainder per agency (the largest agencies, the rest as one bar), per
// holder and per ticket kind, the movements of the last twelve months, and the age of the
// tickets at the agencies. Each chart saves as a PNG picture and prints (its context menu and
// the window's menu).
class TTickoverviewform : public TListWindow
{
    Q_OBJECT

public:
    explicit TTickoverviewform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickoverviewform() override;

    // Reads the figures afresh and draws them. Throws DbError.
    void openFigures();

    // The charts, in the order of the window: agencies, holders, kinds, months, ageing.
    enum ChartIndex
    {
        ciAgencies,
        ciHolders,
        ciKinds,
        ciMonths,
        ciAgeing,
        ciCount
    };
    QChartView *chartView(int index) const { return m_views.at(index); }
    // Saves a chart as a PNG file; false (and nothing written) when it could not be written.
    bool saveChart(int index, const QString &fileName) const;
    // Asks for a file (the file dialog seam), then saves.
    void saveChartAs(int index);
    // The chart through the report preview, which prints it and saves it as PDF.
    void printChart(int index);

    const StockOverview &overview() const { return m_overview; }
    const QList<AgencyAgeing> &ageing() const { return m_ageing; }

    QMenuBar *menus = nullptr;
    QStatusBar *statusBar = nullptr;

protected:
    void formShow() override;

private:
    void drawAgencies();
    void drawParties(int index, const QList<PartyRemainder> &parties, const QString &title);
    void drawMonths();
    void drawAgeing();
    QChart *freshChart(int index, const QString &title);

    QList<QChartView *> m_views;
    QStringList m_titles;
    StockOverview m_overview;
    QList<AgencyAgeing> m_ageing;

    WindowContext m_context;
};

// A number with Persian digits, as every label of the overview shows it.
QString persianNumber(qint64 value);
// The ten parties holding the most, most first, and the rest as one party without a code
// named restName (its "%1" the number of parties summed); a list of at most eleven as it is.
QList<PartyRemainder> largestWithRest(QList<PartyRemainder> parties, const QString &restName);

// A text with its ASCII digits as Persian digits (a date, a month).
QString persianDigits(const QString &text);
