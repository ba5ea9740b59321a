/*
 * Builds and runs the program's message boxes and file prompts, with Persian captions and numeric
 * modal results. The message entry points narrow down to MessageDlgPosHelp, which has
 * CreateMessageDialog measure and place a TMessageForm, then runs it and frees it.
 * PromptForFileName does the same job around a QFileDialog, converting the caller's filter with
 * qtFileFilter. Both first check the one shared answerer slot: when a function is installed there,
 * it supplies the result and no window is shown. Button tables and cached widths are indexed by
 * the numeric value of TMsgDlgBtn, so that enum and the tables must change together.
 */
#include "locale/FarDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <array>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The number of TMsgDlgBtn values, mbHelp (0) to mbIgnore (10). It sizes the caption table and the
// width cache and bounds the loop in orderedButtons, so a new button kind has to raise it.
constexpr int kButtonKinds = 11;

struct ButtonKind
{
    QString name;
    QString caption;
    // What the dialog returns when the button is pressed; 0 marks a button that leaves the dialog
    // open.
    int modalResult;
};

// Looks a kind up by its enum value, so the rows must stand in the order of TMsgDlgBtn: mbCancel
// is 4 and finds the fifth row, result 2. A value outside the table makes at() throw
// std::out_of_range.
const ButtonKind &buttonKind(TMsgDlgBtn btn)
{
    static const std::array<ButtonKind, kButtonKinds> kinds = {{
        {u"Help"_s, u"راهنمايي"_s, 0},
        {u"All"_s, u"همه"_s, 12},
        {u"NoToAll"_s, u"خير براي همه"_s, 13},
        {u"YesToAll"_s, u"بله براي همه"_s, 14},
        {u"Cancel"_s, u"انصراف"_s, 2},
        {u"Ok"_s, u"قبول"_s, 1},
        {u"No"_s, u"خير"_s, 7},
        {u"Yes"_s, u"بلي"_s, 6},
        {u"Abort"_s, u"لغو"_s, 3},
        {u"Retry"_s, u"سعي مجدد"_s, 4},
        {u"Ignore"_s, u"چشم پوشي"_s, 5},
    }};
    return kinds.at(static_cast<std::size_t>(btn));
}

// The window title for a dialog type; mtCustom has no word of its own and falls through to the
// application title.
QString typeCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return u"اخطار"_s;
    case mtError:
        return u"خطا"_s;
    case mtInformation:
        return u"اطلاعات"_s;
    case mtConfirmation:
        return u"سؤال"_s;
    case mtCustom:
        break;
    }
    return applicationTitle();
}

bool typeHasIcon(TMsgDlgType type)
{
    return type != mtCustom;
}

// CreateMessageDialog asks for an icon only when typeHasIcon agrees, so mtCustom shares the
// question mark here merely to complete the switch.
QStyle::StandardPixmap typeIcon(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case mtConfirmation:
    case mtCustom:
        break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// a*b/c rounded to the nearest integer, halves away from zero: the layout units scale with the
// dialog font's average letter so the dialog keeps its proportions under any font.
int mulDiv(int a, int b, int c)
{
    // The product is widened before multiplying so it cannot overflow int. Doubling numerator and
    // divisor then rounds without fractions: 50*7/4 gives (700 + 4) / 8 = 88 for 87.5. The sign is
    // put back last, so -87.5 becomes -88. c must not be zero.
    const long long num = static_cast<long long>(a) * b;
    const long long q = (2 * std::llabs(num) + std::llabs(c)) / (2 * std::llabs(c));
    return static_cast<int>(((num < 0) != (c < 0)) ? -q : q);
}

// Caption widths of the button kinds, measured once per run (0: not measured yet).
std::array<int, kButtonKinds> ButtonWidths{};

// The one slot shared by the answerer functions at the end of the file. As a local static it is
// created on first use, so it can be set during start-up whatever the initialisation order.
DialogAnswerer &installedAnswerer()
{
    static DialogAnswerer answerer;
    return answerer;
}

// The full area of the screen holding the active window, else of the primary screen; the fixed
// 1024x768 keeps the layout arithmetic working when there is no screen at all.
QRect screenGeometry()
{
    QScreen *screen = nullptr;
    if (QWidget *active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The set of requested kinds, in the order of TMsgDlgBtn, each once.
QList<TMsgDlgBtn> orderedButtons(const TMsgDlgButtons &buttons)
{
    QList<TMsgDlgBtn> result;
    // Walking the enum rather than the list gives the order and drops repeats: {mbYes, mbNo,
    // mbYes} comes out as mbNo, mbYes. Values outside the enum are dropped too, which keeps the
    // later table lookups in range.
    for (int i = 0; i < kButtonKinds; ++i) {
        const auto btn = static_cast<TMsgDlgBtn>(i);
        if (buttons.contains(btn))
            result.append(btn);
    }
    return result;
}

// The message window itself. CreateMessageDialog fills in the label and button pointers; the
// widgets are children of the form and are deleted with it.
class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *parent = nullptr) : QDialog(parent) {}

    int HelpContext = 0;
    QString HelpFile;
    QLabel *Message = nullptr;
    QList<QPushButton *> Buttons; // in placement order
    // The button whose result Esc gives; null when none of Cancel, No and OK is offered.
    QPushButton *CancelButton = nullptr;

    // The dialog as plain text for the clipboard: title, message and button captions between
    // dashed lines, with CRLF line ends. Shortcut marks are stripped from a copy of each caption,
    // leaving the buttons untouched.
    QString GetFormText() const
    {
        const QString divider(27, u'-');
        QString captions;
        for (const QPushButton *button : Buttons)
            captions += QString(button->text()).remove(u'&') + u"   "_s;
        const QString crlf = u"\r\n"_s;
        return divider + crlf + windowTitle() + crlf + divider + crlf +
               (Message ? Message->text() : QString()) + crlf + divider + crlf + captions + crlf +
               divider + crlf;
    }

    void WriteToClipBoard(const QString &text)
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        clipboard->setText(text, QClipboard::Clipboard);
    }

    void HelpButtonClick()
    {
        // The program ships no help file; the Help button only keeps the dialog open, as it
        // never closes it.
    }

    // With {mbYes, mbNo}, Esc returns 7, the result of No. With {mbAbort, mbRetry, mbIgnore} there
    // is no cancel button, so the base class closes the dialog with 0.
    void reject() override
    {
        // Esc and closing through the window manager answer as the cancel button would.
        if (CancelButton)
            done(CancelButton->property("modalResult").toInt());
        else
            QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override { CustomKeyDown(event); }

private:
    void CustomKeyDown(QKeyEvent *event)
    {
        // The modifiers must be exactly Ctrl. Other keys go on to QDialog, which is what keeps
        // Enter and Esc working.
        if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
            QApplication::beep();
            WriteToClipBoard(GetFormText());
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

} // namespace

QString applicationTitle()
{
    // Every box a clerk reads is titled in Persian, a plain notice too: the program's name, not
    // its file's.
    return u"انبار بليت خام"_s;
}

// Turns "Logs (*.log)|*.log;*.txt" into "Logs (*.log *.txt)", with ";;" between entries. An empty
// filter offers all files.
QString qtFileFilter(const QString &filter)
{
    const QString source = filter.isEmpty() ? u"All files (*.*)|*.*"_s : filter;
    const QStringList parts = source.split(u'|');
    static const QRegularExpression trailingPatterns(u"\\s*\\([^()]*\\)\\s*$"_s);
    QStringList filters;
    // The parts come in pairs of description and pattern; a last description without a pattern is
    // given "*".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        QStringList patterns;
        const QString patternText = i + 1 < parts.size() ? parts.at(i + 1) : u"*"_s;
        for (QString pattern : patternText.split(u';', Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            // "*.*" means every file on Windows; here it would miss names without a dot.
            if (pattern == u"*.*")
                pattern = u"*"_s;
            if (!pattern.isEmpty())
                patterns.append(pattern);
        }
        if (patterns.isEmpty())
            patterns.append(u"*"_s);
        // QFileDialog takes the patterns from the last parenthesised group of the text, so
        // the description's own group is replaced by the patterns actually filtered.
        description.remove(trailingPatterns);
        // An entry needs some visible text, so a missing description is replaced by its patterns:
        // "|*.csv" becomes "*.csv (*.csv)".
        if (description.isEmpty())
            description = patterns.join(u' ');
        filters.append(description + u" ("_s + patterns.join(u' ') + u')');
    }
    return filters.join(u";;"_s);
}

// Measures text and buttons first, then places everything at fixed pixel positions without a
// layout manager, so any change to a size must be carried into the client size and the positions
// below.
QDialog *CreateMessageDialog(const QString &Msg, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons,
                             TMsgDlgBtn DefultBtn)
{
    auto *form = new TMessageForm();
    // The caller reads the result after the dialog has closed and deletes it itself, so closing
    // must not free it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->setFont(QApplication::font("QMessageBox"));
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    // No system menu and no close box: the dialog closes through its buttons (or Esc).
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    const QFontMetrics fm(form->font());
    const QString letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s;
    // The average letter width in pixels over the 52 letters. Horizontal measures are counted in
    // quarters of it and vertical ones in eighths of the font height: with cx 7 and cy 16 the
    // margins are 14 and 16 and a button is at least 88 by 28.
    const int cx = fm.horizontalAdvance(letters) / 52;
    const int cy = fm.height();
    const int horzMargin = mulDiv(8, cx, 4);
    const int vertMargin = mulDiv(8, cy, 8);
    const int horzSpacing = mulDiv(10, cx, 4);
    const int vertSpacing = mulDiv(10, cy, 8);
    const int buttonHeight = mulDiv(14, cy, 8);
    const int buttonSpacing = mulDiv(4, cx, 4);

    const QList<TMsgDlgBtn> kinds = orderedButtons(Buttons);
    int buttonWidth = mulDiv(50, cx, 4);
    for (TMsgDlgBtn btn : kinds) {
        // A reference into the cache, so the measured width is kept for later dialogs. The 8 added
        // pixels leave room around the caption; all buttons of a dialog then take the widest
        // value.
        int &known = ButtonWidths.at(static_cast<std::size_t>(btn));
        if (known == 0)
            known = fm.boundingRect(QRect(), Qt::AlignLeft | Qt::TextSingleLine,
                                    buttonKind(btn).caption)
                        .width() +
                    8;
        buttonWidth = std::max(buttonWidth, known);
    }

    // A Persian message is read right to left inside its label even though the dialog itself
    // keeps the application's left-to-right direction.
    const bool rtlText = form->layoutDirection() == Qt::RightToLeft || Msg.isRightToLeft();
    // The text must be measured with the same wrapping and direction the label uses further down,
    // or the reserved rectangle would not fit what is drawn. Lines wrap at half the screen width.
    const int textFlags = Qt::TextWordWrap | Qt::TextExpandTabs |
                          (rtlText ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    const QRect screen = screenGeometry();
    const QRect textRect = fm.boundingRect(QRect(0, 0, screen.width() / 2, 0), textFlags, Msg);
    const bool hasIcon = typeHasIcon(DlgType);
    // With the measures above, a text 200 wide beside an icon needs 200 + 18 + 32 = 250. Two
    // buttons need 2*88 + 7 = 183, so the text decides and the client width is 250 + 2*14 = 278.
    const int iconTextWidth = textRect.width() + (hasIcon ? horzSpacing + 32 : 0);
    const int iconTextHeight = hasIcon ? std::max(textRect.height(), 32) : textRect.height();

    const int n = static_cast<int>(kinds.size());
    const int buttonGroupWidth = n * buttonWidth + std::max(0, n - 1) * buttonSpacing;
    const int clientWidth = std::max(iconTextWidth, buttonGroupWidth) + horzMargin * 2;
    const int clientHeight = iconTextHeight + buttonHeight + vertSpacing + vertMargin * 2;
    form->setFixedSize(clientWidth, clientHeight);
    form->move(screen.x() + (screen.width() - clientWidth) / 2,
               screen.y() + (screen.height() - clientHeight) / 2);

    form->setWindowTitle(typeCaption(DlgType));
    const bool mirrored = form->layoutDirection() == Qt::RightToLeft;

    if (hasIcon) {
        auto *image = new QLabel(form);
        image->setObjectName(u"Image"_s);
        image->setPixmap(
            form->style()->standardIcon(typeIcon(DlgType), nullptr, form).pixmap(32, 32));
        image->setGeometry(mirrored ? clientWidth - horzMargin - 32 : horzMargin, vertMargin, 32,
                           32);
    }

    auto *message = new QLabel(form);
    message->setObjectName(u"Message"_s);
    // Plain text shows markup characters in a message as they are, in keeping with the
    // measurement, which also treats the message as plain.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setLayoutDirection(rtlText ? Qt::RightToLeft : Qt::LeftToRight);
    message->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    message->setText(Msg);
    // What remains of the row left of the text, plus the margin: 250 - 200 + 14 = 64. In a
    // mirrored dialog this is reflected to 278 - 64 - 200 = 14, and the icon stands at 232 on the
    // right.
    int labelLeft = iconTextWidth - textRect.width() + horzMargin;
    if (mirrored)
        labelLeft = clientWidth - labelLeft - textRect.width();
    message->setGeometry(labelLeft, vertMargin, textRect.width(), textRect.height());
    form->Message = message;

    const bool defaultOffered = kinds.contains(DefultBtn);
    // Esc prefers Cancel, then No, then OK. If the chosen kind is not among the buttons, the loop
    // below finds no match and CancelButton stays null.
    TMsgDlgBtn cancelKind = mbOK;
    if (kinds.contains(mbCancel))
        cancelKind = mbCancel;
    else if (kinds.contains(mbNo))
        cancelKind = mbNo;

    QPushButton *defaultButton = nullptr;
    int x = (clientWidth - buttonGroupWidth) / 2;
    const int y = iconTextHeight + vertMargin + vertSpacing;
    for (TMsgDlgBtn btn : kinds) {
        const ButtonKind &kind = buttonKind(btn);
        auto *button = new QPushButton(kind.caption, form);
        button->setObjectName(kind.name);
        // reject() reads this property back, so it must hold the same number the click handler
        // passes to done().
        button->setProperty("modalResult", kind.modalResult);
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        if (defaultOffered && btn == DefultBtn) {
            button->setDefault(true);
            defaultButton = button;
        }
        if (btn == cancelKind)
            form->CancelButton = button;
        // The pointer clears itself when the form is deleted, so the handler never touches a form
        // that is gone.
        QPointer<TMessageForm> owner(form);
        const int result = kind.modalResult;
        QObject::connect(button, &QPushButton::clicked, form, [owner, result] {
            if (!owner)
                return;
            if (result == 0)
                owner->HelpButtonClick();
            else
                owner->done(result);
        });
        form->Buttons.append(button);
    }

    // The default button comes first in the tab order and holds the focus when the dialog
    // opens; without one, the first button does.
    QList<QPushButton *> tabOrder = form->Buttons;
    if (defaultButton) {
        tabOrder.removeOne(defaultButton);
        tabOrder.prepend(defaultButton);
    }
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    if (!tabOrder.isEmpty())
        tabOrder.first()->setFocus(Qt::OtherFocusReason);

    return form;
}

// The other message functions end here. It returns the modal result of the button pressed, or 0
// when the dialog is dismissed with no cancel button to stand for it.
int MessageDlgPosHelp(const QString &Msg, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons,
                      int HelpCtx, int X, int Y, const QString &HelpFileName, TMsgDlgBtn DefultBtn)
{
    QDialog *dialog = CreateMessageDialog(Msg, DlgType, Buttons, DefultBtn);
    // The cast holds because CreateMessageDialog always builds a TMessageForm.
    auto *form = static_cast<TMessageForm *>(dialog);
    form->HelpContext = HelpCtx;
    form->HelpFile = HelpFileName;
    QPoint pos = form->pos();
    // A negative coordinate keeps the centred position on that axis alone: X = 100, Y = -1 moves
    // the dialog sideways and leaves its height on the screen.
    if (X >= 0)
        pos.setX(X);
    if (Y >= 0)
        pos.setY(Y);
    form->move(pos);

    int result = 0;
    if (hasDialogAnswerer()) {
        DialogRequest request;
        request.kind = DialogRequest::Message;
        request.type = DlgType;
        request.caption = form->windowTitle();
        request.text = Msg;
        request.buttons = orderedButtons(Buttons);
        // The form is fully built but not shown, and is deleted right after the answer, so an
        // answerer must not keep this pointer.
        request.dialog = form;
        result = answerDialog(request).modalResult;
    } else {
        result = form->exec();
    }
    delete form;
    return result;
}

int MessageDlgPos(const QString &Msg, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons,
                  int HelpCtx, int X, int Y, TMsgDlgBtn DefultBtn)
{
    return MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, X, Y, QString(), DefultBtn);
}

int MessageDlg(const QString &Msg, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons, int HelpCtx,
               TMsgDlgBtn DefultBtn)
{
    return MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, -1, -1, QString(), DefultBtn);
}

// A notice with a single OK button, no icon and the application title; the result is dropped
// because there is nothing to choose.
void ShowMessagePos(const QString &Msg, int X, int Y)
{
    MessageDlgPos(Msg, mtCustom, {mbOK}, 0, X, Y, mbOK);
}

void ShowMessage(const QString &Msg)
{
    ShowMessagePos(Msg, -1, -1);
}

// AFileName is both the suggested name and the result. It is changed only when true is returned,
// so after a cancel the caller still has its old name.
bool PromptForFileName(QString &AFileName, const QString &AFilter, const QString &ADefaultExt,
                       const QString &ATitle, const QString &AInitialDir, bool SaveDialog)
{
    if (hasDialogAnswerer()) {
        DialogRequest request;
        request.kind = SaveDialog ? DialogRequest::SaveFile : DialogRequest::OpenFile;
        request.caption = ATitle;
        // The filter is passed as the caller wrote it; the conversion for Qt happens only for the
        // real dialog.
        request.filter = AFilter;
        request.defaultExt = ADefaultExt;
        request.initialDir = AInitialDir;
        request.fileName = AFileName;
        const DialogAnswer answer = answerDialog(request);
        // An answer counts as a choice only with both a nonzero result and a file name, so a
        // default DialogAnswer means cancelled.
        if (answer.modalResult == 0 || answer.fileName.isEmpty())
            return false;
        AFileName = answer.fileName;
        return true;
    }

    QFileDialog dialog(QApplication::activeWindow(), ATitle, AInitialDir, qtFileFilter(AFilter));
    dialog.setAcceptMode(SaveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening requires an existing file.
    dialog.setFileMode(SaveDialog ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Callers write the extension as "LOG", ".LOG" or "*.LOG"; the dialog wants the bare one.
    QString suffix = ADefaultExt;
    // Strips leading stars and dots in any mix, so "*.LOG" and ".LOG" both end as "LOG"; an empty
    // extension stays empty.
    while (suffix.startsWith(u'*') || suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!AFileName.isEmpty())
        dialog.selectFile(AFileName);
    dialog.setSizeGripEnabled(true);

    // Centred across the active window's monitor, a third of the free height from its top.
    dialog.adjustSize();
    const QRect screen = screenGeometry();
    const QSize size = dialog.frameGeometry().size();
    // On a screen 1080 high, a dialog 480 high starts at (1080 - 480) / 3 = 200. For a dialog
    // taller than the screen, max() holds the offset at 0 so its top stays visible.
    dialog.move(screen.x() + (screen.width() - size.width()) / 2,
                screen.y() + std::max(0, screen.height() - size.height()) / 3);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    AFileName = chosen.first();
    return true;
}

// Replaces whatever was installed before; there is one slot for the whole program, so a test that
// sets it should clear it again with an empty function.
void setDialogAnswerer(DialogAnswerer answerer)
{
    installedAnswerer() = std::move(answerer);
}

bool hasDialogAnswerer()
{
    return static_cast<bool>(installedAnswerer());
}

DialogAnswer answerDialog(const DialogRequest &request)
{
    const DialogAnswerer &answerer = installedAnswerer();
    // Calling an empty std::function would throw, so without an answerer the reply is the default
    // one: result 0 and no file name. Callers that need to tell this from a real cancel ask
    // hasDialogAnswerer() first.
    if (!answerer)
        return {};
    return answerer(request);
}

#include "FarDialogs.moc"
