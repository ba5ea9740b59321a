#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// Makes a line edit a number box. It takes ASCII digits, and Persian (۰-۹) and Arabic-Indic
// (٠-٩) digits as the digits they are: they are stored as ASCII digits the moment they are
// typed or pasted. A pasted or dropped number loses the direction marks and blanks a copy from
// a right-to-left text brings along (typedNumber); a typed direction mark is dropped. At most
// maxDigits digits fit, as the box's column holds. Any other character (a typed blank
// included), and a digit past the limit, is refused as the windows refuse a wrong key: the
// error "ورودي صحيح نيست" with the field's caption and the reason, and the box keeps what it
// held. Backspace, Tab, Enter, Esc and the keys that type nothing (arrows, Delete, Home) work
// as usual, and so do the other Ctrl short-cuts.
class NumberBox : public QObject
{
    Q_OBJECT

public:
    // The digits of a ticket serial (the largest 64-bit number has 19) and of a movement's
    // count (at most 500 tickets).
    static constexpr int serialDigits = 19;
    static constexpr int countDigits = 3;

    // Attaches to box and lives as long as it. fieldName is the caption shown beside the box.
    NumberBox(QLineEdit *box, const QString &fieldName, int maxDigits);

    const QString &fieldName() const { return m_fieldName; }
    int maxDigits() const { return m_maxDigits; }

    // Why typing (or pasting) this text into the box as it stands now is refused; empty when
    // it is taken.
    QString refusal(const QString &typed) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_box;
    QString m_fieldName;
    int m_maxDigits;
};

// Makes a line edit a numeric search box (a serial to find): what is typed or pasted is
// converted as in a number box, the direction marks and blanks left out, and at most maxLength
// characters stay (a serial has 19 digits; a longer text is kept for the search to refuse);
// anything else is kept too, for the search to refuse with its own message.
void makeNumericSearch(QLineEdit *box, int maxLength = 32);

// A search box over names: no longer than the names it searches (custdb.custname holds 50
// characters), so no search sends the database a pattern it cannot serve.
inline constexpr int nameSearchLength = 50;
void makeNameSearch(QLineEdit *box);
