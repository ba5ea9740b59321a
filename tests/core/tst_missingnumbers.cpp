// The missing-number report on a stock with planted gaps: the gaps per kind and holder, and a
// range's figures, each right and adding up to the range's length.
#include "base/datau.h"
#include "data/dataset.h"
#include "printing/report.h"
#include "reports/missingnumbers.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"

#include <QTextDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// The largest number a qint64 holds. K3 ends on it, so the report's arithmetic is exercised where
// last + 1 no longer fits in 64 bits.
constexpr qint64 kTop = Q_INT64_C(9223372036854775807);

// Saves one movement through the recorder, with the kind and holder of movementForm replaced by
// the ones given here. The result is whether it was written. QVERIFY cannot be used in a function
// that returns a value, so a refusal is reported as a warning with what the prompt was told.
bool record(Station &s, int kind, qint64 first, qint64 last, const QString &agency = {},
            const QString &tkind = u"K1"_s, const QString &holder = u"H1"_s)
{
    MovementForm f = movementForm(kind, first, last, agency);
    f.ticketKind = tkind;
    f.holder = holder;
    const MovementOutcome out = s.recorder->save(f);
    if (!out.written)
        qWarning("%s", qPrintable(describe(s.prompt)));
    return out.written;
}

// K1 from H1: 1000-1099, 1200-1299, 1300-1349, 2000-2009 (gaps 1100-1199 and 1350-1999 between
// its ranges); K1 from H2: 1100-1149 and from H3: 1400-1409, inside H1's gaps, each holder
// without a gap of its own: so 1150-1199, 1350-1399 and 1410-1999 are missing, the serials
// the other holders hold are not. K2 from H1: 5000-5009 and
// 5020-5029 (gap 5010-5019); K3 from H1 up to the largest serial (gap of 697 below it).
// In 1000-1399 of K1: sendings, a return, a delivery, voided and sold tickets.
bool plant(Station &s)
{
    // Sendings ask whether to issue a receipt; a standing No answers that without a queued answer
    // for each.
    s.prompt.setDefaultAnswer(false);
    // The two K3 ranges hold 11 and 100 tickets. Between them kTop - 707 to kTop - 11 stay free,
    // which is 707 - 11 + 1 = 697 serials.
    const bool entries = record(s, mkEntry, 1000, 1099) && record(s, mkEntry, 1200, 1299) &&
                         record(s, mkEntry, 1300, 1349) && record(s, mkEntry, 2000, 2009) &&
                         record(s, mkEntry, 1100, 1149, {}, u"K1"_s, u"H2"_s) &&
                         record(s, mkEntry, 1400, 1409, {}, u"K1"_s, u"H3"_s) &&
                         record(s, mkEntry, 5000, 5009, {}, u"K2"_s) &&
                         record(s, mkEntry, 5020, 5029, {}, u"K2"_s) &&
                         record(s, mkEntry, kTop - 10, kTop, {}, u"K3"_s) &&
                         record(s, mkEntry, kTop - 807, kTop - 708, {}, u"K3"_s);
    // The order matters: AG2 can return 1020-1029 only after that range was sent to it. Afterwards
    // 1000-1019 are at AG1, 1030-1039 at AG2, 1200-1209 are delivered, and 1020-1029 are back in
    // stock.
    const bool moves =
        record(s, mkSending, 1000, 1019, u"AG1"_s) && record(s, mkSending, 1020, 1029, u"AG2"_s) &&
        record(s, mkReturn, 1020, 1029, u"AG2"_s) && record(s, mkSending, 1030, 1039, u"AG2"_s) &&
        record(s, mkDelivery, 1200, 1209);
    if (!entries || !moves)
        return false;
    // The void and sold marks are written straight into the table, past the recorder. Seven
    // tickets are voided: 1300-1304, 1000 and 1043. Four are sold, 1040-1043, so 1043 carries both
    // marks and shows which of them wins.
    TCommand cmd(s.connection());
    cmd.execute(u"update Ticketdb set void=1 where Tkind='K1' and (Ticknum between 1300 and 1304 "
                "or Ticknum=1000 or Ticknum=1043)"_s);
    cmd.execute(u"update Ticketdb set waysold=1 where Tkind='K1' and Ticknum between 1040 and "
                "1043"_s);
    return true;
}

// Turns each row into "kind holder first last size". The lines keep the dataset's order, so a
// comparison with them checks the sorting too.
QStringList gapLines(TDataSet &gaps)
{
    QStringList out;
    for (int row = 0; row < gaps.recordCount(); ++row) {
        QStringList cells;
        for (const QString &f :
             {u"Tkind"_s, u"Tickercode"_s, u"gapfirst"_s, u"gaplast"_s, u"gapsize"_s})
            cells << gaps.value(row, gaps.fieldIndex(f)).toString();
        out << cells.join(u' ');
    }
    return out;
}

// Turns each row into "place agency tickets". A place without an agency gives two spaces in a row,
// just as place() does.
QStringList figureLines(TDataSet &figures)
{
    QStringList out;
    for (int row = 0; row < figures.recordCount(); ++row)
        out << u"%1 %2 %3"_s.arg(figures.value(row, figures.fieldIndex(u"placename"_s)).toString(),
                                 figures.value(row, figures.fieldIndex(u"agency"_s)).toString(),
                                 figures.value(row, figures.fieldIndex(u"tickets"_s)).toString());
    return out;
}

// Adds up the tickets of all places. The sum equals the length of the range only when no serial is
// left out or counted under two places.
qint64 total(TDataSet &figures)
{
    qint64 sum = 0;
    for (int row = 0; row < figures.recordCount(); ++row)
        sum += figures.value(row, figures.fieldIndex(u"tickets"_s)).toLongLong();
    return sum;
}

// Builds an expected line in the form figureLines() gives. The place name comes from
// rangePlaceName(), so the expectations check the figures and their order rather than the wording.
QString place(int p, const QString &agency, int n)
{
    return u"%1 %2 %3"_s.arg(rangePlaceName(p), agency).arg(n);
}

} // namespace

// gapsAndFigures() needs a database and runs once for each backend on the stock from plant().
// rangeAsTyped() checks the reading of typed text alone and opens no station.
class TestMissingNumbers : public QObject
{
    Q_OBJECT

private slots:
    void gapsAndFigures_data() { dbtest::addBackendColumn(); }
    void gapsAndFigures();
    void rangeAsTyped_data();
    void rangeAsTyped();
};

void TestMissingNumbers::gapsAndFigures()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    QVERIFY_SQL(QVERIFY(plant(s)));
    VERIFY_SOUND(s);

    TDataSet gaps(s.connection());
    // Without a kind or holder the gaps of the whole stock are listed. H1's gap 1350-1999 comes
    // out as two rows because H3 holds 1400-1409 in the middle: 1350-1399 (50) and 1410-1999
    // (590).
    QVERIFY_SQL(openSerialGaps(gaps));
    QCOMPARE(gapLines(gaps), (QStringList{u"K1 H1 1150 1199 50"_s, u"K1 H1 1350 1399 50"_s,
                                          u"K1 H1 1410 1999 590"_s, u"K2 H1 5010 5019 10"_s,
                                          u"K3 H1 9223372036854775100 9223372036854775796 697"_s}));
    QVERIFY_SQL(openSerialGaps(gaps, u"K2"_s));
    QCOMPARE(gapLines(gaps), QStringList{u"K2 H1 5010 5019 10"_s});
    // H2 has a single range of K1, so there is nothing between two ranges of its own to report.
    QVERIFY_SQL(openSerialGaps(gaps, u"K1"_s, u"H2"_s));
    QCOMPARE(gaps.recordCount(), 0);

    // Sold wins over voided, voided over where the ticket is.
    TDataSet figures(s.connection());
    // The bounds are given as text, as a user would type them; 1000 to 1399 makes a range of 400.
    const SerialRange range = readSerialRange(u"K1"_s, u"1000"_s, u"1399"_s);
    QVERIFY_SQL(openRangeFigures(figures, range, u"CO"_s));
    // 300 of the 400 serials have tickets, H2's 50 among them. AG1 has 19 rather than 20 because
    // 1000 is voided; voided is 6 rather than 7 because 1043 counts as sold. Stock is what
    // remains: 300 - 19 - 10 - 10 - 6 - 4 = 251.
    QCOMPARE(
        figureLines(figures),
        (QStringList{place(rpStock, {}, 251), place(rpAgency, u"AG1"_s, 19),
                     place(rpAgency, u"AG2"_s, 10), place(rpDelivered, {}, 10),
                     place(rpVoided, {}, 6), place(rpSold, {}, 4), place(rpMissing, {}, 100)}));
    QCOMPARE(total(figures), range.size());

    // A gap holds nothing but serials of another holder: every place is there, at nought.
    QVERIFY_SQL(openRangeFigures(figures, readSerialRange(u"K1"_s, u"1150"_s, u"1199"_s), u"CO"_s));
    QCOMPARE(figureLines(figures),
             (QStringList{place(rpStock, {}, 0), place(rpAgency, {}, 0), place(rpDelivered, {}, 0),
                          place(rpVoided, {}, 0), place(rpSold, {}, 0), place(rpMissing, {}, 50)}));
    // Up to the largest serial.
    const SerialRange top =
        readSerialRange(u"K3"_s, u"9223372036854775000"_s, QString::number(kTop));
    QVERIFY_SQL(openRangeFigures(figures, top, u"CO"_s));
    // 9223372036854775000 to 9223372036854775807 is 808 serials: 100 + 11 with tickets and 697
    // missing.
    QCOMPARE(total(figures), qint64(808));
    QCOMPARE(figureLines(figures).last(), place(rpMissing, {}, 697));

    // The printed report carries both lists and the total.
    TReport report;
    // Both datasets were last opened for other questions, the figures for K3 and the gaps for H2,
    // so they are opened again for the range that is printed.
    QVERIFY_SQL(openRangeFigures(figures, range, u"CO"_s));
    QVERIFY_SQL(openSerialGaps(gaps));
    fillMissingReport(report, gaps, figures, range, QStringLiteral(QUILLON_INSTALL_DIR "/"),
                      u"شرکت نمونه"_s, u"1403/05/01"_s);
    const QString printed = report.prepare()->toPlainText();
    for (const QString &text : {u"9223372036854775796"_s, u"1350"_s, rangePlaceName(rpMissing),
                                u"K1: 1000 - 1399"_s, u"شرکت نمونه"_s})
        QVERIFY2(printed.contains(text), qPrintable(text));
    // The total printed is the length of the range, 1399 - 1000 + 1.
    QCOMPARE(report.object(u"totalmemo"_s).text(), u"400"_s);
}

// An empty refusal means the text is accepted. The "fine" row has a blank before one serial and
// after the other, which must not matter.
void TestMissingNumbers::rangeAsTyped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("fine") << "K1"
                          << " 10"
                          << "19 "
                          << "";
    QTest::newRow("no kind") << ""
                             << "10"
                             << "19"
                             << "اطلاعات کامل نيست";
    QTest::newRow("no last") << "K1"
                             << "10"
                             << ""
                             << "اطلاعات کامل نيست";
    QTest::newRow("letters") << "K1"
                             << "1a"
                             << "19"
                             << "ورودي صحيح نيست";
    // One more than the largest qint64: this is refused as unreadable input, not as a wrong range.
    QTest::newRow("past 64 bits") << "K1"
                                  << "1"
                                  << "9223372036854775808"
                                  << "ورودي صحيح نيست";
    QTest::newRow("backwards") << "K1"
                               << "20"
                               << "19"
                               << "شماره سريال صحيح نيست";
    // Both ends fit in 64 bits, but 0 to 9223372036854775807 holds 2^63 numbers, one more than a
    // qint64 can count.
    QTest::newRow("longer than any") << "K1"
                                     << "0"
                                     << "9223372036854775807"
                                     << "شماره سريال صحيح نيست";
}

void TestMissingNumbers::rangeAsTyped()
{
    QFETCH(QString, kind);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, refusal);
    // A refusal arrives as std::invalid_argument carrying the user's text in UTF-8. A range that
    // is returned although a refusal was expected fails on the isEmpty() check, and an unexpected
    // exception fails on the comparison with the empty text.
    try {
        const SerialRange r = readSerialRange(kind, first, last);
        QVERIFY(refusal.isEmpty());
        QCOMPARE(r.size(), qint64(10));
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromStdString(e.what()), refusal);
    }
}

QTEST_GUILESS_MAIN(TestMissingNumbers)
#include "tst_missingnumbers.moc"
