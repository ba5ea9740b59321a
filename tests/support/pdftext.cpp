/*
 * Reads a PDF's text and page count through the poppler command-line programs. A program that
 * fails or runs too long yields an empty string, which the callers pass on as empty text or as -1
 * pages.
 */
#include "support/pdftext.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace pdftest {

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString &file, int page, bool layout)
{
    QStringList args;
    if (layout)
        args << u"-layout"_s;
    // The same number as first and last page limits the output to that page.
    if (page > 0)
        args << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
    args << file << u"-"_s;
    // Compatibility normalization turns the positional forms of Arabic letters into the base
    // letters, for example U+FE8E into U+0627.
    QString text = run(u"pdftotext"_s, args).normalized(QString::NormalizationForm_KC);
    static const QRegularExpression marks(
        u"[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"_s);
    text.remove(marks);
    return text;
}

int pdfPages(const QString &file)
{
    // Multiline matching is needed because the count stands on a line of its own within the
    // output.
    static const QRegularExpression pages(u"^Pages:\\s+(\\d+)"_s,
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pages.match(run(u"pdfinfo"_s, {file}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool pdfToolsFound()
{
    return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() &&
           !QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty();
}

} // namespace pdftest
