/*
 * Runs a dialog with two linked lists: gaps in serial numbers above, and below them where the
 * tickets of one serial range stand. Showing the window, the upper button or Enter in a filter box
 * reads the gaps into one dataset; a change of its current row copies that gap into the range
 * boxes and counts it. A typed range takes the same path through countRange, which checks the
 * boxes before it fills the second dataset. Printing hands both datasets to a report, together
 * with the range read again from the boxes.
 */
#include "reports/Tickmissingu.h"

#include "base/datau.h"
#include "base/strtools.h"
#include "data/dataset.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "printing/reportpreview.h"
#include "reports/missingnumbers.h"
#include "widgets/dialogprompt.h"
#include "widgets/numberbox.h"
#include "widgets/statustext.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QValidator>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Turns the text of a box into capitals and rejects nothing.
class UpperCase : public QValidator
{
public:
    using QValidator::QValidator;
    // The text comes by reference, so rewriting it changes what the box holds: "ab1" becomes
    // "AB1". The length is limited by the box, not here.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLineEdit *box(const QString &name, QWidget *parent, const QString &widest)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // The width follows the font: the pixels of the widest text expected, plus 16.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(widest) + 16);
    return e;
}

QLineEdit *codeBox(const QString &name, QWidget *parent)
{
    // Five W, about the widest letter, for the five characters the length limit below allows.
    QLineEdit *e = box(name, parent, u"WWWWW"_s);
    e->setMaxLength(5);
    // The box is the validator's parent and deletes it with itself.
    e->setValidator(new UpperCase(e));
    return e;
}

QLineEdit *serialBox(const QString &name, const QString &caption, QWidget *parent)
{
    // Room for nineteen digits, as many as the largest qint64 has.
    QLineEdit *e = box(name, parent, u"0000000000000000000"_s);
    // Fixed, so that the box keeps this direction in a right-to-left window.
    e->setLayoutDirection(Qt::LeftToRight);
    e->setAlignment(Qt::AlignCenter);
    // Digits only, Persian ones and pasted ones too.
    new NumberBox(e, caption, NumberBox::serialDigits);
    return e;
}

QLineEdit *nameBox(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    // Left out of the tab order: the box is filled by the constructor's textChanged handlers from
    // the code typed beside it.
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(e->fontMetrics().averageCharWidth() * 26);
    return e;
}

} // namespace

TTickmissingform::TTickmissingform(const WindowContext &context, QWidget *owner)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"Tickmissingform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    TConnection *connection = m_context.connection();
    // Both datasets are children of the window and live as long as it does. They are only created
    // here; openGaps and countRange fill them.
    gaps = new TDataSet(connection, this);
    gaps->setObjectName(u"DataSet1"_s);
    figures = new TDataSet(connection, this);
    figures->setObjectName(u"DataSet2"_s);

    auto *top = new QFrame(this);
    top->setFrameShape(QFrame::StyledPanel);
    auto *topRow = new QHBoxLayout(top);
    kindFilterBox = codeBox(u"edit1"_s, top);
    kindNameBox = nameBox(u"edit5"_s, top);
    holderFilterBox = codeBox(u"edit6"_s, top);
    holderNameBox = nameBox(u"edit8"_s, top);
    showGapsButton = new QPushButton(u"نمايش شماره هاي مفقود"_s, top);
    showGapsButton->setObjectName(u"Button1"_s);
    topRow->addWidget(new QLabel(u"نوع بليت"_s, top));
    topRow->addWidget(kindFilterBox);
    topRow->addWidget(kindNameBox);
    topRow->addSpacing(16);
    topRow->addWidget(new QLabel(u"صاحب امتياز"_s, top));
    topRow->addWidget(holderFilterBox);
    topRow->addWidget(holderNameBox);
    topRow->addSpacing(16);
    topRow->addWidget(showGapsButton);
    topRow->addStretch(1);

    // What "missing" means here, for whoever reads the list.
    meaningLabel = new QLabel(
        u"شماره مفقود: شماره اي از يک نوع بليت که ميان دو رديف دريافتي از يک صاحب امتياز "
        u"است و هيچ بليتي با آن شماره در موجودي ثبت نشده است؛ شماره هايي که از صاحب امتياز "
        u"ديگري از همان نوع دريافت شده اند مفقود نيستند و در فهرست نمي آيند."_s,
        this);
    meaningLabel->setObjectName(u"meaninglabel"_s);
    meaningLabel->setWordWrap(true);

    gapGrid = makeGrid(this, u"DBGrid1"_s, Selection::SingleRow, RowColours{});
    setGridColour(gapGrid, stripedrows::evenColour);
    // The first string of a column is the field's name. openGaps and gapPicked look up gapsize,
    // Tkind, gapfirst and gaplast by the same names, so a renamed field has to change there too.
    showRows(gapGrid, gaps,
             {{u"Tkind"_s, u"نوع"_s, 60, true},
              {u"kindname"_s, u"نام نوع بليت"_s, 170, false},
              {u"Tickercode"_s, u"صاحب امتياز"_s, 80, true},
              {u"holdername"_s, u"نام صاحب امتياز"_s, 170, false},
              {u"gapfirst"_s, u"از شماره"_s, 150, true},
              {u"gaplast"_s, u"تا شماره"_s, 150, true},
              {u"gapsize"_s, u"تعداد"_s, 90, true}});

    auto *middle = new QFrame(this);
    middle->setFrameShape(QFrame::StyledPanel);
    auto *rangeRow = new QHBoxLayout(middle);
    rangeKindBox = codeBox(u"edit2"_s, middle);
    rangeFirstBox = serialBox(u"edit3"_s, u"ازشماره"_s, middle);
    rangeLastBox = serialBox(u"edit4"_s, u"تاشماره"_s, middle);
    countButton = new QPushButton(u"وضعيت رديف"_s, middle);
    countButton->setObjectName(u"Button2"_s);
    rangeRow->addWidget(new QLabel(u"رديف: نوع"_s, middle));
    rangeRow->addWidget(rangeKindBox);
    rangeRow->addSpacing(12);
    rangeRow->addWidget(new QLabel(u"ازشماره"_s, middle));
    rangeRow->addWidget(rangeFirstBox);
    rangeRow->addSpacing(12);
    rangeRow->addWidget(new QLabel(u"تاشماره"_s, middle));
    rangeRow->addWidget(rangeLastBox);
    rangeRow->addSpacing(12);
    rangeRow->addWidget(countButton);
    rangeRow->addStretch(1);

    figureGrid = makeGrid(this, u"DBGrid2"_s, Selection::SingleRow, RowColours{});
    setGridColour(figureGrid, stripedrows::evenColour);
    showRows(figureGrid, figures,
             {{u"placename"_s, u"وضعيت"_s, 170, false},
              {u"agency"_s, u"آژانس"_s, 70, true},
              {u"agencyname"_s, u"نام آژانس"_s, 200, false},
              {u"tickets"_s, u"تعداد"_s, 100, true}});

    auto *bottom = new QHBoxLayout;
    totalLabel = new QLabel(this);
    totalLabel->setObjectName(u"totallabel"_s);
    printButton = new QPushButton(u"چاپ"_s, this);
    printButton->setObjectName(u"Button3"_s);
    bottom->addWidget(totalLabel, 1);
    bottom->addWidget(printButton);
    // In a dialog an auto-default button answers Enter. Switched off, so that Enter does not press
    // a button besides what keyPreview starts.
    for (QPushButton *b : {showGapsButton, countButton, printButton})
        b->setAutoDefault(false);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(top);
    layout->addWidget(meaningLabel);
    // Spare height is shared 3 to 2 between the grids: of 500 spare pixels about 300 go to the
    // gaps and 200 to the figures.
    layout->addWidget(gapGrid, 3);
    layout->addWidget(middle);
    layout->addWidget(figureGrid, 2);
    layout->addLayout(bottom);
    layout->addWidget(statusBar);

    connect(showGapsButton, &QPushButton::clicked, this,
            [this] { guarded([this] { openGaps(); }); });
    connect(countButton, &QPushButton::clicked, this,
            [this] { guarded([this] { countRange(); }); });
    connect(printButton, &QPushButton::clicked, this,
            [this] { guarded([this] { printReport(); }); });
    // Moving to another gap is enough to count it; no button is needed.
    connect(gaps, &TRowSource::currentChanged, this, [this] { gapPicked(); });
    // textChanged also comes for text set by code, not just for typing, so the name beside the
    // code follows either way.
    connect(kindFilterBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { kindNameBox->setText(m_context.partyName(text)); });
    });
    connect(holderFilterBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { holderNameBox->setText(m_context.partyName(text)); });
    });
    watchKeys();
    designScreenSize(QSize(1100, 690));
}

TTickmissingform::~TTickmissingform() = default;

void TTickmissingform::openGaps()
{
    // Trimmed, so a box holding only spaces counts as empty.
    openSerialGaps(*gaps, kindFilterBox->text().trimmed(), holderFilterBox->text().trimmed());
    qint64 missing = 0;
    // Looked up once for the whole loop. Two gaps of 3 and 10 numbers are reported as 2 gaps and
    // 13 numbers.
    const int size = gaps->fieldIndex(u"gapsize"_s);
    for (int row = 0; row < gaps->recordCount(); ++row)
        missing += gaps->value(row, size).toLongLong();
    showStatusText(this, u"%1 فاصله، %2 شماره دريافت نشده"_s.arg(countText(gaps->recordCount()),
                                                                 countText(missing)));
}

void TTickmissingform::countRange()
{
    SerialRange range;
    try {
        // Throws for boxes that do not form a range; its text is what the user sees. The return
        // comes before the query, so the figures and the total of the last count stay.
        range = readSerialRange(rangeKindBox->text(), rangeFirstBox->text(), rangeLastBox->text());
    } catch (const std::invalid_argument &e) {
        MessageDlg(QString::fromStdString(e.what()), mtError, {mbOK}, 0, mbOK);
        return;
    }
    openRangeFigures(*figures, range, m_context.session().companycode);
    qint64 total = 0;
    const int tickets = figures->fieldIndex(u"tickets"_s);
    for (int row = 0; row < figures->recordCount(); ++row)
        total += figures->value(row, tickets).toLongLong();
    // Each arg call fills the lowest marker still left, so the calls have to follow the order sum,
    // first, last, length. The sum of the rows stands beside the range's length for comparison.
    totalLabel->setText(u"جمع: %1 شماره از رديف %2 تا %3 (طول رديف %4)"_s.arg(total)
                            .arg(range.first)
                            .arg(range.last)
                            .arg(range.size()));
}

void TTickmissingform::gapPicked()
{
    // There is nothing to copy while the list is closed or has no current row. m_filling turns
    // away a call that arrives while the boxes are being filled.
    if (m_filling || !gaps->active() || gaps->recNo() < 1)
        return;
    m_filling = true;
    rangeKindBox->setText(gaps->fieldByName(u"Tkind"_s).toString());
    rangeFirstBox->setText(gaps->fieldByName(u"gapfirst"_s).toString());
    rangeLastBox->setText(gaps->fieldByName(u"gaplast"_s).toString());
    m_filling = false;
    // Counted only when all three boxes hold the new gap; earlier, a new first serial would be
    // paired with the old last one.
    guarded([this] { countRange(); });
}

void TTickmissingform::printReport()
{
    // Keeps its default value when no figures are open or the boxes cannot be read.
    SerialRange range;
    if (figures->active()) {
        try {
            range =
                readSerialRange(rangeKindBox->text(), rangeFirstBox->text(), rangeLastBox->text());
        } catch (const std::invalid_argument &) {
            // The boxes were changed since the count and no longer form a range. The figures are
            // closed without a message and the report is filled with the gaps and the default
            // range.
            figures->close();
        }
    }
    TReport report;
    try {
        // Filling and preview share one try, so a ReportError from either ends in the same
        // message.
        fillMissingReport(report, *gaps, *figures, range, m_context.session().apppath,
                          m_context.session().companyname, m_context.today());
        ShowReport(report, this);
    } catch (const ReportError &e) {
        ShowMessage(e.message());
    }
}

void TTickmissingform::formShow()
{
    setWindowTitle(m_context.caption(u"گزارش شماره هاي مفقود"_s));
    // Uses whatever the filter boxes hold, so a window shown again keeps its filter.
    guarded([this] { openGaps(); });
}

void TTickmissingform::closeEvent(QCloseEvent *event)
{
    // Both lists are closed before the base class handles the event; formShow reads the gaps
    // again.
    gaps->close();
    figures->close();
    QDialog::closeEvent(event);
}

bool TTickmissingform::keyPreview(QObject *watched, QKeyEvent *key)
{
    // Return is the main key, Enter the one on the number pad. False leaves other keys to their
    // usual handling.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter in a filter box lists the gaps; in a range box counts the range.
    if (watched == kindFilterBox || watched == holderFilterBox) {
        guarded([this] { openGaps(); });
        return true;
    }
    if (watched == rangeKindBox || watched == rangeFirstBox || watched == rangeLastBox) {
        guarded([this] { countRange(); });
        return true;
    }
    return false;
}
