#pragma once

#include "data/tablemodel.h"
#include "widgets/listwindow.h"
#include "widgets/windowcontext.h"

#include <QList>
#include <QString>

class QPushButton;
class QTableView;
class QVBoxLayout;
class TDataSet;
class TDataSetModel;

// What the agency and user pickers share: one modal window made with the program's windows and
// reused, its list of codes on the context's connection, the choose and cancel buttons, and a
// choice that is emptied at every showing and set only by choosing (the choose button, a double
// click or Enter in the list). Esc, cancel and closing leave it empty. A click on a title sorts the
// list, flipping the direction each time.
//
// While a dialog answerer is installed (tests), exec() does not show the window: the answerer
// receives a DialogRequest::Picker whose dialog is this window and answers QDialog::Accepted
// with the chosen code in DialogAnswer::fileName, or anything else for a cancel.
class TPickerForm : public TListWindow
{
    Q_OBJECT

public:
    QTableView *codeGrid = nullptr;
    QPushButton *chooseButton = nullptr;
    QPushButton *cancelButton = nullptr;

    TDataSet *dataSet() const { return m_data; }
    // The code (or user id) chosen at the last showing; empty when none was chosen.
    QString chosen() const { return m_chosen; }

    int exec() override;

protected:
    // resultField: the list's field a choice takes.
    TPickerForm(const WindowContext &context, QWidget *parent, const QString &resultField,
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

    WindowContext m_context;

private:
    void titleClick(int column);

    QString m_chosen;
    QString m_resultField;
    QVBoxLayout *m_layout = nullptr;
    TDataSet *m_data = nullptr;
    TDataSetModel *m_model = nullptr;
};
