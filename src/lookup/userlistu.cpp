#include "lookup/userlistu.h"

#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/tablemodel.h"
#include "locale/FarDialogs.h"
#include "lookup/pickergrid.h"
#include "widgets/dialogprompt.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tuserlistform *userlistform = nullptr;
QString userselect;

Tuserlistform::Tuserlistform(QWidget *parent) : QDialog(parent)
{
    userlistform = this;
    setObjectName(u"userlistform"_s);
    setWindowTitle(u"ليست کاربران"_s);
    setLayoutDirection(Qt::RightToLeft);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(15);
    setFont(tahoma);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    bindDataSet();

    auto *bottom = new QFrame(this);
    bottom->setObjectName(u"Panel2"_s);
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *buttonRow = new QHBoxLayout(bottom);
    buttonRow->setContentsMargins(6, 6, 6, 6);
    Button1 = new QPushButton(u"انتخاب"_s, bottom);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"انصراف"_s, bottom);
    Button2->setObjectName(u"Button2"_s);
    Button2->setAutoDefault(false);
    for (QPushButton *button : {Button1, Button2})
        button->setMinimumWidth(100);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button1);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(Button2);
    buttonRow->addStretch(1);
    connect(Button1, &QPushButton::clicked, this, [this] { choose(); });
    connect(Button2, &QPushButton::clicked, this, [this] {
        userselect.clear();
        reject();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    column->addWidget(DBGrid, 1);
    column->addWidget(bottom);

    // The window sees the keys before the focused control.
    for (QWidget *w : std::initializer_list<QWidget *>{DBGrid, Button1, Button2})
        w->installEventFilter(this);

    setFixedSize(345, 400);
}

Tuserlistform::~Tuserlistform()
{
    if (userlistform == this) {
        userlistform = nullptr;
        userselect.clear(); // no choice outlives the window
    }
}

void Tuserlistform::bindDataSet()
{
    if (!DBGrid) {
        DBGrid = picker::makeGrid(this);
        DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int section) { DBGridTitleClick(section); });
        connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
    }
    picker::bindList(this, DBGrid, m_data, m_model, u"userquery"_s,
                     {{u"userid"_s, u"کد"_s, Qt::AlignCenter}, {u"name"_s, u"نام"_s}}, {60, 256});
}

void Tuserlistform::opentable()
{
    bindDataSet();
    picker::reopenList(m_data, u"select *from userdb  order by name"_s + picker::nameCollation());
}

int Tuserlistform::exec()
{
    if (hasDialogAnswerer())
        return picker::answerPicker(this, userselect);
    return QDialog::exec();
}

void Tuserlistform::setVisible(bool visible)
{
    if (visible && !isVisible())
        move(234, 122);
    QDialog::setVisible(visible);
}

void Tuserlistform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    userselect.clear();
    guarded([this] { opentable(); });
    DBGrid->setFocus(Qt::OtherFocusReason);
}

void Tuserlistform::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && m_data)
        m_data->close();
}

bool Tuserlistform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (watched == DBGrid && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tuserlistform::choose()
{
    userselect.clear();
    if (m_data && m_data->active() && m_data->recNo() > 0)
        userselect = m_data->fieldByName(u"userid"_s).toString();
    accept();
}

void Tuserlistform::DBGridTitleClick(int column)
{
    guarded([this, column] {
        const QString field = m_model->fieldNameOf(column);
        if (field.isEmpty() || !m_data->active())
            return;
        m_data->setSort(picker::nextSort(m_data->sort(), field));
    });
    DBGrid->setFocus(Qt::OtherFocusReason);
}
