#include "printing/reportpreview.h"

#include "locale/FarDialogs.h"
#include "printing/report.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// The pages one below the other on a grey desk, each a sheet of paper with its margins,
// painted at the present zoom straight from the report's page layout.
class ReportPageView : public QWidget
{
public:
    enum class Fit
    {
        None,
        Width,
        Page
    };

    ReportPageView(const TReportPages &pages, const QPageLayout &layout, QWidget *parent)
        : QWidget(parent), m_pages(pages), m_paper(layout.fullRect(QPageLayout::Point)),
          m_printed(layout.paintRect(QPageLayout::Point))
    {
        setObjectName(u"Pages"_s);
        // The sheets are paper, not part of the right-to-left window around them.
        setLayoutDirection(Qt::LeftToRight);
        setAutoFillBackground(true);
        QPalette desk = palette();
        desk.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(desk);
        updateSize();
    }

    double zoom() const { return m_zoom; }
    void setZoom(double pixelsPerPoint)
    {
        m_zoom = std::clamp(pixelsPerPoint, 0.1, 8.0);
        updateSize();
        update();
    }

    // The zoom at which one sheet fills this much room, across or whole.
    double fitZoom(const QSize &room, Fit fit) const
    {
        const double across = (room.width() - 2 * kGap) / m_paper.width();
        if (fit == Fit::Width)
            return across;
        return std::min(across, (room.height() - 2 * kGap) / m_paper.height());
    }

    // The sheet of a page, in this widget's coordinates.
    QRect pageRect(int page) const
    {
        const QSize sheet = sheetSize();
        const int x = std::max(kGap, (width() - sheet.width()) / 2);
        return QRect(QPoint(x, kGap + page * (sheet.height() + kGap)), sheet);
    }

    QImage pageImage(int page) const
    {
        QImage image(sheetSize(), QImage::Format_RGB32);
        QPainter painter(&image);
        paintSheet(painter, page, image.rect());
        return image;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        for (int page = 0; page < m_pages.pageCount(); ++page) {
            const QRect sheet = pageRect(page);
            if (!sheet.intersects(event->rect()))
                continue;
            painter.fillRect(sheet.translated(3, 3), QColor(0x50, 0x50, 0x50)); // its shadow
            painter.save();
            painter.setClipRect(sheet);
            paintSheet(painter, page, sheet);
            painter.restore();
        }
    }

private:
    static constexpr int kGap = 12;

    QSize sheetSize() const
    {
        return QSize(qRound(m_paper.width() * m_zoom), qRound(m_paper.height() * m_zoom));
    }

    void paintSheet(QPainter &painter, int page, const QRect &sheet) const
    {
        painter.fillRect(sheet, Qt::white);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        const double scale = double(sheet.width()) / m_paper.width();
        const QRectF printed(sheet.left() + m_printed.left() * scale,
                             sheet.top() + m_printed.top() * scale, m_printed.width() * scale,
                             m_printed.height() * scale);
        m_pages.paintPage(painter, page, printed);
    }

    void updateSize()
    {
        const QSize sheet = sheetSize();
        const int pages = m_pages.pageCount();
        setMinimumSize(sheet.width() + 2 * kGap, pages * (sheet.height() + kGap) + kGap);
        resize(std::max(minimumWidth(), width()), minimumHeight());
    }

    const TReportPages &m_pages;
    QRectF m_paper;   // the whole sheet, in points
    QRectF m_printed; // the area inside the margins, in points
    double m_zoom = 1.0;
};

namespace {

QPushButton *toolButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Keeps the pages fitted to the room while the window is resized, until the user zooms.
class FitKeeper : public QObject
{
public:
    FitKeeper(QScrollArea *scroll, ReportPageView *view)
        : QObject(scroll), m_scroll(scroll), m_view(view)
    {
        scroll->viewport()->installEventFilter(this);
    }

    void fit(ReportPageView::Fit fit)
    {
        m_fit = fit;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        if (m_fit == ReportPageView::Fit::None)
            return;
        QSize room = m_scroll->viewport()->size();
        if (m_fit == ReportPageView::Fit::Width)
            room.rwidth() -= m_scroll->verticalScrollBar()->sizeHint().width();
        m_view->setZoom(m_view->fitZoom(room, m_fit));
    }

    QScrollArea *m_scroll;
    ReportPageView *m_view;
    ReportPageView::Fit m_fit = ReportPageView::Fit::Width;
};

// What a file name cannot hold on the systems the program runs on.
QString safeFileName(QString name)
{
    static const QString forbidden = u"\\/:*?\"<>|"_s;
    for (QChar &c : name)
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            c = u'-';
    return name.simplified();
}

} // namespace

TReportPreview::TReportPreview(TReport &report, QWidget *owner)
    : QDialog(owner), m_report(report),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      // A report that cannot be laid out fails here, before a window shows.
      m_pages(std::make_unique<TReportPages>(report, reportPageLayout()))
{
    setObjectName(u"ReportPreview"_s);
    setLayoutDirection(Qt::RightToLeft);
    const QString title = report.title();
    setWindowTitle(title.isEmpty() ? u"پیش نمایش گزارش"_s : title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    m_printer->setPageLayout(reportPageLayout());
    m_printer->setDocName(report.suggestedFileName().isEmpty() ? windowTitle()
                                                               : report.suggestedFileName());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"Preview"_s);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(*m_pages, reportPageLayout(), m_scroll);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(false);
    auto *fit = new FitKeeper(m_scroll, m_view);

    auto *print = toolButton(u"PrintButton"_s, u"چاپ"_s, this);
    auto *pdf = toolButton(u"PdfButton"_s, u"ذخیره PDF"_s, this);
    auto *zoomIn = toolButton(u"ZoomInButton"_s, u"بزرگ نمایی"_s, this);
    auto *zoomOut = toolButton(u"ZoomOutButton"_s, u"کوچک نمایی"_s, this);
    auto *whole = toolButton(u"FitButton"_s, u"تمام صفحه"_s, this);
    auto *close = toolButton(u"CloseButton"_s, u"بستن"_s, this);
    auto *pages = new QLabel(u"%1 صفحه"_s.arg(m_pages->pageCount()), this);
    pages->setObjectName(u"PagesLabel"_s);

    connect(print, &QPushButton::clicked, this, &TReportPreview::printReport);
    connect(pdf, &QPushButton::clicked, this, &TReportPreview::exportPdf);
    connect(zoomIn, &QPushButton::clicked, this, [this, fit] {
        fit->fit(ReportPageView::Fit::None);
        setZoom(zoom() * 1.25);
    });
    connect(zoomOut, &QPushButton::clicked, this, [this, fit] {
        fit->fit(ReportPageView::Fit::None);
        setZoom(zoom() / 1.25);
    });
    connect(whole, &QPushButton::clicked, this, [fit] { fit->fit(ReportPageView::Fit::Page); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(print), static_cast<QWidget *>(pdf),
                       static_cast<QWidget *>(zoomIn), static_cast<QWidget *>(zoomOut),
                       static_cast<QWidget *>(whole)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(pages);
    bar->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    resize(900, 760);
    fit->fit(ReportPageView::Fit::Width);
}

TReportPreview::~TReportPreview()
{
    // The page view paints from m_pages: it goes first.
    delete m_scroll;
}

int TReportPreview::pageCount() const
{
    return m_pages->pageCount();
}

double TReportPreview::zoom() const
{
    return m_view->zoom();
}

void TReportPreview::setZoom(double pixelsPerPoint)
{
    m_view->setZoom(pixelsPerPoint);
}

QImage TReportPreview::pageImage(int page) const
{
    return m_view->pageImage(page);
}

QString TReportPreview::suggestedPdfName() const
{
    QString name = safeFileName(m_report.suggestedFileName());
    if (name.isEmpty())
        name = QFileInfo(m_report.fileName()).completeBaseName();
    return name + u".pdf"_s;
}

void TReportPreview::exportPdfTo(const QString &fileName)
{
    m_report.exportToPdf(fileName);
}

bool TReportPreview::exportPdf()
{
    QString fileName = suggestedPdfName();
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
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(u"چاپ"_s);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        m_report.print(m_printer.get());
    } catch (const ReportError &e) {
        ShowMessage(e.message());
    }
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
