#include "lookup/custlistu.h"

#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/tablemodel.h"
#include "locale/FarDialogs.h"
#include "lookup/pickergrid.h"
#include "widgets/dialogprompt.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tcustlistform *custlistform = nullptr;
QString custselect;

namespace {

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

Tcustlistform::Tcustlistform(QWidget *parent) : QDialog(parent)
{
    custlistform = this;
    setObjectName(u"custlistform"_s);
    setWindowTitle(u"ليست مشتريان"_s);
    setLayoutDirection(Qt::RightToLeft);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(15);
    setFont(tahoma);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *top = new QFrame(this);
    top->setObjectName(u"Panel1"_s);
    top->setFrameShape(QFrame::StyledPanel);
    auto *searchRow = new QHBoxLayout(top);
    searchRow->setContentsMargins(6, 6, 6, 6);

    codesearch = new QLineEdit(top);
    codesearch->setObjectName(u"codesearch"_s);
    codesearch->setMaxLength(5);
    codesearch->setFixedWidth(80);
    codesearch->setPlaceholderText(u"کد"_s);
    // Codes are upper case, however they are typed or set.
    connect(codesearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int position = codesearch->cursorPosition();
        codesearch->setText(upper);
        codesearch->setCursorPosition(position);
    });

    namesearch = new QLineEdit(top);
    namesearch->setObjectName(u"namesearch"_s);
    namesearch->setPlaceholderText(u"نام"_s);

    kindsearch = new QComboBox(top);
    kindsearch->setObjectName(u"kindsearch"_s);
    kindsearch->addItems(
        {u"آژانس مسافرتي"_s, u"شرکت هواپيمايي"_s, u"هتل"_s, u"ساير"_s, QString(), u" "_s});
    kindsearch->setFixedWidth(170);
    connect(kindsearch, &QComboBox::activated, this, [this] { kindsearchSelect(); });

    // Right to left: the code box at the right edge, then the name, then the kind.
    searchRow->addWidget(codesearch);
    searchRow->addWidget(namesearch, 1);
    searchRow->addWidget(kindsearch);

    bindDataSet();

    auto *bottom = new QFrame(this);
    bottom->setObjectName(u"Panel2"_s);
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *buttonRow = new QHBoxLayout(bottom);
    buttonRow->setContentsMargins(6, 6, 6, 6);
    Button1 = new QPushButton(u"انتخاب"_s, bottom);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(u"انصراف"_s, bottom);
    Button2->setObjectName(u"Button2"_s);
    for (QPushButton *button : {Button1, Button2})
        button->setMinimumWidth(100);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button1);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(Button2);
    buttonRow->addStretch(1);
    connect(Button1, &QPushButton::clicked, this, [this] { choose(); });
    connect(Button2, &QPushButton::clicked, this, [this] {
        custselect.clear();
        reject();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    column->addWidget(top);
    column->addWidget(DBGrid, 1);
    column->addWidget(bottom);

    // The window sees the keys before the focused control.
    for (QWidget *w : std::initializer_list<QWidget *>{codesearch, namesearch, kindsearch, DBGrid,
                                                       Button1, Button2})
        w->installEventFilter(this);

    setFixedSize(500, 440);
}

Tcustlistform::~Tcustlistform()
{
    if (custlistform == this) {
        custlistform = nullptr;
        custselect.clear(); // no choice outlives the window
    }
}

void Tcustlistform::bindDataSet()
{
    if (!DBGrid) {
        DBGrid = picker::makeGrid(this);
        DBGrid->setToolTip(u"F1 "_s);
        DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int section) { DBGridTitleClick(section); });
        connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { choose(); });
    }
    picker::bindList(
        this, DBGrid, m_data, m_model, u"custquery"_s,
        {{u"custcode"_s, u"کد"_s}, {u"custname"_s, u"نام"_s}, {u"kindname"_s, u"نوع"_s}},
        {75, 240, 150});
}

void Tcustlistform::reopen(const QString &sql, const QVariantMap &params)
{
    bindDataSet();
    picker::reopenList(m_data, sql, params);
}

void Tcustlistform::opentable(const QString &sqlwhere, const QVariantMap &params)
{
    reopen(u"select *from custdb where (custcode<>'0')"_s + sqlwhere + u" order by custname"_s +
               picker::nameCollation(),
           params);
}

void Tcustlistform::ApplyFilter()
{
    QString w1;
    QString w2;
    QVariantMap params;
    if (!namesearch->text().isEmpty()) {
        namesearch->setText(namesearch->text().trimmed());
        // Bound, so a quote in the typed name is searched for like any other letter.
        w1 = u"and(custname like :name)"_s;
        params.insert(u"name"_s, QString(u'%' + namesearch->text() + u'%'));
    }
    // Entries 4 and 5 filter no kind; no entry at all (-1) compares with -1 and lists nothing.
    const int kind = kindsearch->currentIndex();
    if (kind < 4) {
        w2 = u"and(custkind=:kind)"_s;
        params.insert(u"kind"_s, kind);
    }
    opentable(w1 + w2, params);
}

int Tcustlistform::exec()
{
    if (hasDialogAnswerer())
        return picker::answerPicker(this, custselect);
    return QDialog::exec();
}

void Tcustlistform::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // Centred on the desktop at every showing.
        QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
        if (where) {
            const QRect desktop = where->availableGeometry();
            const QSize outer = frameGeometry().size();
            move(desktop.center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
    }
    QDialog::setVisible(visible);
}

void Tcustlistform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    custselect.clear();
    m_showing = true;
    guarded([this] { ApplyFilter(); });
    DBGrid->setFocus(Qt::OtherFocusReason);
    m_showing = false;
}

void Tcustlistform::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && m_data)
        m_data->close();
}

bool Tcustlistform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_F1) {
            codesearch->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        if (isEnter(key)) {
            if (watched == codesearch) {
                guarded([this] { codesearchEnter(); });
                return true;
            }
            if (watched == namesearch) {
                DBGrid->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (watched == DBGrid) {
                choose();
                return true;
            }
        }
    } else if (watched == namesearch && event->type() == QEvent::FocusIn) {
        kbdfarsi();
    } else if (watched == namesearch && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window is a leave of the box; the window
        // losing activation, a pop-up menu or the show handler's own focus move are not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (!m_showing && isVisible() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            namesearchExit();
    }
    return QDialog::eventFilter(watched, event);
}

void Tcustlistform::namesearchExit()
{
    // A name search covers every kind.
    kindsearch->setCurrentIndex(4);
    guarded([this] { ApplyFilter(); });
    kbdeng();
    DBGrid->setFocus(Qt::OtherFocusReason);
}

void Tcustlistform::kindsearchSelect()
{
    namesearch->clear();
    guarded([this] { ApplyFilter(); });
    DBGrid->setFocus(Qt::OtherFocusReason);
}

void Tcustlistform::codesearchEnter()
{
    // Every customer by code, without the name, kind or code "0" conditions.
    reopen(u"select *from custdb order by custcode"_s, {});
    const QString code = codesearch->text().trimmed();
    if (m_data->locate(u"custcode"_s, code, TDataSet::CaseInsensitive)) {
        choose();
        return;
    }
    m_data->locate(u"custcode"_s, code, TDataSet::PartialKey);
}

void Tcustlistform::choose()
{
    custselect.clear();
    if (m_data && m_data->active() && m_data->recNo() > 0)
        custselect = m_data->fieldByName(u"custcode"_s).toString();
    accept();
}

void Tcustlistform::DBGridTitleClick(int column)
{
    guarded([this, column] {
        const QString field = m_model->fieldNameOf(column);
        if (field.isEmpty() || !m_data->active())
            return;
        m_data->setSort(picker::nextSort(m_data->sort(), field));
    });
    DBGrid->setFocus(Qt::OtherFocusReason);
}
