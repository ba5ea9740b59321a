#pragma once

#include <QString>

#include <optional>

class TDataSet;

// Tracing one ticket serial through the stock: every movement whose range covers it.

// The serial typed into the search box: decimal digits only (Persian and Arabic-Indic digits
// read as their values), blanks and direction marks left out (typedNumber). Empty for any
// other text, an empty one included, and for a number beyond 64 bits.
std::optional<qint64> searchSerial(const QString &typed);

// Opens `ds` on every movement of Tickserialdb whose inclusive range covers `serial`, of every
// ticket kind, ordered by movement kind (entries, sendings, returns, deliveries) and then by
// artid, so a ticket sent twice reads in time order. Besides the movement's columns the field
// `kind` holds the movement kind's name (empty for a kind the program does not know).
// Throws DbError.
void openTicketSearch(TDataSet &ds, qint64 serial);
