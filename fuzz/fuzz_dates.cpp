// The Persian date texts: stepping any text a day on or back either gives a date text or
// refuses with std::invalid_argument; a valid date stepped on and back again is itself again;
// the day-of-year and Gregorian conversions hold for every date.
#include "base/datetoolsu.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdlib>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Days of a month as the stepping rule counts them (the 33-year cycle for Esfand).
int steppingDays(int year, int month)
{
    if (month <= 6)
        return 31;
    if (month <= 11)
        return 30;
    return ShamsiIsLeap(quint16(year)) ? 30 : 29;
}

QString dateText(int year, int month, int day)
{
    return u"%1/%2/%3"_s.arg(year, 4, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'));
}

void stepAnyText(const QString &text)
{
    for (auto step : {&nexthdate, &prevhdate}) {
        try {
            (void)step(text);
        } catch (const std::invalid_argument &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Four-digit years stepped within four digits (stepping writes the year as it falls).
    const int year = input.ConsumeIntegralInRange<int>(1001, 9998);
    const int month = input.ConsumeIntegralInRange<int>(1, 12);
    const int day = input.ConsumeIntegralInRange<int>(1, steppingDays(year, month));
    const quint16 gy = input.ConsumeIntegral<quint16>();
    const quint16 gm = input.ConsumeIntegralInRange<quint16>(0, 13);
    const quint16 gd = input.ConsumeIntegralInRange<quint16>(0, 32);
    const std::string rest = input.ConsumeRemainingBytesAsString();

    // Whatever was typed into the date box: its digits made ASCII, it is ASCII-digit text where
    // it held digits, and a text the check takes for a date steps without a refusal.
    const QString typed = QString::fromUtf8(rest.data(), qsizetype(rest.size()));
    stepAnyText(typed);
    const QString ascii = asciiDigits(typed);
    check(ascii.size() == typed.size());
    for (const QChar c : ascii)
        check(!((c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9) ||
                (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)));
    if (isValidHdate(ascii)) {
        (void)nexthdate(ascii);
        (void)prevhdate(ascii);
    }

    const QString date = dateText(year, month, day);
    check(isValidHdate(date));
    check(prevhdate(nexthdate(date)) == date);
    check(nexthdate(prevhdate(date)) == date);

    for (const TDateKind kind : {dkSolar, dkGregorian}) {
        const quint16 dayOfYear = DaysToDate(kind, gy, gm, gd);
        check((dayOfYear != 0) == IsDateValid(kind, gy, gm, gd));
        if (dayOfYear != 0) {
            quint16 m = 0;
            quint16 d = 0;
            check(DateOfDay(kind, dayOfYear, gy, m, d) && m == gm && d == gd);
        }
    }
    quint16 y = gy;
    quint16 m = gm;
    quint16 d = gd;
    if (ConverToShamsi(y, m, d))
        check(IsDateValid(dkSolar, y, m, d));
    const QDate gregorian(int(gy % 3000) + 1, int(gm % 12) + 1, int(gd % 28) + 1);
    (void)longhdate(QDateTime(gregorian, QTime(12, 0)));
    return 0;
}
