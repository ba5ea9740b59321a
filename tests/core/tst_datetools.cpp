/*
 * Checks the Persian (solar) and Gregorian date functions: month lengths, day-of-year numbers,
 * conversion of today's date, stepping by one day and the check of typed text. Two leap-year rules
 * for solar years live side by side, and they disagree on some years. IsLeapYear and the functions
 * on numeric dates follow the conversion rule, while nexthdate and prevhdate follow the cycle rule
 * of ShamsiIsLeap. isValidHdate has to accept the last day of a leap year by either rule, because
 * dates from both sources reach it. A change to one rule therefore shows up in several tests here.
 */
#include "base/datetoolsu.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

// Table columns hold years, months, days and the calendar kind as int; the test bodies cast them
// to quint16 and TDateKind. Calls to longhdate and asciiDigits need the leading :: because slots
// of the same name hide them.
class tst_datetools : public QObject
{
    Q_OBJECT

private slots:
    void leapRules_data();
    void leapRules();
    void daysOfMonth_data();
    void daysOfMonth();
    void isDateValid_data();
    void isDateValid();
    void dayOfYearRoundTrip();
    void dateOfDayBeyondYear_data();
    void dateOfDayBeyondYear();
    void daysToDate_data();
    void daysToDate();
    void converInvalidUnchanged_data();
    void converInvalidUnchanged();
    void longhdate_data();
    void longhdate();
    void longhdateIgnoresTime();
    void stepping_data();
    void stepping();
    void steppingWholeYearsMatchesCalendar();
    void steppingNotANumber_data();
    void steppingNotANumber();
    void asciiDigits_data();
    void asciiDigits();
    void validHdate_data();
    void validHdate();
    void everyProducedDateIsValid();
};

// The disagreement sits at two places of the 33-year cycle. 1403, 1436 and 1469 leave remainder 17
// when divided by 33 and are leap by the cycle only; 1404, 1437 and 1470 leave 18 and are leap by
// the conversion only. 1399 (13) and 1408 (22) are leap by both.
void tst_datetools::leapRules_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("cycleLeap");
    QTest::addColumn<bool>("conversionLeap");
    // The years where the two rules disagree, and a few where they agree.
    QTest::newRow("1403") << 1403 << true << false;
    QTest::newRow("1404") << 1404 << false << true;
    QTest::newRow("1436") << 1436 << true << false;
    QTest::newRow("1437") << 1437 << false << true;
    QTest::newRow("1469") << 1469 << true << false;
    QTest::newRow("1470") << 1470 << false << true;
    QTest::newRow("1399") << 1399 << true << true;
    QTest::newRow("1402") << 1402 << false << false;
    QTest::newRow("1408") << 1408 << true << true;
    // The highest remainder of the cycle: 33 * 42 = 1386, and 32 more is 1418.
    QTest::newRow("r=32") << 32 + 33 * 42 << false << false; // 1418
}

void tst_datetools::leapRules()
{
    QFETCH(int, year);
    QFETCH(bool, cycleLeap);
    QFETCH(bool, conversionLeap);
    QCOMPARE(ShamsiIsLeap(quint16(year)), cycleLeap);
    QCOMPARE(IsLeapYear(dkSolar, quint16(year)), conversionLeap);
}

// Solar month 12 follows the conversion rule, so 1404 has 30 days there and 1403 has 29. A month
// outside 1 to 12 or a year 0 gives 0 days instead of an error, which leaves no valid day in it.
// The Gregorian rows for 1900 and 2000 cover the century rule.
void tst_datetools::daysOfMonth_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("solar 1404/12 leap") << int(dkSolar) << 1404 << 12 << 30;
    QTest::newRow("solar 1403/12 common") << int(dkSolar) << 1403 << 12 << 29;
    QTest::newRow("solar month 6") << int(dkSolar) << 1403 << 6 << 31;
    QTest::newRow("solar month 7") << int(dkSolar) << 1403 << 7 << 30;
    QTest::newRow("solar month 0") << int(dkSolar) << 1403 << 0 << 0;
    QTest::newRow("solar month 13") << int(dkSolar) << 1403 << 13 << 0;
    QTest::newRow("solar year 0") << int(dkSolar) << 0 << 1 << 0;
    QTest::newRow("greg 2024/02") << int(dkGregorian) << 2024 << 2 << 29;
    QTest::newRow("greg 2023/02") << int(dkGregorian) << 2023 << 2 << 28;
    QTest::newRow("greg 1900/02") << int(dkGregorian) << 1900 << 2 << 28;
    QTest::newRow("greg 2000/02") << int(dkGregorian) << 2000 << 2 << 29;
    QTest::newRow("greg 2024/12") << int(dkGregorian) << 2024 << 12 << 31;
    QTest::newRow("greg month 13") << int(dkGregorian) << 2024 << 13 << 0;
}

void tst_datetools::daysOfMonth()
{
    QFETCH(int, kind);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    QCOMPARE(int(DaysOfMonth(TDateKind(kind), quint16(year), quint16(month))), days);
}

// Goes by the conversion rule, so 1403/12/30 is refused here although isValidHdate accepts the
// same date as text.
void tst_datetools::isDateValid_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("valid");
    QTest::newRow("solar 1404/12/30") << int(dkSolar) << 1404 << 12 << 30 << true;
    QTest::newRow("solar 1403/12/30") << int(dkSolar) << 1403 << 12 << 30 << false;
    QTest::newRow("solar 1403/07/31") << int(dkSolar) << 1403 << 7 << 31 << false;
    QTest::newRow("solar 1403/06/31") << int(dkSolar) << 1403 << 6 << 31 << true;
    QTest::newRow("day 0") << int(dkSolar) << 1403 << 1 << 0 << false;
    QTest::newRow("year 0") << int(dkGregorian) << 0 << 1 << 1 << false;
    QTest::newRow("greg 2023/02/29") << int(dkGregorian) << 2023 << 2 << 29 << false;
    QTest::newRow("greg 2024/02/29") << int(dkGregorian) << 2024 << 2 << 29 << true;
    QTest::newRow("greg month 13") << int(dkGregorian) << 2024 << 13 << 1 << false;
}

void tst_datetools::isDateValid()
{
    QFETCH(int, kind);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, valid);
    QCOMPARE(IsDateValid(TDateKind(kind), quint16(year), quint16(month), quint16(day)), valid);
}

void tst_datetools::dayOfYearRoundTrip()
{
    // Every valid date maps to its day of the year and back, in both calendars, leap or not.
    const struct
    {
        TDateKind kind;
        quint16 year;
    } years[] = {{dkSolar, 1403}, {dkSolar, 1404}, {dkGregorian, 2023}, {dkGregorian, 2024}};
    for (const auto &y : years) {
        // Counts the days independently of the functions under test; it is raised before the first
        // comparison, so month 1 day 1 is day 1 and not 0.
        quint16 expected = 0;
        for (quint16 m = 1; m <= 12; ++m) {
            for (quint16 d = 1; d <= DaysOfMonth(y.kind, y.year, m); ++d) {
                ++expected;
                QCOMPARE(DaysToDate(y.kind, y.year, m, d), expected);
                // Set to 99, which no result can be, so an output that was not written would show
                // up.
                quint16 month = 99, day = 99;
                QVERIFY(DateOfDay(y.kind, expected, y.year, month, day));
                QCOMPARE(month, m);
                QCOMPARE(day, d);
            }
        }
        // After both loops the counter is the length of the year. This ties DaysOfMonth to
        // IsLeapYear: 366 for solar 1404 and Gregorian 2024, 365 for the other two.
        QCOMPARE(expected, quint16(IsLeapYear(y.kind, y.year) ? 366 : 365));
    }
}

// The outputs are written on failure too, and differently at the two ends: a day past the end of
// the year gives 0/0, while day 0 gives month 1 and day 0. Day 60 shows the leap day: 31 + 29 = 60
// makes it 2/29 in 2024, but January and February of 2023 have only 59 days, so it is 3/1.
void tst_datetools::dateOfDayBeyondYear_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("solar 366 of 1403") << int(dkSolar) << 1403 << 366 << false << 0 << 0;
    QTest::newRow("solar 366 of 1404") << int(dkSolar) << 1404 << 366 << true << 12 << 30;
    QTest::newRow("solar 367 of 1404") << int(dkSolar) << 1404 << 367 << false << 0 << 0;
    QTest::newRow("greg 60 of 2024") << int(dkGregorian) << 2024 << 60 << true << 2 << 29;
    QTest::newRow("greg 60 of 2023") << int(dkGregorian) << 2023 << 60 << true << 3 << 1;
    QTest::newRow("day 0") << int(dkSolar) << 1403 << 0 << false << 1 << 0;
}

void tst_datetools::dateOfDayBeyondYear()
{
    QFETCH(int, kind);
    QFETCH(int, year);
    QFETCH(int, days);
    QFETCH(bool, valid);
    QFETCH(int, month);
    QFETCH(int, day);
    quint16 m = 99, d = 99;
    QCOMPARE(DateOfDay(TDateKind(kind), quint16(days), quint16(year), m, d), valid);
    QCOMPARE(int(m), month);
    QCOMPARE(int(d), day);
}

// The result is the number of the day within its year. 2024/03/01 is 31 + 29 + 1 = 61, and
// 1403/07/01 follows six months of 31 days, so 186 + 1 = 187. An invalid date gives 0, a number
// that no valid date has.
void tst_datetools::daysToDate_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("days");
    QTest::newRow("greg 2024/03/01") << int(dkGregorian) << 2024 << 3 << 1 << 61;
    QTest::newRow("greg 2023/12/31") << int(dkGregorian) << 2023 << 12 << 31 << 365;
    QTest::newRow("solar 1404/12/30") << int(dkSolar) << 1404 << 12 << 30 << 366;
    QTest::newRow("solar 1403/07/01") << int(dkSolar) << 1403 << 7 << 1 << 187;
    QTest::newRow("invalid 1403/12/30") << int(dkSolar) << 1403 << 12 << 30 << 0;
    QTest::newRow("invalid month 0") << int(dkGregorian) << 2024 << 0 << 1 << 0;
}

void tst_datetools::daysToDate()
{
    QFETCH(int, kind);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, days);
    QCOMPARE(int(DaysToDate(TDateKind(kind), quint16(year), quint16(month), quint16(day))), days);
}

void tst_datetools::converInvalidUnchanged_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("2023-02-29") << 2023 << 2 << 29;
    QTest::newRow("2024-13-01") << 2024 << 13 << 1;
    QTest::newRow("2024-04-31") << 2024 << 4 << 31;
    QTest::newRow("year 0") << 0 << 1 << 1;
    QTest::newRow("before the era") << 500 << 6 << 1;
}

void tst_datetools::converInvalidUnchanged()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    // The three variables are both input and output. When the conversion returns false they must
    // still hold what was passed in, so a caller never sees a half-converted date.
    quint16 y = quint16(year), m = quint16(month), d = quint16(day);
    QVERIFY(!ConverToShamsi(y, m, d));
    QCOMPARE(int(y), year);
    QCOMPARE(int(m), month);
    QCOMPARE(int(d), day);
}

// Most pairs sit on both sides of a month or year end. By the conversion rule 1403 ends on its
// 29th, so 2025-03-20 is 1403/12/29 and the next day 1404/01/01. 1404 is the leap year, and
// 2026-03-21 is its 30th.
void tst_datetools::longhdate_data()
{
    QTest::addColumn<QDate>("gregorian");
    QTest::addColumn<QString>("persian");
    QTest::newRow("2024-03-20") << QDate(2024, 3, 20) << u"1403/01/01"_s;
    QTest::newRow("2024-03-19") << QDate(2024, 3, 19) << u"1402/12/29"_s;
    QTest::newRow("2025-03-20") << QDate(2025, 3, 20) << u"1403/12/29"_s;
    QTest::newRow("2025-03-21") << QDate(2025, 3, 21) << u"1404/01/01"_s;
    QTest::newRow("2026-03-21") << QDate(2026, 3, 21) << u"1404/12/30"_s;
    QTest::newRow("2024-09-22") << QDate(2024, 9, 22) << u"1403/07/01"_s;
    QTest::newRow("2024-09-21") << QDate(2024, 9, 21) << u"1403/06/31"_s;
    QTest::newRow("2024-12-31") << QDate(2024, 12, 31) << u"1403/10/11"_s;
}

void tst_datetools::longhdate()
{
    QFETCH(QDate, gregorian);
    QFETCH(QString, persian);
    QCOMPARE(::longhdate(QDateTime(gregorian, QTime(12, 0))), persian);
}

// The first and last second of a day must give the same date, since only the calendar day counts.
void tst_datetools::longhdateIgnoresTime()
{
    const QDate day(2024, 3, 20);
    QCOMPARE(::longhdate(QDateTime(day, QTime(0, 0))), u"1403/01/01"_s);
    QCOMPARE(::longhdate(QDateTime(day, QTime(23, 59, 59))), u"1403/01/01"_s);
}

// Year ends follow the cycle rule here: 1403 has a day 30 in month 12 and 1404 does not, the
// reverse of what longhdate gives. Results are always zero-padded and joined by slashes, even if
// the input used dashes.
void tst_datetools::stepping_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("next 1403/06/31") << true << u"1403/06/31"_s << u"1403/07/01"_s;
    QTest::newRow("next 1403/07/30") << true << u"1403/07/30"_s << u"1403/08/01"_s;
    QTest::newRow("next 1403/12/29") << true << u"1403/12/29"_s << u"1403/12/30"_s;
    QTest::newRow("next 1403/12/30") << true << u"1403/12/30"_s << u"1404/01/01"_s;
    QTest::newRow("next 1404/12/29") << true << u"1404/12/29"_s << u"1405/01/01"_s;
    QTest::newRow("next 1403/01/09") << true << u"1403/01/09"_s << u"1403/01/10"_s;
    QTest::newRow("next 1403/09/09") << true << u"1403/09/09"_s << u"1403/09/10"_s;
    // A day already past the end of its month is simply raised by one: month 8 has 30 days, and 31
    // becomes 32 without moving to month 9. Callers that need a real date have to check the input
    // first.
    QTest::newRow("next beyond month uncorrected") << true << u"1403/08/31"_s << u"1403/08/32"_s;
    QTest::newRow("next separators ignored") << true << u"1403-05-10"_s << u"1403/05/11"_s;
    QTest::newRow("prev 1403/07/01") << false << u"1403/07/01"_s << u"1403/06/31"_s;
    QTest::newRow("prev 1404/01/01") << false << u"1404/01/01"_s << u"1403/12/30"_s;
    QTest::newRow("prev 1403/01/01") << false << u"1403/01/01"_s << u"1402/12/29"_s;
    QTest::newRow("prev 1403/08/01") << false << u"1403/08/01"_s << u"1403/07/30"_s;
    QTest::newRow("prev 1403/02/01") << false << u"1403/02/01"_s << u"1403/01/31"_s;
    QTest::newRow("prev 1403/03/10") << false << u"1403/03/10"_s << u"1403/03/09"_s;
}

void tst_datetools::stepping()
{
    QFETCH(bool, forward);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QCOMPARE(forward ? nexthdate(from) : prevhdate(from), to);
}

void tst_datetools::steppingWholeYearsMatchesCalendar()
{
    // Stepping across years visits each day of the cycle calendar exactly once, and back.
    QString date = u"1398/01/01"_s;
    int steps = 0;
    // The expected number of steps comes from ShamsiIsLeap, the rule that stepping uses. With
    // IsLeapYear a range that ends between 1403 and 1404 would come out one day off.
    for (int year = 1398; year <= 1410; ++year)
        steps += ShamsiIsLeap(quint16(year)) ? 366 : 365;
    for (int i = 0; i < steps; ++i) {
        const QString next = nexthdate(date);
        // Undoing each step at once pins a mismatch between the two directions to the date where
        // it occurs.
        QCOMPARE(prevhdate(next), date);
        date = next;
    }
    // Reached only if the steps match the summed year lengths; a skipped or repeated day would end
    // on another date.
    QCOMPARE(date, u"1411/01/01"_s);
}

// Text without numbers in its date parts, such as the blank input mask, must throw
// std::invalid_argument in both directions. Code that steps a date from an edit box has to catch
// it or check the text beforehand.
void tst_datetools::steppingNotANumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty mask") << u"    /  /  "_s;
    QTest::newRow("letters in day") << u"1403/01/ab"_s;
    QTest::newRow("letters in month") << u"1403/x1/01"_s;
    QTest::newRow("empty") << QString();
}

void tst_datetools::steppingNotANumber()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, nexthdate(text));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, prevhdate(text));
}

// Both digit blocks, Persian from U+06F0 and Arabic-Indic from U+0660, map to 0 to 9, also when
// mixed in one text. Other characters stay as they are, including the Arabic decimal separator in
// the last row.
void tst_datetools::asciiDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Persian") << u"۱۴۰۳/۰۱/۰۵"_s << u"1403/01/05"_s;
    QTest::newRow("Arabic-Indic") << u"١٤٠٣/٠٩/٢٨"_s << u"1403/09/28"_s;
    QTest::newRow("mixed") << u"۱4٠3/۰۶/3۱"_s << u"1403/06/31"_s;
    QTest::newRow("all ten Persian") << u"۰۱۲۳۴۵۶۷۸۹"_s << u"0123456789"_s;
    QTest::newRow("all ten Arabic-Indic") << u"٠١٢٣٤٥٦٧٨٩"_s << u"0123456789"_s;
    QTest::newRow("other text kept") << u"  /a؛ب ٫"_s << u"  /a؛ب ٫"_s;
}

void tst_datetools::asciiDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(::asciiDigits(typed), stored);
}

// Valid text is four, two and two ASCII digits joined by slashes, naming a real day. Persian
// digits fail, so typed text has to pass through asciiDigits first.
void tst_datetools::validHdate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << u"1403/01/05"_s << true;
    QTest::newRow("31st of month 6") << u"1403/06/31"_s << true;
    QTest::newRow("31st of month 7") << u"1403/07/31"_s << false;
    QTest::newRow("30th of month 11") << u"1403/11/30"_s << true;
    QTest::newRow("29th of month 12") << u"1402/12/29"_s << true;
    // Leap by the cycle only (a stepped date), by the conversion rule only (today's date).
    QTest::newRow("1403/12/30") << u"1403/12/30"_s << true;
    QTest::newRow("1404/12/30") << u"1404/12/30"_s << true;
    // 1402 is leap by neither rule, so accepting both rules still does not let day 30 through in
    // every year.
    QTest::newRow("1402/12/30 common by both") << u"1402/12/30"_s << false;
    QTest::newRow("1404/12/31") << u"1404/12/31"_s << false;
    QTest::newRow("month 99") << u"1405/99/99"_s << false;
    QTest::newRow("month 0") << u"1403/00/10"_s << false;
    QTest::newRow("month 13") << u"1403/13/01"_s << false;
    QTest::newRow("day 0") << u"1403/01/00"_s << false;
    QTest::newRow("year 0") << u"0000/01/01"_s << false;
    QTest::newRow("empty mask") << u"    /  /  "_s << false;
    QTest::newRow("half typed") << u"1403/1 /05"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("Persian digits, not converted") << u"۱۴۰۳/۰۱/۰۵"_s << false;
    QTest::newRow("other separator") << u"1403-01-05"_s << false;
    QTest::newRow("one digit month") << u"1403/1/05"_s << false;
    QTest::newRow("too long") << u"1403/01/050"_s << false;
    // A number parser would take "+403" as 403, so the characters themselves must be checked, not
    // only the converted value.
    QTest::newRow("sign") << u"+403/01/05"_s << false;
}

void tst_datetools::validHdate()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isValidHdate(text), valid);
}

// Whatever the program itself writes into the date box passes the check: today's date over
// years of the server's clock, and every date the arrow keys step to.
void tst_datetools::everyProducedDateIsValid()
{
    // Converts each day from March 2019 to 30 March 2032, the end date being excluded. The range
    // contains 1404/12/30, a date that is valid by the conversion rule only.
    for (QDate d(2019, 3, 1); d < QDate(2032, 3, 31); d = d.addDays(1)) {
        const QString today = ::longhdate(QDateTime(d, QTime(12, 0)));
        QVERIFY2(isValidHdate(today), qPrintable(d.toString(Qt::ISODate) + u" "_s + today));
    }
    QString date = u"1398/01/01"_s;
    // Walks the cycle calendar, which contains 1403/12/30, valid by the cycle rule only. The loop
    // ends on an exact match, so it relies on stepping to land on 1411/01/01, as
    // steppingWholeYearsMatchesCalendar checks.
    while (date != u"1411/01/01"_s) {
        QVERIFY2(isValidHdate(date), qPrintable(date));
        date = nexthdate(date);
    }
}

// No application object is created; the functions tested here work on plain values and text.
QTEST_APPLESS_MAIN(tst_datetools)
#include "tst_datetools.moc"
