#pragma once

#include <QDialog>
#include <QString>

class QComboBox;

// The agency picker: created once at start-up, shown modally by the code boxes on F1; the
// chosen code comes back in custselect (empty when the user cancels).
class Tcustlistform : public QDialog
{
    Q_OBJECT

public:
    explicit Tcustlistform(QWidget *parent = nullptr);
    ~Tcustlistform() override;

    QComboBox *kindsearch = nullptr;
};

extern Tcustlistform *custlistform;
extern QString custselect;
