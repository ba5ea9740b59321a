#pragma once

#include <QDialog>
#include <QImage>

#include <memory>

class QPrinter;
class QScrollArea;
class ReportPageView;
class TReport;
class TReportPages;

// The report preview: the filled report page by page, right to left, with print (the system's
// print dialog) and export to a PDF file. The pages are painted from the same layout as the
// PDF (TReportPages on reportPageLayout()), so the preview shows what the file and the print
// will hold.
class TReportPreview : public QDialog
{
    Q_OBJECT

public:
    // Throws ReportError when the report cannot be prepared (no template loaded).
    explicit TReportPreview(TReport &report, QWidget *owner = nullptr);
    ~TReportPreview() override;

    int pageCount() const;

    // The zoom of the pages, in screen pixels per point (1/72 inch); the preview opens fitted
    // to the window's width.
    double zoom() const;
    void setZoom(double pixelsPerPoint);
    // One whole page (paper and margins) as the preview shows it at the present zoom.
    QImage pageImage(int page) const;

    // The file name the PDF export offers: the report's suggested name, or the template's
    // name when it has none, with ".pdf" and without characters a file name cannot hold.
    QString suggestedPdfName() const;

    // Asks for a file name (through the file dialog seam) and writes the PDF; false when the
    // user cancels or the file cannot be written (the user is told).
    bool exportPdf();
    // Writes the PDF to this file; throws ReportError.
    void exportPdfTo(const QString &fileName);
    // The system's print dialog, then the print.
    void printReport();

private:
    TReport &m_report;
    // Owned here so that a constructor that throws frees them too.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<TReportPages> m_pages;
    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
};

// Shows the report's preview modally and returns when it is closed. With a dialog answerer
// installed (tests), the built preview is handed to the answerer instead of being shown: the
// request is a Message of type mtCustom whose text is the template's file name and whose
// dialog is the TReportPreview. Throws ReportError when the report cannot be prepared.
void ShowReport(TReport &report, QWidget *owner = nullptr);
