// The operations window itself: its layout and tab order, the first showing, the status line,
// where the focus goes after an action and which keys the window takes before its boxes. Its
// parts are units of their own: the menus (operationsmenu), the list with its filters and
// orders (operationslist), the movement form with its key flow (operationsform) and the writes
// with the receipt (operationswrites).
#include "stock/Tickdoneu.h"

#include "data/pageddataset.h"
#include "stock/movementlist.h"
#include "widgets/dialogprompt.h"
#include "widgets/screenfit.h"
#include "widgets/statustext.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TTickdoneform::TTickdoneform(const WindowContext &context, QWidget *owner)
    : TEntryWindow(owner), m_context(context)
{
    setObjectName(u"Tickdoneform"_s);
    setFont(QFont());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setSizeGripEnabled(true);

    listOrder = u"artid"_s;
    movements = new TPagedDataSet(m_context.connection(), this);
    movements->setObjectName(u"DataSet1"_s);
    setMovementListSource(*movements);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    buildMenu();
    layout->setMenuBar(menus);
    buildTopPanel();
    layout->addWidget(topPanel);
    buildGrid();
    layout->addWidget(movementGrid, 1);
    layout->addWidget(progressBar);
    buildFormPanel();
    layout->addWidget(formPanel);
    buildButtonBar();
    layout->addWidget(buttonBar);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);
    // The status text is a label of its own: the bar's own message is drawn left to right.
    statusText = new QLabel(statusBar);
    statusText->setObjectName(u"StatusText"_s);
    statusText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    statusBar->addWidget(statusText, 1);
    layout->addWidget(statusBar);

    // The movement is typed in this order; the name boxes are not stops.
    setTabOrder(dateBox, ticketKindBox);
    setTabOrder(ticketKindBox, firstSerialBox);
    setTabOrder(firstSerialBox, countBox);
    setTabOrder(countBox, lastSerialBox);
    setTabOrder(lastSerialBox, movementKindBox);
    setTabOrder(movementKindBox, holderBox);
    setTabOrder(holderBox, agencyBox);
    setTabOrder(agencyBox, referenceBox);
    setTabOrder(referenceBox, correctReferenceButton);
    setTabOrder(correctReferenceButton, addButton);
    setTabOrder(addButton, saveButton);
    setTabOrder(saveButton, deleteButton);

    // The window sees every key first (Esc closes it from anywhere) and every focus change of
    // the form's boxes.
    buildKeyFlow();
    watchKeys();

    resize(1100, 680);
}

TTickdoneform::~TTickdoneform() = default;

bool TTickdoneform::sortsAfter(const QString &text, const QString &than)
{
    return QString::compare(text, than, Qt::CaseSensitive) > 0;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TTickdoneform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The list gets what the screen offers (the columns need about 1000 pixels), title bar
        // and taskbar left room.
        fitToScreen(this, QSize(1280, 700));
        guarded([this] { firstShow(); });
    }
}

void TTickdoneform::firstShow()
{
    setWindowTitle(m_context.caption(u"عمليات آماري بليت"_s));
    formKind = mkEntry;
    enablePartyBoxes();
    listOrder = u"artid"_s;
    fillFilterLists();
    applyFilter(listOrder);
    dateBox->setText(m_context.today());
    clearForm();
    for (QComboBox *box : {holderFilterBox, agencyFilterBox, kindFilterBox})
        box->setCurrentIndex(box->count() - 1);
    movementKindBox->setCurrentIndex(0);
    dateBox->setFocus(Qt::TabFocusReason);
}

void TTickdoneform::closeEvent(QCloseEvent *event)
{
    movements->close();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The status line and the focus

std::function<void(const QString &)> TTickdoneform::statusEcho()
{
    // What was refused stays readable below the form once the message box is gone.
    return [this](const QString &message) { showStatus(message); };
}

void TTickdoneform::showStatus(const QString &text)
{
    if (text.isEmpty()) {
        clearStatusText(this); // an action starts
        return;
    }
    // One line: a refusal's detail follows its message.
    statusText->setText(QString(text).replace(u'\n', u"؛ "_s));
}

void TTickdoneform::focusTarget(FocusTarget target)
{
    switch (target) {
    case FocusTarget::None:
        break;
    case FocusTarget::Date:
        dateBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::FirstSerial:
        firstSerialBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Count:
        countBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Holder:
        holderBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::Agency:
        agencyBox->setFocus(Qt::TabFocusReason);
        break;
    case FocusTarget::List:
        movementGrid->setFocus(Qt::TabFocusReason);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TTickdoneform::keyPreview(QObject *watched, QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    QWidget *w = qobject_cast<QWidget *>(watched);
    if (w && (w == holderFilterBox || w == agencyFilterBox || w->parent() == holderFilterBox ||
              w->parent() == agencyFilterBox)) {
        // A typed filter code applies on Enter, as a chosen one does.
        if (enter)
            filterChosen();
        return enter;
    }
    // The number boxes' own keys are theirs (NumberBox).
    return TEntryWindow::keyPreview(watched, key);
}
