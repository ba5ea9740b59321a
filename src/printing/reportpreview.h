#pragma once

#include "printing/report.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTimer;
class ReportPageView;
class TReportPages;

// The report preview: the filled report page by page, right to left, with print (the system's
// print dialog) and export to a PDF file. The preview, the print and the PDF are all painted
// from one list of pages (TReportPages on reportPageLayout()), so the preview shows what the
// file and the print will hold and nothing is laid out twice.
//
// The first page shows as soon as it is known; the others are learned while the window is
// open (the page count grows in the tool bar, with a progress bar and "انصراف" that ends the
// print while it lasts) and painted when they come into view. Printing and saving show their
// progress and can be stopped; the status bar ("StatusText") says where a PDF was saved and
// how many pages it holds.
class TReportPreview : public QDialog
{
    Q_OBJECT

public:
    // Throws ReportError when the report cannot be printed (no template loaded, a band's list
    // not offered or lacking a field) and DbError when its first rows cannot be read.
    explicit TReportPreview(TReport &report, QWidget *owner = nullptr);
    ~TReportPreview() override;

    // The pages known so far; all of them once pagesComplete().
    int pageCount() const;
    bool pagesComplete() const;
    // Learns every page now (the tests' way of waiting for them).
    void learnAllPages();
    TReportPages &pages() const { return *m_pages; }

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
    // user cancels or stops, or the file cannot be written (the user is told).
    bool exportPdf();
    // Writes the PDF to this file with the progress window; throws ReportError,
    // ReportCancelled, DbError.
    void exportPdfTo(const QString &fileName);
    // The system's print dialog, then the print.
    void printReport();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void learnSome();
    void showLearning();
    void stopPrint();
    // Runs a long step with a progress window (shown after a moment) that keeps the window
    // painting and stops the step on "انصراف" or Esc.
    void withProgress(const QString &caption,
                      const std::function<void(const ReportProgressFunction &)> &work);

    TReport &m_report;
    // Owned here so that a constructor that throws frees them too.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<TReportPages> m_pages;
    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_pageCount = nullptr;
    QProgressBar *m_learning = nullptr;
    QPushButton *m_stop = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_statusText = nullptr; // what the last print or save came to
    QTimer *m_learnTimer = nullptr;
    qint64 m_openedAt = 0; // when the pages began to be learned (ms since the epoch)
};

// Shows the report's preview modally and returns when it is closed. With a dialog answerer
// installed (tests), the built preview is handed to the answerer instead of being shown: the
// request is a Message of type mtCustom whose text is the template's file name and whose
// dialog is the TReportPreview. Throws ReportError when the report cannot be printed.
void ShowReport(TReport &report, QWidget *owner = nullptr);
