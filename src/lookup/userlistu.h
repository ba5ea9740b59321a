#pragma once

#include "lookup/pickerform.h"

#include <QString>

// The user picker: created once at start-up, shown modally; the chosen user id comes back in
// userselect (empty when the user cancels). Every user is listed, by name.
class Tuserlistform : public TPickerForm
{
    Q_OBJECT

public:
    explicit Tuserlistform(QWidget *parent = nullptr);
    ~Tuserlistform() override;

    // Every user, by name.
    void opentable();

    void setVisible(bool visible) override;

protected:
    void openList() override { opentable(); }
};

extern Tuserlistform *userlistform;
extern QString userselect;
