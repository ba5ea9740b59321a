#pragma once

#include <QList>
#include <QString>

#include <optional>

class TConnection;
struct current;

// Low-stock warnings: each agency may carry a threshold of its own, and one default serves
// every other agency (Ticklowstockdb, the program's own table; the default is the row with an
// empty code). An agency whose remainder in the agency report is at or below its threshold is
// warned about; with neither a threshold of its own nor a default, never. The warning is read
// from the stock each time, so a sending that lifts the remainder above the threshold clears
// it at once.

struct AgencyThreshold
{
    QString code;
    QString name;
    qint64 remaining = 0;       // as the agency report has it
    std::optional<int> own;     // the agency's own threshold
    std::optional<int> applied; // its own, else the default
    bool warned() const { return applied && remaining <= *applied; }
};

// The default threshold, if one is set. Throws DbError.
std::optional<int> defaultThreshold(TConnection *connection);

// Every agency of the agency report and every agency with a threshold of its own (that custdb
// names), by code, with its remainder and thresholds. Throws DbError.
QList<AgencyThreshold> readThresholds(TConnection *connection);
// The warned agencies only.
QList<AgencyThreshold> readLowStock(TConnection *connection);

// Sets (a value) or removes (none) an agency's own threshold, or with an empty code the
// default. Refuses, with the message for the user and nothing written, a session's user
// without the right to send tickets, a code that custdb does not hold or that is the session's
// company, and a negative threshold or one above a million. Returns the refusal, empty when
// written. Throws DbError.
QString setThreshold(TConnection *connection, const current &session, const QString &code,
                     std::optional<int> threshold);

// The largest threshold accepted.
inline constexpr int kMaxThreshold = 1000000;
