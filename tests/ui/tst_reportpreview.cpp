#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "printing/reportpages.h"
#include "printing/reportpreview.h"
#include "reports/stockprints.h"
#include "reports/stockreports.h"
#include "support/dbfixture.h"
#include "support/pageimages.h"
#include "support/pdftext.h"
#include "support/sqlserverstatements.h"
#include "support/testscreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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

using pdftest::inkMismatch;

// A list of one agency's tickets, as long as asked, under the standard print.
struct LongPrint
{
    TPagedDataSet list{DataMod->MainConnection};
    TReport report;

    void setUp(int tickets)
    {
        {
            const sqlserverstatements::Unrecorded testsOwn; // a stock built in one statement
            DataMod->CommandTmp->execute(
                u"with recursive s(n) as (select 1 union all select n+1 from s where n<%1) "
                "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) "
                "select 1000000000000+n,'K1','H1','AG1',1 from s"_s.arg(tickets));
        }
        setRemainingList(list, {StockParty::Agency, u"AG1"_s, {}, RemainingScope::All});
        list.open();
        report.LoadFromFile(QStringLiteral(QUILLON_INSTALL_DIR) +
                            u"/Reports/frTickagbackrep.html"_s);
        report.addDataset(QString::fromUtf16(kRemainingDataset), &list);
    }
};

// The screen the run is for: "WIDTHxHEIGHT" in QUILLON_TEST_SCREEN, 1366x768 without it.
} // namespace

class tst_reportpreview : public QObject
{
    Q_OBJECT

private slots:
    void previewGoesThroughTheSeamAndExports();
    void previewPageIsThePdfPage();
    void longSaveShowsProgressAndStops();
    void previewLearnsItsPagesAndStops();
    void previewFitsTheScreen();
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

// Saving a long print shows its progress with "انصراف" within half a second, the windows
// keep painting meanwhile, and a stop ends it within half a second with no file left; a save
// carried through says in the status bar where the file is and how many pages it holds.
void tst_reportpreview::longSaveShowsProgressAndStops()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    LongPrint print;
    QVERIFY_SQL(print.setUp(20000));
    const QString pdf = db.folder() + u"long.pdf"_s;
    setDialogAnswerer([&pdf](const DialogRequest &request) {
        DialogAnswer answer;
        answer.modalResult = 1;
        if (request.kind == DialogRequest::SaveFile)
            answer.fileName = pdf;
        return answer;
    });
    TReportPreview preview(print.report);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *save = preview.findChild<QPushButton *>(u"PdfButton"_s);
    auto *status = preview.findChild<QLabel *>(u"StatusText"_s);
    QVERIFY(save && status);

    // Ticks of a timer while the file is written: the event loop runs.
    int ticks = 0;
    QTimer ticking;
    connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
    ticking.start(20);
    QElapsedTimer clock;
    bool shown = false;
    QString stopCaption;
    qint64 stoppedAt = -1;
    QTimer::singleShot(500, [&] {
        auto *progress = preview.findChild<QProgressDialog *>(u"PrintProgress"_s);
        shown = progress && progress->isVisible();
        if (!progress)
            return;
        const QList<QPushButton *> buttons = progress->findChildren<QPushButton *>();
        for (QPushButton *button : buttons)
            stopCaption += button->text();
        stoppedAt = clock.elapsed();
        QTest::keyClick(progress, Qt::Key_Escape);
    });
    clock.start();
    save->click();
    const qint64 ended = clock.elapsed();
    ticking.stop();
    QVERIFY2(shown, "no progress window half a second into the save");
    QCOMPARE(stopCaption, u"انصراف"_s);
    QVERIFY(stoppedAt >= 0);
    // The event loop ran while the file was written: the timer ticked (and the stop itself
    // came through it). How often it ticks is the machine's load, not the program's.
    QVERIFY2(ticks > 0, qPrintable(QString::number(ticks)));
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(QDir(db.folder()).entryList({u"long*"_s}), QStringList());
    QVERIFY2(status->text().contains(u"متوقف"_s), qPrintable(status->text()));

    // Carried through: the file, and where it went with its pages. The stopped save ended
    // well before a whole one takes (measured against this save, not a clock's figure, so a
    // loaded machine slows both alike).
    clock.start();
    save->click();
    const qint64 whole = clock.elapsed();
    QVERIFY2(
        ended - stoppedAt < whole / 2,
        qPrintable(
            u"%1 ms after the stop, %2 ms for a whole save"_s.arg(ended - stoppedAt).arg(whole)));
    const int pages = preview.pageCount();
    QCOMPARE(pdftest::pdfPages(pdf), pages);
    QVERIFY(pages > 600);
    QVERIFY2(status->text().contains(QDir::toNativeSeparators(pdf)) &&
                 status->text().contains(QLocale(QLocale::English).toString(pages)),
             qPrintable(status->text()));
}

// A long preview shows its first page at once and learns the others while it is open, the
// page count growing; "انصراف" (or Esc) ends it.
void tst_reportpreview::previewLearnsItsPagesAndStops()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    LongPrint print;
    QVERIFY_SQL(print.setUp(150000));
    for (const bool byKey : {false, true}) {
        TReportPreview preview(print.report);
        QVERIFY(preview.pageCount() >= 1);
        QVERIFY(!preview.pagesComplete());
        QVERIFY(!preview.pageImage(0).isNull());
        auto *label = preview.findChild<QLabel *>(u"PagesLabel"_s);
        auto *stop = preview.findChild<QPushButton *>(u"StopButton"_s);
        QVERIFY(label && stop);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        const int known = preview.pageCount();
        QTRY_VERIFY(preview.pageCount() > known);
        QVERIFY2(label->text().endsWith(u"..."_s), qPrintable(label->text()));
        // Its progress and stop are shown while the print is still being laid out, not after
        // it (how soon is measured by bench_prints, not here: a loaded machine would fail a
        // clock).
        QTRY_VERIFY_WITH_TIMEOUT(stop->isVisible(), 2000);
        QVERIFY(!preview.pagesComplete());
        QVERIFY(preview.findChild<QProgressBar *>(u"LearnProgress"_s)->isVisible());
        QCOMPARE(stop->text(), u"انصراف"_s);
        if (byKey)
            QTest::keyClick(&preview, Qt::Key_Escape);
        else
            stop->click();
        QCOMPARE(preview.result(), int(QDialog::Rejected));
        QVERIFY(!preview.isVisible());
        const int stoppedAt = preview.pageCount();
        QTest::qWait(100);
        QCOMPARE(preview.pageCount(), stoppedAt); // nothing is learned once stopped
    }
}

// The preview fits the screen's work area, title bar and borders included, and takes the room
// a larger screen gives.
void tst_reportpreview::previewFitsTheScreen()
{
    constexpr int titleBar = 30;
    constexpr int border = 4;
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), testscreen::size());
    QTemporaryDir dir;
    const QString file = dir.filePath(u"note.html"_s);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("<html dir=\"rtl\"><body><p>x</p></body></html>");
    out.close();
    TReport report;
    report.LoadFromFile(file);
    TReportPreview preview(report);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCoreApplication::processEvents();
    const QRect area = preview.screen()->availableGeometry();
    const QRect outer(preview.pos(),
                      preview.size().grownBy(QMargins(border, titleBar, border, border)));
    QVERIFY2(area.contains(outer) && area.contains(preview.frameGeometry()),
             qPrintable(u"on %1x%2: frame at %3,%4, %5x%6"_s.arg(area.width())
                            .arg(area.height())
                            .arg(outer.x())
                            .arg(outer.y())
                            .arg(outer.width())
                            .arg(outer.height())));
    // Most of the screen's height: a whole sheet's width at a readable size.
    QVERIFY2(preview.height() > area.height() * 8 / 10,
             qPrintable(QString::number(preview.height())));
}

int main(int argc, char **argv)
{
    return testscreen::exec<tst_reportpreview>(argc, argv);
}
#include "tst_reportpreview.moc"
