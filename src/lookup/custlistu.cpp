#include "lookup/custlistu.h"

#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/tablemodel.h"
#include "locale/FarDialogs.h"
#include "lookup/pickergrid.h"
#include "widgets/dialogprompt.h"
#include "widgets/numberbox.h"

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

Tcustlistform::Tcustlistform(QWidget *parent)
    : TPickerForm(parent, custselect, u"custcode"_s, u"custquery"_s,
                  {{u"custcode"_s, u"کد"_s}, {u"custname"_s, u"نام"_s}, {u"kindname"_s, u"نوع"_s}},
                  {75, 240, 150})
{
    custlistform = this;
    setObjectName(u"custlistform"_s);
    setWindowTitle(u"ليست مشتريان"_s);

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
    makeNameSearch(namesearch);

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
    setTopPanel(top);

    DBGrid->setToolTip(u"F1 "_s);
    DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Button1->setAutoDefault(false);
    watchKeys();
    setFixedSize(500, 440);
}

Tcustlistform::~Tcustlistform()
{
    if (custlistform == this) {
        custlistform = nullptr;
        custselect.clear(); // no choice outlives the window
    }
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
        // Bound and escaped, so a quote, "%" or "_" in the typed name is searched for like any
        // other letter.
        w1 = u"and(custname like :name"_s + Dialect::likeEscape() + u')';
        params.insert(u"name"_s, Dialect::containsPattern(namesearch->text()));
    }
    // Entries 4 and 5 filter no kind; no entry at all (-1) compares with -1 and lists nothing.
    const int kind = kindsearch->currentIndex();
    if (kind < 4) {
        w2 = u"and(custkind=:kind)"_s;
        params.insert(u"kind"_s, kind);
    }
    opentable(w1 + w2, params);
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

void Tcustlistform::openList()
{
    m_showing = true;
    ApplyFilter();
    m_showing = false;
}

bool Tcustlistform::keyPreview(QObject *watched, QKeyEvent *key)
{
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
    }
    return TPickerForm::keyPreview(watched, key);
}

bool Tcustlistform::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == namesearch && event->type() == QEvent::FocusIn) {
        kbdfarsi();
    } else if (watched == namesearch && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window is a leave of the box; the window
        // losing activation, a pop-up menu or the show handler's own focus move are not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (!m_showing && isVisible() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            namesearchExit();
    }
    return TPickerForm::eventFilter(watched, event);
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
    if (dataSet()->locate(u"custcode"_s, code, TDataSet::CaseInsensitive)) {
        choose();
        return;
    }
    dataSet()->locate(u"custcode"_s, code, TDataSet::PartialKey);
}
