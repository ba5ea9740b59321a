#include "data/datamodu.h"
#include "data/dataset.h"
#include "printing/report.h"
#include "printing/reportpages.h"
#include "support/dbfixture.h"
#include "support/pageimages.h"
#include "support/pdftext.h"
#include "support/sqlserverstatements.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include "data/pageddataset.h"

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) >= 0;
}

struct Word
{
    QString text;
    double x = 0;
    double y = 0;
};

// The words of a PDF with their positions, as pdftotext -bbox reads them.
QList<Word> pdfWords(const QString &file)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-bbox"_s, file, u"-"_s});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    static const QRegularExpression word(
        u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"_s);
    QList<Word> words;
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3).normalized(QString::NormalizationForm_KC),
                      m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

const Word *findWord(const QList<Word> &words, const QString &text)
{
    for (const Word &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// A small template: a memo, a picture, a band over "rows" with a calculated field and the row
// number, and a field outside the band reading the dataset's current row.
const QByteArray kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<html dir="rtl"><head><title>Test list</title></head><body>
<p data-name="titlememo">placeholder</p>
<img data-name="pic" src="" width="20" height="20"/>
<table border="1" width="100%">
  <thead><tr><th>first</th><th>code</th><th>name</th><th>calc</th><th>last</th></tr></thead>
  <tr data-band="rows"><td data-field="@row"/><td data-field="custcode"/><td data-field="custname"/>
    <td data-field="twice"/><td>999</td></tr>
</table>
<p>current <span data-dataset="rows" data-field="custcode">none</span></p>
</body></html>
)";

// A template whose elements are nested `depth` deep: html, body, divs, and a memo innermost.
QByteArray nested(int depth)
{
    QByteArray text = "<html><body>";
    for (int i = 3; i < depth; ++i)
        text += "<div>";
    text += "<p data-name=\"inner\">x</p>";
    for (int i = 3; i < depth; ++i)
        text += "</div>";
    return text + "</body></html>";
}

// Whether a template has no band at all (nothing repeats: laid out as one document).
bool withoutBands(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && !in.readAll().contains("data-band");
}

// The stored templates filled as the program fills them, over rows made up by the database:
// each band's list and the memos, for a look at the print.
struct StoredPrint
{
    std::vector<std::unique_ptr<TDataSet>> lists;
    QStringList kindNames;

    TDataSet *list(const QString &sql)
    {
        const sqlserverstatements::Unrecorded testsOwn; // rows made up in SQLite
        lists.push_back(std::make_unique<TDataSet>(DataMod->MainConnection));
        lists.back()->setSQL(sql);
        lists.back()->open();
        return lists.back().get();
    }

    static QString numbers(int rows)
    {
        return u"with recursive s(n) as (select 1 union all select n+1 from s where n<%1) "_s.arg(
            rows);
    }

    void fill(TReport &report, const QString &name, int rows)
    {
        report.LoadFromFile(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports/"_s + name);
        const auto memo = [&report](const QString &object, const QString &text) {
            if (!report.FindObject(object).isNull())
                report.object(object).setText(text);
        };
        memo(u"companymemo"_s, u"آژانس مسافرتی نمونه"_s);
        memo(u"titlememo"_s, u"صورت ريز مانده بليت آژانس پرواز آبی"_s);
        memo(u"hdatememo"_s, u"1403/05/02"_s);
        memo(u"datememo"_s, u"1403/05/02"_s);
        memo(u"countmemo"_s, QString::number(rows));
        if (name == u"frTickagbackrep.html"_s) {
            report.addDataset(u"frTickbackDataset"_s,
                              list(numbers(rows) +
                                   u"select 1000000000000+n as Ticknum,'K'||(n%3) as Tkind,"
                                   "'H1' as Tickercode,'AG1' as custcode,n%2 as waysold,"
                                   "case when n%7=0 then '*' else '' end as void from s"_s));
        } else if (name == u"frzipTickagbackrep.html"_s) {
            report.addDataset(
                u"frdatasetTmp"_s,
                list(numbers((rows + 1) / 2) +
                     u"select 2*n-1 as id1,4000000000000+2*n as Ticknum1,'K1' as alcod1,"
                     "case when 2*n>%1 then null else 2*n end as id2,"
                     "case when 2*n>%1 then null else 4000000000001+2*n end as Ticknum2,"
                     "case when 2*n>%1 then null else 'K2' end as alcod2 from s"_s.arg(rows)));
        } else if (name == u"frTickrecrep.html"_s) {
            memo(u"Tickermemo"_s, u"آژانس مسافرتی نمونه"_s);
            memo(u"agnamememo"_s, u"آژانس پرواز آبی"_s);
            memo(u"agmemo"_s, u"آژانس پرواز آبی"_s);
            memo(u"summemo"_s, QString::number(rows * 10));
            report.addDataset(u"frTickrepds"_s,
                              list(numbers(rows) + u"select 3000000000+n*1000 as Tickfnum,"
                                                   "3000000009+n*1000 as Ticklnum,10 as Tnumsend "
                                                   "from s"_s));
            // A kind's name long enough to take two lines in its column.
            kindNames.clear();
            for (int r = 0; r < rows; ++r)
                kindNames << (r % 5 == 3 ? u"بلیت داخلی هواپیمایی آسمان نمونه برای پروازهای "
                                           "چارتر و برنامه ای"_s
                                         : u"بلیت داخلی"_s);
            report.addCalcField(u"frTickrepds"_s, u"kindname"_s,
                                [this](int row) { return QVariant(kindNames.value(row)); });
        } else if (name == u"frcustTickrevrep.html"_s || name == u"frTickerrevrep.html"_s) {
            const bool agency = name == u"frcustTickrevrep.html"_s;
            report.addDataset(
                agency ? u"frTickrevdb"_s : u"frTickerrevdb"_s,
                list(numbers(rows) +
                     u"select '1403/0'||(1+n%9)||'/1'||(n%10) as artdate,'K1' as Tkind,"
                     "5000000000+n*50 as Tickfnum,5000000049+n*50 as Ticklnum,"
                     "case when n%3=0 then 0 else 50 end as tnumsend,case when n%3=0 then 50 "
                     "else 0 end as tnumback,50 as tnumin,0 as tnumout from s"_s));
        } else if (name == u"frageingrep.html"_s) {
            for (const QString &total : {u"band0memo"_s, u"band1memo"_s, u"band2memo"_s,
                                         u"band3memo"_s, u"unknownmemo"_s, u"totalmemo"_s})
                memo(total, QString::number(rows * 7));
            report.addDataset(u"frageingds"_s,
                              list(numbers(rows) +
                                   u"select 'A'||n as custcode,'آژانس گردشگری '||n as custname,"
                                   "n%5 as band0,n%7 as band1,n%3 as band2,n%11 as band3,"
                                   "0 as unknown,n%5+n%7+n%3+n%11 as total from s"_s));
        } else if (name == u"frchartrep.html"_s) {
            QImage chart(640, 300, QImage::Format_RGB32);
            chart.fill(Qt::darkCyan);
            const QString picture = QDir::temp().filePath(u"quillon-chart-%1.png"_s.arg(rows));
            chart.save(picture);
            report.object(u"chartpicture"_s).loadPicture(picture);
        } else if (name == u"frmissingrep.html"_s) {
            memo(u"rangememo"_s, u"K1: 1000 - 1399"_s);
            memo(u"totalmemo"_s, u"400"_s);
            report.addDataset(u"frgapsds"_s,
                              list(numbers(rows) +
                                   u"select 'K'||(n%4) as Tkind,'بلیت نوع '||(n%4) as kindname,"
                                   "'H'||(n%2) as Tickercode,'هواپیمایی '||(n%2) as holdername,"
                                   "1000*n as gapfirst,1000*n+n%7 as gaplast,1+n%7 as gapsize "
                                   "from s"_s));
            report.addDataset(u"frrangeds"_s,
                              list(numbers(5) +
                                   u"select 'جای '||n as placename,'A'||n as agency,"
                                   "'آژانس '||n as agencyname,80 as tickets from s"_s));
        }
    }
};

} // namespace

class tst_report : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QFAIL("pdftotext (poppler-utils) reads the rendered reports back");
    }
    void loadFaults_data();
    void loadFaults();
    void deepTemplateWithinTheLimit();
    void missingObject();
    void bandsFieldsAndPictures();
    void unknownFieldFails();
    void dataModuleDatasets();
    void storedPrintsLookAsBefore_data();
    void storedPrintsLookAsBefore();
    void everyStoredTemplateFills();
    void pagesLearnedAsRowsAreRead();
    void listCountedOnDemandPrintedWhole();
    void longListSpooledOnDisk();
    void pdfWrittenWholeOrNotAtAll_data();
    void pdfWrittenWholeOrNotAtAll();
};

void tst_report::loadFaults_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("mentions");
    QTest::newRow("missing file") << QByteArray() << u"absent.html"_s;
    QTest::newRow("unclosed element")
        << QByteArray("<html>\n<body>\n<p data-name=\"a\">text\n</body>\n</html>\n") << u"سطر 4"_s;
    QTest::newRow("bad attribute")
        << QByteArray("<html>\n<body data-name=x>\n</body></html>") << u"سطر 2"_s;
    // Deep enough to exhaust the stack of the recursive walks over the document.
    QTest::newRow("nested 20000 deep") << nested(20000) << u"200"_s;
    QTest::newRow("nested one past the limit") << nested(201) << u"200"_s;
}

// A template nested as deep as the limit allows loads and renders.
void tst_report::deepTemplateWithinTheLimit()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"deep.html"_s);
    QVERIFY(writeFile(file, nested(200)));
    TReport report;
    report.LoadFromFile(file);
    report.object(u"inner"_s).setText(u"ته"_s);
    QVERIFY(report.prepare()->toPlainText().contains(u"ته"_s));
}

void tst_report::loadFaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"absent.html"_s);
    if (!content.isEmpty())
        QVERIFY(writeFile(file, content));
    TReport report;
    try {
        report.LoadFromFile(file);
        QFAIL("a faulty template loaded");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(u"absent.html"_s), qPrintable(e.message()));
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
    QVERIFY(!report.loaded());
    QVERIFY_EXCEPTION_THROWN(report.prepare(), ReportError);
}

void tst_report::missingObject()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"list.html"_s);
    QVERIFY(writeFile(file, kTemplate));
    TReport report;
    report.LoadFromFile(file);
    QVERIFY(report.FindObject(u"nosuchmemo"_s).isNull());
    QVERIFY(!report.FindObject(u"titlememo"_s).isNull());
    try {
        report.object(u"nosuchmemo"_s);
        QFAIL("a missing object was found");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(u"nosuchmemo"_s) && e.message().contains(u"list.html"_s),
                 qPrintable(e.message()));
    }
}

void tst_report::bandsFieldsAndPictures()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(DataMod->CommandTmp->execute(
        u"insert into custdb(custcode,custname) values ('K1','Alpha'),('K2','Beta'),('K3','Gamma')"_s));
    TDataSet rows(DataMod->MainConnection);
    rows.setSQL(u"select custcode,custname from custdb order by custcode"_s);
    QVERIFY_SQL(rows.open());
    rows.setRecNo(2);

    const QString file = db.folder() + u"list.html"_s;
    QVERIFY(writeFile(file, kTemplate));
    TReport report;
    report.LoadFromFile(file);
    QCOMPARE(report.title(), u"Test list"_s);
    report.addDataset(u"rows"_s, &rows);
    report.addCalcField(u"rows"_s, u"twice"_s, [&rows](int row) -> QVariant {
        return QString(rows.value(row, 0).toString() + rows.value(row, 0).toString());
    });
    report.object(u"titlememo"_s).setText(u"Filled title"_s);
    QVERIFY(!report.object(u"pic"_s).loadPicture(db.folder() + u"missing.jpg"_s));

    const QString pdf = db.folder() + u"list.pdf"_s;
    QCOMPARE(report.exportToPdf(pdf), 1);
    const QList<Word> words = pdfWords(pdf);
    QStringList texts;
    for (const Word &w : words)
        texts << w.text;
    for (const QString &expected :
         {u"Filled"_s, u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"K1K1"_s, u"K3K3"_s, u"3"_s})
        QVERIFY2(texts.contains(expected), qPrintable(expected + u" in "_s + texts.join(u' ')));
    QVERIFY(!texts.contains(u"placeholder"_s));
    QVERIFY(!texts.contains(u"none"_s));
    QVERIFY(texts.contains(u"K2"_s)); // the field outside the band shows the current row

    // Right to left: the first column lies right of the last, rows go down in dataset order.
    const Word *first = findWord(words, u"first"_s);
    const Word *last = findWord(words, u"last"_s);
    QVERIFY(first && last);
    QVERIFY2(first->x > last->x, "the table is not laid out right to left");
    const Word *alpha = findWord(words, u"Alpha"_s);
    const Word *gamma = findWord(words, u"Gamma"_s);
    QVERIFY(alpha && gamma && alpha->y < gamma->y);

    // The template itself is untouched by rendering: a second render expands the band again.
    rows.close();
    rows.setSQL(u"select custcode,custname from custdb where custcode='K1'"_s);
    QVERIFY_SQL(rows.open());
    QCOMPARE(report.exportToPdf(pdf), 1);
    QStringList again;
    for (const Word &w : pdfWords(pdf))
        again << w.text;
    QVERIFY(again.contains(u"Alpha"_s));
    QVERIFY(!again.contains(u"Beta"_s));

    // A picture that loads is placed.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(db.folder() + u"pic.png"_s));
    QVERIFY(report.object(u"pic"_s).loadPicture(db.folder() + u"pic.png"_s));
    QVERIFY(report.prepare()
                ->resource(QTextDocument::ImageResource, QUrl(u"report-image:1"_s))
                .isValid());
}

void tst_report::unknownFieldFails()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    TDataSet rows(DataMod->MainConnection);
    rows.setSQL(u"select custcode from custdb"_s);
    QVERIFY_SQL(DataMod->CommandTmp->execute(u"insert into custdb(custcode) values ('K1')"_s));
    QVERIFY_SQL(rows.open());
    const QString file = db.folder() + u"list.html"_s;
    QVERIFY(writeFile(file, kTemplate));
    TReport report;
    report.LoadFromFile(file);
    // The band names no dataset the program offers.
    QVERIFY_EXCEPTION_THROWN(report.prepare(), ReportError);
    // The band wants custname, which the dataset lacks.
    report.addDataset(u"rows"_s, &rows);
    try {
        report.prepare();
        QFAIL("a band with an unknown field rendered");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(u"custname"_s), qPrintable(e.message()));
    }
}

void tst_report::dataModuleDatasets()
{
    // Templates read the data module's queryTmp and query under their report names.
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    QVERIFY_SQL(DataMod->CommandTmp->execute(
        u"insert into custdb(custcode,custname) values ('Q1','Delta')"_s));
    DataMod->queryTmp->setSQL(u"select custname from custdb"_s);
    QVERIFY_SQL(DataMod->queryTmp->open());
    DataMod->query->setSQL(u"select custcode from custdb"_s);
    QVERIFY_SQL(DataMod->query->open());
    const QString file = db.folder() + u"module.html"_s;
    QVERIFY(writeFile(file, "<html><body><table>"
                            "<tr data-band=\"frdatasetTmp\"><td data-field=\"custname\"/></tr>"
                            "<tr data-band=\"frquerydataset\"><td data-field=\"custcode\"/></tr>"
                            "</table></body></html>"));
    // The data module's report component carries them.
    TReport &report = *DataMod->AgencyReports;
    report.LoadFromFile(file);
    const QString pdf = db.folder() + u"module.pdf"_s;
    QCOMPARE(report.exportToPdf(pdf), 1);
    QStringList texts;
    for (const Word &w : pdfWords(pdf))
        texts << w.text;
    QVERIFY2(texts.contains(u"Delta"_s) && texts.contains(u"Q1"_s), qPrintable(texts.join(u' ')));
    DataMod->query->close();
    DataMod->queryTmp->close();
}

void tst_report::storedPrintsLookAsBefore_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::newRow("receipt, one page") << u"frTickrecrep.html"_s << 4;
    // Its title row on every page, rows of two lines, the total and the signatures at its end.
    QTest::newRow("receipt of 120 ranges") << u"frTickrecrep.html"_s << 120;
    QTest::newRow("standard detail print") << u"frTickagbackrep.html"_s << 75;
    QTest::newRow("standard, one ticket") << u"frTickagbackrep.html"_s << 1;
    QTest::newRow("compact detail print, odd") << u"frzipTickagbackrep.html"_s << 131;
    QTest::newRow("agency movement list") << u"frcustTickrevrep.html"_s << 70;
    QTest::newRow("holder movement list") << u"frTickerrevrep.html"_s << 70;
    QTest::newRow("missing numbers, two bands") << u"frmissingrep.html"_s << 60;
    QTest::newRow("ticket ageing") << u"frageingrep.html"_s << 90;
}

// The prints laid out by bands look as the whole report laid out as one document (as prints
// were made before): the same pages, every page's text, borders and shades in their places.
void tst_report::storedPrintsLookAsBefore()
{
    QFETCH(QString, name);
    QFETCH(int, rows);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    StoredPrint print;
    TReport report;
    QVERIFY_SQL(print.fill(report, name, rows));

    const QString before = db.folder() + u"before.pdf"_s;
    const QString after = db.folder() + u"after.pdf"_s;
    TReportPages whole(report, reportPageLayout(), TReportPages::Layout::WholeDocument);
    TReportPages bands(report, reportPageLayout());
    QCOMPARE(bands.layout(), TReportPages::Layout::Bands);
    QVERIFY_SQL(whole.exportPdf(before));
    QVERIFY_SQL(bands.exportPdf(after));
    QCOMPARE(bands.layout(), TReportPages::Layout::Bands);
    const QList<QImage> was = pdftest::pageImages(before);
    const QList<QImage> is = pdftest::pageImages(after);
    QVERIFY(!was.isEmpty());
    QCOMPARE(is.size(), was.size());
    for (qsizetype page = 0; page < was.size(); ++page) {
        const double text = pdftest::inkMismatch(was.at(page), is.at(page));
        const double shades = pdftest::inkMismatch(was.at(page), is.at(page), 230);
        QVERIFY2(text < 0.005 && shades < 0.005,
                 qPrintable(u"page %1: %2 of the text, %3 of the borders and shades out of place"_s
                                .arg(page + 1)
                                .arg(text)
                                .arg(shades)));
    }
    // The same words, page by page.
    for (int page = 1; page <= int(was.size()); ++page)
        QCOMPARE(pdftest::pdfText(after, page), pdftest::pdfText(before, page));
}

// Every template the program ships loads, fills and prints, by bands where it has any.
void tst_report::everyStoredTemplateFills()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    const QStringList templates = QDir(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports"_s)
                                      .entryList({u"*.html"_s}, QDir::Files, QDir::Name);
    QCOMPARE(templates.size(), 8);
    for (const QString &name : templates) {
        StoredPrint print;
        TReport report;
        QVERIFY_SQL(print.fill(report, name, 40));
        TReportPages pages(report, reportPageLayout());
        const QString pdf = db.folder() + name + u".pdf"_s;
        int written = 0;
        QVERIFY_SQL(written = pages.exportPdf(pdf));
        const bool whole =
            withoutBands(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports/"_s + name);
        QVERIFY2(pages.layout() ==
                     (whole ? TReportPages::Layout::WholeDocument : TReportPages::Layout::Bands),
                 qPrintable(name));
        QCOMPARE(pdftest::pdfPages(pdf), written);
        QVERIFY2(pdftest::pdfText(pdf).contains(u"آژانس مسافرتی نمونه"_s), qPrintable(name));
    }
}

// The first page is known after a page of rows: pages are learned as the rows are read, and
// the page list comes out as the whole report's.
void tst_report::pagesLearnedAsRowsAreRead()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    StoredPrint print;
    TReport report;
    QVERIFY_SQL(print.fill(report, u"frTickagbackrep.html"_s, 5000));
    TReportPages pages(report, reportPageLayout());
    QCOMPARE(pages.rowsRead(), 0);
    QCOMPARE(pages.pageCount(), 0);
    QVERIFY_SQL(pages.learn(0));
    QVERIFY(pages.pageCount() >= 1);
    QVERIFY2(pages.rowsRead() < 5000, qPrintable(QString::number(pages.rowsRead())));
    QVERIFY(!pages.complete());
    // A known page paints while the rest are learned.
    QImage image(600, 850, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        pages.paintPage(painter, 0, QRectF(0, 0, 600, 850));
    }
    QVERIFY(image.convertToFormat(QImage::Format_Grayscale8) != QImage());
    QVERIFY_SQL(pages.learnAll());
    QCOMPARE(pages.rowsRead(), 5000);
    TReportPages whole(report, reportPageLayout(), TReportPages::Layout::WholeDocument);
    QVERIFY_SQL(whole.learnAll());
    QCOMPARE(pages.pageCount(), whole.pageCount());
}

// A list that learns its length as it is read (as the void list does) is printed to its end,
// not to the rows it had counted when the print began.
void tst_report::listCountedOnDemandPrintedWhole()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    {
        const sqlserverstatements::Unrecorded testsOwn; // a stock built in one statement
        QVERIFY_SQL(DataMod->CommandTmp->execute(
            u"with recursive s(n) as (select 1 union all select n+1 from s where n<6000) "
            "insert into Ticketdb(Ticknum,Tkind,Tickercode,custcode,serialid) "
            "select 7000000000000+n,'K1','H1','AG1',1 from s"_s));
    }
    TPagedDataSet list(DataMod->MainConnection);
    list.setSource({{u"Ticknum"_s, {}},
                    {u"Tkind"_s, {}},
                    {u"Tickercode"_s, {}},
                    {u"custcode"_s, {}},
                    {u"waysold"_s, {}},
                    {u"void"_s, {}}},
                   u"Ticketdb"_s);
    list.setOrder({TOrderKey(u"Ticknum"_s)});
    list.setCountOnDemand(true);
    QVERIFY_SQL(list.open());
    QVERIFY2(list.recordCount() < 6000, "the list counted to its end on opening");
    TReport report;
    report.LoadFromFile(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports/frTickagbackrep.html"_s);
    report.addDataset(u"frTickbackDataset"_s, &list);
    TReportPages pages(report, reportPageLayout());
    const QString pdf = db.folder() + u"whole.pdf"_s;
    int written = 0;
    QVERIFY_SQL(written = pages.exportPdf(pdf));
    QCOMPARE(pages.rowsRead(), 6000);
    const QString last = pdftest::pdfText(pdf, written);
    QVERIFY2(last.contains(u"7000000006000"_s) && last.contains(u"6000"_s), qPrintable(last));
}

// A list whose texts pass the spool's megabyte in memory goes on to a temporary file;
// pages painted while it is still being written read their rows back right, and so does every
// later page.
void tst_report::longListSpooledOnDisk()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    StoredPrint print;
    TReport report;
    QVERIFY_SQL(print.fill(report, u"frTickagbackrep.html"_s, 60000));
    TReportPages pages(report, reportPageLayout());
    QImage image(300, 425, QImage::Format_RGB32);
    QPainter painter(&image);
    while (!pages.complete()) {
        QVERIFY_SQL(pages.learn(0));
        // The first page's rows are back from the file, the latest page's from memory.
        if (pages.pageCount() > 0) {
            pages.paintPage(painter, 0, QRectF(0, 0, 300, 425));
            pages.paintPage(painter, pages.pageCount() - 1, QRectF(0, 0, 300, 425));
        }
    }
    painter.end();
    const QString pdf = db.folder() + u"long.pdf"_s;
    int written = 0;
    QVERIFY_SQL(written = pages.exportPdf(pdf));
    // On every page looked at, each row's serial is its own: 1000000000000 and its number.
    // Read as laid out, left to right: a row's serial stands left of its number.
    static const QRegularExpression row(u"(1000000\\d{6})\\s+(\\d{1,5})\\s*$"_s,
                                        QRegularExpression::MultilineOption);
    for (const int page : {2, written / 3, written / 2, written - 1, written}) {
        const QString text = pdftest::pdfText(pdf, page, true);
        int rows = 0;
        for (auto it = row.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            QCOMPARE(m.captured(1).toLongLong() - 1000000000000, m.captured(2).toLongLong());
            ++rows;
        }
        QVERIFY2(rows >= 20 || (page == written && rows >= 1), qPrintable(text));
    }
    QVERIFY(pdftest::pdfText(pdf, written).contains(u"1000000060000"_s));
}

void tst_report::pdfWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("mentions"); // in the message; empty: stopped, no message
    QTest::newRow("no such folder") << u"folder"_s << u"پوشه"_s;
    QTest::newRow("disk full while written") << u"limit"_s << u"دیسک"_s;
    QTest::newRow("a full 200 KB file system") << u"tmpfs"_s << u"دیسک"_s;
    QTest::newRow("stopped while written") << u"stop"_s << QString();
}

// A PDF is written through a temporary file beside it and renamed into place only when whole:
// a fault or a stop leaves the older file as it was and nothing else, and the user is told
// what failed, in Persian, with the file named.
void tst_report::pdfWrittenWholeOrNotAtAll()
{
    QFETCH(QString, fault);
    QFETCH(QString, mentions);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Schema);
    StoredPrint print;
    TReport report;
    QVERIFY_SQL(print.fill(report, u"frTickagbackrep.html"_s, 3000));

    QString folder = db.folder() + u"out"_s;
    QVERIFY(QDir().mkpath(folder));
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            umount(qPrintable(folder));
    });
    if (fault == u"tmpfs"_s) {
        if (mount("tmpfs", qPrintable(folder), "tmpfs", 0, "size=200k") != 0)
            QSKIP("mounting a small file system needs root");
        mounted = true;
    }
    if (fault == u"folder"_s)
        folder += u"/missing"_s;
    const QString pdf = folder + u"/r.pdf"_s;
    const QByteArray older = "%PDF-1.4 an older print\n";
    if (fault != u"folder"_s) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    TReportPages pages(report, reportPageLayout());
    QVERIFY_SQL(pages.learnAll());
    ReportProgressFunction stop;
    if (fault == u"stop"_s)
        stop = [](const ReportProgress &p) {
            return p.step != ReportProgress::WritingPages || p.done < 20;
        };
    rlimit was{};
    if (fault == u"limit"_s) {
        // Writes past 150 KB fail as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &was);
        rlimit limit = was;
        limit.rlim_cur = 150 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    QString message;
    bool stopped = false;
    try {
        pages.exportPdf(pdf, stop);
    } catch (const ReportCancelled &) {
        stopped = true;
    } catch (const ReportError &e) {
        message = e.message();
    }
    if (fault == u"limit"_s)
        setrlimit(RLIMIT_FSIZE, &was);
    if (mentions.isEmpty()) {
        QVERIFY(stopped);
    } else {
        QVERIFY2(message.contains(u"r.pdf"_s) && message.contains(mentions) &&
                     message.contains(u"نوشته نشد"_s),
                 qPrintable(message));
    }
    // The older file as it was, and nothing beside it.
    if (fault == u"folder"_s) {
        QVERIFY(!QFileInfo::exists(folder));
    } else {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), older);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"r.pdf"_s});
    }
    // The same pages written where there is room: whole.
    if (fault != u"folder"_s && !mounted) {
        QVERIFY_SQL(pages.exportPdf(pdf));
        QCOMPARE(pdftest::pdfPages(pdf), pages.pageCount());
    }
}

QTEST_MAIN(tst_report)
#include "tst_report.moc"
