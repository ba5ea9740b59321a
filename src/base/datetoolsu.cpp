/*
 * Converts Gregorian dates to Persian ones and does day arithmetic on Persian date texts.
 * Conversion works through the day of the year: DaysToDate produces it, ConverToShamsi shifts it
 * into the Persian year, and DateOfDay turns it back into month and day, all with IsLeapYear.
 * Stepping uses ShamsiIsLeap instead, and daysBetween and hdateDaysBefore count days from year 1
 * by that same rule so that they agree with nexthdate and prevhdate. Changing which rule a
 * function uses would break that agreement.
 */
#include "base/datetoolsu.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

bool ShamsiIsLeap(quint16 hYear)
{
    // 1403 % 33 is 17, a leap year; 1404 % 33 is 18, a common one.
    switch (hYear % 33) {
    case 1:
    case 5:
    case 9:
    case 13:
    case 17:
    case 22:
    case 26:
    case 30:
        return true;
    default:
        return false;
    }
}

bool IsLeapYear(TDateKind DateKind, quint16 Year)
{
    // For 1404, 1442 * 31 = 44702, which leaves 30 and is leap; for 1403, 1441 * 31 = 44671 leaves
    // 127 and is not.
    if (DateKind == dkSolar)
        return ((quint32(Year) + 38) * 31) % 128 <= 30;
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

quint16 DaysOfMonth(TDateKind DateKind, quint16 Year, quint16 Month)
{
    if (Year == 0 || Month < 1 || Month > 12)
        return 0;
    quint16 days = DaysOfMonths[DateKind][Month];
    if (Month == LeapMonth[DateKind] && IsLeapYear(DateKind, Year))
        ++days;
    return days;
}

bool IsDateValid(TDateKind DateKind, quint16 Year, quint16 Month, quint16 Day)
{
    return Year != 0 && Month >= 1 && Month <= 12 && Day >= 1 &&
           Day <= DaysOfMonth(DateKind, Year, Month);
}

bool DateOfDay(TDateKind DateKind, quint16 Days, quint16 Year, quint16 &Month, quint16 &Day)
{
    Month = 0;
    Day = 0;
    quint16 leapDay = 0;
    // DaysToMonth[i] is the number of days up to the end of month i - 1, so the first entry that
    // reaches Days gives the month. Solar day 290: entry 11 is 306, so the month is 10 and the day
    // 290 - 276 = 14.
    for (quint16 i = 2; i <= 13; ++i) {
        if (i > LeapMonth[DateKind] && IsLeapYear(DateKind, Year))
            leapDay = 1;
        if (DaysToMonth[DateKind][i] + leapDay >= Days) {
            Month = i - 1;
            // The leap day is the last day of the leap month, so it lengthens that month without
            // moving its start. Gregorian day 60 of a leap year: 59 + 1 reaches it in month 2, and
            // the day is 60 - 31 = 29.
            if (Month <= LeapMonth[DateKind])
                leapDay = 0;
            Day = quint16(Days - (DaysToMonth[DateKind][Month] + leapDay));
            break;
        }
    }
    return IsDateValid(DateKind, Year, Month, Day);
}

quint16 DaysToDate(TDateKind DateKind, quint16 Year, quint16 Month, quint16 Day)
{
    if (!IsDateValid(DateKind, Year, Month, Day))
        return 0;
    quint16 days = quint16(DaysToMonth[DateKind][Month] + Day);
    if (Month > LeapMonth[DateKind] && IsLeapYear(DateKind, Year))
        ++days;
    return days;
}

bool ConverToShamsi(quint16 &Year, quint16 &Month, quint16 &Day)
{
    // Years before 622 have no Persian year; the unsigned subtraction below would wrap.
    if (!IsDateValid(dkGregorian, Year, Month, Day) || Year < 622)
        return false;
    const bool prevGregorianLeap = IsLeapYear(dkGregorian, quint16(Year - 1));
    quint16 days = DaysToDate(dkGregorian, Year, Month, Day);
    quint16 year = quint16(Year - 622);
    const bool solarLeap = IsLeapYear(dkSolar, year);
    // The offset is the number of Persian days gone before January 1. For 2024/03/20 the day is 80
    // and the year starts as 1402, a common one: 80 + 286 = 366 exceeds 365, which carries to day
    // 1 of 1403.
    days += (prevGregorianLeap && solarLeap) ? 287 : 286;
    const quint16 yearLength = solarLeap ? 366 : 365;
    if (days > yearLength) {
        ++year;
        days -= yearLength;
    }
    quint16 month = 0;
    quint16 day = 0;
    const bool ok = DateOfDay(dkSolar, days, year, month, day);
    Year = year;
    Month = month;
    Day = day;
    return ok;
}

QString longhdate(const QDateTime &myDate)
{
    const QDate date = myDate.date();
    quint16 year = quint16(date.year());
    quint16 month = quint16(date.month());
    quint16 day = quint16(date.day());
    // The result is not checked. An invalid date-time gives three zeros, which stay unchanged, and
    // the text becomes "0//0".
    ConverToShamsi(year, month, day);

    QString monthText;
    if (month >= 1 && month <= 12)
        monthText = QString::number(month).rightJustified(2, u'0');
    const QString dayText =
        (day >= 1 && day <= 9) ? u"0"_s + QString::number(day) : QString::number(day);
    return QString::number(year) + u'/' + monthText + u'/' + dayText;
}

namespace {

struct SteppedDate
{
    int year;
    int month;
    int day;
};

int datePart(const QString &hdate, qsizetype from, qsizetype length)
{
    // mid beyond the end gives an empty text, which does not convert, so a text that is too short
    // ends in the exception as well.
    const QString part = hdate.mid(from, length);
    bool ok = false;
    const int value = part.trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(
            QString(u"'"_s + part + u"' is not a valid integer value"_s).toStdString());
    return value;
}

SteppedDate readDate(const QString &hdate)
{
    return {datePart(hdate, 0, 4), datePart(hdate, 5, 2), datePart(hdate, 8, 2)};
}

QString twoDigits(int value)
{
    return value < 10 ? u"0"_s + QString::number(value) : QString::number(value);
}

QString writeDate(const SteppedDate &d)
{
    return QString::number(d.year) + u'/' + twoDigits(d.month) + u'/' + twoDigits(d.day);
}

bool steppingLeap(int year)
{
    return ShamsiIsLeap(quint16(year));
}

} // namespace

QString nexthdate(const QString &hdate)
{
    SteppedDate d = readDate(hdate);
    ++d.day;
    if (d.month >= 1 && d.month <= 6) {
        if (d.day > 31) {
            d.day = 1;
            ++d.month;
        }
    } else if (d.month >= 7 && d.month <= 11) {
        if (d.day == 31) {
            d.day = 1;
            ++d.month;
        }
    } else if (d.month >= 12) {
        // 1403 is leap by the cycle, so 1403/12/29 steps to 1403/12/30 and then to 1404/01/01,
        // while 1404/12/29 steps straight to 1405/01/01.
        if ((steppingLeap(d.year) && d.day > 30) || (!steppingLeap(d.year) && d.day > 29)) {
            d.day = 1;
            d.month = 1;
            ++d.year;
        }
    }
    return writeDate(d);
}

QString prevhdate(const QString &hdate)
{
    SteppedDate d = readDate(hdate);
    --d.day;
    if (d.day == 0) {
        if (d.month == 1) {
            d.month = 12;
            // The year goes back first, because the length of month 12 belongs to the year being
            // entered: 1404/01/01 gives 1403/12/30.
            --d.year;
            d.day = steppingLeap(d.year) ? 30 : 29;
        } else if (d.month >= 2 && d.month <= 7) {
            d.day = 31;
            --d.month;
        } else if (d.month >= 8 && d.month <= 12) {
            d.day = 30;
            --d.month;
        }
    }
    return writeDate(d);
}

QChar asciiDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x06F0 && u <= 0x06F9)
        return QChar(u'0' + (u - 0x06F0));
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(u'0' + (u - 0x0660));
    return c;
}

QString asciiDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = asciiDigit(c);
    return out;
}

bool isValidHdate(const QString &hdate)
{
    if (hdate.size() != 10 || hdate.at(4) != u'/' || hdate.at(7) != u'/')
        return false;
    // Each character is tested because toUShort would also accept a blank or a sign, as in " 5" or
    // "+5".
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (hdate.at(i) < u'0' || hdate.at(i) > u'9')
            return false;
    }
    const auto year = quint16(hdate.mid(0, 4).toUShort());
    const auto month = quint16(hdate.mid(5, 2).toUShort());
    const auto day = quint16(hdate.mid(8, 2).toUShort());
    if (IsDateValid(dkSolar, year, month, day))
        return true;
    // Reached by 1403/12/30, which the conversion rule refuses and the cycle accepts. The month is
    // compared first, which also keeps a month such as 99 from indexing past the table.
    return month == LeapMonth[dkSolar] && day == DaysOfMonths[dkSolar][month] + 1 && year != 0 &&
           ShamsiIsLeap(year);
}

namespace {

// Leap years (by the stepping rule) among the years 1 .. n.
qint64 steppingLeapsUpTo(qint64 n)
{
    static constexpr int cycleLeaps[] = {1, 5, 9, 13, 17, 22, 26, 30};
    if (n <= 0)
        return 0;
    // Each full cycle of 33 years holds 8 leap years. For n = 1402 that is 42 * 8 = 336, and the
    // remainder 16 adds the entries 1, 5, 9 and 13, making 340.
    qint64 leaps = n / 33 * 8;
    for (int r : cycleLeaps)
        if (r <= n % 33)
            ++leaps;
    return leaps;
}

// The day of a date counted from the first day of year 1 (day 1), as nexthdate steps.
qint64 dayNumber(int year, int month, int day)
{
    // Only the years before this one add leap days, since a year's own leap day is its last.
    // 1403/01/01 is 1402 * 365 + 340 + 0 + 1 = 512071.
    const qint64 before = year - 1;
    return before * 365 + steppingLeapsUpTo(before) + DaysToMonth[dkSolar][month] + day;
}

qint64 dayNumberOf(const QString &hdate)
{
    if (!isValidHdate(hdate))
        throw std::invalid_argument("not a valid date: " + hdate.toStdString());
    return dayNumber(hdate.mid(0, 4).toInt(), hdate.mid(5, 2).toInt(), hdate.mid(8, 2).toInt());
}

} // namespace

int daysBetween(const QString &from, const QString &to)
{
    // A 30th of month 12 that is valid only by the conversion rule has the same number as the next
    // day: from 1404/12/30 to 1405/01/01 is 0.
    return int(dayNumberOf(to) - dayNumberOf(from));
}

QString hdateDaysBefore(const QString &hdate, int days)
{
    const qint64 target = dayNumberOf(hdate) - days;
    if (target < 1)
        throw std::invalid_argument("a date before the calendar's first day");
    // The year first (a guess from the mean year, corrected), then the month and the day.
    int year = int(target / 365.2424) + 1;
    // The two loops settle on the year whose first day is not after target while the next year's
    // is. One day before 1404/01/01 is target 512436: the guess is 1404, which starts at 512437,
    // so the year drops to 1403.
    while (year > 1 && dayNumber(year, 1, 1) > target)
        --year;
    while (dayNumber(year + 1, 1, 1) <= target)
        ++year;
    // Searching down from month 12 lets that month take the leap day without a special case. With
    // target 512436 it starts at 512407, so the day is 29 + 1 = 30, as prevhdate gives.
    int month = 12;
    while (month > 1 && dayNumber(year, month, 1) > target)
        --month;
    const int day = int(target - dayNumber(year, month, 1)) + 1;
    return writeDate({year, month, day});
}
