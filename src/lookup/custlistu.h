#pragma once

#include "lookup/pickerform.h"

#include <QString>
#include <QVariantMap>

class QComboBox;
class QLineEdit;

// The agency picker: made once with the program's windows, shown modally by the code boxes on
// F1; the chosen code comes back in chosen() (empty when the user cancels). A caller selects
// the kind entry, calls exec() and reads chosen().
class Tcustlistform : public TPickerForm
{
    Q_OBJECT

public:
    explicit Tcustlistform(const WindowContext &context, QWidget *parent = nullptr);
    ~Tcustlistform() override;

    // Kind list entries: 0..3 are custkind 0..3, 4 (empty) and 5 (" ") filter no kind.
    QComboBox *kindSearchBox = nullptr;
    QLineEdit *codeSearchBox = nullptr;
    QLineEdit *nameSearchBox = nullptr;

    // Lists the customers other than code "0" that sqlwhere selects (conditions each starting
    // with "and", their values bound from params), ordered by name.
    void openCustomers(const QString &sqlwhere, const QVariantMap &params = {});
    // The list the name box and the kind list select.
    void applyFilter();

    void setVisible(bool visible) override;

protected:
    void openList() override;
    bool keyPreview(QObject *watched, QKeyEvent *key) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void codeEntered();
    void nameSearchLeft();
    void kindChosen();

    bool m_showing = false; // the show handler is moving the focus: not a leave of the name box
};
