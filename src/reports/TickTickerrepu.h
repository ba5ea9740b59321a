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
    explicit TTickTickerrepform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickTickerrepform() override;

    TTickTickerbackform *detail() const;
};
