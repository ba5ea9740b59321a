/*
 * Builds the controls that entry forms share and gives them their typing rules. The two guard
 * classes undo their effect in their destructors, so an early return or an exception restores the
 * cursor and the control as well.
 */
#include "widgets/formboxes.h"

#include "base/datetoolsu.h"
#include "widgets/dialogprompt.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QValidator>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString msgBadKey = u"ورودي صحيح نيست"_s;

// Codes are typed in upper case.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts it, so "ab12" becomes "AB12"; the length limit is set
    // apart, in makeCodeBox.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void BusyCursor::release()
{
    // Override cursors form a stack, so each set needs exactly one restore. The flag lets
    // release() be called early without the destructor removing someone else's cursor.
    if (m_active) {
        m_active = false;
        QApplication::restoreOverrideCursor();
    }
}

DisabledWhile::DisabledWhile(QWidget *widget) : m_widget(widget)
{
    // The widget must outlive this object, as the destructor enables it through the stored
    // pointer.
    m_widget->setEnabled(false);
}

DisabledWhile::~DisabledWhile()
{
    m_widget->setEnabled(true);
}

namespace formboxes {

QFrame *makePanel(const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

QFrame *makeButtonBar(const QString &name, QWidget *parent)
{
    QFrame *bar = makePanel(name, parent);
    bar->setStyleSheet(u"QPushButton:focus { border: 2px solid #2f5fd0; border-radius: 3px; "
                       "padding: 4px 12px; }"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    // This stretch stays the last item of the row; addButton counts on it.
    row->addStretch(1);
    return bar;
}

QPushButton *addButton(QFrame *bar, const QString &text, const QString &name)
{
    auto *button = new QPushButton(text, bar);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setMinimumWidth(90);
    // The cast holds only for a bar from makeButtonBar. Inserting at count - 1 puts the first
    // button at 0 and the second at 1, both before the stretch.
    auto *row = static_cast<QHBoxLayout *>(bar->layout());
    row->insertWidget(row->count() - 1, button);
    return button;
}

QLineEdit *makeBox(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

qint64 numberOf(const QString &text)
{
    bool ok = false;
    // " 42 " gives 42, while an empty text, "12a" or a number beyond 64 bits throws.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(msgBadKey.toStdString());
    return value;
}

QLineEdit *makeDateBox(const QString &name, QWidget *parent)
{
    QLineEdit *box = makeBox(name, parent);
    // The part after the semicolon makes a blank stand for each unfilled place.
    box->setInputMask(u"9999/99/99; "_s);
    box->setAlignment(Qt::AlignCenter);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 24);
    return box;
}

void stepDateBox(QLineEdit *box, bool forward)
{
    // An empty box, or one that starts with blanks, sorts before "0": nothing to step.
    const QString text = box->displayText();
    // A blank sorts before the digits, so "    /  /  " stops here and "1402/05/31" goes on.
    if (QString::compare(text, u"0"_s, Qt::CaseSensitive) <= 0)
        return;
    guarded([box, forward, &text] { box->setText(forward ? nexthdate(text) : prevhdate(text)); });
}

void makeCodeBox(QLineEdit *edit)
{
    edit->setMaxLength(5);
    edit->setValidator(new UpperCaseValidator(edit));
}

ProgressSink progressOf(QProgressBar *bar)
{
    ProgressSink sink;
    sink.show = [bar](int maximum) {
        // A maximum of 0 gives the range 0 to 0, which Qt shows as a busy bar without a
        // percentage.
        bar->setRange(0, qMax(0, maximum));
        bar->setValue(0);
        bar->show();
        // Painted at once, since a long write may not return to the event loop. The bar must
        // outlive the sink, which holds only its pointer.
        bar->repaint();
    };
    sink.position = [bar](int position) {
        bar->setValue(position);
        bar->repaint();
    };
    sink.hide = [bar] { bar->hide(); };
    return sink;
}

} // namespace formboxes
