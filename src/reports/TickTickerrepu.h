#pragma once

#include "reports/stockreportform.h"

class TTickTickerbackform;

// The holder report: every holder with the tickets entered from it, delivered back to it,
// taken back from it and not delivered back, its kinds and the entries, deliveries and returns
// of the current kind.
class TTickTickerrepform : public TStockReportForm
{
    Q_OBJECT

public:
    explicit TTickTickerrepform(QWidget *owner = nullptr);
    ~TTickTickerrepform() override;

    // The detail procedures: the tickets received from holder Tck (of kind al) and not
    // delivered back.
    void openTickerback(const QString &Tck);
    void openTickerbacknonreserve(const QString &Tck);
    void openTickerbackreserve(const QString &Tck);
    void openTickeralback(const QString &Tck, const QString &al);
    void openTickeralbacknonreserve(const QString &Tck, const QString &al);
    void openTickeralbackreserve(const QString &Tck, const QString &al);

    TTickTickerbackform *detail() const;
};

extern TTickTickerrepform *TickTickerrepform;
