#pragma once

#include <QDialog>

// The operations window: the movement list, the movement form and the button bar.
class TTickdoneform : public QDialog
{
    Q_OBJECT

public:
    explicit TTickdoneform(QWidget *owner = nullptr);
    ~TTickdoneform() override;
};

extern TTickdoneform *Tickdoneform;
