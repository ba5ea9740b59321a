// Report templates: any file either loads or is refused with a ReportError naming it; a loaded
// template gives its title and named objects, fills, and prints: its bands over rows of every
// field they name, laid out by bands and as a whole document, every page painted, without a
// fault.
#include "printing/report.h"
#include "printing/reportpages.h"

#include "data/rowsource.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <QTextDocument>

#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchFile()
{
    static const QString name =
        QDir::tempPath() + QStringLiteral("/quillon-fuzz-report-%1.html").arg(getpid());
    return name;
}

// Rows held in memory with every field a template asks for: short codes, Persian words, a long
// text that takes several lines, an empty value, a line break.
class FuzzRows : public TRowSource
{
public:
    FuzzRows() : TRowSource(nullptr) {}

    void open() override {}
    void close() override {}
    bool active() const override { return true; }
    int recordCount() const override { return kRows; }
    void first() override { m_row = 0; }
    void last() override { m_row = kRows - 1; }
    void next() override { m_row = std::min(m_row + 1, kRows - 1); }
    void prior() override { m_row = std::max(m_row - 1, 0); }
    bool eof() const override { return m_row >= kRows - 1; }
    bool bof() const override { return m_row == 0; }
    int recNo() const override { return m_row + 1; }
    void setRecNo(int recNo) override { m_row = std::clamp(recNo - 1, 0, kRows - 1); }
    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int index) const override { return m_fields.value(index); }
    int fieldIndex(const QString &name) const override
    {
        qsizetype index = -1;
        for (qsizetype i = 0; i < m_fields.size() && index < 0; ++i)
            if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0) {
            m_fields << name;
            index = m_fields.size() - 1;
        }
        return int(index);
    }
    QVariant field(int index) const override { return value(m_row, index); }
    bool isSerialField(int) const override { return false; }
    QVariant value(int row, int column) const override
    {
        switch ((row + column) % 5) {
        case 0:
            return QStringLiteral("K%1").arg(row);
        case 1:
            return qint64(4000000000000) + row;
        case 2:
            return QStringLiteral("بلیت داخلی شماره %1").arg(row);
        case 3:
            return row % 3 == 0 ? QString() : QStringLiteral("یک\nدو");
        default:
            return QStringLiteral("متن بلند ").repeated(row % 9);
        }
    }
    bool locate(const QString &, const QVariant &, LocateOptions) override { return false; }
    void setSort(const QString &) override {}
    QString sort() const override { return {}; }

protected:
    QString describeSource() const override { return QStringLiteral("fuzz rows"); }

private:
    static constexpr int kRows = 45;
    int m_row = 0;
    mutable QStringList m_fields;
};

// Learns every page (a layout that does not settle is stopped) and paints each.
void printAll(const TReport &report, TReportPages::Layout layout)
{
    TReportPages pages(report, reportPageLayout(), layout);
    int steps = 0;
    try {
        pages.learnAll([&steps](const ReportProgress &) { return ++steps < 5000; });
    } catch (const ReportCancelled &) {
        return;
    }
    if (pages.pageCount() < 1)
        std::abort();
    QImage image(120, 170, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int page = 0; page < std::min(pages.pageCount(), 40); ++page)
        pages.paintPage(painter, page, QRectF(0, 0, 120, 170));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Filling lays text out, which needs the fonts of a GUI application (no screen). The
    // application goes before the leak check at exit, and with it the font database and the
    // fontconfig patterns it holds for every family the inputs named.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    std::atexit([] { delete app; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = scratchFile();
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TReport report;
    try {
        report.LoadFromFile(file);
    } catch (const ReportError &e) {
        if (!e.message().contains(QDir::toNativeSeparators(file)))
            std::abort();
        return 0;
    }
    (void)report.title();
    ReportObject memo = report.FindObject(QStringLiteral("memo"));
    memo.setText(QStringLiteral("سطر یک\nسطر دو"));
    try {
        (void)report.prepare();
    } catch (const ReportError &) {
        // A band over a dataset that is not offered: refused with a message.
    }
    // Every band offered rows, and the report printed both ways.
    FuzzRows rows;
    const QString content =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QRegularExpression band(QStringLiteral("data-band\\s*=\\s*[\"']([^\"']*)[\"']"));
    for (auto it = band.globalMatch(content); it.hasNext();)
        report.addDataset(it.next().captured(1), &rows);
    for (const auto layout : {TReportPages::Layout::Bands, TReportPages::Layout::WholeDocument}) {
        try {
            printAll(report, layout);
        } catch (const ReportError &) {
            // A band over a list that is not offered, a field refused: told, not printed.
        }
    }
    return 0;
}
