// The operations window's movement form: its boxes and how they are laid out, the Enter flow
// from box to box, what leaving a box fills in (the last serial from the count, the parties
// from the stock), the picked movement shown in it, and the form as the recorder reads it.
#include "stock/Tickdoneu.h"

#include "base/datau.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "stock/checkinputu.h"
#include "widgets/dialogprompt.h"
#include "widgets/formboxes.h"
#include "widgets/numberbox.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtNumeric>

using namespace Qt::StringLiterals;

namespace {

const QString msgBadRange = u"شماره سريال صحيح نيست"_s;

} // namespace

void TTickdoneform::buildFormPanel()
{
    formPanel = formboxes::makePanel(u"Panel3"_s, this);
    ticketKindBox = formboxes::makeBox(u"edit1"_s, formPanel);
    firstSerialBox = formboxes::makeBox(u"edit2"_s, formPanel);
    countBox = formboxes::makeBox(u"edit3"_s, formPanel);
    lastSerialBox = formboxes::makeBox(u"edit4"_s, formPanel);
    ticketKindNameBox = formboxes::makeBox(u"edit5"_s, formPanel);
    holderBox = formboxes::makeBox(u"edit6"_s, formPanel);
    agencyBox = formboxes::makeBox(u"edit7"_s, formPanel);
    holderNameBox = formboxes::makeBox(u"edit8"_s, formPanel);
    agencyNameBox = formboxes::makeBox(u"edit9"_s, formPanel);
    referenceBox = formboxes::makeBox(u"Edit10"_s, formPanel);
    for (QLineEdit *e : {ticketKindBox, holderBox, agencyBox, referenceBox})
        formboxes::makeCodeBox(e);
    // Serials and counts take digits only (Persian ones too), as many as the columns hold.
    new NumberBox(firstSerialBox, u"ازشماره"_s, NumberBox::serialDigits);
    new NumberBox(countBox, u"تعداد"_s, NumberBox::countDigits);
    new NumberBox(lastSerialBox, u"تاشماره"_s, NumberBox::serialDigits);
    for (QLineEdit *e : {firstSerialBox, countBox, lastSerialBox}) {
        // Serials and counts read left to right like any number.
        e->setLayoutDirection(Qt::LeftToRight);
        e->setAlignment(Qt::AlignCenter);
    }
    ticketKindNameBox->setEnabled(false);
    ticketKindNameBox->setFocusPolicy(Qt::NoFocus);
    {
        // The kind's name is the only sign that the kind code is right: it is read as plainly
        // as a typed box, though it takes no input.
        QPalette look = ticketKindNameBox->palette();
        look.setColor(QPalette::Disabled, QPalette::Text,
                      look.color(QPalette::Active, QPalette::Text));
        look.setColor(QPalette::Disabled, QPalette::Base,
                      look.color(QPalette::Active, QPalette::Window));
        ticketKindNameBox->setPalette(look);
    }
    for (QLineEdit *e : {holderNameBox, agencyNameBox}) {
        // Names are looked up, not typed: they look like the panel, not like an input box.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        QPalette look = e->palette();
        look.setColor(QPalette::Base, look.color(QPalette::Window));
        e->setPalette(look);
    }

    movementKindBox = new QComboBox(formPanel);
    movementKindBox->setObjectName(u"ComboBox4"_s);
    for (const MovementKindInfo &kind : movementKinds())
        movementKindBox->addItem(kind.formItem);
    connect(movementKindBox, &QComboBox::activated, this, &TTickdoneform::movementKindChosen);

    correctReferenceButton = new QPushButton(u"اصلاح عطف"_s, formPanel);
    correctReferenceButton->setObjectName(u"Button4"_s);
    correctReferenceButton->setAutoDefault(false);
    connect(correctReferenceButton, &QPushButton::clicked, this, &TTickdoneform::correctReference);

    // Kind and range on the first line, the kind of movement and its parties on the second,
    // the reference on the third; every box as wide as what it holds.
    const QFontMetrics metrics = ticketKindBox->fontMetrics();
    const int codeWidth = metrics.horizontalAdvance(u"WWWWW"_s) + 14;
    const int serialWidth = metrics.horizontalAdvance(u"0000000000000"_s) + 14;
    const int countWidth = metrics.horizontalAdvance(u"00000"_s) + 14;
    const int nameWidth = metrics.averageCharWidth() * 34 + 14;
    for (QLineEdit *e : {ticketKindBox, holderBox, agencyBox, referenceBox})
        e->setFixedWidth(codeWidth);
    for (QLineEdit *e : {firstSerialBox, lastSerialBox})
        e->setFixedWidth(serialWidth);
    countBox->setFixedWidth(countWidth);
    for (QLineEdit *e : {ticketKindNameBox, holderNameBox, agencyNameBox})
        e->setFixedWidth(nameWidth);
    movementKindBox->setFixedWidth(codeWidth + nameWidth + 6);

    auto *lines = new QVBoxLayout(formPanel);
    lines->setContentsMargins(8, 6, 8, 6);
    lines->setSpacing(6);
    const auto line = [lines] {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        lines->addLayout(row);
        return row;
    };
    // The captions of the first column share one width, so the boxes behind them line up.
    const int captionWidth = metrics.horizontalAdvance(u"نوع عمليات"_s) + 12;
    const auto firstCaption = [this, captionWidth](const QString &text) {
        auto *label = new QLabel(text, formPanel);
        label->setFixedWidth(captionWidth);
        return label;
    };

    QHBoxLayout *first = line();
    first->addWidget(firstCaption(u"نوع"_s));
    first->addWidget(ticketKindBox);
    first->addWidget(ticketKindNameBox);
    first->addSpacing(18);
    first->addWidget(new QLabel(u"ازشماره"_s, formPanel));
    first->addWidget(firstSerialBox);
    first->addSpacing(12);
    first->addWidget(new QLabel(u"تعداد"_s, formPanel));
    first->addWidget(countBox);
    first->addSpacing(12);
    first->addWidget(new QLabel(u"تاشماره"_s, formPanel));
    first->addWidget(lastSerialBox);
    first->addStretch(1);

    QHBoxLayout *second = line();
    second->addWidget(firstCaption(u"نوع عمليات"_s));
    second->addWidget(movementKindBox);
    second->addSpacing(18);
    second->addWidget(new QLabel(u"صاحب امتياز"_s, formPanel));
    second->addWidget(holderBox);
    second->addWidget(holderNameBox);
    second->addSpacing(18);
    second->addWidget(new QLabel(u"آژانس"_s, formPanel));
    second->addWidget(agencyBox);
    second->addWidget(agencyNameBox);
    second->addStretch(1);

    QHBoxLayout *third = line();
    third->addWidget(firstCaption(u"عطف"_s));
    third->addWidget(referenceBox);
    third->addWidget(correctReferenceButton);
    third->addStretch(1);

    connect(ticketKindBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { ticketKindNameBox->setText(m_context.partyName(text)); });
    });
    connect(holderBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { holderNameBox->setText(m_context.partyName(text.trimmed())); });
    });
    connect(agencyBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { agencyNameBox->setText(m_context.partyName(text)); });
    });
}

void TTickdoneform::buildKeyFlow()
{
    // Enter moves on along the movement; Up goes back a box; F1 picks a code. Focus moved by
    // the window arrives as a Tab would: a box's text is selected, so typing replaces what the
    // window filled in.
    keyFlow().onKey(Qt::Key_Up, dateBox, [this] { formboxes::stepDateBox(dateBox, true); });
    keyFlow().onKey(Qt::Key_Down, dateBox, [this] { formboxes::stepDateBox(dateBox, false); });
    keyFlow().onEnter(dateBox, ticketKindBox);
    keyFlow().onKey(Qt::Key_F1, ticketKindBox,
                    [this] { pickAgencyInto(ticketKindBox, firstSerialBox); });
    keyFlow().onEnter(ticketKindBox, firstSerialBox);
    keyFlow().onEnter(firstSerialBox, countBox);
    keyFlow().onKey(Qt::Key_Up, firstSerialBox, ticketKindBox);
    keyFlow().onEnter(countBox, lastSerialBox);
    keyFlow().onEnter(lastSerialBox, movementKindBox);
    keyFlow().onKey(Qt::Key_Up, lastSerialBox, countBox);
    keyFlow().onEnter(movementKindBox, [this]() -> QWidget * {
        if (formKind == mkEntry)
            return holderBox;
        return formKind == mkSending ? agencyBox : referenceBox;
    });
    for (QLineEdit *party : {holderBox, agencyBox}) {
        keyFlow().onKey(Qt::Key_F1, party, [this, party] { pickAgencyInto(party, referenceBox); });
        keyFlow().onEnter(party, referenceBox);
    }
    keyFlow().onEnter(referenceBox, saveButton);
    keyFlow().onEnter(movementGrid, referenceBox);
    setPickList(movementGrid);
    onLeave(countBox, [this] { countLeft(); });
    onLeave(lastSerialBox, [this] { lastSerialLeft(); });
    onLeave(movementKindBox, [this] { movementKindLeft(); });
}

// ---------------------------------------------------------------------------------------------
// The form and the picked movement

void TTickdoneform::clearForm()
{
    pickedArtid = 0;
    printReceiptAction->setEnabled(false);
    printReceiptButton->hide();
    for (QLineEdit *e : {ticketKindBox, firstSerialBox, countBox, lastSerialBox, ticketKindNameBox,
                         holderBox, agencyBox, holderNameBox, agencyNameBox, referenceBox})
        e->clear();
    for (QLineEdit *e : {ticketKindBox, firstSerialBox, countBox, lastSerialBox})
        e->setEnabled(true);
}

void TTickdoneform::showPickedMovement()
{
    printReceiptAction->setEnabled(true);
    printReceiptButton->show();
    for (QLineEdit *e : {ticketKindBox, firstSerialBox, countBox, lastSerialBox})
        e->setEnabled(false);
    if (!movements->active() || movements->isEmpty() || movements->recNo() < 1)
        return;

    // The kind is the first counter that holds a count.
    const QList<MovementKindInfo> &kinds = movementKinds();
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const QVariant count = movements->fieldByName(kinds.at(i).counter);
        if (count.toLongLong() > 0) {
            formKind = kinds.at(i).kind;
            countBox->setText(count.toString());
            movementKindBox->setCurrentIndex(int(i));
            break;
        }
    }
    enablePartyBoxes();
    pickedArtid = movements->fieldByName(u"artid"_s).toInt();
    ticketKindBox->setText(movements->fieldByName(u"Tkind"_s).toString());
    firstSerialBox->setText(movements->fieldByName(u"Tickfnum"_s).toString());
    lastSerialBox->setText(movements->fieldByName(u"Ticklnum"_s).toString());
    holderBox->setText(movements->fieldByName(u"Tickercode"_s).toString());
    agencyBox->setText(movements->fieldByName(u"custcode"_s).toString());
    referenceBox->setText(movements->fieldByName(u"refer"_s).toString());
}

void TTickdoneform::enablePartyBoxes()
{
    switch (formKind) {
    case mkEntry:
        holderBox->setEnabled(true);
        agencyBox->setEnabled(false);
        agencyBox->setText(m_context.session().companycode);
        break;
    case mkSending:
        holderBox->setEnabled(false);
        agencyBox->setEnabled(true);
        break;
    default:
        holderBox->setEnabled(false);
        agencyBox->setEnabled(false);
        break;
    }
}

MovementForm TTickdoneform::movementForm() const
{
    MovementForm f;
    f.date = dateText();
    f.ticketKind = ticketKindBox->text();
    f.firstSerial = firstSerialBox->text();
    f.count = countBox->text();
    f.lastSerial = lastSerialBox->text();
    f.kindName = ticketKindNameBox->text();
    f.holder = holderBox->text();
    f.agency = agencyBox->text();
    f.holderName = holderNameBox->text();
    f.agencyName = agencyNameBox->text();
    f.reference = referenceBox->text();
    f.holderEditable = holderBox->isEnabled();
    f.artkind = formKind;
    f.pickedArtid = pickedArtid;
    return f;
}

QString TTickdoneform::dateText() const
{
    return dateBox->displayText();
}

QStringList TTickdoneform::formState() const
{
    // Everything the save reads (movementForm): the date, the boxes, the kind of movement and
    // the picked movement; the looked-up names follow their codes.
    const MovementForm f = movementForm();
    return {f.date,
            f.ticketKind,
            f.firstSerial,
            f.count,
            f.lastSerial,
            f.kindName,
            f.holder,
            f.agency,
            f.holderName,
            f.agencyName,
            f.reference,
            QString::number(f.holderEditable),
            QString::number(f.artkind),
            QString::number(f.pickedArtid)};
}

// ---------------------------------------------------------------------------------------------
// Leaving a box

void TTickdoneform::countLeft()
{
    if (!sortsAfter(countBox->text(), u"0"_s))
        return;
    guarded([this] {
        const qint64 first = formboxes::numberOf(firstSerialBox->text());
        const qint64 count = formboxes::numberOf(countBox->text());
        // A last serial past the largest one a ticket can have is left for the save to refuse.
        qint64 last = 0;
        if (count > 0 && !qAddOverflow(first, count - 1, &last))
            lastSerialBox->setText(QString::number(last));
    });
}

void TTickdoneform::lastSerialLeft()
{
    guarded([this] { fillFromStock(); });
}

void TTickdoneform::fillFromStock()
{
    lastSerialBox->setText(lastSerialBox->text().trimmed());
    if (!sortsAfter(lastSerialBox->text(), u"0"_s) ||
        !sortsAfter(ticketKindNameBox->text(), u"0"_s))
        return;
    const qint64 first = formboxes::numberOf(firstSerialBox->text());
    const qint64 last = formboxes::numberOf(lastSerialBox->text());
    if (last < first) {
        MessageDlg(msgBadRange, mtError, {mbOK}, 0, mbOK);
        firstSerialBox->setFocus(Qt::TabFocusReason);
        return;
    }
    countBox->setText(QString::number(last - first + 1));
    if (formKind == mkEntry) {
        agencyBox->setText(m_context.session().companycode);
    } else {
        // Who the range's last ticket came from and who holds it now.
        QString holder;
        QString heldBy;
        setTickproperties(holder, heldBy, lastSerialBox->text(), ticketKindBox->text(),
                          &m_context.lookups());
        holderBox->setText(holder);
        agencyBox->setText(heldBy);
    }
}

void TTickdoneform::movementKindChosen(int index)
{
    if (const MovementKindInfo *kind = movementKindAt(index))
        formKind = kind->kind;
    enablePartyBoxes();
}

void TTickdoneform::movementKindLeft()
{
    guarded([this] {
        movementKindChosen(movementKindBox->currentIndex());
        if (ticketKindBox->text().isEmpty())
            return;
        if (formKind == mkEntry) {
            agencyBox->setText(m_context.session().companycode);
            return;
        }
        fillFromStock();
    });
}

void TTickdoneform::pickAgencyInto(QLineEdit *box, QWidget *next)
{
    // A cancelled pick empties the box, as the picker's empty choice always did.
    box->setText(m_context.windows().pickAgency());
    next->setFocus(Qt::TabFocusReason);
}
