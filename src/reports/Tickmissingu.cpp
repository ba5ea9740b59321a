#include "reports/Tickmissingu.h"

#include "base/datau.h"
#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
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

TTickmissingform *Tickmissingform = nullptr;

namespace {

class UpperCase : public QValidator
{
public:
    using QValidator::QValidator;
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
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(widest) + 16);
    return e;
}

QLineEdit *codeBox(const QString &name, QWidget *parent)
{
    QLineEdit *e = box(name, parent, u"WWWWW"_s);
    e->setMaxLength(5);
    e->setValidator(new UpperCase(e));
    return e;
}

QLineEdit *serialBox(const QString &name, const QString &caption, QWidget *parent)
{
    QLineEdit *e = box(name, parent, u"0000000000000000000"_s);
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
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(e->fontMetrics().averageCharWidth() * 26);
    return e;
}

} // namespace

TTickmissingform::TTickmissingform(QWidget *owner) : TListWindow(owner)
{
    Tickmissingform = this;
    setObjectName(u"Tickmissingform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    TConnection *connection = DataMod ? DataMod->MainConnection : nullptr;
    DataSet1 = new TDataSet(connection, this);
    DataSet1->setObjectName(u"DataSet1"_s);
    DataSet2 = new TDataSet(connection, this);
    DataSet2->setObjectName(u"DataSet2"_s);

    auto *top = new QFrame(this);
    top->setFrameShape(QFrame::StyledPanel);
    auto *topRow = new QHBoxLayout(top);
    edit1 = codeBox(u"edit1"_s, top);
    edit5 = nameBox(u"edit5"_s, top);
    edit6 = codeBox(u"edit6"_s, top);
    edit8 = nameBox(u"edit8"_s, top);
    Button1 = new QPushButton(u"نمايش شماره هاي مفقود"_s, top);
    Button1->setObjectName(u"Button1"_s);
    topRow->addWidget(new QLabel(u"نوع بليت"_s, top));
    topRow->addWidget(edit1);
    topRow->addWidget(edit5);
    topRow->addSpacing(16);
    topRow->addWidget(new QLabel(u"صاحب امتياز"_s, top));
    topRow->addWidget(edit6);
    topRow->addWidget(edit8);
    topRow->addSpacing(16);
    topRow->addWidget(Button1);
    topRow->addStretch(1);

    // What "missing" means here, for whoever reads the list.
    meaninglabel = new QLabel(
        u"شماره مفقود: شماره اي از يک نوع بليت که ميان دو رديف دريافتي از يک صاحب امتياز "
        u"است و هيچ بليتي با آن شماره در موجودي ثبت نشده است؛ شماره هايي که از صاحب امتياز "
        u"ديگري از همان نوع دريافت شده اند مفقود نيستند و در فهرست نمي آيند."_s,
        this);
    meaninglabel->setObjectName(u"meaninglabel"_s);
    meaninglabel->setWordWrap(true);

    DBGrid1 = makeGrid(this, u"DBGrid1"_s, Selection::SingleRow, RowColours{});
    setGridColour(DBGrid1, stripedrows::evenColour);
    showRows(DBGrid1, DataSet1,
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
    edit2 = codeBox(u"edit2"_s, middle);
    edit3 = serialBox(u"edit3"_s, u"ازشماره"_s, middle);
    edit4 = serialBox(u"edit4"_s, u"تاشماره"_s, middle);
    Button2 = new QPushButton(u"وضعيت رديف"_s, middle);
    Button2->setObjectName(u"Button2"_s);
    rangeRow->addWidget(new QLabel(u"رديف: نوع"_s, middle));
    rangeRow->addWidget(edit2);
    rangeRow->addSpacing(12);
    rangeRow->addWidget(new QLabel(u"ازشماره"_s, middle));
    rangeRow->addWidget(edit3);
    rangeRow->addSpacing(12);
    rangeRow->addWidget(new QLabel(u"تاشماره"_s, middle));
    rangeRow->addWidget(edit4);
    rangeRow->addSpacing(12);
    rangeRow->addWidget(Button2);
    rangeRow->addStretch(1);

    DBGrid2 = makeGrid(this, u"DBGrid2"_s, Selection::SingleRow, RowColours{});
    setGridColour(DBGrid2, stripedrows::evenColour);
    showRows(DBGrid2, DataSet2,
             {{u"placename"_s, u"وضعيت"_s, 170, false},
              {u"agency"_s, u"آژانس"_s, 70, true},
              {u"agencyname"_s, u"نام آژانس"_s, 200, false},
              {u"tickets"_s, u"تعداد"_s, 100, true}});

    auto *bottom = new QHBoxLayout;
    totallabel = new QLabel(this);
    totallabel->setObjectName(u"totallabel"_s);
    Button3 = new QPushButton(u"چاپ"_s, this);
    Button3->setObjectName(u"Button3"_s);
    bottom->addWidget(totallabel, 1);
    bottom->addWidget(Button3);
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setAutoDefault(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(top);
    layout->addWidget(meaninglabel);
    layout->addWidget(DBGrid1, 3);
    layout->addWidget(middle);
    layout->addWidget(DBGrid2, 2);
    layout->addLayout(bottom);
    layout->addWidget(StatusBar1);

    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { opengaps(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { countrange(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { printreport(); }); });
    connect(DataSet1, &TRowSource::currentChanged, this, [this] { gapPicked(); });
    connect(edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { edit5->setText(custcodename(text)); });
    });
    connect(edit6, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { edit8->setText(custcodename(text)); });
    });
    watchKeys();
    designScreenSize(QSize(1100, 690));
}

TTickmissingform::~TTickmissingform()
{
    if (Tickmissingform == this)
        Tickmissingform = nullptr;
}

void TTickmissingform::opengaps()
{
    openSerialGaps(*DataSet1, edit1->text().trimmed(), edit6->text().trimmed());
    qint64 missing = 0;
    const int size = DataSet1->fieldIndex(u"gapsize"_s);
    for (int row = 0; row < DataSet1->recordCount(); ++row)
        missing += DataSet1->value(row, size).toLongLong();
    showStatusText(this, u"%1 فاصله، %2 شماره دريافت نشده"_s.arg(countText(DataSet1->recordCount()),
                                                                 countText(missing)));
}

void TTickmissingform::countrange()
{
    SerialRange range;
    try {
        range = readSerialRange(edit2->text(), edit3->text(), edit4->text());
    } catch (const std::invalid_argument &e) {
        MessageDlg(QString::fromStdString(e.what()), mtError, {mbOK}, 0, mbOK);
        return;
    }
    openRangeFigures(*DataSet2, range, cur.companycode);
    qint64 total = 0;
    const int tickets = DataSet2->fieldIndex(u"tickets"_s);
    for (int row = 0; row < DataSet2->recordCount(); ++row)
        total += DataSet2->value(row, tickets).toLongLong();
    totallabel->setText(u"جمع: %1 شماره از رديف %2 تا %3 (طول رديف %4)"_s.arg(total)
                            .arg(range.first)
                            .arg(range.last)
                            .arg(range.size()));
}

void TTickmissingform::gapPicked()
{
    if (m_filling || !DataSet1->active() || DataSet1->recNo() < 1)
        return;
    m_filling = true;
    edit2->setText(DataSet1->fieldByName(u"Tkind"_s).toString());
    edit3->setText(DataSet1->fieldByName(u"gapfirst"_s).toString());
    edit4->setText(DataSet1->fieldByName(u"gaplast"_s).toString());
    m_filling = false;
    guarded([this] { countrange(); });
}

void TTickmissingform::printreport()
{
    SerialRange range;
    if (DataSet2->active()) {
        try {
            range = readSerialRange(edit2->text(), edit3->text(), edit4->text());
        } catch (const std::invalid_argument &) {
            DataSet2->close();
        }
    }
    TReport report;
    try {
        fillMissingReport(report, *DataSet1, *DataSet2, range, cur.apppath, cur.companyname,
                          curdate());
        ShowReport(report, this);
    } catch (const ReportError &e) {
        ShowMessage(e.message());
    }
}

void TTickmissingform::formShow()
{
    setWindowTitle(formcaption(u"گزارش شماره هاي مفقود"_s));
    guarded([this] { opengaps(); });
}

void TTickmissingform::closeEvent(QCloseEvent *event)
{
    DataSet1->close();
    DataSet2->close();
    QDialog::closeEvent(event);
}

bool TTickmissingform::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter in a filter box lists the gaps; in a range box counts the range.
    if (watched == edit1 || watched == edit6) {
        guarded([this] { opengaps(); });
        return true;
    }
    if (watched == edit2 || watched == edit3 || watched == edit4) {
        guarded([this] { countrange(); });
        return true;
    }
    return false;
}
