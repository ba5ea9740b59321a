#pragma once

#include <QDialog>

class QPrinter;
class QPrintPreviewWidget;
class TReport;

// The report preview: the filled report page by page, right to left, with print (the system's
// print dialog) and export to a PDF file.
class TReportPreview : public QDialog
{
    Q_OBJECT

public:
    // Throws ReportError when the report cannot be prepared (no template loaded).
    explicit TReportPreview(TReport &report, QWidget *owner = nullptr);
    ~TReportPreview() override;

    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    int pageCount() const;

    // Asks for a file name (through the file dialog seam) and writes the PDF; false when the
    // user cancels or the file cannot be written (the user is told).
    bool exportPdf();
    // Writes the PDF to this file; throws ReportError.
    void exportPdfTo(const QString &fileName);
    // The system's print dialog, then the print.
    void printReport();

private:
    void paintPages(QPrinter *printer);

    TReport &m_report;
    QPrinter *m_printer;
    QPrintPreviewWidget *m_preview;
};

// Shows the report's preview modally and returns when it is closed. With a dialog answerer
// installed (tests), the built preview is handed to the answerer instead of being shown: the
// request is a Message of type mtCustom whose text is the template's file name and whose
// dialog is the TReportPreview. Throws ReportError when the report cannot be prepared.
void ShowReport(TReport &report, QWidget *owner = nullptr);
