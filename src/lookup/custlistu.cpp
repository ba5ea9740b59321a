/*
 * Runs the modal customer list from which a caller takes one code. Each listing goes through the
 * base class's reopen(): applyFilter() turns the name box and the kind list into conditions for
 * openCustomers(), while codeEntered() drops them all and reads the whole table. Name and kind are
 * alternatives, so using one resets the other before the list is read again. Typed keys arrive in
 * keyPreview() and focus changes in eventFilter(), and it is the focus leaving the name box that
 * starts a name search.
 */
#include "lookup/custlistu.h"

#include "base/strtools.h"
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

namespace {

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

Tcustlistform::Tcustlistform(const WindowContext &context, QWidget *parent)
    : TPickerForm(context, parent, u"custcode"_s, u"custquery"_s,
                  {{u"custcode"_s, u"کد"_s}, {u"custname"_s, u"نام"_s}, {u"kindname"_s, u"نوع"_s}},
                  {75, 240, 150})
{
    setObjectName(u"custlistform"_s);
    setWindowTitle(u"ليست مشتريان"_s);

    auto *top = new QFrame(this);
    top->setObjectName(u"Panel1"_s);
    top->setFrameShape(QFrame::StyledPanel);
    auto *searchRow = new QHBoxLayout(top);
    searchRow->setContentsMargins(6, 6, 6, 6);

    codeSearchBox = new QLineEdit(top);
    codeSearchBox->setObjectName(u"codesearch"_s);
    codeSearchBox->setMaxLength(5);
    codeSearchBox->setFixedWidth(80);
    codeSearchBox->setPlaceholderText(u"کد"_s);
    // Codes are upper case, however they are typed or set.
    connect(codeSearchBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        // This test ends the recursion, because setText() below emits textChanged again. "ab1" is
        // rewritten as "AB1", and the second call finds nothing to change.
        if (upper == text)
            return;
        // setText() puts the cursor at the end, so without this a letter typed in the middle of
        // the code would throw the cursor out of place.
        const int position = codeSearchBox->cursorPosition();
        codeSearchBox->setText(upper);
        codeSearchBox->setCursorPosition(position);
    });

    nameSearchBox = new QLineEdit(top);
    nameSearchBox->setObjectName(u"namesearch"_s);
    nameSearchBox->setPlaceholderText(u"نام"_s);
    makeNameSearch(nameSearchBox);

    kindSearchBox = new QComboBox(top);
    kindSearchBox->setObjectName(u"kindsearch"_s);
    // An entry's index is the value compared with custkind, so the order of the first four must
    // match the stored kinds. applyFilter() and nameSearchLeft() rely on index 4 as well.
    kindSearchBox->addItems(
        {u"آژانس مسافرتي"_s, u"شرکت هواپيمايي"_s, u"هتل"_s, u"ساير"_s, QString(), u" "_s});
    kindSearchBox->setFixedWidth(170);
    // activated comes only from the user's own choice. Setting the index from code, as
    // nameSearchLeft() does, therefore doesn't run kindChosen() and wipe the typed name.
    connect(kindSearchBox, &QComboBox::activated, this, [this] { kindChosen(); });

    // Right to left: the code box at the right edge, then the name, then the kind.
    searchRow->addWidget(codeSearchBox);
    searchRow->addWidget(nameSearchBox, 1);
    searchRow->addWidget(kindSearchBox);
    setTopPanel(top);

    codeGrid->setToolTip(u"F1 "_s);
    codeGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The base class already does this for the cancel button. With neither button auto-default,
    // Enter in a search box cannot press one of them.
    chooseButton->setAutoDefault(false);
    watchKeys();
    setFixedSize(500, 440);
}

Tcustlistform::~Tcustlistform() = default;

void Tcustlistform::openCustomers(const QString &sqlwhere, const QVariantMap &params)
{
    // The fixed first condition lets each added one simply begin with "and". For kind 2 the
    // statement reads "where (custcode<>'0')and(custkind=:kind) order by custname", followed by
    // the collation. sqlwhere is pasted in as text, so values belong in params.
    reopen(u"select *from custdb where (custcode<>'0')"_s + sqlwhere + u" order by custname"_s +
               picker::nameCollation(*dataSet()),
           params);
}

void Tcustlistform::applyFilter()
{
    QString w1;
    QString w2;
    QVariantMap params;
    if (!nameSearchBox->text().isEmpty()) {
        nameSearchBox->setText(nameSearchBox->text().trimmed());
        // Bound and escaped, so a quote, "%" or "_" in the typed name is searched for like any
        // other letter.
        w1 = u"and(custname like :name"_s + Dialect::likeEscape() + u')';
        params.insert(u"name"_s, Dialect::containsPattern(nameSearchBox->text()));
    }
    // Entries 4 and 5 filter no kind; no entry at all (-1) compares with -1 and lists nothing.
    const int kind = kindSearchBox->currentIndex();
    if (kind < 4) {
        w2 = u"and(custkind=:kind)"_s;
        params.insert(u"kind"_s, kind);
    }
    openCustomers(w1 + w2, params);
}

void Tcustlistform::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // Centred on the desktop at every showing.
        QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
        if (where) {
            const QRect desktop = where->availableGeometry();
            // move() places the corner of the frame, so the frame's size is halved here. A 500 by
            // 440 window without a frame starts 250 left of the centre and 220 above it.
            const QSize outer = frameGeometry().size();
            move(desktop.center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
    }
    QDialog::setVisible(visible);
}

void Tcustlistform::openList()
{
    m_showing = true;
    applyFilter();
    m_showing = false;
}

// True means the key has been dealt with. Whatever is not handled here goes on to the base class,
// which turns Enter in the grid into a choice.
bool Tcustlistform::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (key->key() == Qt::Key_F1) {
        codeSearchBox->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (isEnter(key)) {
        if (watched == codeSearchBox) {
            // codeEntered() re-opens the list, which throws DbError when there is no connection,
            // so it runs inside guarded().
            guarded([this] { codeEntered(); });
            return true;
        }
        if (watched == nameSearchBox) {
            // No search is started here: taking the focus away makes the box send FocusOut, and
            // eventFilter() then calls nameSearchLeft(). Filtering here too would read the list
            // twice.
            codeGrid->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return TPickerForm::keyPreview(watched, key);
}

bool Tcustlistform::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == nameSearchBox && event->type() == QEvent::FocusIn) {
        kbdfarsi();
    } else if (watched == nameSearchBox && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window is a leave of the box; the window
        // losing activation, a pop-up menu or the show handler's own focus move are not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (!m_showing && isVisible() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            nameSearchLeft();
    }
    // Focus events are only observed, so they still travel on to the base class.
    return TPickerForm::eventFilter(watched, event);
}

// Runs even when the name box is empty, and then lists the customers of every kind. The focus ends
// in the grid, whichever control the user was moving to.
void Tcustlistform::nameSearchLeft()
{
    // A name search covers every kind.
    kindSearchBox->setCurrentIndex(4);
    guarded([this] { applyFilter(); });
    kbdeng();
    codeGrid->setFocus(Qt::OtherFocusReason);
}

void Tcustlistform::kindChosen()
{
    // Cleared before applyFilter() reads the box, otherwise the old name would still narrow the
    // chosen kind.
    nameSearchBox->clear();
    guarded([this] { applyFilter(); });
    codeGrid->setFocus(Qt::OtherFocusReason);
}

void Tcustlistform::codeEntered()
{
    // Every customer by code, without the name, kind or code "0" conditions.
    reopen(u"select *from custdb order by custcode"_s, {});
    const QString code = codeSearchBox->text().trimmed();
    // A full match closes the window at once: locate() has made that record current, and choose()
    // takes its code. Case is ignored because the box holds upper case while the stored code may
    // not.
    if (dataSet()->locate(u"custcode"_s, code, TDataSet::CaseInsensitive)) {
        choose();
        return;
    }
    // Without a full match the typed text is tried as the beginning of a code and the window stays
    // open. The result is ignored, so a code that matches nothing gives no message.
    dataSet()->locate(u"custcode"_s, code, TDataSet::PartialKey);
}
