#pragma once

#include "reports/stockoverview.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>

class TConnection;
class TPagedDataSet;
class TReport;
class TRowSource;

// How long the tickets now at each agency have been there: the days from the date of the
// sending that put each ticket there (the movement its serialid names) to today, counted by the
// calendar unit, in four bands. A ticket whose placing movement is gone or carries no valid
// date is counted apart ("unknown"), so every agency's bands add up to its remainder in the
// agency report.

enum AgeBand
{
    abUpTo30,  // 0-30 days (a date after today counts here)
    abUpTo90,  // 31-90
    abUpTo180, // 91-180
    abOver180, // more than 180
    abUnknown, // no sending date to count from
    abBandCount
};
QString ageBandName(int band);
// The band of a ticket that has been at the agency this many days.
AgeBand ageBandOf(int days);

struct AgencyAgeing
{
    QString code;
    QString name;
    std::array<qint64, abBandCount> tickets{};
    qint64 total() const;
};

// One row per agency of the agency report that holds tickets, by code. Throws DbError.
QList<AgencyAgeing> readTicketAgeing(TConnection *connection, const QString &companycode,
                                     const QString &today);
// The same for these agencies (the agency report's, as the overview has read them already).
QList<AgencyAgeing> readTicketAgeing(TConnection *connection, const QString &companycode,
                                     const QString &today, const QList<PartyRemainder> &agencies);

// The fields of the ageing list as the window and the print read it: custcode, custname,
// band0 .. band3, unknown, total.
QStringList ageingFields();
QList<QVariantList> ageingRows(const QList<AgencyAgeing> &ageing);

// The tickets now at one agency that fall in one band (-1: every band), paged in serial order:
// Ticknum, Tkind, Tickercode, custcode, void, serialid, waysold (as the stock reports' detail
// lists) and artdate, the date of the sending that put the ticket there. Throws
// std::invalid_argument for an invalid `today`.
void setAgeingTickets(TPagedDataSet &list, const QString &agency, int band, const QString &today);
QString ageingTicketsHeading(const QString &agencyName, int band);

// The template "Reports/frageingrep.html" filled with the list (band "frageingds") and the
// sums of every column (totalmemo...). The list must stay open until printed. Throws
// ReportError.
void fillAgeingReport(TReport &report, TRowSource &list, const QString &apppath,
                      const QString &companyname, const QString &date);
