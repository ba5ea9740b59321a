#include "printing/reportpreview.h"

#include "locale/FarDialogs.h"
#include "printing/report.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton *toolButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TReportPreview::TReportPreview(TReport &report, QWidget *owner)
    : QDialog(owner), m_report(report), m_printer(new QPrinter(QPrinter::HighResolution)),
      m_preview(nullptr)
{
    (void)m_report.prepare(); // a report that cannot be laid out fails before a window shows
    setObjectName(u"ReportPreview"_s);
    setLayoutDirection(Qt::RightToLeft);
    const QString title = report.title();
    setWindowTitle(title.isEmpty() ? u"پیش نمایش گزارش"_s : title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(12, 12, 12, 8), QPageLayout::Millimeter);
    m_printer->setDocName(windowTitle());

    m_preview = new QPrintPreviewWidget(m_printer, this);
    m_preview->setObjectName(u"Preview"_s);
    // The pages themselves are not mirrored: only the window around them reads right to left.
    m_preview->setLayoutDirection(Qt::LeftToRight);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &TReportPreview::paintPages);

    auto *print = toolButton(u"PrintButton"_s, u"چاپ"_s, this);
    auto *pdf = toolButton(u"PdfButton"_s, u"ذخیره PDF"_s, this);
    auto *zoomIn = toolButton(u"ZoomInButton"_s, u"بزرگ نمایی"_s, this);
    auto *zoomOut = toolButton(u"ZoomOutButton"_s, u"کوچک نمایی"_s, this);
    auto *fit = toolButton(u"FitButton"_s, u"تمام صفحه"_s, this);
    auto *close = toolButton(u"CloseButton"_s, u"بستن"_s, this);
    auto *pages = new QLabel(this);
    pages->setObjectName(u"PagesLabel"_s);

    connect(print, &QPushButton::clicked, this, &TReportPreview::printReport);
    connect(pdf, &QPushButton::clicked, this, &TReportPreview::exportPdf);
    connect(zoomIn, &QPushButton::clicked, m_preview, [this] { m_preview->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, m_preview, [this] { m_preview->zoomOut(); });
    connect(fit, &QPushButton::clicked, m_preview, &QPrintPreviewWidget::fitInView);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, pages,
            [this, pages] { pages->setText(u"%1 صفحه"_s.arg(m_preview->pageCount())); });

    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(print), static_cast<QWidget *>(pdf),
                       static_cast<QWidget *>(zoomIn), static_cast<QWidget *>(zoomOut),
                       static_cast<QWidget *>(fit)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(pages);
    bar->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_preview, 1);
    resize(900, 760);
    m_preview->updatePreview();
}

TReportPreview::~TReportPreview()
{
    delete m_preview;
    delete m_printer;
}

int TReportPreview::pageCount() const
{
    return m_preview->pageCount();
}

void TReportPreview::paintPages(QPrinter *printer)
{
    try {
        m_report.print(printer);
    } catch (const ReportError &e) {
        ShowMessage(e.message());
    }
}

void TReportPreview::exportPdfTo(const QString &fileName)
{
    m_report.exportToPdf(fileName);
}

bool TReportPreview::exportPdf()
{
    QString fileName = QFileInfo(m_report.fileName()).completeBaseName() + u".pdf"_s;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!PromptForFileName(fileName, u"PDF|*.pdf"_s, u"pdf"_s, windowTitle(), folder, true))
        return false;
    try {
        exportPdfTo(fileName);
    } catch (const ReportError &e) {
        ShowMessage(e.message());
        return false;
    }
    return true;
}

void TReportPreview::printReport()
{
    QPrintDialog dialog(m_printer, this);
    dialog.setWindowTitle(u"چاپ"_s);
    if (dialog.exec() != QDialog::Accepted)
        return;
    paintPages(m_printer);
}

void ShowReport(TReport &report, QWidget *owner)
{
    TReportPreview preview(report, owner);
    if (hasDialogAnswerer()) {
        DialogRequest request;
        request.kind = DialogRequest::Message;
        request.type = mtCustom;
        request.caption = preview.windowTitle();
        request.text = QDir::toNativeSeparators(report.fileName());
        request.buttons = {mbOK};
        request.dialog = &preview;
        answerDialog(request);
        return;
    }
    preview.exec();
}
