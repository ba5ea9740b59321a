#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTableView;
class TDataSet;
class TDataSetModel;

// The user picker: created once at start-up, shown modally; the chosen user id comes back in
// userselect (empty when the user cancels).
//
// While a dialog answerer is installed (tests), exec() does not show the window: the answerer
// receives a DialogRequest::Picker whose dialog is this window and answers QDialog::Accepted
// with the chosen id in DialogAnswer::fileName, or anything else for a cancel.
class Tuserlistform : public QDialog
{
    Q_OBJECT

public:
    explicit Tuserlistform(QWidget *parent = nullptr);
    ~Tuserlistform() override;

    QTableView *DBGrid = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    TDataSet *dataSet() const { return m_data; }

    // Every user, by name.
    void opentable();

    int exec() override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();
    void DBGridTitleClick(int column);
    void bindDataSet();

    TDataSet *m_data = nullptr;
    TDataSetModel *m_model = nullptr;
};

extern Tuserlistform *userlistform;
extern QString userselect;
