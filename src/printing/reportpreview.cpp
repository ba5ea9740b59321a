/*
 * Shows a filled report as sheets of paper on a scrolling desk and sends the same pages to a PDF
 * or a printer. A timer has the page list learn a slice at a time; after each slice the view grows
 * and the tool bar's count and progress are brought up to date. Saving and printing stop that
 * timer and drive the page list themselves through a progress callback, which also keeps the
 * window alive and carries the user's stop. When such a step fails, the timer goes on with the
 * pages still to be learned.
 */
#include "printing/reportpreview.h"

#include "base/errorreport.h"
#include "data/dberror.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "printing/reportpages.h"
#include "widgets/screenfit.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// The pages one below the other on a grey desk, each a sheet of paper with its margins,
// painted at the present zoom straight from the report's page layout.
class ReportPageView : public QWidget
{
public:
    // None leaves the zoom to the user. It is for FitKeeper to test: fitZoom() knows only Width
    // and treats every other value as Page.
    enum class Fit
    {
        None,
        Width,
        Page
    };

    // Both rectangles are taken in points, so a zoom is simply pixels per point: at 1.0 an A4
    // sheet of 595 by 842 points is as many pixels.
    ReportPageView(const TReportPages &pages, const QPageLayout &layout, QWidget *parent)
        : QWidget(parent), m_pages(pages), m_paper(layout.fullRect(QPageLayout::Point)),
          m_printed(layout.paintRect(QPageLayout::Point))
    {
        setObjectName(u"Pages"_s);
        // The sheets are paper, not part of the right-to-left window around them.
        setLayoutDirection(Qt::LeftToRight);
        // paintEvent() draws only the sheets and their shadows; the grey between them is the
        // palette's window colour, filled in beforehand.
        setAutoFillBackground(true);
        QPalette desk = palette();
        desk.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(desk);
        updateSize();
    }

    double zoom() const { return m_zoom; }
    // More pages were learned.
    void pagesChanged()
    {
        // The height depends on the page count, so the widget must grow before the scroll bar can
        // reach the new pages.
        updateSize();
        update();
    }
    void setZoom(double pixelsPerPoint)
    {
        // The lower bound also catches a fit to a tiny room: 20 pixels across less two gaps of 12
        // would give a negative zoom.
        m_zoom = std::clamp(pixelsPerPoint, 0.1, 8.0);
        updateSize();
        update();
    }

    // The zoom at which one sheet fills this much room, across or whole.
    double fitZoom(const QSize &room, Fit fit) const
    {
        // The gaps are pixels and come off before dividing: a room 619 wide and a sheet of 595
        // points give (619 - 24) / 595 = 1.0.
        const double across = (room.width() - 2 * kGap) / m_paper.width();
        if (fit == Fit::Width)
            return across;
        // The smaller of the two ratios, so that the sheet overflows neither way.
        return std::min(across, (room.height() - 2 * kGap) / m_paper.height());
    }

    // The sheet of a page, in this widget's coordinates.
    QRect pageRect(int page) const
    {
        // Centred where the widget is wider than the sheet, otherwise a gap from the left edge.
        // Pages count from 0: with sheets 842 high, page 2 starts at 12 + 2 * (842 + 12) = 1720.
        const QSize sheet = sheetSize();
        const int x = std::max(kGap, (width() - sheet.width()) / 2);
        return QRect(QPoint(x, kGap + page * (sheet.height() + kGap)), sheet);
    }

    QImage pageImage(int page) const
    {
        // A new QImage holds undefined pixels; paintSheet() covers them all, as its sheet here is
        // the whole image.
        QImage image(sheetSize(), QImage::Format_RGB32);
        QPainter painter(&image);
        paintSheet(painter, page, image.rect());
        return image;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        // Every page is visited but only sheets touching the exposed area are painted, so a long
        // report costs little more to scroll than a short one.
        for (int page = 0; page < m_pages.pageCount(); ++page) {
            const QRect sheet = pageRect(page);
            if (!sheet.intersects(event->rect()))
                continue;
            painter.fillRect(sheet.translated(3, 3), QColor(0x50, 0x50, 0x50)); // its shadow
            // Without the save and restore this sheet's clip would stay in force and cut off the
            // shadow and paper of the next one.
            painter.save();
            painter.setClipRect(sheet);
            paintSheet(painter, page, sheet);
            painter.restore();
        }
    }

private:
    // In pixels whatever the zoom. fitZoom(), pageRect() and updateSize() must all count it the
    // same way, or the sheets would no longer fit the widget's size.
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
        // Taken back from the rounded width instead of m_zoom, so that the margins match the sheet
        // as drawn: 595 points at 0.1 round to 60 pixels, a scale of about 0.1008.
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
        // The scroll area leaves its widget's size alone, so the view sets its own. Three sheets
        // 842 high need 3 * (842 + 12) + 12 = 2574 pixels: a gap above each sheet and one below
        // the last.
        setMinimumSize(sheet.width() + 2 * kGap, pages * (sheet.height() + kGap) + kGap);
        resize(std::max(minimumWidth(), width()), minimumHeight());
    }

    // Borrowed from the preview, which has to keep it alive as long as this widget can be painted.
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
    // In a dialog push buttons are auto-default, and Enter would press one of them.
    button->setAutoDefault(false);
    return button;
}

// Keeps the pages fitted to the room while the window is resized, until the user zooms.
class FitKeeper : public QObject
{
public:
    // The scroll area is the parent and deletes this object, so nobody else has to keep a pointer
    // to it.
    FitKeeper(QScrollArea *scroll, ReportPageView *view)
        : QObject(scroll), m_scroll(scroll), m_view(view)
    {
        // The viewport is watched, not the scroll area, because its size is the room the sheets
        // really have.
        scroll->viewport()->installEventFilter(this);
    }

    // Sets the mode for later resizes and applies it at once. With None the zoom stays as it is,
    // ready for the caller to change.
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
        // The event is only observed: the base class returns false, and the viewport handles its
        // resize as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        if (m_fit == ReportPageView::Fit::None)
            return;
        QSize room = m_scroll->viewport()->size();
        // Sets the vertical bar's width aside, so that the bar does not cover the sheet's edge
        // when more pages make it appear.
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
    // Each forbidden or control character becomes a dash, then runs of spaces shrink to one and
    // the ends are trimmed: "Sales 3/4:  May" gives "Sales 3-4- May". The result can be empty,
    // which the caller has to handle.
    static const QString forbidden = u"\\/:*?\"<>|"_s;
    for (QChar &c : name)
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            c = u'-';
    return name.simplified();
}

} // namespace

namespace {

// A count as the windows show counts: with thousands separators.
QString countText(qint64 count)
{
    // The locale is fixed, so 1234567 reads "1,234,567" whatever the system is set to.
    return QLocale(QLocale::English).toString(count);
}

// Left-to-right text (a path) kept whole inside a right-to-left sentence.
QString isolated(const QString &text)
{
    // U+2068 opens a first strong isolate and U+2069 closes it: the path's separators then take no
    // direction from the Persian words around it.
    return QChar(0x2068) + text + QChar(0x2069);
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// The report is held by reference and must outlive the dialog. Errors while the first pages are
// learned here go to the caller; later ones are handled in learnSome().
TReportPreview::TReportPreview(TReport &report, QWidget *owner)
    : QDialog(owner), m_report(report),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      // A report that cannot be printed fails here, before a window shows.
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

    // The first page is known after a page of rows: it is there when the window shows, and a
    // short report is learned whole.
    m_openedAt = now();
    // Learning goes on until there is a page, however long that takes, and past that only within
    // the 100 ms. A page known after 40 ms leaves 60 ms for more; one known after 400 ms ends the
    // loop. A report that completes without a page ends it too.
    const QDeadlineTimer first(100);
    while (!m_pages->complete() && (m_pages->pageCount() == 0 || !first.hasExpired()))
        m_pages->learn(20);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"Preview"_s);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(*m_pages, reportPageLayout(), m_scroll);
    m_scroll->setWidget(m_view);
    // The view works out its own size from zoom and page count; a resizable widget would be
    // stretched to the viewport instead.
    m_scroll->setWidgetResizable(false);
    auto *fit = new FitKeeper(m_scroll, m_view);

    auto *print = toolButton(u"PrintButton"_s, u"چاپ"_s, this);
    auto *pdf = toolButton(u"PdfButton"_s, u"ذخیره PDF"_s, this);
    auto *zoomIn = toolButton(u"ZoomInButton"_s, u"بزرگ نمایی"_s, this);
    auto *zoomOut = toolButton(u"ZoomOutButton"_s, u"کوچک نمایی"_s, this);
    auto *whole = toolButton(u"FitButton"_s, u"تمام صفحه"_s, this);
    auto *close = toolButton(u"CloseButton"_s, u"بستن"_s, this);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(u"PagesLabel"_s);
    m_learning = new QProgressBar(this);
    m_learning->setObjectName(u"LearnProgress"_s);
    // Wide enough for the longest text expected, so that the tool bar does not shift as the
    // numbers grow.
    m_learning->setMinimumWidth(
        fontMetrics().horizontalAdvance(u"ردیف 000,000,000 از 000,000,000"_s) + 24);
    m_learning->setVisible(false);
    m_stop = toolButton(u"StopButton"_s, u"انصراف"_s, this);
    m_stop->setVisible(false);
    m_status = new QStatusBar(this);
    m_status->setObjectName(u"StatusBar"_s);
    m_status->setSizeGripEnabled(false);
    // A label of its own: the bar's passing messages are drawn left to right.
    m_statusText = new QLabel(m_status);
    m_statusText->setObjectName(u"StatusText"_s);
    m_status->addWidget(m_statusText, 1);

    connect(print, &QPushButton::clicked, this, &TReportPreview::printReport);
    connect(pdf, &QPushButton::clicked, this, &TReportPreview::exportPdf);
    // The fit is switched off first, or the next resize would undo the user's zoom. Zooming out
    // divides by the same factor, so one step in and one out lead back to the same zoom, within
    // setZoom()'s limits.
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
    connect(m_stop, &QPushButton::clicked, this, &TReportPreview::stopPrint);

    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(print), static_cast<QWidget *>(pdf),
                       static_cast<QWidget *>(zoomIn), static_cast<QWidget *>(zoomOut),
                       static_cast<QWidget *>(whole)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(m_learning);
    bar->addWidget(m_stop);
    bar->addWidget(m_pageCount);
    bar->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);

    // Sized to the screen it opens on, task bar, title bar and borders included: a whole
    // sheet's width and all the height there is room for, larger on a larger screen.
    fitToScreen(this, QSize(900, 768));
    // Comes after the window has its size, which the fit is worked out from; later resizes of the
    // viewport fit again through the event filter.
    fit->fit(ReportPageView::Fit::Width);

    showLearning();
    m_learnTimer = new QTimer(this);
    // An interval of 0 fires whenever the event loop has nothing else waiting, so pages are
    // learned between the user's clicks and the repaints.
    m_learnTimer->setInterval(0);
    connect(m_learnTimer, &QTimer::timeout, this, &TReportPreview::learnSome);
    if (!m_pages->complete())
        m_learnTimer->start();
}

// Left to the base class, the child widgets would be deleted only after the members, m_pages among
// them, are gone.
TReportPreview::~TReportPreview()
{
    // The page view paints from m_pages: it goes first.
    delete m_scroll;
}

void TReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window manager's frame is known now: the whole window stays on the screen.
    keepOnScreen(this);
}

// One slice per timer tick. On an error the timer stops before the message is given: if the
// message runs an event loop of its own, a live timer would call in here again. The preview then
// closes, as its report cannot be finished.
void TReportPreview::learnSome()
{
    try {
        m_pages->learn(30);
    } catch (const DbError &e) {
        m_learnTimer->stop();
        reportDatabaseError(e.providerErrors());
        reject();
        return;
    } catch (const ReportError &e) {
        m_learnTimer->stop();
        ShowMessage(e.message());
        reject();
        return;
    }
    if (m_pages->complete())
        m_learnTimer->stop();
    m_view->pagesChanged();
    showLearning();
}

void TReportPreview::showLearning()
{
    const bool learning = !m_pages->complete();
    const int pages = m_pages->pageCount();
    m_pageCount->setText(learning ? u"%1 صفحه ..."_s.arg(countText(pages))
                                  : u"%1 صفحه"_s.arg(countText(pages)));
    // A print that takes longer than a moment shows how far it is and can be stopped.
    const bool show = learning && now() - m_openedAt >= 300;
    if (show) {
        const int read = m_pages->rowsRead();
        const int expected = m_pages->rowsExpected();
        // A negative count means that the number of rows is not known. Then, and once the rows
        // read have reached the expected number, the bar has no end to measure against.
        if (expected >= 0 && read < expected) {
            m_learning->setRange(0, expected);
            m_learning->setValue(read);
            m_learning->setFormat(u"ردیف %1 از %2"_s.arg(countText(read), countText(expected)));
        } else {
            // An empty range makes QProgressBar show a busy bar instead of a share done.
            m_learning->setRange(0, 0);
            m_learning->setFormat(u"صفحه %1"_s.arg(countText(pages)));
        }
    }
    m_learning->setVisible(show);
    m_stop->setVisible(show);
}

// Shared by the stop button and Esc. The timer goes first, so that no further slice is learned
// while the dialog closes.
void TReportPreview::stopPrint()
{
    m_learnTimer->stop();
    reject();
}

void TReportPreview::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the preview and, while its pages are still being learned, ends the print.
    if (event->key() == Qt::Key_Escape && !m_pages->complete()) {
        stopPrint();
        return;
    }
    // Once the pages are complete Esc is QDialog's own affair, which rejects the dialog as well.
    QDialog::keyPressEvent(event);
}

int TReportPreview::pageCount() const
{
    return m_pages->pageCount();
}

bool TReportPreview::pagesComplete() const
{
    return m_pages->complete();
}

// Unlike in learnSome(), errors pass to the caller and the dialog stays open.
void TReportPreview::learnAllPages()
{
    m_pages->learnAll();
    m_learnTimer->stop();
    m_view->pagesChanged();
    showLearning();
}

double TReportPreview::zoom() const
{
    return m_view->zoom();
}

// Does not touch the fit mode: while a fit is in force, the next resize of the viewport replaces
// this zoom.
void TReportPreview::setZoom(double pixelsPerPoint)
{
    m_view->setZoom(pixelsPerPoint);
}

QImage TReportPreview::pageImage(int page) const
{
    return m_view->pageImage(page);
}

// A suggested name "Sales 3/4" gives "Sales 3-4.pdf". With none, a template "stock.v2.html" gives
// "stock.v2.pdf", as only the last extension is dropped.
QString TReportPreview::suggestedPdfName() const
{
    QString name = safeFileName(m_report.suggestedFileName());
    if (name.isEmpty())
        name = QFileInfo(m_report.fileName()).completeBaseName();
    return name + u".pdf"_s;
}

// The work runs in the calling thread and returns only when done; the window stays alive because
// the callback handles events. Whatever the work throws goes on to the caller, who words the
// message.
void TReportPreview::withProgress(const QString &caption,
                                  const std::function<void(const ReportProgressFunction &)> &work)
{
    // The pages are learned by the work itself from here on.
    const bool wasLearning = m_learnTimer->isActive();
    m_learnTimer->stop();
    QProgressDialog progress(this);
    progress.setObjectName(u"PrintProgress"_s);
    progress.setWindowTitle(caption);
    progress.setLabelText(caption);
    progress.setCancelButtonText(u"انصراف"_s);
    progress.setWindowModality(Qt::WindowModal);
    // A dialog left to itself would reset and hide on reaching its maximum, which can happen at
    // the end of one step with others still to come.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(std::numeric_limits<int>::max()); // shown below, at its time
    progress.setRange(0, 0);
    const qint64 started = now();
    // Zero makes the very first report count as overdue, so events are handled at once.
    qint64 lastEvents = 0;
    const ReportProgressFunction told = [&](const ReportProgress &p) {
        const qint64 at = now();
        // The window keeps painting and the stop is heard between pages.
        if (at - lastEvents >= 30) {
            lastEvents = at;
            if (!progress.isVisible() && at - started >= 300)
                progress.show();
            if (progress.isVisible()) {
                switch (p.step) {
                case ReportProgress::ReadingRows:
                    progress.setLabelText(
                        p.total >= 0
                            ? u"خواندن ردیف %1 از %2"_s.arg(countText(p.done), countText(p.total))
                            : u"خواندن ردیف %1"_s.arg(countText(p.done)));
                    break;
                case ReportProgress::LayingOut:
                    progress.setLabelText(u"صفحه بندی: %1 صفحه"_s.arg(countText(p.done)));
                    break;
                case ReportProgress::WritingPages:
                    // The count is of pages done, so the one in hand is the next: 0 of 12 reads "1
                    // of 12", and 12 of 12 stays 12 instead of 13.
                    progress.setLabelText(u"%1: صفحه %2 از %3"_s.arg(
                        caption, countText(p.done + 1 > p.total ? p.total : p.done + 1),
                        countText(p.total)));
                    break;
                }
                // With a total of zero or an unknown one the bar is a busy one; otherwise the
                // value is held within the range.
                if (p.total > 0) {
                    progress.setRange(0, p.total);
                    progress.setValue(std::min(p.done, p.total));
                } else {
                    progress.setRange(0, 0);
                }
            }
            // Comes after the updates, so that they are painted now, and before the answer below,
            // so that a click on the cancel button counts at once.
            QCoreApplication::processEvents();
        }
        // False tells the work to stop. It is answered on every call, also when no events were
        // handled this time.
        return !progress.wasCanceled();
    };
    try {
        work(told);
    } catch (...) {
        // The work may have learned pages before it stopped, so the view and the count catch up.
        // The timer goes on only if it was running before and pages are still missing.
        m_view->pagesChanged();
        showLearning();
        if (wasLearning && !m_pages->complete())
            m_learnTimer->start();
        throw;
    }
    m_view->pagesChanged();
    showLearning();
}

// The status text changes only after success; on an exception it is left for the caller to set.
void TReportPreview::exportPdfTo(const QString &fileName)
{
    int pages = 0;
    withProgress(u"ذخیره PDF"_s, [&](const ReportProgressFunction &progress) {
        pages = m_pages->exportPdf(fileName, progress);
    });
    m_statusText->setText(u"فایل PDF در %1 ذخیره شد: %2 صفحه"_s.arg(
        isolated(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())),
        countText(pages)));
}

bool TReportPreview::exportPdf()
{
    QString fileName = suggestedPdfName();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!PromptForFileName(fileName, u"PDF|*.pdf"_s, u"pdf"_s, windowTitle(), folder, true))
        return false;
    try {
        exportPdfTo(fileName);
    } catch (const ReportCancelled &) {
        // A stop is the user's own choice, so it gets a line in the status bar and no message box.
        m_statusText->setText(u"ذخیره PDF متوقف شد؛ فایلی نوشته نشد"_s);
        return false;
    } catch (const ReportError &e) {
        m_statusText->setText(u"فایل PDF نوشته نشد"_s);
        ShowMessage(e.message());
        return false;
    } catch (const DbError &e) {
        reportDatabaseError(e.providerErrors());
        return false;
    }
    return true;
}

void TReportPreview::printReport()
{
    // The dialog works on the preview's own printer, so what is chosen here is still set when the
    // user prints again.
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(u"چاپ"_s);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        if (m_printer->outputFormat() == QPrinter::PdfFormat &&
            !m_printer->outputFileName().isEmpty()) {
            // Printing to a file is saving a PDF: whole or not at all.
            exportPdfTo(m_printer->outputFileName());
            return;
        }
        int pages = 0;
        withProgress(u"چاپ"_s, [&](const ReportProgressFunction &progress) {
            // The work gets a function that drops the print job through QPrinter::abort(), to call
            // if the job has to be given up.
            pages = m_pages->print(*m_printer, progress, [this] { m_printer->abort(); });
        });
        m_statusText->setText(u"%1 صفحه به چاپگر فرستاده شد"_s.arg(countText(pages)));
    } catch (const ReportCancelled &) {
        m_statusText->setText(u"چاپ متوقف شد"_s);
    } catch (const ReportError &e) {
        ShowMessage(e.message());
    } catch (const DbError &e) {
        reportDatabaseError(e.providerErrors());
    }
}

// The preview is built before the answerer is asked for, so a report that cannot be printed throws
// in both cases. It lives on the stack: an answerer may use the dialog only until answerDialog()
// returns.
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
