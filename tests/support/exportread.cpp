/*
 * Reads exported lists back into plain values for comparison. CSV is parsed here character by
 * character, while XLSX goes through a Python script whose printed JSON becomes the returned
 * array. The check for openpyxl and the XLSX read take their interpreter from the same function,
 * so a passed check speaks for the read as well.
 */
#include "support/exportread.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace exporttest {

namespace {

// The type name travels beside each value, so a number 5 and a text "5" stay distinct; an empty
// cell becomes null.
const char *const kReadXlsx = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=False)
out = []
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows(values_only=True):
        rows.append([None if v is None else {'t': type(v).__name__, 'v': v} for v in row])
    out.append({'name': ws.title, 'rtl': bool(ws.sheet_view.rightToLeft), 'rows': rows})
print(json.dumps(out))
)";

// Debian's python3-openpyxl belongs to Debian's interpreter, which another python3 on the
// PATH may hide.
QString python()
{
    return QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

} // namespace

// RFC 4180 as the export writes it: quoted cells may hold separators, quotes and line breaks.
QList<QStringList> readCsv(const QString &fileName, bool *bom)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    *bom = bytes.startsWith("\xEF\xBB\xBF");
    if (*bom)
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Inside quotes a doubled quote stands for one and a single quote ends the quoted part:
        // "a""b" reads as a"b, and commas and line breaks are kept as text.
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            // Only CRLF outside quotes completes a row; a lone CR or LF is added to the cell.
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    return rows;
}

bool haveOpenpyxl()
{
    QProcess p;
    p.start(python(), {u"-c"_s, u"import openpyxl"_s});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QJsonArray readXlsx(const QString &fileName)
{
    QProcess p;
    p.start(python(), {u"-c"_s, QString::fromLatin1(kReadXlsx), fileName});
    // The script's error output goes to the test log, since the empty array alone does not tell
    // why.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

} // namespace exporttest
