// The prints of an agency's remaining tickets (the detail window's standard and compact prints)
// to a PDF file, end to end, each against its floor measured in the same iteration: the same
// rows read raw by one forward-only query and their cells drawn one by one with
// QPainter::drawText straight onto a QPdfWriter (A4, 150 dpi, 32 rows a page, right to left);
// for the compact print the same tickets two to a line. Also the preview's first page: the
// preview opened on the standard print until its first page is painted. Peak memory growth
// during each print is a counter. SQLite on a file on disk.
//
//     ./bench/bench_prints                                  # 20,000 tickets
//     QUILLON_BENCH_PRINT_TICKETS=200000 ./bench/bench_prints --benchmark_filter=Standard
#include "benchsupport.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/pageddataset.h"
#include "data/schemaloader.h"
#include "printing/report.h"
#include "printing/reportpages.h"
#include "printing/reportpreview.h"
#include "reports/stockprints.h"
#include "reports/stockreports.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIterations = 3;
constexpr int kRowsPerPage = 32;

int tickets()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUILLON_BENCH_PRINT_TICKETS", &ok);
    return ok && n > 0 ? n : 20000;
}

const RemainingTickets kTickets{StockParty::Agency, u"AG1"_s, {}, RemainingScope::All};

// Resident memory now and at its peak since the peak was last reset, in bytes.
qint64 memoryOf(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong() *
                   1024;
    return 0;
}

void resetPeakMemory()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The floor: the rows read raw, every cell drawn with drawText onto a QPdfWriter. perLine
// tickets go on a line (1 standard, 2 compact).
int floorPdf(const QString &fileName, int perLine)
{
    QSqlQuery q(DataMod->MainConnection->database());
    q.setForwardOnly(true);
    if (!q.prepare(u"select Ticknum,Tkind,Tickercode,custcode,waysold,"
                   "case when void<>0 then '*' else '' end from Ticketdb where custcode=? "
                   "order by Ticknum,Tkind"_s))
        std::abort();
    q.bindValue(0, kTickets.code);
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    QPdfWriter writer(fileName);
    writer.setResolution(150);
    writer.setPageLayout(reportPageLayout());
    QPainter painter(&writer);
    QFont font(u"Tahoma"_s);
    font.setFamilies({u"Tahoma"_s, u"Noto Sans Arabic"_s, u"DejaVu Sans"_s});
    font.setPointSizeF(9);
    painter.setFont(font);
    painter.setLayoutDirection(Qt::RightToLeft);
    const double width = writer.width();
    const double rowHeight = writer.height() / double(kRowsPerPage + 2);
    // The standard print's seven columns; the compact one's three twice.
    const QList<double> standard{0.08, 0.22, 0.12, 0.16, 0.16, 0.13, 0.13};
    const QList<double> compact{0.09, 0.26, 0.13, 0.02, 0.09, 0.26, 0.13};
    const QList<double> &columns = perLine == 1 ? standard : compact;
    int row = 0;
    int line = 0;
    QStringList cells;
    int pages = 1;
    const auto drawLine = [&] {
        if (line > 0 && line % kRowsPerPage == 0) {
            writer.newPage();
            ++pages;
        }
        const double y = rowHeight * (line % kRowsPerPage + 1);
        double x = width;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const double w = columns.at(c) * width;
            x -= w;
            if (c < cells.size())
                painter.drawText(QRectF(x, y, w, rowHeight), Qt::AlignCenter, cells.at(c));
        }
        cells.clear();
        ++line;
    };
    while (q.next()) {
        ++row;
        if (perLine == 1) {
            cells << QString::number(row) << q.value(0).toString() << q.value(1).toString()
                  << q.value(2).toString() << q.value(3).toString() << q.value(4).toString()
                  << q.value(5).toString();
            drawLine();
        } else {
            if (row % 2 == 0)
                cells << QString();
            cells << QString::number(row) << q.value(0).toString() << q.value(1).toString();
            if (row % 2 == 0)
                drawLine();
        }
    }
    if (!cells.isEmpty())
        drawLine();
    painter.end();
    return pages;
}

struct Samples
{
    std::vector<double> seconds, floorSeconds;
    std::vector<double> growth;
};
std::map<std::string, Samples> g_samples;

void recordIteration(benchmark::State &state, Samples &out, double seconds, double floorSeconds,
                     qint64 growth)
{
    state.SetIterationTime(seconds);
    out.seconds.push_back(seconds);
    out.floorSeconds.push_back(floorSeconds);
    out.growth.push_back(double(growth) / (1024.0 * 1024.0));
}

void finishCounters(benchmark::State &state, const Samples &out, int pages)
{
    state.counters["floor_s"] = median(out.floorSeconds);
    state.counters["x_floor"] = median(out.seconds) / median(out.floorSeconds);
    state.counters["peak_growth_MB"] = median(out.growth);
    state.counters["pages"] = pages;
    state.counters["tickets"] = tickets();
}

void printToPdf(benchmark::State &state, bool compact, const QString &folder)
{
    Samples &out = g_samples[compact ? "Compact" : "Standard"];
    TPagedDataSet list(DataMod->MainConnection);
    setRemainingList(list, kTickets);
    list.open();
    const QString pdf = folder + (compact ? u"compact.pdf"_s : u"standard.pdf"_s);
    const QString floorFile = folder + u"floor.pdf"_s;
    int pages = 0;
    for (auto _ : state) {
        const double floorSeconds = timed([&] { floorPdf(floorFile, compact ? 2 : 1); });
        QFile::remove(pdf);
        const qint64 before = memoryOf("VmRSS:");
        resetPeakMemory();
        const double seconds = timed([&] {
            TStockPrint print(*DataMod, cur);
            TReport *report = compact ? print.prepareCompact(kTickets, u"bench"_s)
                                      : print.prepareRemaining(&list, u"bench"_s);
            pages = report->exportToPdf(pdf);
        });
        recordIteration(state, out, seconds, floorSeconds, memoryOf("VmHWM:") - before);
    }
    finishCounters(state, out, pages);
}

// The preview opened on the standard print, until its first page is painted, against the
// floor of drawing one page of the same rows (the first 32 read raw and drawn).
void previewFirstPage(benchmark::State &state, const QString &folder)
{
    Samples &out = g_samples["PreviewFirstPage"];
    TPagedDataSet list(DataMod->MainConnection);
    setRemainingList(list, kTickets);
    list.open();
    int pages = 0;
    for (auto _ : state) {
        const double floorSeconds = timed([&] {
            QSqlQuery q(DataMod->MainConnection->database());
            q.setForwardOnly(true);
            q.exec(u"select Ticknum from Ticketdb where custcode='AG1' order by Ticknum,Tkind "
                   "limit 32"_s);
            QPdfWriter writer(folder + u"onepage.pdf"_s);
            writer.setResolution(150);
            QPainter painter(&writer);
            int row = 0;
            while (q.next())
                painter.drawText(QRectF(0, 40.0 * ++row, writer.width(), 40), Qt::AlignCenter,
                                 q.value(0).toString());
        });
        const qint64 before = memoryOf("VmRSS:");
        resetPeakMemory();
        const double seconds = timed([&] {
            TStockPrint print(*DataMod, cur);
            TReportPreview preview(*print.prepareRemaining(&list, u"bench"_s));
            preview.resize(900, 700);
            preview.setZoom(96.0 / 72.0);
            benchmark::DoNotOptimize(preview.pageImage(0));
            pages = preview.pageCount();
        });
        recordIteration(state, out, seconds, floorSeconds, memoryOf("VmHWM:") - before);
    }
    finishCounters(state, out, pages);
}

// A data module on a stock of one agency's tickets, with the templates.
bool prepareStock(const QString &folder)
{
    cur.apppath = folder + u'/';
    QDir(folder).mkpath(u"Reports"_s);
    for (const QString &file : {u"frTickagbackrep.html"_s, u"frzipTickagbackrep.html"_s})
        QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR "/Reports/") + file,
                    cur.apppath + u"Reports/"_s + file);
    attachReports(*new TDataMod());
    ConnectionSettings printDb;
    printDb.database = u"print"_s;
    printDb.apppath = cur.apppath;
    if (!DataMod->MainConnection->open(printDb))
        return false;
    createSchema(DataMod->MainConnection);
    mustExec(DataMod->MainConnection,
             u"with recursive s(n) as (select 0 union all select n+1 from s where n<%1) "
             "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) "
             "select 1000000000000+n,'K1','H1','AG1',1 from s"_s.arg(tickets() - 1));
    return true;
}

void printSummary()
{
    std::printf("\n| Print | tickets | s | floor s | x floor | peak memory growth MB |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const auto &[name, samples] : g_samples) {
        if (samples.seconds.empty())
            continue;
        std::printf("| %s | %d | %.2f | %.2f | %.2f | %.0f |\n", name.c_str(), tickets(),
                    median(samples.seconds), median(samples.floorSeconds),
                    median(samples.seconds) / median(samples.floorSeconds), median(samples.growth));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the prints lay out text; the preview is a window
    cur.companycode = StockCache::company();
    cur.companyname = u"آژانس مسافرتی نمونه"_s;
    const QString base = qEnvironmentVariable("QUILLON_BENCH_DIR", QDir::currentPath());
    QTemporaryDir folder(base + u"/quillon-print-XXXXXX"_s);
    if (!folder.isValid() || !prepareStock(folder.path()))
        return 1;
    const QString out = folder.path() + u'/';
    const std::string size = std::to_string(tickets());
    for (const bool compact : {false, true})
        benchmark::RegisterBenchmark(
            ("sqlite/Print_" + std::string(compact ? "Compact_" : "Standard_") + size).c_str(),
            [compact, out](benchmark::State &s) { printToPdf(s, compact, out); })
            ->UseManualTime()
            ->Iterations(kIterations)
            ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark(("sqlite/Preview_FirstPage_" + size).c_str(),
                                 [out](benchmark::State &s) { previewFirstPage(s, out); })
        ->UseManualTime()
        ->Iterations(kIterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
