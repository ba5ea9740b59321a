#pragma once

#include "reports/ticketdetailform.h"

// The holder detail window: the tickets received from one holder and not delivered back
// (in the company's stock or at agencies), of every kind or of one. It only shows them.
class TTickTickerbackform : public TTicketDetailForm
{
    Q_OBJECT

public:
    explicit TTickTickerbackform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickTickerbackform() override;
};
