#include "reports/Ticklowstocku.h"

#include "base/datau.h"
#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "export/exportmenu.h"
#include "locale/FarDialogs.h"
#include "widgets/dialogprompt.h"
#include "widgets/numberbox.h"
#include "widgets/statustext.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TTicklowstockform *Ticklowstockform = nullptr;

namespace {

QLineEdit *numberBox(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(u"00000000"_s) + 16);
    e->setAlignment(Qt::AlignCenter);
    // Digits only, Persian and pasted ones too, as every number box takes them.
    new NumberBox(e, u"حد"_s, 7);
    return e;
}

QString thresholdText(const std::optional<int> &threshold)
{
    return threshold ? QString::number(*threshold) : QString();
}

} // namespace

TTicklowstockform::TTicklowstockform(QWidget *owner, bool warnedOnly) : TListWindow(owner)
{
    Ticklowstockform = this;
    setObjectName(u"Ticklowstockform"_s);
    setSizeGripEnabled(true);
    DataSet1 = new TDataSet(DataMod ? DataMod->MainConnection : nullptr, this);
    DataSet1->setObjectName(u"DataSet1"_s);

    auto *top = new QHBoxLayout;
    CheckBox1 = new QCheckBox(u"فقط آژانس هاي با هشدار کمبود موجودي"_s, this);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    CheckBox1->setChecked(warnedOnly);
    edit1 = numberBox(u"edit1"_s, this);
    Button1 = new QPushButton(u"ثبت حد پيش فرض"_s, this);
    Button1->setObjectName(u"Button1"_s);
    top->addWidget(CheckBox1);
    top->addStretch(1);
    top->addWidget(new QLabel(u"حد هشدار پيش فرض براي همه آژانس ها"_s, this));
    top->addWidget(edit1);
    top->addWidget(Button1);

    DBGrid1 = makeGrid(this, u"DBGrid1"_s, Selection::SingleRow, RowColours{});
    setGridColour(DBGrid1, stripedrows::evenColour);
    DataSet1->openRows(
        {u"custcode"_s, u"custname"_s, u"remaining"_s, u"own"_s, u"applied"_s, u"warned"_s}, {});
    showRows(DBGrid1, DataSet1,
             {{u"custcode"_s, u"آژانس"_s, 70, true},
              {u"custname"_s, u"نام آژانس"_s, 240, false},
              {u"remaining"_s, u"مانده"_s, 90, true},
              {u"own"_s, u"حد هشدار آژانس"_s, 110, true},
              {u"applied"_s, u"حد هشدار جاري"_s, 110, true},
              {u"warned"_s, u"هشدار"_s, 60, true}});
    offerExport(DBGrid1);

    auto *bottom = new QHBoxLayout;
    edit2 = new QLineEdit(this);
    edit2->setObjectName(u"edit2"_s);
    edit2->setMaxLength(5);
    edit2->setFixedWidth(edit2->fontMetrics().horizontalAdvance(u"WWWWW"_s) + 16);
    edit3 = new QLineEdit(this);
    edit3->setObjectName(u"edit3"_s);
    edit3->setReadOnly(true);
    edit3->setFocusPolicy(Qt::NoFocus);
    edit3->setFixedWidth(edit3->fontMetrics().averageCharWidth() * 30);
    edit4 = numberBox(u"edit4"_s, this);
    Button2 = new QPushButton(u"ثبت حد آژانس"_s, this);
    Button2->setObjectName(u"Button2"_s);
    bottom->addWidget(new QLabel(u"آژانس"_s, this));
    bottom->addWidget(edit2);
    bottom->addWidget(edit3);
    bottom->addSpacing(12);
    bottom->addWidget(new QLabel(u"حد هشدار (خالي: حد پيش فرض)"_s, this));
    bottom->addWidget(edit4);
    bottom->addWidget(Button2);
    bottom->addStretch(1);
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);

    StatusBar1 = makeStatusBar(this, u"StatusBar1"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
    layout->addWidget(StatusBar1);

    connect(CheckBox1, &QCheckBox::toggled, this, [this] { guarded([this] { openlist(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { saveDefault(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { saveThreshold(); }); });
    connect(DataSet1, &TRowSource::currentChanged, this, [this] { picked(); });
    connect(edit2, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            edit2->setText(upper);
            return;
        }
        guarded([this, &upper] { edit3->setText(custcodename(upper)); });
    });
    watchKeys();
    designScreenSize(QSize(900, 620));
}

TTicklowstockform::~TTicklowstockform()
{
    if (Ticklowstockform == this)
        Ticklowstockform = nullptr;
}

void TTicklowstockform::formShow()
{
    setWindowTitle(formcaption(u"هشدار کمبود موجودي آژانس ها"_s));
    // Only a user who may send tickets sets thresholds.
    const bool maySet = trueuser(u"Tick"_s, 2);
    for (QWidget *w : std::initializer_list<QWidget *>{edit1, Button1, edit2, edit4, Button2})
        w->setEnabled(maySet);
    guarded([this] { openlist(); });
}

void TTicklowstockform::openlist()
{
    TConnection *connection = DataMod->MainConnection;
    QList<AgencyThreshold> list = readThresholds(connection);
    const int warned = int(std::count_if(list.cbegin(), list.cend(),
                                         [](const AgencyThreshold &a) { return a.warned(); }));
    if (CheckBox1->isChecked())
        list.removeIf([](const AgencyThreshold &a) { return !a.warned(); });
    QList<QVariantList> rows;
    for (const AgencyThreshold &a : std::as_const(list))
        rows.append({a.code, a.name, a.remaining, thresholdText(a.own), thresholdText(a.applied),
                     a.warned() ? u"*"_s : QString()});
    DataSet1->openRows(
        {u"custcode"_s, u"custname"_s, u"remaining"_s, u"own"_s, u"applied"_s, u"warned"_s}, rows);
    edit1->setText(thresholdText(defaultThreshold(connection)));
    showStatusText(this, u"%1 آژانس با هشدار کمبود موجودي"_s.arg(countText(warned)));
}

void TTicklowstockform::picked()
{
    if (!DataSet1->active() || DataSet1->recNo() < 1)
        return;
    edit2->setText(DataSet1->fieldByName(u"custcode"_s).toString());
    edit4->setText(DataSet1->fieldByName(u"own"_s).toString());
}

void TTicklowstockform::store(const QString &code, const QString &text)
{
    std::optional<int> threshold;
    if (!text.trimmed().isEmpty()) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (!ok) {
            MessageDlg(u"حد هشدار بايد عددي از ۰ تا %1 باشد"_s.arg(kMaxThreshold), mtError, {mbOK},
                       0, mbOK);
            return;
        }
        threshold = value;
    }
    const QString refusal = setThreshold(DataMod->MainConnection, code, threshold);
    if (!refusal.isEmpty()) {
        MessageDlg(refusal, mtError, {mbOK}, 0, mbOK);
        return;
    }
    openlist();
    DataSet1->locate(u"custcode"_s, code, {});
}

void TTicklowstockform::saveDefault()
{
    store(QString(), edit1->text());
}

void TTicklowstockform::saveThreshold()
{
    const QString code = edit2->text().trimmed();
    if (code.isEmpty()) {
        MessageDlg(u"کد آژانس را وارد کنيد"_s, mtError, {mbOK}, 0, mbOK);
        edit2->setFocus();
        return;
    }
    store(code, edit4->text());
}

bool TTicklowstockform::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (watched == edit1) {
        guarded([this] { saveDefault(); });
        return true;
    }
    if (watched == edit2) {
        edit4->setFocus();
        return true;
    }
    if (watched == edit4) {
        guarded([this] { saveThreshold(); });
        return true;
    }
    return false;
}
