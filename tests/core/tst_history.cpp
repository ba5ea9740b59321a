// The movement history holds one row per save, delete and reference correction, with the
// user, the station, the server's date and time and the movement's values before and after;
// a refused movement leaves none.
#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "stock/history.h"
#include "support/dbfixture.h"
#include "support/stockfixture.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

struct HistoryRow
{
    int artid;
    int action;
    int userid;
    QString station, date, time, before, after;
};

QList<HistoryRow> history(TConnection *c)
{
    TDataSet q(c);
    q.setSQL(u"select artid,histaction,userid,station,histdate,histtime,oldvalues,newvalues "
             "from Tickhistorydb order by histid"_s);
    q.open();
    QList<HistoryRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows.append({q.field(0).toInt(), q.field(1).toInt(), q.field(2).toInt(),
                     q.field(3).toString(), q.field(4).toString(), q.field(5).toString(),
                     q.field(6).toString(), q.field(7).toString()});
    return rows;
}

QList<int> lives(TConnection *c)
{
    TDataSet q(c);
    q.setSQL(u"select lifeid from Tickhistorydb order by histid"_s);
    q.open();
    QList<int> out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(0).toInt();
    return out;
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void oneRowPerAction_data() { dbtest::addBackendColumn(); }
    void oneRowPerAction();
    void refusedMovementsLeaveNoHistory_data() { dbtest::addBackendColumn(); }
    void refusedMovementsLeaveNoHistory();
};

// Entry, sending, reference correction of the sending, delete of the sending: four rows in
// that order, each with the session's user, this station and the server's date and time.
void TestHistory::oneRowPerAction()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    MovementForm f;
    QVERIFY(parseStep(u"E1000-1009"_s, f));
    MovementOutcome entry, sending;
    QVERIFY_SQL(entry = s.recorder->save(f));
    QVERIFY(parseStep(u"S1000-1004:AG1"_s, f));
    s.prompt.setDefaultAnswer(false);
    QVERIFY_SQL(sending = s.recorder->save(f));
    QVERIFY(entry.written && sending.written);
    QVERIFY_SQL(s.recorder->correctReference(pickedForm(s.connection(), sending.artid), u"RF1"_s));
    s.prompt.setDefaultAnswer(true);
    MovementOutcome removed;
    QVERIFY_SQL(removed = s.recorder->remove(pickedForm(s.connection(), sending.artid)));
    QVERIFY(removed.written);

    TDataSet clock(s.connection());
    QString today;
    QVERIFY_SQL(today = asciiDigits(longhdate(serverNow(clock))));
    const QList<HistoryRow> rows = history(s.connection());
    QCOMPARE(rows.size(), 4);
    const QList<QPair<int, int>> expected = {{entry.artid, haSave},
                                             {sending.artid, haSave},
                                             {sending.artid, haReference},
                                             {sending.artid, haDelete}};
    static const QRegularExpression clockText(u"^\\d\\d:\\d\\d:\\d\\d$"_s);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const HistoryRow &r = rows.at(i);
        QCOMPARE(r.artid, expected.at(i).first);
        QCOMPARE(r.action, expected.at(i).second);
        QCOMPARE(r.userid, 7);
        QCOMPARE(r.station, stationName());
        QCOMPARE(r.date, today);
        QVERIFY2(clockText.match(r.time).hasMatch(), qPrintable(r.time));
    }
    // A save has only its new values, a delete only its old ones; the correction both, with
    // the reference changed and nothing else.
    QVERIFY(rows.at(0).before.isEmpty());
    QVERIFY2(rows.at(0).after.contains(u"از 1000 تا 1009"_s), qPrintable(rows.at(0).after));
    QVERIFY2(rows.at(1).after.contains(u"آژانس AG1"_s), qPrintable(rows.at(1).after));
    QVERIFY(rows.at(1).after.contains(u"تعداد 5"_s));
    QCOMPARE(rows.at(2).before, rows.at(1).after);
    QCOMPARE(QString(rows.at(2).after).replace(u"عطف RF1"_s, u"عطف "_s), rows.at(2).before);
    QCOMPARE(rows.at(3).before, rows.at(2).after);
    QVERIFY(rows.at(3).after.isEmpty());

    // Each save begins a life; the correction and the delete of the sending are of its life,
    // which the delete ended. The sending's id, taken again, begins a life of its own.
    QCOMPARE(lives(s.connection()), (QList<int>{1, 2, 2, 2}));
    QCOMPARE(movementLife(s.connection(), entry.artid), 1);
    QCOMPARE(movementLife(s.connection(), sending.artid), 0);
    s.prompt.setDefaultAnswer(false);
    QVERIFY(parseStep(u"S1005-1009:AG2"_s, f));
    QCOMPARE(s.recorder->save(f).artid, sending.artid);
    QCOMPARE(movementLife(s.connection(), sending.artid), 3);
    QCOMPARE(lives(s.connection()), (QList<int>{1, 2, 2, 2, 3}));
}

// A refused sending, a refused delete and a changed pick write no history.
void TestHistory::refusedMovementsLeaveNoHistory()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    s.prompt.setDefaultAnswer(false);
    MovementForm f;
    QVERIFY(parseStep(u"E1000-1009"_s, f));
    QVERIFY(s.recorder->save(f).written);
    QVERIFY(parseStep(u"S1000-1009:AG1"_s, f));
    const MovementOutcome sending = s.recorder->save(f);
    QVERIFY(sending.written);
    const QStringList before = stockDump(s.connection());

    QVERIFY(parseStep(u"S1000-1009:AG2"_s, f)); // already sent
    QVERIFY(!s.recorder->save(f).written);
    s.prompt.setDefaultAnswer(true);
    QVERIFY(!s.recorder->remove(pickedForm(s.connection(), 1)).written); // a later movement
    MovementForm stale = pickedForm(s.connection(), sending.artid);
    stale.agency = u"AG9"_s;
    QVERIFY(!s.recorder->correctReference(stale, u"X"_s).written);
    QCOMPARE(stockDump(s.connection()), before);
    QCOMPARE(history(s.connection()).size(), 2);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
