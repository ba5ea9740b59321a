#include "app/Errors.h"

#include "base/datau.h"
#include "base/inifile.h"
#include "locale/FarDialogs.h"
#include "widgets/dialogprompt.h"
#include "widgets/screenfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextOption>
#include <QVBoxLayout>
#include <exception>

using namespace Qt::StringLiterals;

Terrorsform *errorsform = nullptr;

namespace {

QPlainTextEdit *makeMemo(QWidget *parent, const QString &name, Qt::LayoutDirection direction)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::ClickFocus);
    memo->setLayoutDirection(direction);
    QTextOption option = memo->document()->defaultTextOption();
    option.setTextDirection(direction);
    // A plain-text memo takes the alignment as it stands: left is left even in a
    // right-to-left line, so the Persian list is aligned on the right in so many words.
    option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    memo->document()->setDefaultTextOption(option);
    return memo;
}

QStringList memoLines(const QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QString configFile()
{
    return cur.apppath + u"Config.ini"_s;
}

} // namespace

Terrorsform::Terrorsform(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"errorsform"_s);
    errorsform = this;
    setWindowTitle(u" خطا"_s);
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(u"Tahoma"_s, 9));
    // No title-bar buttons: only "خروج" or Esc close the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMouseTracking(true);

    GroupBox_English = new QGroupBox(u" توضيحات لاتين "_s, this);
    GroupBox_English->setObjectName(u"GroupBox_English"_s);
    GroupBox_English->setMouseTracking(true);
    Memo_English = makeMemo(GroupBox_English, u"Memo_English"_s, Qt::LeftToRight);
    (new QVBoxLayout(GroupBox_English))->addWidget(Memo_English);

    GroupBox1 = new QGroupBox(u" توضيحات فارسي "_s, this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    GroupBox1->setMouseTracking(true);
    Memo_Farsi = makeMemo(GroupBox1, u"Memo_Farsi"_s, Qt::RightToLeft);
    (new QVBoxLayout(GroupBox1))->addWidget(Memo_Farsi);

    BitBtnSave = new QPushButton(u"ذخيره خطا"_s, this);
    BitBtnSave->setObjectName(u"BitBtnSave"_s);
    BitBtnSave->setToolTip(u"ذخيره خطاي مورد نظر"_s);
    BitBtnSave->setFocusPolicy(Qt::ClickFocus);
    BitBtnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    BitBtnExit = new QPushButton(u"خروج"_s, this);
    BitBtnExit->setObjectName(u"BitBtnExit"_s);
    BitBtnExit->setToolTip(u"خروج از فرم خطا"_s);
    BitBtnExit->setFocusPolicy(Qt::ClickFocus);
    BitBtnExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    CheckBox_Auto_SaveErrors = new QCheckBox(u"ذخيره خودکار خطاها"_s, this);
    CheckBox_Auto_SaveErrors->setObjectName(u"CheckBox_Auto_SaveErrors"_s);
    CheckBox_Auto_SaveErrors->setFocusPolicy(Qt::ClickFocus);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(BitBtnExit);
    buttons->addStretch(1);
    buttons->addWidget(CheckBox_Auto_SaveErrors);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox_English, 1);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);

    for (QObject *watched : {static_cast<QObject *>(this), static_cast<QObject *>(GroupBox_English),
                             static_cast<QObject *>(GroupBox1)})
        watched->installEventFilter(this);

    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(BitBtnSave); });
    connect(BitBtnExit, &QPushButton::clicked, this, &Terrorsform::BitBtnExitClick);
    connect(CheckBox_Auto_SaveErrors, &QCheckBox::toggled, this,
            &Terrorsform::CheckBox_Auto_SaveErrorsClick);

    setFixedSize(560, 420);
    // Centred in the work area, with its title bar.
    fitToScreen(this, size(), false);
}

Terrorsform::~Terrorsform()
{
    if (errorsform == this)
        errorsform = nullptr;
}

void Terrorsform::setReport(const ErrorReport &report)
{
    Memo_English->setPlainText(report.english.join(u'\n'));
    Memo_Farsi->setPlainText(report.persian.join(u'\n'));
}

ErrorReport Terrorsform::report() const
{
    return ErrorReport{memoLines(Memo_English), memoLines(Memo_Farsi)};
}

void Terrorsform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Terrorsform::FormShow()
{
    const bool autoSave = TIniFile(configFile()).ReadBool(u"Options"_s, u"AutoSaveError"_s, false);
    {
        // Setting the box from the file is not a change by the user; nothing to write back.
        const QSignalBlocker blocker(CheckBox_Auto_SaveErrors);
        CheckBox_Auto_SaveErrors->setChecked(autoSave);
    }
    BitBtnSave->setFocus(Qt::OtherFocusReason);
    if (CheckBox_Auto_SaveErrors->isChecked())
        BitBtnSaveClick(CheckBox_Auto_SaveErrors);
}

void Terrorsform::BitBtnSaveClick(QObject *Sender)
{
    QString fileName;
    if (Sender == CheckBox_Auto_SaveErrors) {
        fileName = cur.apppath + u"Errors.Log"_s;
    } else if (!PromptForFileName(fileName, u"Error Log Files (*.LOG)|*.LOG|Any File (*.*)|*.*"_s,
                                  u"*.LOG"_s, u"ذخيره"_s, cur.apppath, true)) {
        return;
    }
    try {
        saveErrorLogEntry(fileName, report());
    } catch (const std::exception &e) {
        showExceptionMessage(QString::fromUtf8(e.what()));
    }
}

void Terrorsform::BitBtnExitClick()
{
    QDialog::reject();
}

void Terrorsform::reject()
{
    BitBtnExitClick();
}

void Terrorsform::CheckBox_Auto_SaveErrorsClick()
{
    TIniFile ini(configFile());
    if (!ini.WriteString(u"Options"_s, u"AutoSaveError"_s,
                         CheckBox_Auto_SaveErrors->isChecked() ? u"1"_s : u"0"_s))
        showExceptionMessage(u"نوشتن در فايل \"%1\" ممکن نيست"_s.arg(ini.fileName()));
}

void Terrorsform::FormMouseMove()
{
    // The failing operation may have left the busy cursor set.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool Terrorsform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove)
        FormMouseMove();
    return QDialog::eventFilter(watched, event);
}

void showErrorWindow(const ErrorReport &report)
{
    auto *form = new Terrorsform(QApplication::activeWindow());
    form->setReport(report);
    if (hasDialogAnswerer()) {
        form->FormShow();
        DialogRequest request;
        request.kind = DialogRequest::Message;
        request.type = mtError;
        request.caption = form->windowTitle();
        request.text = (report.english + report.persian).join(u'\n');
        request.dialog = form;
        answerDialog(request);
    } else {
        form->exec();
    }
    delete form;
}

void installErrorWindow()
{
    setErrorReportHandler(&showErrorWindow);
    setErrorListFailureHandler(&showExceptionMessage);
}
