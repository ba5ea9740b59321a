#pragma once

#include <QDialog>
#include <QString>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TDataSet;
class TDataSetModel;

// The agency picker: created once at start-up, shown modally by the code boxes on F1; the
// chosen code comes back in custselect (empty when the user cancels).
//
// A caller selects the kind entry, calls exec() and reads custselect. While a dialog answerer
// is installed (tests), exec() does not show the window: the answerer receives a
// DialogRequest::Picker whose dialog is this window and answers QDialog::Accepted with the
// chosen code in DialogAnswer::fileName, or anything else for a cancel.
class Tcustlistform : public QDialog
{
    Q_OBJECT

public:
    explicit Tcustlistform(QWidget *parent = nullptr);
    ~Tcustlistform() override;

    // Kind list entries: 0..3 are custkind 0..3, 4 (empty) and 5 (" ") filter no kind.
    QComboBox *kindsearch = nullptr;
    QLineEdit *codesearch = nullptr;
    QLineEdit *namesearch = nullptr;
    QTableView *DBGrid = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    TDataSet *dataSet() const { return m_data; }

    // Lists the customers other than code "0" that sqlwhere selects (conditions each starting
    // with "and", their values bound from params), ordered by name.
    void opentable(const QString &sqlwhere, const QVariantMap &params = {});
    // The list the name box and the kind list select.
    void ApplyFilter();

    int exec() override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void codesearchEnter();
    void namesearchExit();
    void kindsearchSelect();
    void choose();
    void DBGridTitleClick(int column);
    void reopen(const QString &sql, const QVariantMap &params);
    void bindDataSet();

    TDataSet *m_data = nullptr;
    TDataSetModel *m_model = nullptr;
    bool m_showing = false; // the show handler is moving the focus: not a leave of the name box
};

extern Tcustlistform *custlistform;
extern QString custselect;
