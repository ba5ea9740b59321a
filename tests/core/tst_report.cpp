#include "data/datamodu.h"
#include "data/dataset.h"
#include "printing/report.h"
#include "support/dbfixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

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

QTEST_MAIN(tst_report)
#include "tst_report.moc"
