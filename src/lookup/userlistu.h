#pragma once

#include <QDialog>
#include <QString>

// The user picker: created once at start-up, shown modally; the chosen user id comes back in
// userselect (empty when the user cancels).
class Tuserlistform : public QDialog
{
    Q_OBJECT

public:
    explicit Tuserlistform(QWidget *parent = nullptr);
    ~Tuserlistform() override;
};

extern Tuserlistform *userlistform;
extern QString userselect;
