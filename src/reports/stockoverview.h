#pragma once

#include <QList>
#include <QString>

class TConnection;

// The stock at a glance, as the overview window draws it: the remainder per agency (the
// largest agencies one by one, the rest as one sum), per holder and per ticket kind, and the
// tickets moved per month. Every remainder is the stock reports' own figure (openPartySums,
// setKindSums), so the pictures and the reports never disagree.

struct PartyRemainder
{
    QString code;
    QString name;
    qint64 remaining = 0;
};

// The counters of the movements dated in one month ("1403/05").
struct MonthMovements
{
    QString month;
    qint64 entered = 0;   // entries from the holders (11)
    qint64 sent = 0;      // sendings to agencies (21)
    qint64 returned = 0;  // returns (31), from agencies and by the holders themselves
    qint64 delivered = 0; // deliveries back to the holders (41)
};

struct StockOverview
{
    // Every agency of the agency report, by code, with its remainder.
    QList<PartyRemainder> agencies;
    // The agencies holding the most tickets, most first (ties by code); only agencies that
    // hold tickets.
    QList<PartyRemainder> topAgencies;
    qint64 otherAgencies = 0;      // the tickets at every other agency
    int otherAgencyCount = 0;      // how many agencies that is (holding any ticket)
    QList<PartyRemainder> holders; // received and not delivered back, by holder code
    QList<PartyRemainder> kinds;   // the same by ticket kind, by kind code
    QList<MonthMovements> months;  // the last twelve months, oldest first, every month listed

    qint64 agencyTotal() const;
};

// The months ending with the month of `today` (a stored date text), oldest first: "1402/06"
// ... "1403/05" for twelve months. Throws std::invalid_argument for an invalid date.
QStringList lastMonths(const QString &today, int count = 12);

// Reads the overview at `today` (the server's date). Throws DbError.
StockOverview readStockOverview(TConnection *connection, const QString &today,
                                int topAgencies = 10);
