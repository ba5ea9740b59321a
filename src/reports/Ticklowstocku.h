#pragma once

#include "reports/lowstock.h"
#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class TDataSet;

// The low-stock window: the agencies with their remainder and threshold, only the warned
// ones or all; the default threshold and an agency's own threshold are set here by a user who
// may send tickets.
class TTicklowstockform : public TListWindow
{
    Q_OBJECT

public:
    explicit TTicklowstockform(const WindowContext &context, QWidget *owner = nullptr,
                               bool warnedOnly = true);
    ~TTicklowstockform() override;

    // Reads the list afresh. Throws DbError.
    void openList();
    // The boxes' threshold for their agency (empty code: the default); an empty threshold box
    // removes the agency's own threshold (or the default).
    void saveThreshold();
    void saveDefault();

    QCheckBox *warnedOnlyBox = nullptr; // only the warned agencies listed
    QLineEdit *defaultThresholdBox = nullptr;
    QPushButton *saveDefaultButton = nullptr;
    QTableView *agencyGrid = nullptr;
    QLineEdit *agencyCodeBox = nullptr;
    QLineEdit *agencyNameBox = nullptr;
    QLineEdit *agencyThresholdBox = nullptr; // the agency's own
    QPushButton *saveThresholdButton = nullptr;
    QStatusBar *statusBar = nullptr;
    TDataSet *agencies = nullptr;

protected:
    void formShow() override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;

private:
    void picked();
    void store(const QString &code, const QString &text);

    WindowContext m_context;
};
