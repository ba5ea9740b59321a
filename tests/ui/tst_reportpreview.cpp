#include "data/datamodu.h"
#include "data/dataset.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "printing/reportpages.h"
#include "printing/reportpreview.h"
#include "support/dbfixture.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The receipt as the operations window fills it: Persian labels beside their values, a range
// line, the closing sentence with a name inside it, and the page number at the foot.
void fillReceipt(TReport &report, TDataSet &rows)
{
    report.LoadFromFile(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports/frTickrecrep.html"_s);
    report.object(u"companymemo"_s).setText(u"آژانس مسافرتی نمونه"_s);
    report.object(u"datememo"_s).setText(u"1403/05/02"_s);
    report.object(u"Tickermemo"_s).setText(u"آژانس مسافرتی نمونه"_s);
    report.object(u"agnamememo"_s).setText(u"آژانس پرواز آبی"_s);
    report.object(u"agmemo"_s).setText(u"آژانس پرواز آبی"_s);
    report.object(u"summemo"_s).setText(u"50"_s);
    report.addDataset(u"frTickrepds"_s, &rows);
}

// The share of the ink of either page that the other has no ink within two pixels of: the
// two renderers' different rounding of an edge or a stroke is forgiven; a word drawn
// elsewhere, with a space lost or its colon on the other side, is not.
double inkMismatch(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8);
    const int width = std::min(x.width(), y.width());
    const int height = std::min(x.height(), y.height());
    constexpr int reach = 2;
    const auto inked = [](const QImage &image, int row, int col) {
        return image.constScanLine(row)[col] < 128;
    };
    const auto inkNear = [&](const QImage &image, int row, int col) {
        for (int r = std::max(0, row - reach); r <= std::min(height - 1, row + reach); ++r)
            for (int c = std::max(0, col - reach); c <= std::min(width - 1, col + reach); ++c)
                if (inked(image, r, c))
                    return true;
        return false;
    };
    qint64 ink = 0;
    qint64 differ = 0;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const bool inX = inked(x, row, col);
            const bool inY = inked(y, row, col);
            ink += int(inX) + int(inY);
            differ += int(inX && !inkNear(y, row, col)) + int(inY && !inkNear(x, row, col));
        }
    }
    return ink == 0 ? 1.0 : double(differ) / double(ink);
}

} // namespace

class tst_reportpreview : public QObject
{
    Q_OBJECT

private slots:
    void previewGoesThroughTheSeamAndExports();
    void previewPageIsThePdfPage();
    void cleanup() { setDialogAnswerer({}); }
};

void tst_reportpreview::previewGoesThroughTheSeamAndExports()
{
    QTemporaryDir dir;
    const QString templateFile = dir.filePath(u"note.html"_s);
    QFile file(templateFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html dir=\"rtl\"><head><title>یادداشت</title></head>"
               "<body><p data-name=\"memo\">x</p></body></html>");
    file.close();
    TReport report;
    report.LoadFromFile(templateFile);
    report.object(u"memo"_s).setText(u"سلام"_s);

    const QString pdf = dir.filePath(u"out.pdf"_s);
    QList<DialogRequest::Kind> kinds;
    QString offeredName;
    int pages = -1;
    setDialogAnswerer([&](const DialogRequest &request) {
        kinds << request.kind;
        DialogAnswer answer;
        if (request.kind == DialogRequest::SaveFile) {
            offeredName = request.fileName;
            answer.modalResult = 1;
            answer.fileName = pdf;
            return answer;
        }
        auto *preview = qobject_cast<TReportPreview *>(request.dialog);
        if (!preview)
            return answer;
        pages = preview->pageCount();
        if (request.caption == u"یادداشت"_s && request.text.endsWith(u"note.html"_s))
            preview->findChild<QPushButton *>(u"PdfButton"_s)->click();
        answer.modalResult = 1;
        return answer;
    });
    ShowReport(report);

    QCOMPARE(kinds, (QList<DialogRequest::Kind>{DialogRequest::Message, DialogRequest::SaveFile}));
    QCOMPARE(pages, 1);
    QCOMPARE(offeredName, u"note.pdf"_s); // no name suggested: the template's
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(4) == "%PDF");

    // A suggested name is offered as it reads, less what a file name cannot hold.
    report.setSuggestedFileName(u"رسید ارسال - آژانس \"پرواز\" - 1403/05/02"_s);
    kinds.clear();
    ShowReport(report);
    QCOMPARE(offeredName, u"رسید ارسال - آژانس -پرواز- - 1403-05-02.pdf"_s);
    // A template loaded afresh forgets the name of the report before it.
    report.LoadFromFile(templateFile);
    QVERIFY(report.suggestedFileName().isEmpty());

    // A report without a template fails before any window is built.
    TReport empty;
    kinds.clear();
    QVERIFY_EXCEPTION_THROWN(ShowReport(empty), ReportError);
    QVERIFY(kinds.isEmpty());
}

void tst_reportpreview::previewPageIsThePdfPage()
{
    const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
    QVERIFY2(!pdftoppm.isEmpty(), "pdftoppm (poppler-utils) renders the PDF for the comparison");
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    TDataSet rows(DataMod->MainConnection);
    rows.setSQL(u"select 'بلیت داخلی' as kindname, 1000001 as Tickfnum, 1000050 as Ticklnum, "
                u"50 as Tnumsend"_s);
    QVERIFY_SQL(rows.open());
    TReport report;
    fillReceipt(report, rows);

    const QString pdf = db.folder() + u"receipt.pdf"_s;
    QCOMPARE(report.exportToPdf(pdf), 1);
    QProcess render;
    render.start(pdftoppm, {u"-r"_s, u"150"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-png"_s,
                            u"-singlefile"_s, pdf, db.folder() + u"pdfpage"_s});
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    const QImage pdfPage(db.folder() + u"pdfpage.png"_s);
    QVERIFY(!pdfPage.isNull());

    TReportPreview preview(report);
    QCOMPARE(preview.pageCount(), 1);
    preview.setZoom(150.0 / 72.0); // 150 pixels to the inch, as the PDF's picture
    const QImage shown = preview.pageImage(0);
    QVERIFY(std::abs(shown.width() - pdfPage.width()) <= 1);
    QVERIFY(std::abs(shown.height() - pdfPage.height()) <= 1);
    // Within the tolerance: the ink of one page lies where the other's does.
    constexpr double tolerance = 0.015;
    const double mismatch = inkMismatch(shown, pdfPage);
    QVERIFY2(mismatch < tolerance, qPrintable(u"%1 of the ink is out of place"_s.arg(mismatch)));

    // The comparison tells a faithful page from one whose text was recorded and replayed as
    // strings, as a print preview's recorded pages do: there the shaping and the order of
    // the words are lost.
    QPicture recorded;
    {
        QPainter painter(&recorded);
        painter.fillRect(QRect(QPoint(0, 0), shown.size()), Qt::white);
        TReportPages pages(report, reportPageLayout());
        pages.learnAll();
        const QRectF printed = reportPageLayout().paintRect(QPageLayout::Point);
        const double scale = 150.0 / 72.0;
        pages.paintPage(painter, 0, QRectF(printed.topLeft() * scale, printed.size() * scale));
    }
    QImage replayed(shown.size(), QImage::Format_RGB32);
    replayed.fill(Qt::white);
    {
        QPainter painter(&replayed);
        recorded.play(&painter);
    }
    QVERIFY(inkMismatch(replayed, pdfPage) > tolerance);
}

QTEST_MAIN(tst_reportpreview)
#include "tst_reportpreview.moc"
