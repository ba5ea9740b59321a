#pragma once

#include "base/progress.h"

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// The pieces the stock's entry forms share: the date box, number boxes, code boxes, the busy
// cursor, a control disabled while it works, and the progress bar of a long write.

// The busy cursor for the length of one operation, restored on every way out.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor() { release(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
    void release();

private:
    bool m_active = true;
};

// A control disabled while an operation runs and enabled again however it ends.
class DisabledWhile
{
public:
    explicit DisabledWhile(QWidget *widget);
    ~DisabledWhile();
    DisabledWhile(const DisabledWhile &) = delete;
    DisabledWhile &operator=(const DisabledWhile &) = delete;

private:
    QWidget *m_widget;
};

namespace formboxes {

// A framed panel named `name` that holds a group of the form's controls.
QFrame *makePanel(const QString &name, QWidget *parent);
// A form's button bar, and a button added to it (after those added before); Enter presses a
// button only when it has the focus, and the focused one is framed so the keyboard flow can be
// followed.
QFrame *makeButtonBar(const QString &name, QWidget *parent);
QPushButton *addButton(QFrame *bar, const QString &text, const QString &name);
// A line edit named `name`.
QLineEdit *makeBox(const QString &name, QWidget *parent);
// A centred caption above a box.
QLabel *caption(const QString &text, QWidget *parent);

// A serial, count or number as typed; a text that is no integer throws std::invalid_argument
// with "ورودي صحيح نيست" (shown by the handler's guard), it is never guessed.
qint64 numberOf(const QString &text);

// A Persian date box: ten places "yyyy/mm/dd", unfilled places read as blanks (an empty box
// reads "    /  /  "), digits left to right, as wide as a date.
QLineEdit *makeDateBox(const QString &name, QWidget *parent);
// Up and Down in a date box: one day forward or back; a box without a date is left alone.
void stepDateBox(QLineEdit *box, bool forward);

// A code box: typed in upper case, at most five characters.
void makeCodeBox(QLineEdit *edit);

// The progress of a long write in a progress bar: shown with its maximum, moved, hidden.
ProgressSink progressOf(QProgressBar *bar);

} // namespace formboxes
