/*
 * Writes the rows of a list to a CSV file or an xlsx workbook. exportList opens a save file on the
 * target, then a RowReader hands out one row at a time to writeCsv, which fills the save file
 * directly, or to XlsxWriter, which builds a workbook in a temporary directory that copyInto then
 * copies over. The target is replaced only by the commit at the end, so an exception on the way
 * leaves an earlier file as it was. Write failures travel as ExportError with a text from
 * fileNotWrittenText, and a stop by the user as ExportCancelled.
 */
#include "export/listexport.h"

#include "base/strtools.h"
#include "data/rowsource.h"
#include "data/tablemodel.h"
#include "data/wholelist.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

// The QString is kept beside the base class's text so that a dialog can show it without converting
// it back.
ExportError::ExportError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

namespace {

const QString msgNotWritten = u"فايل %1 نوشته نشد: %2"_s;

// Every so many rows (fewer for a short list) the caller hears how far the export is.
constexpr qint64 progressEvery = 500;
// The largest integer a spreadsheet shows digit for digit: it keeps 15 significant digits.
constexpr qint64 shownWhole = 999999999999999;
// The most characters a spreadsheet cell holds.
constexpr int cellTextMax = 32767;

// Goes by the stored type, not by whether the value could convert, so a text of digits is not an
// integer here. Bool is left out too: the workbook has a cell type of its own for it.
bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isReal(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Reads every row of the list, from one consistent state of the database, and tells the
// caller how far it got; ExportCancelled when told to stop.
class RowReader
{
public:
    // Progress is reported about every hundredth of the list, held between 1 and 500 rows: 50 rows
    // give a step of 1, 20000 give 200, and 100000 give 500 instead of 1000. The request is kept
    // by reference and must outlive the reader.
    RowReader(const TRowSource &rows, const ExportRequest &request)
        : m_whole(rows), m_request(request), m_total(m_whole.count()),
          m_every(qBound<qint64>(1, m_total / 100, progressEvery))
    {
        for (const ExportColumn &c : request.columns) {
            const int field = rows.fieldIndex(c.field);
            // A negative index is kept, not skipped, so the column stays under its title with
            // empty cells and the later columns don't shift.
            m_fields.append(field);
            // Which columns are serials, the list's own field list says.
            m_serial.append(field >= 0 && rows.isSerialField(field));
        }
        // Reports zero rows before any is read; a caller that already wants to stop makes the
        // constructor throw.
        step(0);
    }
    qint64 total() const { return m_total; }
    qsizetype columns() const { return m_fields.size(); }
    bool serial(qsizetype column) const { return m_serial.at(column); }
    // The next row; false after the last.
    bool next() { return m_whole.next(); }
    const QVariant &value(qsizetype column) const
    {
        // Static because the method returns a reference, which must not point at a local.
        static const QVariant none;
        const int field = m_fields.at(column);
        return field < 0 ? none : m_whole.row().at(field);
    }
    // Call once after each row is written. The last row is reported even off the step: 1234 rows
    // have a step of 12, which 1234 is not a multiple of, so the second test catches it.
    void rowDone()
    {
        const qint64 done = m_whole.rowsRead();
        if (done % m_every == 0 || done == m_total)
            step(done);
    }
    qint64 written() const { return m_whole.rowsRead(); }

private:
    void step(qint64 done)
    {
        // Without a progress callback the export can't be stopped.
        if (m_request.progress && !m_request.progress(done, m_total))
            throw ExportCancelled();
    }

    // Must stay declared before m_total and m_every: members are initialised in declaration order,
    // the total is counted through this one, and the step is worked out from the total.
    TWholeList m_whole;
    const ExportRequest &m_request;
    qint64 m_total;
    qint64 m_every;
    QList<int> m_fields;
    QList<bool> m_serial;
};

// The system's words for an error number, as Qt's file errors give them.
QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fileError(const QString &fileName, const QString &reason)
{
    // The 0 matches none of the known error numbers, so the reason comes from the text alone and a
    // stale errno can't mislead.
    return fileNotWrittenText(fileName, 0, reason);
}

// A failure of the file just written to: errno still tells why.
QString lastFileError(const QString &fileName, const QString &systemText)
{
    // Call this straight after the failure, before another library call can overwrite errno.
    return fileNotWrittenText(fileName, errno, systemText);
}

// A text that a spreadsheet program would take for a formula when it opens the CSV file is
// written with a leading apostrophe, so a name from the database can never run as one.
QString csvText(const QVariant &value)
{
    QString text = TDataSetModel::displayText(value);
    if (text.isEmpty())
        return text;
    static const QString formulaStart = u"=+-@\t\r"_s;
    // Numbers keep their sign: a text "-5" parses as a number and stays as it is, while "-abc"
    // becomes "'-abc". The apostrophe goes in before the quoting below, so it ends up inside the
    // quotes.
    if (formulaStart.contains(text.front()) && !isInteger(value) && !isReal(value)) {
        bool number = false;
        text.toDouble(&number);
        if (!number)
            text.prepend(u'\'');
    }
    bool quote = false;
    for (const QChar c : std::as_const(text)) {
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r') {
            quote = true;
            break;
        }
    }
    if (quote) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too: a"b becomes "a""b".
        text.replace(u'"', u"\"\""_s);
        text = u'"' + text + u'"';
    }
    return text;
}

// A value's CSV cell appended to a line: a whole number as its digits, a text of plain ASCII
// with nothing to quote (codes, dates) as its bytes, anything else as csvText makes it.
void appendCsvCell(QByteArray &line, const QVariant &value)
{
    if (value.isNull())
        return;
    // Unsigned 64-bit values take the csvText route, because those above 9223372036854775807 don't
    // fit the signed conversion used here.
    if (isInteger(value) && value.typeId() != QMetaType::ULongLong) {
        // The longest signed 64-bit number takes 20 characters with its sign. to_chars adds no
        // terminator, so the length comes from the end pointer.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toLongLong()).ptr;
        line.append(digits, end - digits);
        return;
    }
    // This shortcut bypasses csvText, so each character that csvText guards or quotes must be
    // refused here as well; a change to one list needs the same change in the other. A refused
    // text is not lost, it only takes the slower route at the end.
    if (value.typeId() == QMetaType::QString) {
        const auto *text = static_cast<const QString *>(value.constData());
        const qsizetype size = text->size();
        const QChar *chars = text->constData();
        bool plain = size > 0;
        if (plain) {
            // A formula's first sign, which csvText guards.
            switch (chars[0].unicode()) {
            case u'=':
            case u'+':
            case u'-':
            case u'@':
            case u'\t':
            case u'\r':
                plain = false;
                break;
            default:
                break;
            }
        }
        for (qsizetype i = 0; plain && i < size; ++i) {
            const char16_t c = chars[i].unicode();
            // The copy below makes one byte of each character, which is valid UTF-8 only below
            // 0x80.
            plain = c < 0x80 && c != u',' && c != u'"' && c != u'\n' && c != u'\r';
        }
        if (plain) {
            const qsizetype at = line.size();
            line.resize(at + size);
            // Fetched after the resize, which may move the buffer.
            char *to = line.data() + at;
            for (qsizetype i = 0; i < size; ++i)
                to[i] = char(chars[i].unicode());
            return;
        }
    }
    line += csvText(value).toUtf8();
}

void writeCsv(RowReader &reader, const ExportRequest &request, QSaveFile &file)
{
    // Lines are made as UTF-8 bytes and written a few tens of kilobytes at a time.
    QByteArray buffer;
    buffer.reserve(1 << 17);
    const auto flush = [&] {
        if (file.write(buffer) != buffer.size())
            throw ExportError(lastFileError(request.fileName, file.errorString()));
        buffer.clear();
    };
    // Without the mark, some spreadsheet programs read the file in the local code page and garble
    // Persian text.
    buffer += "\xEF\xBB\xBF"; // the byte-order mark
    for (qsizetype i = 0; i < request.columns.size(); ++i) {
        if (i > 0)
            buffer += ',';
        buffer += csvText(request.columns.at(i).title).toUtf8();
    }
    buffer += "\r\n";
    while (reader.next()) {
        for (qsizetype column = 0; column < reader.columns(); ++column) {
            if (column > 0)
                buffer += ',';
            appendCsvCell(buffer, reader.value(column));
        }
        buffer += "\r\n";
        if (buffer.size() >= (1 << 16))
            flush();
        reader.rowDone();
    }
    // Writes what is left below the 64 KB threshold; for an empty list that is the mark and the
    // title line alone.
    flush();
}

// The sheet's name as a spreadsheet takes it: at most 31 characters, none of []:*?/\.
QString sheetName(const QString &wanted, int part)
{
    QString name = wanted;
    for (const QChar c : u"[]:*?/\\"_s)
        name.replace(c, u' ');
    name = name.simplified();
    if (name.isEmpty())
        name = u"فهرست"_s;
    // Sheet names in a workbook must differ, so parts from 2 on get a number, and the name gives
    // up room for it: for part 2 the suffix " 2" leaves 29 characters, so the whole still fits 31.
    const QString suffix = part > 1 ? u" "_s + QString::number(part) : QString();
    return name.left(31 - suffix.size()).trimmed() + suffix;
}

// A workbook given up half way is freed without being written.
struct WorkbookDiscard
{
    void operator()(lxw_workbook *workbook) const { lxw_workbook_free(workbook); }
};

// Builds one workbook at a path: construct it, call write once, then close. Without close nothing
// is written, since the destructor merely frees the workbook; this is what happens when a cancel
// or an error unwinds through write.
class XlsxWriter
{
public:
    XlsxWriter(const QString &path, const QString &tmpdir, const ExportRequest &request)
        : m_request(request), m_tmpdir(QFile::encodeName(tmpdir))
    {
        lxw_workbook_options options{};
        // In this mode a row can't be changed once a later one has begun, so the title row is
        // written first and the data rows strictly downwards.
        options.constant_memory = LXW_TRUE; // rows go to disk as they are written
        // The library gets a bare pointer, so the bytes live in a member declared before
        // m_workbook and are destroyed after it.
        options.tmpdir = m_tmpdir.data();
        options.use_zip64 = LXW_TRUE;
        m_workbook.reset(workbook_new_opt(QFile::encodeName(path).constData(), &options));
        if (!m_workbook)
            throw ExportError(fileError(request.fileName, u"workbook"_s));
        m_title = workbook_add_format(m_workbook.get());
        format_set_bold(m_title);
        format_set_bg_color(m_title, 0xDDE4EE);
        format_set_align(m_title, LXW_ALIGN_CENTER);
        format_set_bottom(m_title, LXW_BORDER_THIN);
        m_text = workbook_add_format(m_workbook.get());
        // "@" is the spreadsheet's text format, so a serial stays text when its cell is edited.
        format_set_num_format(m_text, "@");
    }

    void write(RowReader &reader)
    {
        newSheet();
        const qint64 perSheet = qBound<qint64>(1, m_request.rowsPerSheet, xlsxRowsPerSheet);
        // Row 0 holds the titles, so data runs from 1 to perSheet.
        lxw_row_t sheetRow = 1;
        while (reader.next()) {
            // Tested only once another row has arrived, so no empty sheet trails the list: with
            // 100 per sheet, row 101 opens the second sheet, and a list of exactly 200 rows ends
            // there.
            if (sheetRow > perSheet) {
                newSheet();
                sheetRow = 1;
            }
            for (qsizetype column = 0; column < reader.columns(); ++column)
                cell(sheetRow, lxw_col_t(column), reader.value(column), reader.serial(column));
            ++sheetRow;
            reader.rowDone();
        }
    }

    void close()
    {
        // Cleared so that an error left by earlier work isn't reported as the reason for a failed
        // close.
        errno = 0;
        // workbook_close frees the workbook even when it fails, so ownership is released first;
        // otherwise the deleter would free it again.
        const lxw_error error = workbook_close(m_workbook.release());
        if (error != LXW_NO_ERROR)
            throw ExportError(
                lastFileError(m_request.fileName, QString::fromUtf8(lxw_strerror(error))));
    }

private:
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw ExportError(
                lastFileError(m_request.fileName, QString::fromUtf8(lxw_strerror(error))));
    }

    void newSheet()
    {
        ++m_sheets;
        const QByteArray name = sheetName(m_request.sheetName, m_sheets).toUtf8();
        m_sheet = workbook_add_worksheet(m_workbook.get(), name.constData());
        if (!m_sheet)
            throw ExportError(fileError(m_request.fileName, u"worksheet"_s));
        worksheet_right_to_left(m_sheet);
        // Serials are text on purpose; the sheet does not flag them as numbers stored as text.
        worksheet_ignore_errors(m_sheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT, "A1:XFD1048576");
        for (qsizetype i = 0; i < m_request.columns.size(); ++i) {
            const int pixels = m_request.columns.at(i).width;
            // A 70 pixel column becomes 10 wide, 20 pixels are raised to 4, 700 are held to 80,
            // and a column without a width gets 12.
            const double width = pixels > 0 ? qBound(4.0, pixels / 7.0, 80.0) : 12.0;
            check(worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), width, nullptr));
        }
        for (qsizetype i = 0; i < m_request.columns.size(); ++i)
            check(worksheet_write_string(m_sheet, 0, lxw_col_t(i),
                                         cellText(m_request.columns.at(i).title).constData(),
                                         m_title));
        // Keeps the title row in view while the data scrolls.
        worksheet_freeze_panes(m_sheet, 1, 0);
    }

    // The library refuses a longer string with an error, which check would turn into the end of
    // the whole export; the text is cut instead.
    static QByteArray cellText(const QString &text) { return text.left(cellTextMax).toUtf8(); }

    void cell(lxw_row_t row, lxw_col_t column, const QVariant &value, bool serial)
    {
        if (value.isNull())
            return;
        if (isInteger(value)) {
            // A number with more digits than a sheet shows whole would be shown rounded.
            const bool whole =
                value.typeId() == QMetaType::ULongLong
                    ? value.toULongLong() <= quint64(shownWhole)
                    : value.toLongLong() <= shownWhole && value.toLongLong() >= -shownWhole;
            // A serial is text at any size, another integer only beyond 15 digits: 999999999999999
            // stays a number, 1234567890123456 becomes text.
            if (serial || !whole) {
                check(worksheet_write_string(m_sheet, row, column,
                                             value.toString().toLatin1().constData(), m_text));
                return;
            }
            // What gets here has at most 15 digits, which a double holds exactly, so the
            // conversion loses nothing.
            check(
                worksheet_write_number(m_sheet, row, column, double(value.toLongLong()), nullptr));
            return;
        }
        if (isReal(value)) {
            check(worksheet_write_number(m_sheet, row, column, value.toDouble(), nullptr));
            return;
        }
        if (value.typeId() == QMetaType::Bool) {
            check(worksheet_write_boolean(m_sheet, row, column, value.toBool(), nullptr));
            return;
        }
        // The remaining types, dates among them if the list has any, get the same display text as
        // in the CSV file.
        const QString text = TDataSetModel::displayText(value);
        if (text.isEmpty())
            return;
        check(worksheet_write_string(m_sheet, row, column, cellText(text).constData(),
                                     serial ? m_text : nullptr));
    }

    const ExportRequest &m_request;
    QByteArray m_tmpdir;
    std::unique_ptr<lxw_workbook, WorkbookDiscard> m_workbook;
    // The sheet and the formats belong to the workbook and are invalid once close has run.
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_title = nullptr;
    lxw_format *m_text = nullptr;
    int m_sheets = 0;
};

// Copies the finished workbook into place through the save file, so the old file stays whole
// until the new one is.
void copyInto(const QString &from, QSaveFile &to, const QString &fileName)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw ExportError(fileError(fileName, in.errorString()));
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty read before the end means a read error; without this test the loop would never
        // finish.
        if (chunk.isEmpty() && !in.atEnd())
            throw ExportError(fileError(fileName, in.errorString()));
        if (to.write(chunk) != chunk.size())
            throw ExportError(lastFileError(fileName, to.errorString()));
    }
}

} // namespace

qint64 exportList(const TRowSource &rows, const ExportRequest &request)
{
    if (request.fileName.isEmpty())
        throw ExportError(u"فايلي براي ذخيره انتخاب نشده است"_s);
    // The save file writes to a temporary file and takes the target's name on commit. It is opened
    // before the reader exists, so a folder that can't be written to is reported before any rows
    // are counted.
    QSaveFile file(request.fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(lastFileError(request.fileName, file.errorString()));
    RowReader reader(rows, request);
    if (request.format == ExportFormat::Csv) {
        writeCsv(reader, request, file);
    } else {
        // The library writes to a path, not to a Qt device, so the workbook is built here first.
        // The directory also takes the library's own temporary files and is removed at the end of
        // this branch, after the copy.
        QTemporaryDir work;
        if (!work.isValid())
            throw ExportError(fileError(request.fileName, work.errorString()));
        const QString built = work.filePath(u"list.xlsx"_s);
        {
            XlsxWriter writer(built, work.path(), request);
            writer.write(reader);
            writer.close();
        }
        copyInto(built, file, request.fileName);
    }
    // Pushes out buffered bytes under a check of its own, so a full disk shows up before the
    // commit.
    if (!file.flush())
        throw ExportError(lastFileError(request.fileName, file.errorString()));
    if (!file.commit())
        throw ExportError(lastFileError(request.fileName, file.errorString()));
    return reader.written();
}

QString exportFileName(const QString &fileName, ExportFormat format)
{
    const QString wanted = format == ExportFormat::Xlsx ? u"xlsx"_s : u"csv"_s;
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().toLower();
    if (suffix == wanted)
        return fileName;
    static const QStringList listSuffixes{u"csv"_s, u"xlsx"_s, u"xls"_s, u"txt"_s};
    // Only a known list suffix is replaced: "list.csv" becomes "list.xlsx", while "list.v2" keeps
    // its ending and becomes "list.v2.xlsx". The cut uses the suffix's length, so the dot stays.
    if (listSuffixes.contains(suffix))
        return fileName.left(fileName.size() - info.suffix().size()) + wanted;
    return fileName + u'.' + wanted;
}

QString fileNotWrittenText(const QString &fileName, int systemError, const QString &systemText)
{
    // An error is recognised by its number or by the system's wording for it, since some callers
    // have only the text. The first match below wins, and an unknown reason is quoted in brackets.
    const auto is = [&](int error) {
        return systemError == error || (!systemText.isEmpty() && systemText == systemWords(error));
    };
    QString reason;
    if (is(ENOSPC) || is(EDQUOT))
        reason = u"فضاي ديسک پر است"_s;
    else if (is(EIO))
        reason = u"خطاي خواندن يا نوشتن ديسک"_s;
    else if (is(EROFS))
        reason = u"ديسک فقط خواندني است"_s;
    else if (is(EACCES) || is(EPERM))
        reason = u"اجازه نوشتن در اين پوشه يا فايل نيست"_s;
    else if (is(EFBIG))
        reason = u"فايل از اندازه اي که ديسک مي پذيرد بزرگتر است"_s;
    else if (is(ENOENT))
        reason = u"پوشه آن پيدا نشد"_s;
    else
        reason = systemText.isEmpty() ? u"خطاي نوشتن فايل"_s
                                      : u"خطاي نوشتن فايل ("_s + ltrIsolated(systemText) + u')';
    // Both values go in with one arg call, so a "%2" within the file name isn't taken for the
    // second placeholder.
    return msgNotWritten.arg(u"«"_s + ltrIsolated(QFileInfo(fileName).fileName()) + u"»"_s, reason);
}
