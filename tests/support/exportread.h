#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading exported lists back, as a spreadsheet program would.
namespace exporttest {

// The cells of a CSV file (RFC 4180, CRLF lines); *bom tells whether it began with the UTF-8
// byte-order mark.
QList<QStringList> readCsv(const QString &fileName, bool *bom);

// Whether Debian's python3-openpyxl can be run (XLSX read-back).
bool haveOpenpyxl();
// Every sheet of an XLSX file as openpyxl reads it: [{name, rtl, rows: [[{t, v} | null]]}],
// t being the Python type of the value ("str", "int", "float", "bool"). Empty on failure.
QJsonArray readXlsx(const QString &fileName);

} // namespace exporttest
