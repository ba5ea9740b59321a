#pragma once

#include "reports/lowstock.h"
#include "widgets/listwindow.h"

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
    explicit TTicklowstockform(QWidget *owner = nullptr, bool warnedOnly = true);
    ~TTicklowstockform() override;

    // Reads the list afresh. Throws DbError.
    void openlist();
    // The boxes' threshold for their agency (empty code: the default); an empty threshold box
    // removes the agency's own threshold (or the default).
    void saveThreshold();
    void saveDefault();

    QCheckBox *CheckBox1 = nullptr; // only the warned agencies
    QLineEdit *edit1 = nullptr;     // default threshold
    QPushButton *Button1 = nullptr; // save the default
    QTableView *DBGrid1 = nullptr;
    QLineEdit *edit2 = nullptr;     // agency code
    QLineEdit *edit3 = nullptr;     // its name
    QLineEdit *edit4 = nullptr;     // its threshold
    QPushButton *Button2 = nullptr; // save the agency's threshold
    QStatusBar *StatusBar1 = nullptr;
    TDataSet *DataSet1 = nullptr;

protected:
    void formShow() override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;

private:
    void picked();
    void store(const QString &code, const QString &text);
};

extern TTicklowstockform *Ticklowstockform;
