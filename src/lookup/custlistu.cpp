#include "custlistu.h"

Tcustlistform *custlistform = nullptr;
QString custselect;

Tcustlistform::Tcustlistform(QWidget *parent) : QDialog(parent)
{
    custlistform = this;
}

Tcustlistform::~Tcustlistform()
{
    if (custlistform == this)
        custlistform = nullptr;
}
