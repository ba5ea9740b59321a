#pragma once

#include "stock/stockcheck.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TConnection;

// The stock audit: the stock check's faults, one line per movement at fault and one per run of
// consecutive serials of a kind with the same fault and the same movements, so a movement gone
// missing under 500 tickets is one line, not 500.
struct AuditLine
{
    StockViolation::Kind kind = StockViolation::ArtidStoredTwice;
    QString tkind; // tickets: their kind and serials, first to last
    qint64 first = 0;
    qint64 last = 0;
    qint32 artid = 0;  // the movement at fault, or the one the tickets name
    qint32 latest = 0; // tickets: the latest movement covering them
    QString party;     // a party's running sums: the party (tkind its kind)
    QString detail;    // what is wrong, as the stock check words it
    QString persian;   // the same in Persian, as the audit's list shows it
    bool ticket() const
    {
        return kind >= StockViolation::SerialStoredTwice && kind < StockViolation::WrongSums;
    }
    bool partyFault() const { return kind >= StockViolation::WrongSums; }
    qint64 tickets() const { return ticket() ? last - first + 1 : 0; }
};

// Runs the check on the live database and groups its faults. Throws DbError.
QList<AuditLine> auditStock(TConnection *connection, const QString &companycode);
QList<AuditLine> groupViolations(const QList<StockViolation> &violations);

// The fault's name as the audit window lists it.
QString auditFaultName(StockViolation::Kind kind);

// One line as the command line prints it: "ticket K1 1000-1499 (500): ...", "movement 7: ..."
// or "party AG1 kind K1: ...".
QString auditLineText(const AuditLine &line);

// The lines as rows of a list (TDataSet::openRows) with these fields: fault, faultname, party,
// Tkind, Tickfnum, Ticklnum, tickets, artid, latest, detail.
QStringList auditFieldNames();
QList<QVariantList> auditRows(const QList<AuditLine> &lines);
