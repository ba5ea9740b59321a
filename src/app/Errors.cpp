/*
 * Shows one failed database operation's messages, English above Persian, in a modal window and can
 * write them to a log file. showErrorWindow builds the form, fills the memos and only then runs
 * it, because the first show may already log what the memos hold. The memos are the sole store of
 * the report: setReport writes them and report reads them back for saving. The automatic logging
 * choice lives in "Config.ini", so it carries over from one window to the next although each
 * window is destroyed on closing. installErrorWindow must run before errors reach this window.
 */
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
    // defaultTextOption returns a copy, so the direction and alignment take effect only once it is
    // set back.
    memo->document()->setDefaultTextOption(option);
    return memo;
}

// An empty memo gives an empty list, where split alone would give one empty line. Entries are told
// apart only by line breaks: a single entry "a\nb" put in by setReport comes back as two, "a" and
// "b".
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
    setWindowTitle(u" خطا"_s);
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(u"Tahoma"_s, 9));
    // No title-bar buttons: only "خروج" or Esc close the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Without tracking, move events arrive only while a mouse button is held, and mouseMoved would
    // not run on a plain move. The two group boxes need it for themselves, as they cover most of
    // the window.
    setMouseTracking(true);

    englishGroup = new QGroupBox(u" توضيحات لاتين "_s, this);
    englishGroup->setObjectName(u"GroupBox_English"_s);
    englishGroup->setMouseTracking(true);
    englishMemo = makeMemo(englishGroup, u"Memo_English"_s, Qt::LeftToRight);
    (new QVBoxLayout(englishGroup))->addWidget(englishMemo);

    persianGroup = new QGroupBox(u" توضيحات فارسي "_s, this);
    persianGroup->setObjectName(u"GroupBox1"_s);
    persianGroup->setMouseTracking(true);
    persianMemo = makeMemo(persianGroup, u"Memo_Farsi"_s, Qt::RightToLeft);
    (new QVBoxLayout(persianGroup))->addWidget(persianMemo);

    saveButton = new QPushButton(u"ذخيره خطا"_s, this);
    saveButton->setObjectName(u"BitBtnSave"_s);
    saveButton->setToolTip(u"ذخيره خطاي مورد نظر"_s);
    saveButton->setFocusPolicy(Qt::ClickFocus);
    saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    exitButton = new QPushButton(u"خروج"_s, this);
    exitButton->setObjectName(u"BitBtnExit"_s);
    exitButton->setToolTip(u"خروج از فرم خطا"_s);
    exitButton->setFocusPolicy(Qt::ClickFocus);
    exitButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    autoSaveBox = new QCheckBox(u"ذخيره خودکار خطاها"_s, this);
    autoSaveBox->setObjectName(u"CheckBox_Auto_SaveErrors"_s);
    autoSaveBox->setFocusPolicy(Qt::ClickFocus);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(exitButton);
    buttons->addStretch(1);
    buttons->addWidget(autoSaveBox);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(englishGroup, 1);
    layout->addWidget(persianGroup, 1);
    layout->addLayout(buttons);

    // The form filters its own events as well as those of the group boxes, so one eventFilter sees
    // the moves over all three.
    for (QObject *watched : {static_cast<QObject *>(this), static_cast<QObject *>(englishGroup),
                             static_cast<QObject *>(persianGroup)})
        watched->installEventFilter(this);

    connect(saveButton, &QPushButton::clicked, this, [this] { saveReport(saveButton); });
    connect(exitButton, &QPushButton::clicked, this, &Terrorsform::exitWindow);
    connect(autoSaveBox, &QCheckBox::toggled, this, &Terrorsform::autoSaveToggled);

    setFixedSize(560, 420);
    // Centred in the work area, with its title bar.
    fitToScreen(this, size(), false);
}

Terrorsform::~Terrorsform() = default;

// Must be called before the window is shown: with automatic saving on, firstShow logs whatever the
// memos hold at that moment.
void Terrorsform::setReport(const ErrorReport &report)
{
    englishMemo->setPlainText(report.english.join(u'\n'));
    persianMemo->setPlainText(report.persian.join(u'\n'));
}

ErrorReport Terrorsform::report() const
{
    return ErrorReport{memoLines(englishMemo), memoLines(persianMemo)};
}

void Terrorsform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for instance on restoring the window;
    // it must not log the same report again.
    if (!event->spontaneous())
        firstShow();
}

void Terrorsform::firstShow()
{
    // A missing file or key counts as off, so nothing is logged until the user asks for it.
    const bool autoSave = TIniFile(configFile()).ReadBool(u"Options"_s, u"AutoSaveError"_s, false);
    {
        // Setting the box from the file is not a change by the user; nothing to write back.
        const QSignalBlocker blocker(autoSaveBox);
        autoSaveBox->setChecked(autoSave);
    }
    saveButton->setFocus(Qt::OtherFocusReason);
    if (autoSaveBox->isChecked())
        saveReport(autoSaveBox);
}

void Terrorsform::saveReport(QObject *from)
{
    QString fileName;
    // The automatic save uses a fixed file in the program folder and asks nothing; otherwise the
    // user picks the file, and cancelling the prompt saves nothing.
    if (from == autoSaveBox) {
        fileName = cur.apppath + u"Errors.Log"_s;
    } else if (!PromptForFileName(fileName, u"Error Log Files (*.LOG)|*.LOG|Any File (*.*)|*.*"_s,
                                  u"*.LOG"_s, u"ذخيره"_s, cur.apppath, true)) {
        return;
    }
    // A file that cannot be written ends in a message here, since an exception must not leave a
    // slot or the show event.
    try {
        saveErrorLogEntry(fileName, report());
    } catch (const std::exception &e) {
        showExceptionMessage(QString::fromUtf8(e.what()));
    }
}

void Terrorsform::exitWindow()
{
    // Names the base class on purpose: the overridden reject calls exitWindow, so a plain reject()
    // here would recurse without end.
    QDialog::reject();
}

void Terrorsform::reject()
{
    exitWindow();
}

// Stores the choice only; the report on display is not logged by ticking the box. It is written as
// "1" or "0", which firstShow reads back with ReadBool.
void Terrorsform::autoSaveToggled()
{
    TIniFile ini(configFile());
    if (!ini.WriteString(u"Options"_s, u"AutoSaveError"_s,
                         autoSaveBox->isChecked() ? u"1"_s : u"0"_s))
        showExceptionMessage(u"نوشتن در فايل \"%1\" ممکن نيست"_s.arg(ini.fileName()));
}

// Override cursors form a stack and each restore takes off one, so two nested busy cursors need
// two rounds before the normal cursor is back.
void Terrorsform::mouseMoved()
{
    // The failing operation may have left the busy cursor set.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool Terrorsform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove)
        mouseMoved();
    // The move is only observed, never swallowed, so normal handling goes on.
    return QDialog::eventFilter(watched, event);
}

void showErrorWindow(const ErrorReport &report)
{
    auto *form = new Terrorsform(QApplication::activeWindow());
    form->setReport(report);
    if (hasDialogAnswerer()) {
        // An answerer takes the place of exec, so the first-show work, automatic logging included,
        // is started by hand.
        form->firstShow();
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
    // The form is on the heap with the active window as parent; without this delete it would stay
    // until that window is destroyed.
    delete form;
}

void installErrorWindow()
{
    setErrorReportHandler(&showErrorWindow);
    setErrorListFailureHandler(&showExceptionMessage);
}
