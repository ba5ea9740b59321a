#include "lookup/userlistu.h"

#include "lookup/pickergrid.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

Tuserlistform *userlistform = nullptr;
QString userselect;

Tuserlistform::Tuserlistform(QWidget *parent)
    : TPickerForm(parent, userselect, u"userid"_s, u"userquery"_s,
                  {{u"userid"_s, u"کد"_s, Qt::AlignCenter}, {u"name"_s, u"نام"_s}}, {60, 256})
{
    userlistform = this;
    setObjectName(u"userlistform"_s);
    setWindowTitle(u"ليست کاربران"_s);
    DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Button1->setDefault(true);
    watchKeys();
    setFixedSize(345, 400);
}

Tuserlistform::~Tuserlistform()
{
    if (userlistform == this) {
        userlistform = nullptr;
        userselect.clear(); // no choice outlives the window
    }
}

void Tuserlistform::opentable()
{
    reopen(u"select *from userdb  order by name"_s + picker::nameCollation());
}

void Tuserlistform::setVisible(bool visible)
{
    if (visible && !isVisible())
        move(234, 122);
    QDialog::setVisible(visible);
}
