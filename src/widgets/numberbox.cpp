#include "widgets/numberbox.h"

#include "base/datau.h"
#include "base/datetoolsu.h"
#include "base/strtools.h"
#include "widgets/dialogprompt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QValidator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The box's text converted as a typed number is (typedNumber), the cursor kept after the same
// characters it stood after.
void convertTyped(QString &input, int &pos)
{
    const QString converted = typedNumber(input);
    if (converted.size() != input.size())
        pos = int(typedNumber(input.left(pos)).size());
    input = converted;
}

// Every change of the box's text passes here, whichever way it came (a key, a paste from the
// context menu, a drop, an input method): digits become ASCII, marks and blanks go, anything
// else is undone. The message for a refused key comes from the key filter, before the text
// changes.
class DigitsValidator : public QValidator
{
public:
    DigitsValidator(int maxDigits, QObject *parent) : QValidator(parent), m_maxDigits(maxDigits) {}

    State validate(QString &input, int &pos) const override
    {
        convertTyped(input, pos);
        for (const QChar c : std::as_const(input))
            if (!isDigit(c))
                return Invalid;
        return input.size() > m_maxDigits ? Invalid : Acceptable;
    }

private:
    int m_maxDigits;
};

// A numeric search: converted the same way, other characters kept for the search to judge.
class SearchValidator : public QValidator
{
public:
    SearchValidator(int maxLength, QObject *parent) : QValidator(parent), m_maxLength(maxLength) {}

    State validate(QString &input, int &pos) const override
    {
        convertTyped(input, pos);
        return input.size() > m_maxLength ? Invalid : Acceptable;
    }

private:
    int m_maxLength;
};

// A direction mark or another sign that shows nothing (a format character), as a keyboard or a
// copy from a right-to-left text brings it along.
bool showsNothing(QChar c)
{
    return c.category() == QChar::Other_Format;
}

bool showsNothing(const QString &typed)
{
    return !typed.isEmpty() &&
           std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return showsNothing(c); });
}

} // namespace

NumberBox::NumberBox(QLineEdit *box, const QString &fieldName, int maxDigits)
    : QObject(box), m_box(box), m_fieldName(fieldName), m_maxDigits(maxDigits)
{
    setObjectName(u"NumberBox"_s);
    box->setValidator(new DigitsValidator(maxDigits, this));
    box->installEventFilter(this);
}

QString NumberBox::refusal(const QString &typed) const
{
    int digits = 0;
    for (const QChar c : typed) {
        // What a paste or a typed mark brings along beside the digits is left out.
        if (showsNothing(c))
            continue;
        const QChar ascii = asciiDigit(c);
        if (!trueint(ascii))
            return u"ورودي صحيح نيست: «%1» فقط رقم می‌گیرد"_s.arg(
                m_fieldName);
        if (isDigit(ascii))
            ++digits;
    }
    const qsizetype kept = m_box->text().size() - m_box->selectedText().size();
    if (digits > 0 && kept + digits > m_maxDigits)
        return u"ورودي صحيح نيست: «%1» حداکثر %2 رقم دارد"_s.arg(m_fieldName).arg(m_maxDigits);
    return {};
}

bool NumberBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box)
        return QObject::eventFilter(watched, event);
    QString typed;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // A paste is checked as if its text were typed; other short-cuts (copy, select all)
        // type nothing into the box.
        if (key->matches(QKeySequence::Paste)) {
            typed = typedNumber(QGuiApplication::clipboard()->text());
        } else if (key->modifiers() & Qt::ControlModifier) {
            return false;
        } else {
            typed = key->text();
            if (showsNothing(typed)) {
                event->accept(); // a direction mark: nothing to type
                return true;
            }
        }
        break;
    }
    case QEvent::Drop: {
        const QMimeData *data = static_cast<QDropEvent *>(event)->mimeData();
        typed = data && data->hasText() ? typedNumber(data->text()) : QString();
        break;
    }
    default:
        return false;
    }
    const QString why = refusal(typed);
    if (why.isEmpty())
        return false;
    event->accept(); // handled: nothing of it reaches the box
    showExceptionMessage(why);
    return true;
}

void makeNumericSearch(QLineEdit *box, int maxLength)
{
    box->setValidator(new SearchValidator(maxLength, box));
}

void makeNameSearch(QLineEdit *box)
{
    box->setMaxLength(nameSearchLength);
}
