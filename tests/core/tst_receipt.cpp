/*
 * Drives the stock receipt from its refusal rules through the temporary table to the finished PDF.
 * The printing tests create a database, insert movements through the global DataMod and call
 * printReceipt with a request, a recording prompt and a preview callback. The callback exports the
 * report to PDF, and poppler's command line tools read text and picture count back for comparison.
 * The database has to be created before DataMod is used, and the template has to be in the program
 * folder before a receipt can print. Tests that take a backend column run once for each of its
 * rows, while the check of memo texts by kind uses SQLite alone.
 */
#include "base/datau.h"
#include "base/userprompt.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "printing/report.h"
#include "stock/createtemptables.h"
#include "stock/receipt.h"
#include "support/dbfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Movements are inserted by code (AG1, AIR1, T1) and the receipt is expected to show these names,
// so the strings must match the demo data letter for letter.
const QString kCompany = u"آژانس مسافرتی نمونه"_s;        // paramdb of the demo installation
const QString kAgency1 = u"آژانس پرواز آبی"_s;            // AG1
const QString kHolder1 = u"شرکت هواپیمایی آسمان نمونه"_s; // AIR1
const QString kKindT1 = u"بلیت داخلی"_s;                  // T1

// Notices are recorded; nothing else is expected of a receipt print.
class RecordingPrompt : public UserPrompt
{
public:
    // Answering yes lets a print go on past a question instead of being cancelled by it.
    bool ask(const QString &question) override
    {
        asked << question;
        return true;
    }
    void error(const QString &message) override { errors << message; }
    void notice(const QString &message) override { notices << message; }
    // Joined into one entry, so one database failure counts once in errors however many lines it
    // has.
    void databaseError(const QStringList &providerErrors) override
    {
        errors << providerErrors.join(u'\n');
    }
    // The lists grow until a test clears them; a test that prints repeatedly with one prompt has
    // to empty notices in between.
    QStringList asked, errors, notices;
};

// The shipped receipt template and arms picture, laid out in the test's program folder.
void installProgramFiles(const QString &folder, bool withPicture = true)
{
    const QString source = QStringLiteral(QUILLON_INSTALL_DIR) + u'/';
    // QFile::copy neither creates directories nor overwrites a file, so both folders are made
    // first. The folder argument must end with a slash, because file names are appended to it
    // directly.
    QDir(folder).mkpath(u"Reports"_s);
    QDir(folder).mkpath(u"arms"_s);
    QFile::copy(source + u"Reports/frTickrecrep.html"_s, folder + u"Reports/frTickrecrep.html"_s);
    // Without the picture the arms folder still exists, which lets a test write a file of its own
    // there.
    if (withPicture)
        QFile::copy(source + u"arms/arm1.jpg"_s, folder + u"arms/arm1.jpg"_s);
}

// Writes one movement row. The holder's code goes to Tickercode, the agency's to custcode, and the
// ticket count into the one counter column belonging to artkind, with zero in the other three. For
// 1000001 to 1000050 and artkind 21, Tnumsend is 50 while Tnumin, Tnumback and Tnumout are 0. The
// row's date is fixed, so a different date on a receipt must have come from the request.
void insertMovement(qint32 artid, const QString &kind, const QString &holder, const QString &agency,
                    qint64 first, qint64 last, int artkind)
{
    // Both ends are included. The subtraction is done in 64 bits and only the small result is
    // narrowed: 4000000001 to 4000000005 gives 5, though neither serial fits an int.
    const int count = int(last - first + 1);
    DataMod->CommandTmp->execute(
        u"insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,"
        "artkind,Tnumin,Tnumsend,Tnumback,Tnumout,refer) values (:artid,'1403/05/01',:kind,"
        ":holder,:agency,:first,:last,:artkind,:tin,:tsend,:tback,:tout,'')"_s,
        {{u"artid"_s, artid},
         {u"kind"_s, kind},
         {u"holder"_s, holder},
         {u"agency"_s, agency},
         {u"first"_s, first},
         {u"last"_s, last},
         {u"artkind"_s, artkind},
         {u"tin"_s, artkind == 11 ? count : 0},
         {u"tsend"_s, artkind == 21 ? count : 0},
         {u"tback"_s, artkind == 31 ? count : 0},
         {u"tout"_s, artkind == 41 ? count : 0}});
}

// The text of a PDF (one page, or all with page 0), as pdftotext reads it.
QString pdfText(const QString &file, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
    // A dash as the output name makes pdftotext write to standard output, where the process object
    // can read it.
    args << file << u"-"_s;
    QProcess p;
    p.start(u"pdftotext"_s, args);
    // A reader that fails or takes longer than a minute yields an empty text, so the caller's
    // search for expected words fails.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // Shaped Persian comes back in presentation forms wrapped in direction marks: compare the
    // letters themselves.
    QString text =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Compatibility normalization folds the letter forms but keeps direction marks, so they are
    // removed separately. Being static, the expression is built once for all calls.
    static const QRegularExpression marks(
        u"[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"_s);
    text.remove(marks);
    return text;
}

// Number of pictures placed in a PDF, as pdfimages lists them.
int pdfImageCount(const QString &file)
{
    QProcess p;
    p.start(u"pdfimages"_s, {u"-list"_s, file});
    // The value -1 keeps a failed tool apart from a PDF without pictures, which a test expects as
    // 0.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Skipping empty parts drops the piece after the final newline, which would otherwise be
    // counted as a picture. Three lines mean one picture, two mean none.
    return int(lines.size()) - 2; // two title lines
}

// Whether a statement on the temporary receipt table succeeds (the table exists).
bool tickserialTableExists()
{
    // No catalogue is consulted: the table is simply queried, and a DbError is read as the table
    // not being there.
    try {
        // The query is shared with other code through DataMod, so it is closed before its SQL is
        // replaced and again after the probe.
        DataMod->queryTmp->close();
        DataMod->queryTmp->setSQL(u"select count(*) as n from #Tickserialdb"_s);
        DataMod->queryTmp->open();
        DataMod->queryTmp->close();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace

// Qt Test runs the private slots as tests and pairs each with the _data slot of the same name,
// whose columns QFETCH reads by name. The names and column types must therefore agree.
class tst_receipt : public QObject
{
    Q_OBJECT

private slots:
    void refusal_data();
    void refusal();
    void sendingReceipt_data() { dbtest::addBackendColumn(); }
    void sendingReceipt();
    void memosByKind_data();
    void memosByKind();
    void multiRowReceipt_data() { dbtest::addBackendColumn(); }
    void multiRowReceipt();
    void withoutPicture_data() { dbtest::addBackendColumn(); }
    void withoutPicture();
    void longReceiptRepeatsTitles_data() { dbtest::addBackendColumn(); }
    void longReceiptRepeatsTitles();
    void templateFaults_data() { dbtest::addBackendColumn(); }
    void templateFaults();
    void tempTables_data() { dbtest::addBackendColumn(); }
    void tempTables();

    // Qt Test calls this once before the tests, wherever it is declared, and runs none of them if
    // it fails.
    void initTestCase();

private:
    // Lives as long as the test object, so the PDFs of all tests gather in one folder. Their names
    // carry the backend, which keeps the rows of one test from overwriting each other.
    QTemporaryDir m_out;
};

void tst_receipt::initTestCase()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"pdfimages"_s).isEmpty())
        QFAIL("pdftotext and pdfimages (poppler-utils) read the rendered receipts back");
    // QUILLON_KEEP_REPORTS keeps the rendered receipts for a look at them.
    m_out.setAutoRemove(qEnvironmentVariableIsEmpty("QUILLON_KEEP_REPORTS"));
    // Any non-empty value of the variable, even 0, keeps the folder; unset counts as empty and
    // lets it be removed.
    if (!m_out.autoRemove())
        qInfo("receipts kept in %s", qPrintable(m_out.path()));
}

void tst_receipt::refusal_data()
{
    QTest::addColumn<int>("selected");
    // Position in the kind filter: 0 entries, 1 sendings, 2 returns, 3 deliveries, 4 all kinds,
    // and -1 for no choice.
    QTest::addColumn<int>("kindIndex");
    // True means the filter is left on all, so no single holder, or agency in the next column, has
    // been chosen.
    QTest::addColumn<bool>("holderAll");
    QTest::addColumn<bool>("agencyAll");
    // The refusal text expected; an empty one means the receipt may be printed.
    QTest::addColumn<QString>("notice");
    const QString kind = QString::fromUtf16(kChooseKindFilter);
    const QString holder = QString::fromUtf16(kChooseHolderFilter);
    const QString agency = QString::fromUtf16(kChooseAgencyFilter);
    // With one row or none selected no filter is demanded, even with everything set to all.
    QTest::newRow("one row, no filter") << 1 << 4 << true << true << QString();
    QTest::newRow("none selected") << 0 << 4 << true << true << QString();
    // From two rows on, one definite kind is required; a chosen holder and agency do not make up
    // for it.
    QTest::newRow("two rows, all kinds") << 2 << 4 << false << false << kind;
    QTest::newRow("no kind chosen") << 3 << -1 << false << false << kind;
    QTest::newRow("entries, no holder") << 3 << 0 << true << false << holder;
    // Entries and deliveries depend on the holder filter only, so all agencies is accepted here.
    // Sendings and returns are the reverse, as the last row shows.
    QTest::newRow("entries, holder") << 3 << 0 << false << true << QString();
    QTest::newRow("deliveries, no holder") << 2 << 3 << true << false << holder;
    QTest::newRow("sendings, no agency") << 2 << 1 << false << true << agency;
    QTest::newRow("returns, no agency") << 2 << 2 << false << true << agency;
    QTest::newRow("sendings, agency") << 2 << 1 << true << false << QString();
}

void tst_receipt::refusal()
{
    QFETCH(int, selected);
    QFETCH(int, kindIndex);
    QFETCH(bool, holderAll);
    QFETCH(bool, agencyAll);
    QFETCH(QString, notice);
    QCOMPARE(receiptRefusal(selected, kindIndex, holderAll, agencyAll), notice);
}

void tst_receipt::sendingReceipt()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    installProgramFiles(db.folder());
    QVERIFY_SQL(insertMovement(7, u"T1"_s, u"AIR1"_s, u"AG1"_s, 1000001, 1000050, 21));

    ReceiptRequest request;
    // Only the picked row is given and no selection, the path for printing a single movement.
    request.pickedArtid = 7;
    request.artkind = 21;
    request.date = u"1403/05/02"_s;
    RecordingPrompt prompt;
    const QString pdf = m_out.filePath(u"sending-%1.pdf"_s.arg(backend));
    bool previewed = false;
    // A failing QCOMPARE inside the lambda leaves only the lambda, not the test. The flag is set
    // first, so the check after the call shows whether the callback ran at all.
    QVERIFY_SQL(QVERIFY(printReceipt(*DataMod, cur, request, prompt, [&](TReport &report) {
        previewed = true;
        QCOMPARE(report.object(u"Tnummemo"_s).dataField(), u"Tnumsend"_s);
        // exportToPdf returns the number of pages.
        QCOMPARE(report.exportToPdf(pdf), 1);
    })));
    QVERIFY(previewed);
    QVERIFY(prompt.notices.isEmpty());
    QVERIFY2(!tickserialTableExists(), "the temporary table outlives the print");

    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(kCompany), qPrintable(text));
    // In a sending the agency is the receiver, and the receipt names the receiver in two places,
    // agnamememo and agmemo.
    QCOMPARE(text.count(kAgency1), 2);
    // The movement itself is dated 1403/05/01, so this date proves that the request's date is
    // printed.
    QVERIFY(text.contains(u"1403/05/02"_s));
    QVERIFY(text.contains(kKindT1));
    QVERIFY(text.contains(u"1000001"_s));
    QVERIFY(text.contains(u"1000050"_s));
    QCOMPARE(pdfImageCount(pdf), 1);
}

void tst_receipt::memosByKind_data()
{
    // The kind decides who gives and who receives: entry holder to company, sending company to
    // agency, return agency to company, delivery company to holder.
    QTest::addColumn<int>("artkind");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("receiverAgain");
    QTest::addColumn<QString>("giver");
    QTest::addColumn<QString>("fileName"); // offered for a saved copy: kind, other party, day
    // The file names mix Persian and Arabic yeh, as in رسید beside بليت. QString comparison tells
    // them apart, so retyping these strings with one keyboard layout can break the test. The day's
    // slashes become dashes, since a slash would separate folders.
    QTest::newRow("entry") << 11 << u"Tnumin"_s << kCompany << kCompany << kHolder1
                           << u"رسید ورود بليت خام - "_s + kHolder1 + u" - 1403-01-01"_s;
    QTest::newRow("sending") << 21 << u"Tnumsend"_s << kAgency1 << kAgency1 << kCompany
                             << u"رسید ارسال به آژانس - "_s + kAgency1 + u" - 1403-01-01"_s;
    QTest::newRow("return") << 31 << u"Tnumback"_s << kCompany << kCompany << kAgency1
                            << u"رسید برگشت از آژانس - "_s + kAgency1 + u" - 1403-01-01"_s;
    // A delivery names the holder and then shows its code, not its name.
    QTest::newRow("delivery") << 41 << u"Tnumout"_s << kHolder1 << u"AIR1"_s << kCompany
                              << u"رسید تحويل به صاحب امتياز - "_s + kHolder1 + u" - 1403-01-01"_s;
}

void tst_receipt::memosByKind()
{
    QFETCH(int, artkind);
    QFETCH(QString, counter);
    QFETCH(QString, receiver);
    QFETCH(QString, receiverAgain);
    QFETCH(QString, giver);
    QFETCH(QString, fileName);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    installProgramFiles(db.folder());
    // Serials 500 to 511 are 12 tickets, the total expected in summemo.
    QVERIFY_SQL(insertMovement(1, u"T1"_s, u"AIR1"_s, u"AG1"_s, 500, 511, artkind));

    // Declared after the database, so it is destroyed before it. The report returned by prepare is
    // used only while this object lives and is not deleted here.
    TReceiptPrint print(*DataMod, cur);
    TReport *report = nullptr;
    QVERIFY_SQL(report = print.prepare({1}, artkind, u"1403/01/01"_s));
    QCOMPARE(report->object(u"summemo"_s).text(), u"12"_s);
    QCOMPARE(report->object(u"agnamememo"_s).text(), receiver);
    QCOMPARE(report->object(u"agmemo"_s).text(), receiverAgain);
    QCOMPARE(report->object(u"Tickermemo"_s).text(), giver);
    QCOMPARE(report->object(u"Tnummemo"_s).dataField(), counter);
    QCOMPARE(report->object(u"companymemo"_s).text(), kCompany);
    QCOMPARE(report->object(u"datememo"_s).text(), u"1403/01/01"_s);
    QCOMPARE(report->suggestedFileName(), fileName);
}

void tst_receipt::multiRowReceipt()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    installProgramFiles(db.folder());
    // The three entries hold 100, 20 and 5 tickets; the fourth movement is a sending whose serials
    // lie inside the first entry's range.
    QVERIFY_SQL(insertMovement(1, u"T1"_s, u"AIR1"_s, u"C1"_s, 2000, 2099, 11));
    QVERIFY_SQL(insertMovement(2, u"T1"_s, u"AIR1"_s, u"C1"_s, 3000, 3019, 11));
    QVERIFY_SQL(insertMovement(3, u"T2"_s, u"AIR1"_s, u"C1"_s, 4000000001LL, 4000000005LL, 11));
    QVERIFY_SQL(insertMovement(4, u"T1"_s, u"AIR1"_s, u"AG1"_s, 2000, 2009, 21));

    ReceiptRequest request;
    request.selectedArtids = {1, 2, 3};
    // The picked row is also one of the selected ones; the total further down shows that the whole
    // selection is printed, not this row alone.
    request.pickedArtid = 3;
    request.artkind = 11;
    request.date = u"1403/05/02"_s;
    request.kindFilterIndex = 0; // "ورود "
    request.noHolderFilter = true;
    request.noAgencyFilter = true;
    RecordingPrompt prompt;
    int previews = 0;
    const QString pdf = m_out.filePath(u"entries-%1.pdf"_s.arg(backend));
    auto preview = [&](TReport &report) {
        ++previews;
        report.exportToPdf(pdf);
    };
    // The kind is chosen but the holder is not, so the print returns false with one notice and no
    // preview. The missing agency filter is not mentioned, as entries do not need it.
    QVERIFY_SQL(QVERIFY(!printReceipt(*DataMod, cur, request, prompt, preview)));
    QCOMPARE(prompt.notices, QStringList{QString::fromUtf16(kChooseHolderFilter)});
    QCOMPARE(previews, 0);

    // Movements 1 and 4 are of different kinds, and the filter stands on all kinds, so the kind is
    // asked for.
    request.selectedArtids = {1, 4};
    request.kindFilterIndex = 4; // all kinds
    request.noHolderFilter = false;
    prompt.notices.clear();
    QVERIFY_SQL(QVERIFY(!printReceipt(*DataMod, cur, request, prompt, preview)));
    QCOMPARE(prompt.notices, QStringList{QString::fromUtf16(kChooseKindFilter)});

    request.selectedArtids = {1, 2, 3};
    request.kindFilterIndex = 0;
    prompt.notices.clear();
    QVERIFY_SQL(QVERIFY(printReceipt(*DataMod, cur, request, prompt, preview)));
    QVERIFY(prompt.notices.isEmpty());
    // The counter was never reset, so 1 also confirms that neither refused attempt reached the
    // preview.
    QCOMPARE(previews, 1);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(u"125"_s), qPrintable(text)); // 100 + 20 + 5
    QVERIFY(text.contains(u"2099"_s));
    QVERIFY(text.contains(u"3019"_s));
    QVERIFY(text.contains(u"4000000005"_s)); // serials past 2^31 survive the temporary table
    QVERIFY(text.contains(kHolder1));
    QVERIFY(text.contains(u"بلیت خارجی"_s));
    QVERIFY(!text.contains(u"2009"_s)); // the sending was not selected
}

void tst_receipt::withoutPicture()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    installProgramFiles(db.folder(), false);
    QVERIFY_SQL(insertMovement(1, u"T1"_s, u"AIR1"_s, u"AG1"_s, 100, 149, 21));
    // An unreadable picture is as good as none.
    QFile broken(db.folder() + u"arms/arm1.jpg"_s);
    // Opening for writing creates the file but not its folder, which installProgramFiles has made
    // even without the picture.
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing flushes the bytes to disk before the report looks for the picture.
    broken.close();

    ReceiptRequest request;
    request.pickedArtid = 1;
    request.artkind = 21;
    RecordingPrompt prompt;
    const QString pdf = m_out.filePath(u"nopicture-%1.pdf"_s.arg(backend));
    QVERIFY_SQL(QVERIFY(printReceipt(*DataMod, cur, request, prompt, [&](TReport &report) {
        QCOMPARE(report.exportToPdf(pdf), 1);
    })));
    // The bad picture must be passed over silently, without a notice or an error.
    QVERIFY(prompt.notices.isEmpty() && prompt.errors.isEmpty());
    QVERIFY(pdfText(pdf).contains(kAgency1));
    QCOMPARE(pdfImageCount(pdf), 0);
}

void tst_receipt::longReceiptRepeatsTitles()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    installProgramFiles(db.folder());
    QList<qint32> ids;
    for (int i = 1; i <= 120; ++i) {
        // Each movement takes ten serials in a block of its own: the first runs from 3000001000 to
        // 3000001009, the last from 3000120000 to 3000120009. They exceed a signed 32-bit integer,
        // hence the 64-bit arithmetic.
        const qint64 first = 3000000000LL + qint64(i) * 1000;
        QVERIFY_SQL(insertMovement(i, u"T1"_s, u"AIR1"_s, u"AG2"_s, first, first + 9, 21));
        ids << i;
    }
    ReceiptRequest request;
    request.selectedArtids = ids;
    request.artkind = 21;
    // Index 1 means sendings, so with many rows an agency must count as chosen.
    request.kindFilterIndex = 1;
    request.noAgencyFilter = false;
    RecordingPrompt prompt;
    const QString pdf = m_out.filePath(u"long-%1.pdf"_s.arg(backend));
    int pages = 0;
    QVERIFY_SQL(QVERIFY(printReceipt(*DataMod, cur, request, prompt,
                                     [&](TReport &report) { pages = report.exportToPdf(pdf); })));
    // With a single page the loop below could not show that the titles repeat.
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        QVERIFY2(text.contains(u"از شماره"_s) && text.contains(u"تا شماره"_s),
                 qPrintable(u"page %1: %2"_s.arg(page).arg(text)));
        // The page number at the foot; the reader spaces mixed-direction text at will.
        QString packed = text;
        // All white space is dropped from the page and the expected text is written without any,
        // so only the order of words and numbers matters.
        packed.remove(QRegularExpression(u"\\s"_s));
        QVERIFY2(packed.contains(u"صفحه%1از%2"_s.arg(page).arg(pages)), qPrintable(text));
    }
    const QString all = pdfText(pdf);
    QVERIFY(all.contains(u"3000001000"_s));
    QVERIFY(all.contains(u"3000120009"_s));
    QVERIFY(all.contains(u"1200"_s)); // the total
}

void tst_receipt::templateFaults()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    QVERIFY_SQL(insertMovement(1, u"T1"_s, u"AIR1"_s, u"AG1"_s, 100, 149, 21));
    ReceiptRequest request;
    request.pickedArtid = 1;
    request.artkind = 21;
    RecordingPrompt prompt;
    bool previewed = false;
    auto preview = [&](TReport &) { previewed = true; };

    // No template in the program folder.
    try {
        // The program files are deliberately not installed. QFAIL is reached only if nothing is
        // thrown.
        printReceipt(*DataMod, cur, request, prompt, preview);
        QFAIL("a receipt without its template printed");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(u"frTickrecrep.html"_s), qPrintable(e.message()));
    }
    QVERIFY(!previewed);
    // The print was cut short by an exception, and the temporary table must be gone on that path
    // too.
    QVERIFY2(!tickserialTableExists(), "a failed print leaves the temporary table behind");

    // A template without one of the objects the receipt fills.
    QDir(db.folder()).mkpath(u"Reports"_s);
    QFile file(TReceiptPrint::templateFile(db.folder()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Six of the memos the receipt fills are present and only Tnummemo is left out, so the error
    // has to name exactly that one.
    file.write("<html><body><p data-name=\"summemo\"/><p data-name=\"agnamememo\"/>"
               "<p data-name=\"agmemo\"/><p data-name=\"Tickermemo\"/>"
               "<p data-name=\"companymemo\"/><p data-name=\"datememo\"/></body></html>");
    file.close();
    try {
        printReceipt(*DataMod, cur, request, prompt, preview);
        QFAIL("a receipt without Tnummemo printed");
    } catch (const ReportError &e) {
        QVERIFY2(e.message().contains(u"Tnummemo"_s), qPrintable(e.message()));
    }
    QVERIFY(!previewed);
}

void tst_receipt::tempTables()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    TCommand &command = *DataMod->CommandTmp;
    TDataSet &q = *DataMod->queryTmp;
    // The table name is joined into the SQL because a bound parameter cannot stand for an
    // identifier. Closing afterwards leaves no open result on a table about to be emptied or
    // dropped; closing first also covers an earlier call that threw before its own close.
    auto rows = [&q](const QString &table) {
        q.close();
        q.setSQL(u"select count(*) as n from "_s + table);
        q.open();
        const int n = q.fieldByName(u"n"_s).toInt();
        q.close();
        return n;
    };

    // The compact print's table: a second create finds it there and empties it.
    QVERIFY_SQL(createTickbackdb(command));
    QVERIFY_SQL(command.execute(
        u"insert into #Ticketdb (id1,Ticknum1,alcod1) values (:id1,:Ticknum1,:alcod1)"_s,
        {{u"id1"_s, 1}, {u"Ticknum1"_s, u"4000000001"_s}, {u"alcod1"_s, u"T1"_s}}));
    QVERIFY_SQL(QCOMPARE(rows(u"#Ticketdb"_s), 1));
    QVERIFY_SQL(createTickbackdb(command));
    QVERIFY_SQL(QCOMPARE(rows(u"#Ticketdb"_s), 0));
    deleteTickbackdb(command);
    QVERIFY_EXCEPTION_THROWN(rows(u"#Ticketdb"_s), DbError);
    deleteTickbackdb(command); // dropping a table that is gone is no error

    // The receipt's table: a left-over one is emptied; serials past 2^31 fit.
    createTempTickserialdb(command);
    // The first value is 2 to the power 32, beyond even an unsigned 32-bit column; cut to 32 bits
    // the pair would become 0 and 4.
    QVERIFY_SQL(command.execute(u"insert into #Tickserialdb(Tkind,Tickfnum,Ticklnum) "
                                "values ('T1',:f,:l)"_s,
                                {{u"f"_s, 4294967296LL}, {u"l"_s, 4294967300LL}}));
    createTempTickserialdb(command);
    QVERIFY_SQL(QCOMPARE(rows(u"#Tickserialdb"_s), 0));
    // Inserted again because the second create emptied the table; this time the value is read
    // back.
    QVERIFY_SQL(command.execute(u"insert into #Tickserialdb(Tkind,Tickfnum,Ticklnum) "
                                "values ('T1',:f,:l)"_s,
                                {{u"f"_s, 4294967296LL}, {u"l"_s, 4294967300LL}}));
    q.close();
    q.setSQL(u"select Ticklnum from #Tickserialdb"_s);
    QVERIFY_SQL(q.open());
    QCOMPARE(q.fieldByName(u"Ticklnum"_s).toLongLong(), 4294967300LL);
    q.close();
    deleteTempTickserialdb(command);
    QVERIFY(!tickserialTableExists());
    // The table is already gone here, so this call must pass without throwing.
    deleteTempTickserialdb(command);
}

// Creates a GUI-capable application object when Qt's GUI module is linked; Qt's font and text
// layout classes depend on one.
QTEST_MAIN(tst_receipt)
#include "tst_receipt.moc"
