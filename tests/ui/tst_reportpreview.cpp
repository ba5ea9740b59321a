#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "printing/reportpreview.h"

#include <QFile>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_reportpreview : public QObject
{
    Q_OBJECT

private slots:
    void previewGoesThroughTheSeamAndExports();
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
    int pages = -1;
    setDialogAnswerer([&](const DialogRequest &request) {
        kinds << request.kind;
        DialogAnswer answer;
        if (request.kind == DialogRequest::SaveFile) {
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
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(4) == "%PDF");

    // A report without a template fails before any window is built.
    TReport empty;
    kinds.clear();
    QVERIFY_EXCEPTION_THROWN(ShowReport(empty), ReportError);
    QVERIFY(kinds.isEmpty());
}

QTEST_MAIN(tst_reportpreview)
#include "tst_reportpreview.moc"
