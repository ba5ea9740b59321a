#include "Tickdoneu.h"

TTickdoneform *Tickdoneform = nullptr;

TTickdoneform::TTickdoneform(QWidget *owner) : QDialog(owner)
{
    Tickdoneform = this;
}

TTickdoneform::~TTickdoneform()
{
    if (Tickdoneform == this)
        Tickdoneform = nullptr;
}
