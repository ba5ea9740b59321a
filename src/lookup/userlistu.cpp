#include "userlistu.h"

Tuserlistform *userlistform = nullptr;
QString userselect;

Tuserlistform::Tuserlistform(QWidget *parent) : QDialog(parent)
{
    userlistform = this;
}

Tuserlistform::~Tuserlistform()
{
    if (userlistform == this)
        userlistform = nullptr;
}
