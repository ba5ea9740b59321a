#pragma once

#include <QString>

#include <stdexcept>

class TConnection;
class TDataSet;
class TReport;

// The missing-number report. Per ticket kind and holder, the gaps between the serial ranges
// received from that holder (the entries): serials nobody holds, though ranges of the holder on
// both sides of them came in. A serial the stock holds (a ticket of the kind, such as another
// holder's entry of the same kind) is not missing and is left out: a gap falls into the
// stretches around such serials. And for a chosen range of a kind, where each of its serials is: in
// the company's stock, at each agency, delivered back to the holder, voided, sold, or not
// registered at all. Every serial is counted once, the first of these that holds for it
// (sold, then voided, then where it is), so the figures add up to the range's length. Both are
// single set-based statements.

// Opens `gaps` on the gaps, ordered by kind, holder and first serial, with the fields Tkind,
// kindname, Tickercode, holdername, gapfirst, gaplast, gapsize. An empty kind or holder is no
// filter. Throws DbError.
void openSerialGaps(TDataSet &gaps, const QString &tkind = {}, const QString &holder = {});

// A chosen range: its kind and both ends, inclusive.
struct SerialRange
{
    QString tkind;
    qint64 first = 0;
    qint64 last = 0;
    qint64 size() const { return last - first + 1; }
};

// Reads a range as typed; refuses (std::invalid_argument with the message for the user) an
// empty kind, a serial that is no number, a last serial before the first, a range longer than
// the largest serial.
SerialRange readSerialRange(const QString &tkind, const QString &first, const QString &last);

// Where the range's serials are.
enum RangePlace
{
    rpStock = 1,     // in the company's own stock
    rpAgency = 2,    // at an agency (one line per agency)
    rpDelivered = 3, // delivered back to the holder
    rpVoided = 4,    // voided
    rpSold = 5,      // used in a sale
    rpMissing = 6    // no ticket row of the kind
};
QString rangePlaceName(int place);

// Opens `figures` on one line per place (every place, agencies one line each, only those
// holding tickets), with the fields place, placename, agency, agencyname, tickets. The tickets
// add up to the range's length. Throws DbError.
void openRangeFigures(TDataSet &figures, const SerialRange &range, const QString &companycode);

// The report template "Reports/frmissingrep.html" filled with both lists: the gaps in the band
// "frgapsds", the figures in "frrangeds", the range and its total in rangememo and totalmemo.
// The datasets must stay open until the report is printed. Throws ReportError.
void fillMissingReport(TReport &report, TDataSet &gaps, TDataSet &figures, const SerialRange &range,
                       const QString &apppath, const QString &companyname, const QString &date);
