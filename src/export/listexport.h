#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

class TRowSource;

// Writing a list to a spreadsheet file: every row of a list in its current order and filter,
// with the columns and titles its grid shows. CSV is UTF-8 with a byte-order mark (spreadsheet
// programs then read the Persian); XLSX is a right-to-left sheet with numbers as numbers,
// serials as text (the columns the list marks as serials, and any number longer than the 15
// digits a sheet shows whole) and every other value as the text the
// grid shows, Persian dates included. A file is replaced only once it is written whole.

enum class ExportFormat
{
    Csv,
    Xlsx
};

struct ExportColumn
{
    QString field; // the list's field; a field the list lacks gives an empty column
    QString title;
    int width = 0; // pixels as the grid shows it; 0: a default width
};

// The rows an XLSX sheet holds besides its title row; a longer list goes on to further sheets.
constexpr qint64 xlsxRowsPerSheet = 1048576 - 1;

struct ExportRequest
{
    ExportFormat format = ExportFormat::Csv;
    QString fileName;
    QString sheetName;                      // XLSX; cut to what a sheet name may hold
    qint64 rowsPerSheet = xlsxRowsPerSheet; // XLSX; at most xlsxRowsPerSheet
    QList<ExportColumn> columns;
    // Told every few hundred rows and at the end; answering false stops the export and leaves
    // the file as it was.
    std::function<bool(qint64 done, qint64 total)> progress;
};

// A file that could not be written; the message is for the user.
class ExportError : public std::runtime_error
{
public:
    explicit ExportError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The user stopped the export; nothing was written.
class ExportCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "export cancelled"; }
};

// The file name an export writes: with the format's extension (".csv", ".xlsx"), which takes the
// place of the other format's one ("list.csv" becomes "list.xlsx" for a workbook) and is added
// to any other name.
QString exportFileName(const QString &fileName, ExportFormat format);

// The message for a file that could not be written: the file named, and why in Persian (a full
// disk, a failed disk, no permission), from the system's error number and its own words.
QString fileNotWrittenText(const QString &fileName, int systemError, const QString &systemText);

// Writes every row of `rows` (TWholeList: a list counted on demand is counted to its end, and
// every row comes from one consistent state of the database, whatever other stations write
// meanwhile); returns the number of rows written, which is the number the list held. A column
// the list marks as serials (isSerialField) is written as text. Throws ExportError,
// ExportCancelled, and DbError when the list cannot be read; in every case an existing file of
// that name is left as it was.
qint64 exportList(const TRowSource &rows, const ExportRequest &request);
