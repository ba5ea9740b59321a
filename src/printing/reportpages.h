#pragma once

#include "printing/report.h"

#include <QPageLayout>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QRectF;

// A filled report on the pages of one page layout: the one list of pages that the preview, the
// printer and the PDF file are all painted from.
//
// A report whose bands are rows of tables of their own (every stored template) is laid out by
// bands. Each band's list is read once, in its order, into a spool of the texts its cells show
// (kept on disk past a megabyte, so memory does not grow with the rows). The layout of a
// page is taken from a small document laid out like the report with the page's rows left
// blank: the heading, the column titles, the borders and every text that is not a field come
// from it, so page breaks, repeated titles and the table's frame fall where the whole report
// would put them; the fields are then painted into their cells, each shaped on its own. Pages
// whose rows are alike share that small document, so a long list lays out a handful of them.
// Pages are learned as rows are read (the first page is known after a page of rows) and
// painted only when wanted.
//
// Any other report (a band that is not a table row, a table whose columns take their widths
// from their contents) is laid out as one whole document.
class TReportPages
{
public:
    enum class Layout
    {
        Bands,
        WholeDocument
    };

    // Checks the template and its lists (ReportError: no template, a band's list not offered,
    // a field the list lacks) without reading any row. The report's lists must stay open while
    // the pages are learned. WholeDocument lays out the whole report as one document whatever
    // the template.
    TReportPages(const TReport &report, const QPageLayout &pageLayout,
                 Layout preferred = Layout::Bands);
    ~TReportPages();
    TReportPages(const TReportPages &) = delete;
    TReportPages &operator=(const TReportPages &) = delete;

    Layout layout() const;
    QString title() const;

    // Learns pages for about this long (milliseconds): reads rows, lays pages out. True once
    // every page is known. Throws DbError (a list could not be read) or ReportError.
    bool learn(int milliseconds);
    // Learns every page, telling the progress; false from it stops (ReportCancelled).
    void learnAll(const ReportProgressFunction &progress = {});
    bool complete() const;
    // The pages known so far; all of them once complete().
    int pageCount() const;
    // Rows read from the bands' lists so far, and how many they hold (-1 while a list is still
    // learning its length).
    int rowsRead() const;
    int rowsExpected() const;

    // Paints one known page (0-based): its printed area, inside the margins, fills target (in
    // the painter's coordinates), its number at the foot ("صفحه 3 از 12"; without the count
    // while pages are still being learned).
    void paintPage(QPainter &painter, int page, const QRectF &target) const;

    // Learns every page, then paints them onto the device in order; returns the number of
    // pages. abort is called when the print stops midway (a printer drops the job). Throws
    // ReportError (the device refused a page), ReportCancelled, DbError.
    int print(QPagedPaintDevice &device, const ReportProgressFunction &progress = {},
              const std::function<void()> &abort = {});
    // Writes the pages as a PDF file through a temporary file in the same folder, renamed into
    // place only when every page is written and checked: a fault, a full disk or a stop leaves
    // the old file as it was and no partial file. Throws ReportError naming the file and what
    // failed, ReportCancelled, DbError.
    int exportPdf(const QString &fileName, const ReportProgressFunction &progress = {});

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};
