#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Persian (solar Hijri) calendar arithmetic and the date texts the windows show and store
// ("1403/01/05": four-digit year, two-digit month, two-digit day).
//
// Two leap-year rules live side by side on purpose: conversion from the Gregorian calendar uses
// IsLeapYear (((Year + 38) * 31) mod 128 <= 30), stepping a date text one day uses ShamsiIsLeap
// (the 33-year cycle). They disagree in a few years (1403, 1436, 1469 leap only by the cycle;
// 1404, 1437, 1470 only by the conversion rule), and dates already stored depend on both.

enum TDateKind : quint8
{
    dkSolar = 0,
    dkGregorian = 1
};

// The month that gains a day in a leap year, per calendar kind.
inline constexpr quint16 LeapMonth[2] = {12, 2};

// Days of each month in a common year, indexed [kind][month] with month 1..12 (entry 0 unused).
inline constexpr quint8 DaysOfMonths[2][13] = {
    {0, 31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 29},
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Days of a common year before the first of a month, indexed [kind][month] with month 1..13
// (entry 0 unused); entry 13 is the length of the year.
inline constexpr quint16 DaysToMonth[2][14] = {
    {0, 0, 31, 62, 93, 124, 155, 186, 216, 246, 276, 306, 336, 365},
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
};

// Persian leap year by the 33-year cycle (used when stepping a date text).
bool ShamsiIsLeap(quint16 hYear);

// Leap year of the given calendar (the solar rule here is the one used for conversion).
bool IsLeapYear(TDateKind DateKind, quint16 Year);

// Days in the month; 0 when the year is 0 or the month is outside 1..12.
quint16 DaysOfMonth(TDateKind DateKind, quint16 Year, quint16 Month);

bool IsDateValid(TDateKind DateKind, quint16 Year, quint16 Month, quint16 Day);

// Day of the year (from 1) to month and day. Month and Day are 0 when Days lies past the end
// of the year. Returns whether the resulting date is valid.
bool DateOfDay(TDateKind DateKind, quint16 Days, quint16 Year, quint16 &Month, quint16 &Day);

// Day of the year counted from 1, or 0 for an invalid date.
quint16 DaysToDate(TDateKind DateKind, quint16 Year, quint16 Month, quint16 Day);

// Gregorian date to Persian date in place. An invalid Gregorian date (or one before the
// Persian era) returns false and leaves the three values unchanged.
bool ConverToShamsi(quint16 &Year, quint16 &Month, quint16 &Day);

// The Persian date text of a date-time; the time of day is ignored.
QString longhdate(const QDateTime &myDate);

// The Persian date text one day after / before hdate. The year is read from characters 1-4,
// the month from 6-7 and the day from 9-10; the separators are not examined, and a day already
// beyond its month is stepped without correction.
// Throws std::invalid_argument when one of the three parts is not a number (an empty masked
// box, for instance); the calling window shows the message.
QString nexthdate(const QString &hdate);
QString prevhdate(const QString &hdate);

// Days between two stored date texts (to - from; negative when `to` is earlier), counted as
// nexthdate steps them: months of 31 days (1-6), 30 (7-11), 29 or 30 (12, by the leap rule of
// stepping). Throws std::invalid_argument when either is not a valid date (isValidHdate).
int daysBetween(const QString &from, const QString &to);
// The date text `days` days before hdate (days >= 0), as prevhdate would reach it stepping
// back one day at a time. Throws std::invalid_argument for an invalid date.
QString hdateDaysBefore(const QString &hdate, int days);

// The text with every Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digit
// replaced by the ASCII digit of the same value; every other character is kept.
QString asciiDigits(const QString &text);
// The same for one character.
QChar asciiDigit(QChar c);

// Whether hdate is a Persian date text as dates are stored: exactly "yyyy/mm/dd" in ASCII
// digits, a year from 1, a month from 1 to 12 and a day within the month's length. The 30th
// of month 12 is taken in a year that either of the two leap rules above makes leap, since
// today's date (conversion) and a stepped date (cycle) may each give it.
bool isValidHdate(const QString &hdate);
