/*
 * Checks the program's message boxes, file name prompts and core questions in two ways. Some tests
 * build a dialog with CreateMessageDialog and measure it or press its keys without a modal wait.
 * Others put a callback in place with setDialogAnswerer, so that a call which would wait for a
 * user returns the callback's answer at once and its request can be compared. The callback is
 * shared by the whole process, so cleanup() empties it after every test. Results are compared as
 * numbers: 1 for OK, 2 for Cancel, 6 for Yes, 7 for No and 12 for All.
 */
#include "locale/FarDialogs.h"
#include "locale/qttranslation.h"
#include "widgets/dialogprompt.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// Makes the types known to QMetaType, so that they can be columns of test data and come back
// through QFETCH. The macro specialises a template and so has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(TMsgDlgType)
Q_DECLARE_METATYPE(TMsgDlgBtn)
Q_DECLARE_METATYPE(TMsgDlgButtons)

namespace {

using DialogPtr = std::unique_ptr<QDialog>;

// Null when no direct child of that name exists. The tests use the result unchecked, so they ask
// only for buttons they had the dialog made with.
QPushButton *button(QDialog *dialog, const QString &name)
{
    return dialog->findChild<QPushButton *>(name, Qt::FindDirectChildrenOnly);
}

// Buttons from left to right.
QList<QPushButton *> buttonsByPosition(QDialog *dialog)
{
    // findChildren follows the object tree, not the screen, hence the sort. x() counts from the
    // parent's edge, so the order means something only while the buttons share one parent.
    QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    return buttons;
}

// Answers every dialog with a fixed button and keeps what it was asked.
struct RecordingAnswerer
{
    // Every request in the order it came, so a test can count them as well as read the last one.
    // What is needed from the dialog itself is read while the callback runs and kept in the fields
    // below.
    QList<DialogRequest> requests;
    // Captions from left to right, of the latest request that carried a dialog.
    QStringList buttonCaptions;
    bool hadImage = false;
    QString windowTitle;
    // Read afresh for every request, so a test may change it between two calls without installing
    // again.
    DialogAnswer answer;

    // The callback holds a pointer to this object. Nothing may ask a question once the object has
    // gone out of scope, until cleanup() has removed the callback.
    void install()
    {
        setDialogAnswerer([this](const DialogRequest &request) {
            requests.append(request);
            // A request without a dialog leaves the three dialog fields as the previous one set
            // them.
            if (request.dialog) {
                hadImage = request.dialog->findChild<QLabel *>(u"Image"_s) != nullptr;
                windowTitle = request.dialog->windowTitle();
                // Without this the captions of two dialogs would run together: a notice's single
                // OK followed by a question's No and Yes would read as three buttons.
                buttonCaptions.clear();
                for (QPushButton *b : buttonsByPosition(request.dialog))
                    buttonCaptions.append(b->text());
            }
            return answer;
        });
    }
};

} // namespace

class TestFarDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and data row, also when a check has failed and
    // returned early. Callbacks here refer to local variables of the tests, so they must not live
    // on into the next one.
    void cleanup() { setDialogAnswerer({}); }

    void keysAnswer_data();
    void keysAnswer();
    void buttonsStandInKindOrder();
    void defaultButton_data();
    void defaultButton();
    void captionAndIconPerType_data();
    void captionAndIconPerType();
    void showMessageIsPlainNotice();
    void longMessageWrapsDownwards();
    void persianMessageReadsRightToLeft();
    void ctrlCCopiesTheDialog();
    void position_data();
    void position();
    void fileNameThroughAnswerer();
    void fileFilterConversion_data();
    void fileFilterConversion();
    void promptAsksWithDialogs();
    // Stays last: slots run in the order they are declared, and this one installs a translation
    // that is not taken out again, after first checking that Qt's texts are not yet Persian.
    void qtDialogsSpeakPersian();
};

void TestFarDialogs::keysAnswer_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<TMsgDlgBtn>("defaultBtn");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("result");

    const TMsgDlgButtons noYes{mbNo, mbYes};
    // Enter presses the focused button, here the default Yes, giving 6.
    QTest::newRow("question Enter") << noYes << mbYes << int(Qt::Key_Return) << u"Yes"_s << 6;
    // Escape ignores the focus: Yes has it, yet the result is No's 7.
    QTest::newRow("question Esc") << noYes << mbYes << int(Qt::Key_Escape) << u"Yes"_s << 7;
    // The default asked for is Yes, which is not among the buttons, so the focus falls to OK. With
    // OK as the only button, Escape gives its 1 too.
    QTest::newRow("error Esc") << TMsgDlgButtons{mbOK} << mbYes << int(Qt::Key_Escape) << u"Ok"_s
                               << 1;
    QTest::newRow("error Enter") << TMsgDlgButtons{mbOK} << mbYes << int(Qt::Key_Return) << u"Ok"_s
                                 << 1;
    // All the candidates for Escape are offered together, and Cancel's 2 wins over No's 7 and OK's
    // 1.
    QTest::newRow("cancel before no and ok") << TMsgDlgButtons{mbYes, mbNo, mbOK, mbCancel} << mbYes
                                             << int(Qt::Key_Escape) << u"Yes"_s << 2;
    // Without Cancel the choice is between No and OK. No wins with 7, although OK is both listed
    // first and the default.
    QTest::newRow("no before ok") << TMsgDlgButtons{mbOK, mbNo} << mbOK << int(Qt::Key_Escape)
                                  << u"Ok"_s << 7;
}

// The real dialog, shown without a modal wait, driven by the keyboard.
void TestFarDialogs::keysAnswer()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(TMsgDlgBtn, defaultBtn);
    QFETCH(int, key);
    QFETCH(QString, focused);
    QFETCH(int, result);

    DialogPtr dialog(
        CreateMessageDialog(u"آيا اين حرکت حذف شود؟"_s, mtWarning, buttons, defaultBtn));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The dialog's own record of its focus child, which does not depend on the window system
    // having made the window active.
    QWidget *focus = dialog->focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), focused);

    QTest::keyClick(focus, Qt::Key(key));
    // keyClick delivers the key before it returns, so the dialog must have closed by now and no
    // wait is needed.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), result);
}

void TestFarDialogs::buttonsStandInKindOrder()
{
    // The kinds are passed in a different order from the one expected below, so a row laid out in
    // the caller's order would fail.
    DialogPtr dialog(CreateMessageDialog(
        u"x"_s, mtConfirmation, {mbYes, mbIgnore, mbNo, mbOK, mbHelp, mbCancel, mbAll}, mbYes));
    QStringList names;
    QStringList captions;
    for (QPushButton *b : buttonsByPosition(dialog.get())) {
        names.append(b->objectName());
        captions.append(b->text());
    }
    // The parentheses around the list keep the macro from taking the commas in the braces as
    // separators of its own arguments.
    QCOMPARE(names, (QStringList{u"Help"_s, u"All"_s, u"Cancel"_s, u"Ok"_s, u"No"_s, u"Yes"_s,
                                 u"Ignore"_s}));
    QCOMPARE(captions, (QStringList{u"راهنمايي"_s, u"همه"_s, u"انصراف"_s, u"قبول"_s, u"خير"_s,
                                    u"بلي"_s, u"چشم پوشي"_s}));

    // Equal widths, one spacing apart, none overlapping, all inside the window.
    const QList<QPushButton *> buttons = buttonsByPosition(dialog.get());
    // The dialog has not been shown yet, so these checks also require that CreateMessageDialog
    // returns with the layout finished.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QVERIFY(dialog->rect().contains(buttons.at(i)->geometry()));
        QCOMPARE(buttons.at(i)->width(), buttons.first()->width());
        QCOMPARE(buttons.at(i)->y(), buttons.first()->y());
        QVERIFY(buttons.at(i)->width() >=
                buttons.at(i)->fontMetrics().horizontalAdvance(buttons.at(i)->text()));
        // right() is x + width - 1. A button at 10 that is 75 wide ends at 84, so its neighbour
        // may start at 85 or later.
        if (i > 0)
            QVERIFY(buttons.at(i)->x() > buttons.at(i - 1)->geometry().right());
    }

    // The Help button does not close the dialog.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    button(dialog.get(), u"Help"_s)->click();
    QVERIFY(dialog->isVisible());
    button(dialog.get(), u"All"_s)->click();
    QCOMPARE(dialog->result(), 12);
}

void TestFarDialogs::defaultButton_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<TMsgDlgBtn>("defaultBtn");
    QTest::addColumn<QString>("expected"); // empty: none marked default

    QTest::newRow("question") << TMsgDlgButtons{mbNo, mbYes} << mbYes << u"Yes"_s;
    // A default that is not offered must not pass to OK, even though OK still gets the focus, as
    // keysAnswer shows.
    QTest::newRow("error, default not offered") << TMsgDlgButtons{mbOK} << mbYes << QString();
    QTest::newRow("notice") << TMsgDlgButtons{mbOK} << mbOK << u"Ok"_s;
}

void TestFarDialogs::defaultButton()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(TMsgDlgBtn, defaultBtn);
    QFETCH(QString, expected);

    DialogPtr dialog(CreateMessageDialog(u"x"_s, mtError, buttons, defaultBtn));
    // Collects every default button, so a second one fails the test as well. The dialog is not
    // shown, so the flags are read as CreateMessageDialog left them.
    QStringList defaults;
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->isDefault())
            defaults.append(b->objectName());
    QCOMPARE(defaults, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TestFarDialogs::captionAndIconPerType_data()
{
    QTest::addColumn<TMsgDlgType>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("icon");

    QTest::newRow("warning") << mtWarning << u"اخطار"_s << true;
    QTest::newRow("error") << mtError << u"خطا"_s << true;
    QTest::newRow("information") << mtInformation << u"اطلاعات"_s << true;
    QTest::newRow("confirmation") << mtConfirmation << u"سؤال"_s << true;
    // The program file's name without extension; letters after the first in lower case.
    // Persian like the others: a clerk reads no program file's name.
    QTest::newRow("custom") << mtCustom << u"انبار بليت خام"_s << false;
}

void TestFarDialogs::captionAndIconPerType()
{
    QFETCH(TMsgDlgType, type);
    QFETCH(QString, caption);
    QFETCH(bool, icon);

    DialogPtr dialog(CreateMessageDialog(u"سريال وارد شده صحيح نيست"_s, type, {mbOK}, mbOK));
    QCOMPARE(dialog->windowTitle(), caption);
    const Qt::WindowFlags flags = dialog->windowFlags();
    // This hint switches off the title bar's usual set of buttons; without it the absence of the
    // next two flags would not keep the close button and the system menu away.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));

    auto *message = dialog->findChild<QLabel *>(u"Message"_s);
    QVERIFY(message);
    QCOMPARE(message->text(), u"سريال وارد شده صحيح نيست"_s);
    QVERIFY(message->wordWrap());
    QVERIFY(dialog->rect().contains(message->geometry()));

    auto *image = dialog->findChild<QLabel *>(u"Image"_s);
    // Works both ways: the four types with an icon must have the label, and the custom type must
    // not have one.
    QCOMPARE(image != nullptr, icon);
    if (image) {
        QCOMPARE(image->size(), QSize(32, 32));
        QVERIFY(!image->pixmap().isNull());
        // Left-to-right application: the icon at the left, the text beside it.
        QVERIFY(image->geometry().right() < message->x());
    }
    QPushButton *ok = button(dialog.get(), u"Ok"_s);
    // The message and the icon are checked separately because either can be the taller of the two.
    QVERIFY(ok->y() > message->geometry().bottom());
    if (image)
        QVERIFY(ok->y() > image->geometry().bottom());
}

void TestFarDialogs::showMessageIsPlainNotice()
{
    RecordingAnswerer answerer;
    answerer.answer.modalResult = 1;
    answerer.install();

    ShowMessage(u"عمليات با موفقيت انجام شد"_s);
    QCOMPARE(answerer.requests.size(), 1);
    // Refers into the answerer's list, which the MessageDlg call further down appends to, so it
    // must not be read after that call.
    const DialogRequest &request = answerer.requests.first();
    QCOMPARE(request.kind, DialogRequest::Message);
    QCOMPARE(request.type, mtCustom);
    QCOMPARE(request.text, u"عمليات با موفقيت انجام شد"_s);
    QCOMPARE(request.caption, u"انبار بليت خام"_s);
    QCOMPARE(answerer.windowTitle, u"انبار بليت خام"_s);
    QVERIFY(!answerer.hadImage);
    QCOMPARE(answerer.buttonCaptions, QStringList{u"قبول"_s});

    // The seam hands back the answerer's button as the dialog's result.
    answerer.answer.modalResult = 7;
    QCOMPARE(MessageDlg(u"x"_s, mtWarning, {mbNo, mbYes}, 0, mbYes), 7);
    QCOMPARE(answerer.requests.last().buttons, (TMsgDlgButtons{mbNo, mbYes}));
    QCOMPARE(answerer.buttonCaptions, (QStringList{u"خير"_s, u"بلي"_s}));
}

void TestFarDialogs::longMessageWrapsDownwards()
{
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    const QString shortText = u"تعداد بيش از حد مجاز است"_s;
    QString longText;
    // Grows the text until one line of it would be about three half screens wide. With a screen of
    // 800 pixels, halfScreen is 400 and the loop stops at 1200 or more, which needs at least three
    // lines of 400.
    while (QFontMetrics(QApplication::font("QMessageBox")).horizontalAdvance(longText) <
           halfScreen * 3)
        longText += shortText + u' ';
    longText = longText.trimmed();

    DialogPtr small(CreateMessageDialog(shortText, mtError, {mbOK}, mbYes));
    DialogPtr large(CreateMessageDialog(longText, mtError, {mbOK}, mbYes));
    auto *message = large->findChild<QLabel *>(u"Message"_s);
    QVERIFY(message->width() <= halfScreen);
    // Leaves 200 pixels for the icon, the margins and the gaps beside the text.
    QVERIFY(large->width() < halfScreen + 200);
    QVERIFY(message->height() >= 3 * message->fontMetrics().height());
    // The short dialog already has room for the 32 pixel icon, so only the height beyond that is
    // added. A message 100 pixels high must make the dialog at least 68 taller.
    QVERIFY(large->height() >= small->height() + message->height() - 32);
    // Nothing of the text is cut off: the label is as tall as its wrapped text needs.
    QVERIFY(message->heightForWidth(message->width()) <= message->height());
    QVERIFY(large->rect().contains(message->geometry()));
}

void TestFarDialogs::persianMessageReadsRightToLeft()
{
    DialogPtr persian(CreateMessageDialog(u"آيا چاپ شود؟"_s, mtWarning, {mbNo, mbYes}, mbYes));
    DialogPtr latin(CreateMessageDialog(u"Access violation"_s, mtError, {mbOK}, mbYes));
    // Only the label turns with its text. The dialog itself keeps its direction, so a Persian
    // message does not mirror the icon and the buttons.
    QCOMPARE(persian->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(persian->findChild<QLabel *>(u"Message"_s)->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(latin->findChild<QLabel *>(u"Message"_s)->layoutDirection(), Qt::LeftToRight);
}

void TestFarDialogs::ctrlCCopiesTheDialog()
{
    DialogPtr dialog(CreateMessageDialog(u"x"_s, mtError, {mbOK}, mbYes));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // A known text to start from, so that both a copy that should not happen and one that fails to
    // happen show up.
    QGuiApplication::clipboard()->setText(u"before"_s);

    // Another modifier with C copies nothing.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);

    QTest::keyClick(dialog->focusWidget(), Qt::Key_C, Qt::ControlModifier);
    const QString divider = u"---------------------------"_s;
    QCOMPARE(divider.size(), 27);
    // Caption, message and button captions stand between four dividers. The button's caption is
    // followed by three spaces, and every line ends in a carriage return and a line feed, the last
    // one included.
    const QString expected = divider + u"\r\n"_s + u"خطا\r\n"_s + divider + u"\r\n"_s + u"x\r\n"_s +
                             divider + u"\r\n"_s + u"قبول   \r\n"_s + divider + u"\r\n"_s;
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QVERIFY(dialog->isVisible());
}

void TestFarDialogs::position_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("centredX");
    QTest::addColumn<bool>("centredY");

    // -1 stands for a coordinate not given, and the dialog is centred along that axis.
    QTest::newRow("centred") << -1 << -1 << true << true;
    QTest::newRow("both given") << 10 << 20 << false << false;
    // 0 is a real position, not a missing one: x stays at the screen's edge while y alone is
    // centred.
    QTest::newRow("left edge only") << 0 << -1 << false << true;
}

void TestFarDialogs::position()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, centredX);
    QFETCH(bool, centredY);

    // MessageDlgPos returns only the button, so the geometry is taken inside the callback. The
    // dialog must therefore be in place before the answerer is asked.
    QPoint pos;
    QSize size;
    setDialogAnswerer([&](const DialogRequest &request) {
        pos = request.dialog->pos();
        size = request.dialog->size();
        return DialogAnswer{1, {}};
    });
    QCOMPARE(MessageDlgPos(u"x"_s, mtInformation, {mbOK}, 0, x, y, mbOK), 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a screen that starts at 0 and is 800 wide, a dialog 200 wide belongs at (800 - 200) / 2 =
    // 300. The whole screen counts, not the area left free by panels.
    QCOMPARE(pos.x(), centredX ? screen.x() + (screen.width() - size.width()) / 2 : x);
    QCOMPARE(pos.y(), centredY ? screen.y() + (screen.height() - size.height()) / 2 : y);
}

void TestFarDialogs::fileNameThroughAnswerer()
{
    RecordingAnswerer answerer;
    answerer.answer = DialogAnswer{1, u"/tmp/chosen.LOG"_s};
    answerer.install();

    // The name goes both ways: it reaches the request as the suggestion, and the chosen name
    // replaces it only when the answer accepts.
    QString fileName = u"old.LOG"_s;
    QVERIFY(PromptForFileName(fileName, u"Logs|*.LOG"_s, u"*.LOG"_s, u"ذخيره"_s, u"/tmp/"_s, true));
    QCOMPARE(fileName, u"/tmp/chosen.LOG"_s);
    const DialogRequest &request = answerer.requests.last();
    QCOMPARE(request.kind, DialogRequest::SaveFile);
    QCOMPARE(request.caption, u"ذخيره"_s);
    // The filter arrives as the caller wrote it; its conversion for Qt is tested apart, in
    // fileFilterConversion.
    QCOMPARE(request.filter, u"Logs|*.LOG"_s);
    QCOMPARE(request.defaultExt, u"*.LOG"_s);
    QCOMPARE(request.initialDir, u"/tmp/"_s);
    QCOMPARE(request.fileName, u"old.LOG"_s);

    // A result of 0 is a cancelled prompt: the call returns false and the caller's name must stay
    // untouched. The last argument, now false, turns the request from saving into opening.
    answerer.answer = DialogAnswer{0, {}};
    fileName = u"kept"_s;
    QVERIFY(!PromptForFileName(fileName, {}, {}, u"t"_s, {}, false));
    QCOMPARE(fileName, u"kept"_s);
    QCOMPARE(answerer.requests.last().kind, DialogRequest::OpenFile);
}

void TestFarDialogs::fileFilterConversion_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    // The pattern already in the label is not repeated, and *.* becomes *, because Qt's *.* would
    // want a dot in the name.
    QTest::newRow("error log") << u"Error Log Files (*.LOG)|*.LOG|Any File (*.*)|*.*"_s
                               << u"Error Log Files (*.LOG);;Any File (*)"_s;
    QTest::newRow("empty") << QString() << u"All files (*)"_s;
    QTest::newRow("several patterns") << u"Text|*.txt;*.csv"_s << u"Text (*.txt *.csv)"_s;
    // The label promises one pattern and the filter holds another. The filter's own is kept and
    // the label's is dropped.
    QTest::newRow("pattern decides") << u"Reports (*.fr3)|*.xhtml"_s << u"Reports (*.xhtml)"_s;
}

void TestFarDialogs::fileFilterConversion()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(qtFileFilter(filter), expected);
}

// The core's questions: only Yes goes on; errors are one OK button with no default.
void TestFarDialogs::promptAsksWithDialogs()
{
    RecordingAnswerer answerer;
    answerer.install();
    DialogPrompt prompt;

    answerer.answer.modalResult = 6;
    QVERIFY(prompt.ask(u"آيا حذف شود؟"_s));
    answerer.answer.modalResult = 7;
    QVERIFY(!prompt.ask(u"آيا حذف شود؟"_s));
    QCOMPARE(answerer.requests.last().type, mtWarning);
    QCOMPARE(answerer.requests.last().buttons, (TMsgDlgButtons{mbNo, mbYes}));

    // The answer is still No's 7 from above; an error and a notice are judged here by their
    // requests alone.
    prompt.error(u"ورودي صحيح نيست"_s);
    QCOMPARE(answerer.requests.last().type, mtError);
    QCOMPARE(answerer.requests.last().buttons, TMsgDlgButtons{mbOK});
    prompt.notice(u"ثبت شد"_s);
    QCOMPARE(answerer.requests.last().type, mtCustom);
    // Two questions, one error and one notice, so none of them asked twice.
    QCOMPARE(answerer.requests.size(), 4);
}

// Qt's own dialogs (the file dialog the program's save and open go through) in Persian once
// the program has installed Qt's translation.
void TestFarDialogs::qtDialogsSpeakPersian()
{
    // One letter of the Arabic script, which Persian is written in, is enough. Mixed texts
    // therefore pass.
    const auto persian = [](const QString &text) {
        return std::any_of(text.cbegin(), text.cend(),
                           [](QChar c) { return c.script() == QChar::Script_Arabic; });
    };
    QFileDialog before;
    // A native dialog has no Qt widgets inside, and the label looked for next would not exist.
    before.setOption(QFileDialog::DontUseNativeDialog);
    const auto *label = before.findChild<QLabel *>(u"fileNameLabel"_s);
    QVERIFY(label);
    QVERIFY(!persian(label->text()));

    QVERIFY(installQtTranslation());
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    label = dialog.findChild<QLabel *>(u"fileNameLabel"_s);
    QVERIFY(label);
    QVERIFY2(persian(label->text()), qPrintable(label->text()));
    QVERIFY2(persian(dialog.windowTitle()), qPrintable(dialog.windowTitle()));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestFarDialogs)
#include "tst_fardialogs.moc"
