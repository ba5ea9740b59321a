/*
 * Lists the agencies with their remaining tickets and warning thresholds, and lets a user with the
 * right change an agency's own threshold or the default one. Moving in the list copies the current
 * agency into the edit boxes, and both save buttons, like Enter in the threshold boxes, lead to
 * store(). A successful save reads the whole list again, as the thresholds in force and the
 * warnings may change with it.
 */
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

// No threshold becomes an empty text while 0 becomes "0", so unset and zero stay apart on screen;
// store() reads an empty box back as no threshold.
QString thresholdText(const std::optional<int> &threshold)
{
    return threshold ? QString::number(*threshold) : QString();
}

} // namespace

TTicklowstockform::TTicklowstockform(const WindowContext &context, QWidget *owner, bool warnedOnly)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"Ticklowstockform"_s);
    setSizeGripEnabled(true);
    agencies = new TDataSet(m_context.connection(), this);
    agencies->setObjectName(u"DataSet1"_s);

    auto *top = new QHBoxLayout;
    warnedOnlyBox = new QCheckBox(u"فقط آژانس هاي با هشدار کمبود موجودي"_s, this);
    warnedOnlyBox->setObjectName(u"CheckBox1"_s);
    // Set before toggled is connected below, so the starting state does not read the list;
    // formShow does the first read.
    warnedOnlyBox->setChecked(warnedOnly);
    defaultThresholdBox = numberBox(u"edit1"_s, this);
    saveDefaultButton = new QPushButton(u"ثبت حد پيش فرض"_s, this);
    saveDefaultButton->setObjectName(u"Button1"_s);
    top->addWidget(warnedOnlyBox);
    top->addStretch(1);
    top->addWidget(new QLabel(u"حد هشدار پيش فرض براي همه آژانس ها"_s, this));
    top->addWidget(defaultThresholdBox);
    top->addWidget(saveDefaultButton);

    agencyGrid = makeGrid(this, u"DBGrid1"_s, Selection::SingleRow, RowColours{});
    setGridColour(agencyGrid, stripedrows::evenColour);
    agencies->openRows(
        {u"custcode"_s, u"custname"_s, u"remaining"_s, u"own"_s, u"applied"_s, u"warned"_s}, {});
    showRows(agencyGrid, agencies,
             {{u"custcode"_s, u"آژانس"_s, 70, true},
              {u"custname"_s, u"نام آژانس"_s, 240, false},
              {u"remaining"_s, u"مانده"_s, 90, true},
              {u"own"_s, u"حد هشدار آژانس"_s, 110, true},
              {u"applied"_s, u"حد هشدار جاري"_s, 110, true},
              {u"warned"_s, u"هشدار"_s, 60, true}});
    offerExport(agencyGrid);

    auto *bottom = new QHBoxLayout;
    agencyCodeBox = new QLineEdit(this);
    agencyCodeBox->setObjectName(u"edit2"_s);
    agencyCodeBox->setMaxLength(5);
    agencyCodeBox->setFixedWidth(agencyCodeBox->fontMetrics().horizontalAdvance(u"WWWWW"_s) + 16);
    agencyNameBox = new QLineEdit(this);
    agencyNameBox->setObjectName(u"edit3"_s);
    agencyNameBox->setReadOnly(true);
    agencyNameBox->setFocusPolicy(Qt::NoFocus);
    agencyNameBox->setFixedWidth(agencyNameBox->fontMetrics().averageCharWidth() * 30);
    agencyThresholdBox = numberBox(u"edit4"_s, this);
    saveThresholdButton = new QPushButton(u"ثبت حد آژانس"_s, this);
    saveThresholdButton->setObjectName(u"Button2"_s);
    bottom->addWidget(new QLabel(u"آژانس"_s, this));
    bottom->addWidget(agencyCodeBox);
    bottom->addWidget(agencyNameBox);
    bottom->addSpacing(12);
    bottom->addWidget(new QLabel(u"حد هشدار (خالي: حد پيش فرض)"_s, this));
    bottom->addWidget(agencyThresholdBox);
    bottom->addWidget(saveThresholdButton);
    bottom->addStretch(1);
    // Enter in a dialog would press an auto-default button; here keyPreview decides what Enter
    // does in each box.
    for (QPushButton *b : {saveDefaultButton, saveThresholdButton})
        b->setAutoDefault(false);

    statusBar = makeStatusBar(this, u"StatusBar1"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(top);
    layout->addWidget(agencyGrid, 1);
    layout->addLayout(bottom);
    layout->addWidget(statusBar);

    connect(warnedOnlyBox, &QCheckBox::toggled, this, [this] { guarded([this] { openList(); }); });
    connect(saveDefaultButton, &QPushButton::clicked, this,
            [this] { guarded([this] { saveDefault(); }); });
    connect(saveThresholdButton, &QPushButton::clicked, this,
            [this] { guarded([this] { saveThreshold(); }); });
    connect(agencies, &TRowSource::currentChanged, this, [this] { picked(); });
    // setText emits textChanged again, so lower-case input such as "ab" takes two passes: the
    // first only puts "AB" in the box and returns, the second finds nothing to change and looks up
    // the name. Codes set by picked() come this way too, so the name follows them as well.
    connect(agencyCodeBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            agencyCodeBox->setText(upper);
            return;
        }
        guarded([this, &upper] { agencyNameBox->setText(m_context.partyName(upper)); });
    });
    watchKeys();
    designScreenSize(QSize(900, 620));
}

TTicklowstockform::~TTicklowstockform() = default;

void TTicklowstockform::formShow()
{
    setWindowTitle(m_context.caption(u"هشدار کمبود موجودي آژانس ها"_s));
    // Only a user who may send tickets sets thresholds.
    const bool maySet = m_context.hasRight(u"Tick"_s, 2);
    // The tick box is left out, so a user without the right can still filter and read the list.
    for (QWidget *w :
         std::initializer_list<QWidget *>{defaultThresholdBox, saveDefaultButton, agencyCodeBox,
                                          agencyThresholdBox, saveThresholdButton})
        w->setEnabled(maySet);
    guarded([this] { openList(); });
}

void TTicklowstockform::openList()
{
    TConnection *connection = m_context.connection();
    QList<AgencyThreshold> list = readThresholds(connection);
    // Counted before the filter: with 40 agencies and 3 of them warned, the status bar says 3
    // whether the list shows 3 rows or 40.
    const int warned = int(std::count_if(list.cbegin(), list.cend(),
                                         [](const AgencyThreshold &a) { return a.warned(); }));
    if (warnedOnlyBox->isChecked())
        list.removeIf([](const AgencyThreshold &a) { return !a.warned(); });
    QList<QVariantList> rows;
    for (const AgencyThreshold &a : std::as_const(list))
        rows.append({a.code, a.name, a.remaining, thresholdText(a.own), thresholdText(a.applied),
                     a.warned() ? u"*"_s : QString()});
    agencies->openRows(
        {u"custcode"_s, u"custname"_s, u"remaining"_s, u"own"_s, u"applied"_s, u"warned"_s}, rows);
    defaultThresholdBox->setText(thresholdText(defaultThreshold(connection)));
    showStatusText(this, u"%1 آژانس با هشدار کمبود موجودي"_s.arg(countText(warned)));
}

// Copies the current agency into the edit boxes. The threshold box gets the agency's own figure,
// not the one in force, so it is empty for an agency without its own.
void TTicklowstockform::picked()
{
    if (!agencies->active() || agencies->recNo() < 1)
        return;
    agencyCodeBox->setText(agencies->fieldByName(u"custcode"_s).toString());
    agencyThresholdBox->setText(agencies->fieldByName(u"own"_s).toString());
}

// Stores one threshold: the agency's with this code or, as saveDefault uses it, the default when
// the code is empty. Blank text goes on as no value, which differs from 0; text that does not
// convert to an int stops here with a message. A refusal by setThreshold comes back as text, and
// the list is then not read again, so the boxes keep what was typed.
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
    const QString refusal =
        setThreshold(m_context.connection(), m_context.session(), code, threshold);
    if (!refusal.isEmpty()) {
        MessageDlg(refusal, mtError, {mbOK}, 0, mbOK);
        return;
    }
    // The rows are replaced, so the cursor has to be put back on the saved agency. With the tick
    // box on, an agency that is no longer warned has left the list and has no row to return to.
    openList();
    agencies->locate(u"custcode"_s, code, {});
}

void TTicklowstockform::saveDefault()
{
    store(QString(), defaultThresholdBox->text());
}

void TTicklowstockform::saveThreshold()
{
    const QString code = agencyCodeBox->text().trimmed();
    // An empty code must not reach store(), where it would mean the default threshold.
    if (code.isEmpty()) {
        MessageDlg(u"کد آژانس را وارد کنيد"_s, mtError, {mbOK}, 0, mbOK);
        agencyCodeBox->setFocus();
        return;
    }
    store(code, agencyThresholdBox->text());
}

// Enter leads through the boxes: from the agency code to its threshold, and from either threshold
// box to its save. True is returned just for the keys acted on here; the rest give false.
bool TTicklowstockform::keyPreview(QObject *watched, QKeyEvent *key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (watched == defaultThresholdBox) {
        guarded([this] { saveDefault(); });
        return true;
    }
    if (watched == agencyCodeBox) {
        agencyThresholdBox->setFocus();
        return true;
    }
    if (watched == agencyThresholdBox) {
        guarded([this] { saveThreshold(); });
        return true;
    }
    return false;
}
