#pragma once

#include "reports/stockreportform.h"

class QLineEdit;
class TTickagbackform;

// The agency report: every agency with the tickets sent to it, returned by it and still there,
// its kinds and the sendings and returns of the current kind; a search by name; a click on a
// column title orders that list.
class TTickagrepform : public TStockReportForm
{
    Q_OBJECT

public:
    explicit TTickagrepform(const WindowContext &context, QWidget *owner = nullptr);
    ~TTickagrepform() override;

    // Only the agencies whose name contains the trimmed text (literally), ordered by name.
    void openAgenciesNamed(const QString &ag);

    TTickagbackform *detail() const;

    QLineEdit *nameSearchBox = nullptr; // F3

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nameSearchLeft();
};
