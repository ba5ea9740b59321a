#pragma once

#include "lookup/pickerform.h"

#include <QString>

// The user picker: made once with the program's windows, shown modally; the chosen user id
// comes back in chosen() (empty when the user cancels). Every user is listed, by name.
class Tuserlistform : public TPickerForm
{
    Q_OBJECT

public:
    explicit Tuserlistform(const WindowContext &context, QWidget *parent = nullptr);
    ~Tuserlistform() override;

    // Every user, by name.
    void openUsers();

    void setVisible(bool visible) override;

protected:
    void openList() override { openUsers(); }
};
