#pragma once

#include "data/tablemodel.h"
#include "widgets/listwindow.h"

#include <QList>
#include <QString>

class QPushButton;
class QTableView;
class QVBoxLayout;
class TDataSet;
class TDataSetModel;

// What the agency and user pickers share: one modal window created at start-up and reused, its
// list of codes, the choose and cancel buttons, and a result that is emptied at every showing
// and set only by a choice (choose, a double click or Enter in the list). Esc, cancel and
// closing leave it empty. A click on a title sorts the list, flipping the direction each time.
//
// While a dialog answerer is installed (tests), exec() does not show the window: the answerer
// receives a DialogRequest::Picker whose dialog is this window and answers QDialog::Accepted
// with the chosen code in DialogAnswer::fileName, or anything else for a cancel.
class TPickerForm : public TListWindow
{
    Q_OBJECT

public:
    QTableView *DBGrid = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    TDataSet *dataSet() const { return m_data; }

    int exec() override;

protected:
    // result: the caller's global the choice goes to; resultField: the list's field it takes.
    TPickerForm(QWidget *parent, QString &result, const QString &resultField,
                const QString &datasetName, const QList<TDataColumn> &columns,
                const QList<int> &widths);

    // Fills the list when the window shows.
    virtual void openList() = 0;
    // Re-opens the list on a statement (in its order until a title is clicked again).
    void reopen(const QString &sql, const QVariantMap &params = {});
    // A panel above the list (the agency picker's search boxes).
    void setTopPanel(QWidget *panel);
    void choose();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;

private:
    void bindList();
    void titleClick(int column);

    QString &m_result;
    QString m_resultField;
    QString m_datasetName;
    QList<TDataColumn> m_columns;
    QList<int> m_widths;
    QVBoxLayout *m_layout = nullptr;
    TDataSet *m_data = nullptr;
    TDataSetModel *m_model = nullptr;
};
