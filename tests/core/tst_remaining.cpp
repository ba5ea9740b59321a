// The stock reports' remainders and the detail lists and prints behind them hold the same
// tickets: a ticket delivered back to its holder is the holder's, never at an agency of that
// code, however the holder's code is used; on every test backend.
#include "base/datau.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "printing/report.h"
#include "reports/stockprints.h"
#include "reports/stockreports.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// The detail list of a remainder, as its window opens it: the serials it lists.
QStringList listed(TConnection *connection, const RemainingTickets &tickets)
{
    TPagedDataSet list(connection);
    setRemainingList(list, tickets);
    list.open();
    QStringList serials;
    for (int r = 0; r < list.recordCount(); ++r)
        serials << list.value(r, list.fieldIndex(u"Ticknum"_s)).toString();
    return serials;
}

// A party's remainder in its report's sums; -1 when the party is not listed.
int remainder(TConnection *connection, StockParty party, const QString &code)
{
    TDataSet sums(connection);
    openPartySums(sums, party);
    const int codeField = sums.fieldIndex(partyField(party));
    for (int r = 0; r < sums.recordCount(); ++r)
        if (sums.value(r, codeField).toString() == code)
            return sums.value(r, sums.fieldIndex(u"sl"_s)).toInt();
    return -1;
}

} // namespace

class TestRemaining : public QObject
{
    Q_OBJECT

private slots:
    void holderCodeUsedAsAgency_data() { dbtest::addBackendColumn(); }
    void holderCodeUsedAsAgency();
};

// Entry K1 1-6 from H1; 1-3 sent to A1; 4-6 delivered back to H1; entry 20-22 from H2; 20-21
// sent to H1, a holder's code used as an agency's (the movement rules allow it). At H1 as an
// agency: 20 and 21, not H1's own 4-6.
void TestRemaining::holderCodeUsedAsAgency()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    TCommand cmd(s.connection());
    for (const auto &[code, name] : {std::pair{u"H1"_s, u"صاحب امتياز يک"_s},
                                     {u"H2"_s, u"صاحب امتياز دو"_s},
                                     {u"A1"_s, u"آژانس يک"_s},
                                     {u"K1"_s, u"بليت نوع يک"_s}})
        QVERIFY_SQL(
            cmd.execute(u"insert into custdb(custcode,custname,custkind) values (:c,:n,0)"_s,
                        {{u"c"_s, code}, {u"n"_s, name}}));
    s.prompt.setDefaultAnswer(false); // no receipt
    for (const QString &step : {u"E1-6"_s, u"S1-3:A1"_s, u"D4-6"_s, u"E20-22"_s, u"S20-21:H1"_s}) {
        MovementForm f;
        QVERIFY(parseStep(step, f));
        if (step.contains(u"20"_s))
            f.holder = u"H2"_s;
        QVERIFY_SQL(QVERIFY2(s.recorder->save(f).written, qPrintable(step)));
    }
    VERIFY_SOUND(s);

    QCOMPARE(remainder(s.connection(), StockParty::Agency, u"H1"_s), 2);
    QCOMPARE(remainder(s.connection(), StockParty::Agency, u"A1"_s), 3);
    QCOMPARE(remainder(s.connection(), StockParty::Holder, u"H1"_s), 3);
    QCOMPARE(remainder(s.connection(), StockParty::Holder, u"H2"_s), 3);

    const QStringList atH1{u"20"_s, u"21"_s};
    for (const QString &kind : {QString(), u"K1"_s}) {
        for (const RemainingScope scope : {RemainingScope::All, RemainingScope::Unsold}) {
            const RemainingTickets tickets{StockParty::Agency, u"H1"_s, kind, scope};
            QCOMPARE(listed(s.connection(), tickets), atH1);
        }
        const RemainingTickets sold{StockParty::Agency, u"H1"_s, kind, RemainingScope::Sold};
        QCOMPARE(listed(s.connection(), sold), QStringList{});
    }
    QCOMPARE(listed(s.connection(), {StockParty::Agency, u"A1"_s, {}, RemainingScope::All}),
             (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(listed(s.connection(), {StockParty::Holder, u"H1"_s, {}, RemainingScope::All}),
             (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(listed(s.connection(), {StockParty::Holder, u"H2"_s, {}, RemainingScope::All}),
             (QStringList{u"20"_s, u"21"_s, u"22"_s}));

    // The compact print of H1's tickets: the same two, on one line.
    QDir(s.db.folder()).mkpath(u"Reports"_s);
    QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports/frzipTickagbackrep.html"_s,
                s.db.folder() + u"Reports/frzipTickagbackrep.html"_s);
    TStockPrint print(*DataMod, cur);
    TReport *report = nullptr;
    QVERIFY_SQL(report = print.prepareCompact(
                    {StockParty::Agency, u"H1"_s, {}, RemainingScope::All}, u"H1"_s));
    TRowSource *lines = report->dataset(QString::fromUtf16(kCompactDataset));
    QCOMPARE(lines->recordCount(), 1);
    QCOMPARE(lines->value(0, lines->fieldIndex(u"Ticknum1"_s)).toString(), u"20"_s);
    QCOMPARE(lines->value(0, lines->fieldIndex(u"Ticknum2"_s)).toString(), u"21"_s);
    QCOMPARE(report->FindObject(u"countmemo"_s).text(), u"2"_s);
}

QTEST_GUILESS_MAIN(TestRemaining)
#include "tst_remaining.moc"
