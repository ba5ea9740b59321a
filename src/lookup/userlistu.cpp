/*
 * Lists every user by name in the shared picker window; the base class fills it at each showing
 * through openList(), which calls openUsers(), and returns the chosen userid.
 */
#include "lookup/userlistu.h"

#include "lookup/pickergrid.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

Tuserlistform::Tuserlistform(const WindowContext &context, QWidget *parent)
    : TPickerForm(context, parent, u"userid"_s, u"userquery"_s,
                  {{u"userid"_s, u"کد"_s, Qt::AlignCenter}, {u"name"_s, u"نام"_s}}, {60, 256})
{
    setObjectName(u"userlistform"_s);
    setWindowTitle(u"ليست کاربران"_s);
    codeGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Makes choosing the answer to Enter where no other control takes the key.
    chooseButton->setDefault(true);
    watchKeys();
    setFixedSize(345, 400);
}

Tuserlistform::~Tuserlistform() = default;

void Tuserlistform::openUsers()
{
    reopen(u"select *from userdb  order by name"_s + picker::nameCollation(*dataSet()));
}

void Tuserlistform::setVisible(bool visible)
{
    // Only a change from hidden to shown moves the window, so one that is already visible stays
    // where the user dragged it.
    if (visible && !isVisible())
        move(234, 122);
    QDialog::setVisible(visible);
}
