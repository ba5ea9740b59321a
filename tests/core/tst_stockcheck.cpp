// The stock check finds each kind of fault planted in a sound stock, names the tickets and
// movements involved, and reports nothing else; on every test backend.
#include "base/datau.h"
#include "data/dataset.h"
#include "data/schemaloader.h"
#include "stock/ageingcounts.h"
#include "stock/stockcheck.h"
#include "support/dbfixture.h"
#include "support/sqlserverstatements.h"
#include "support/stockfixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// The sound stock every case starts from, recorded by the recorder:
//   1 entry 1000-1009; 2 sending 1000-1004 to AG1; 3 return 1000-1001 from AG1;
//   4 delivery 1005-1006.
// So 1000-1001 are back at CO from 3, 1002-1004 at AG1 from 2, 1005-1006 with H1 from 4 and
// 1007-1009 at CO from the entry.
const QStringList steps = {u"E1000-1009"_s, u"S1000-1004:AG1"_s, u"R1000-1001:AG1"_s,
                           u"D1005-1006"_s};

// Every plant that adds a movement appends one bracketed tuple, so its values must keep this
// column order. (2,'1403/01/05','K9','H1','AG1',1,1,21,0,1,0,0) is thus a movement with artid 2
// and kind 21, its range running from serial 1 to 1, and the 1 among the last four values lands in
// Tnumsend.
const QString insertMovement =
    u"insert into Tickserialdb (artid,artdate,Tkind,Tickercode,custcode,Tickfnum,Ticklnum,artkind,"
    u"Tnumin,Tnumsend,Tnumback,Tnumout) values "_s;

// Takes a table's key away, as a host's table may lack it, so a row can be stored twice.
void dropKey(TConnection *connection, const QString &table, const QString &constraint)
{
    const sqlserverstatements::Unrecorded testsOwn; // the table changed in the backend's own way
    TCommand cmd(connection);
    // Postgres can drop a key by its name, so the table stays in place with its rows, its other
    // indexes and its triggers, and nothing has to be made again. Only this branch uses the
    // constraint's name.
    if (connection->dialect().backend() == Backend::Postgres) {
        cmd.executeDirect(u"alter table "_s + table + u" drop constraint "_s + constraint);
        return;
    }
    // SQLite has no way to drop a table's unique constraint, so the table is replaced by a copy.
    // Create table as select takes over the column names and the rows but no constraint, which is
    // how the key disappears. The rows must be copied before the old table is dropped.
    cmd.executeDirect(u"create table keyless as select * from "_s + table);
    cmd.executeDirect(u"drop table "_s + table);
    // The old name is free only once the first table is gone. Dropping it also took its indexes
    // and triggers along, and without the triggers a movement planted afterwards would not reach
    // the running sums that the expected party lines count on.
    cmd.executeDirect(u"alter table keyless rename to "_s + table);
    // Its indexes and the running sums' triggers again, without the key.
    createSchema(connection);
}

} // namespace

// Qt Test pairs the two slots by name: planted_data fills the table first, then planted runs once
// for each row. Renaming one without the other leaves planted without its data.
class TestStockCheck : public QObject
{
    Q_OBJECT

private slots:
    void planted_data();
    void planted();
};

// The figures in the party lines start from the sound stock. AG1 was sent 5 tickets and returned
// 2, so its sums say 3; H1 entered 10 and had 2 delivered back, so its sums say 8. A plant in
// Ticketdb moves only the ticket side of such a line, while a plant in Tickserialdb can move the
// sums: with movement 4 deleted, H1 has 10 by the sums and still 8 tickets.
void TestStockCheck::planted_data()
{
    // The columns are filled by position below and fetched by name in planted, so their order,
    // names and types must agree in both places.
    QTest::addColumn<QString>("backend");
    // Statements; "dropKey T C" takes the key C of the table T away.
    QTest::addColumn<QStringList>("plant");
    // Movements come first, then tickets, then parties. The lines are compared as whole texts, so
    // a change in the check's wording has to be made here too.
    QTest::addColumn<QStringList>("expected"); // every violation, in the order reported
    struct Row
    {
        const char *name;
        QStringList plant;
        // Empty for the sound stock alone. One plant often breaks several rules and needs a line
        // for each: Tnumsend set to 4 on movement 2 disagrees with the range's length of 5, with
        // the 5 tickets found there, and with AG1's tickets, as the sums drop to 4 - 2 = 2 against
        // 3.
        QStringList expected;
    };
    // An expected counter is last - first + 1 even for a reversed range: 20 to 10 gives -9.
    const QList<Row> rows = {
        {"sound", {}, {}},
        {"artid stored twice",
         {u"dropKey Tickserialdb uq_tickserialdb_artid"_s,
          insertMovement + u"(2,'1403/01/05','K9','H1','AG1',1,1,21,0,1,0,0)"_s},
         {u"movement 2: artid stored 2 times"_s,
          u"movement 2: Tnumsend is 1, its range holds 0 tickets"_s,
          u"party AG1 kind K9: at the agency 1 by the running sums, 0 tickets"_s}},
        {"last serial below the first",
         {insertMovement + u"(9,'1403/01/05','K9','H1','AG1',20,10,21,0,0,0,0)"_s},
         {u"movement 9: last serial below the first"_s,
          u"movement 9: Tnumsend is 0, expected -9"_s}},
        {"unknown kind",
         {insertMovement + u"(9,'1403/01/05','K9','H1','CO',1,1,51,0,0,0,0)"_s},
         {u"movement 9: unknown kind 51"_s}},
        {"counter below the range's length",
         {u"update Tickserialdb set Tnumsend=4 where artid=2"_s},
         {u"movement 2: Tnumsend is 4, expected 5"_s,
          u"movement 2: Tnumsend is 4, its range holds 5 tickets"_s,
          u"party AG1 kind K1: at the agency 2 by the running sums, 3 tickets"_s}},
        {"another kind's counter not 0",
         {u"update Tickserialdb set Tnumin=3 where artid=3"_s},
         {u"movement 3: Tnumin is 3, expected 0"_s}},
        {"serialid of an earlier movement",
         {u"update Ticketdb set serialid=1 where Ticknum=1003"_s},
         {u"ticket K1 1003: serialid 1, latest covering movement 2"_s}},
        {"serialid 0 on a covered ticket",
         {u"update Ticketdb set serialid=0 where Ticknum=1008"_s},
         {u"ticket K1 1008: serialid 0, latest covering movement 1"_s}},
        {"serialid of a movement that does not cover the ticket",
         {u"update Ticketdb set serialid=4 where Ticknum=1009"_s},
         {u"ticket K1 1009: serialid 4, latest covering movement 1"_s}},
        {"serialid of a movement never stored",
         {u"update Ticketdb set serialid=77 where Ticknum=1008"_s},
         {u"ticket K1 1008: serialid 77 names no stored movement, latest covering movement 1"_s}},
        {"movement row deleted under its tickets",
         {u"delete from Tickserialdb where artid=4"_s},
         {u"ticket K1 1005: serialid 4 names no stored movement, latest covering movement 1"_s,
          u"ticket K1 1006: serialid 4 names no stored movement, latest covering movement 1"_s,
          u"party H1 kind K1: not delivered back 10 by the running sums, 8 tickets"_s}},
        {"sent ticket at another agency",
         {u"update Ticketdb set custcode='AG2' where Ticknum=1003"_s},
         {u"ticket K1 1003: held by 'AG2', movement 2 of kind 21 leaves it with 'AG1'"_s,
          u"party AG1 kind K1: at the agency 3 by the running sums, 2 tickets"_s,
          u"party AG2 kind K1: at the agency 0 by the running sums, 1 tickets"_s}},
        {"returned ticket still at the agency",
         {u"update Ticketdb set custcode='AG1' where Ticknum=1000"_s},
         {u"ticket K1 1000: held by 'AG1', movement 3 of kind 31 leaves it with 'CO'"_s,
          u"party AG1 kind K1: at the agency 3 by the running sums, 4 tickets"_s}},
        {"delivered ticket in stock",
         {u"update Ticketdb set custcode='CO' where Ticknum=1006"_s},
         {u"ticket K1 1006: held by 'CO', movement 4 of kind 41 leaves it with 'H1'"_s,
          u"party H1 kind K1: not delivered back 8 by the running sums, 9 tickets"_s}},
        {"entered ticket with no holder-now",
         {u"update Ticketdb set custcode=null where Ticknum=1009"_s},
         {u"ticket K1 1009: held by '', movement 1 of kind 11 leaves it with 'CO'"_s,
          u"party H1 kind K1: not delivered back 8 by the running sums, 7 tickets"_s}},
        {"ticket from another holder than its movement's",
         {u"update Ticketdb set Tickercode='H2' where Ticknum=1003"_s},
         {u"ticket K1 1003: holder 'H2', movement 2 has holder 'H1'"_s,
          u"party H1 kind K1: not delivered back 8 by the running sums, 7 tickets"_s,
          u"party H2 kind K1: not delivered back 0 by the running sums, 1 tickets"_s}},
        {"sent ticket marked as returned",
         {u"update Ticketdb set act=31 where Ticknum=1003"_s},
         {u"ticket K1 1003: act 31, movement 2 is of kind 21"_s}},
        {"entered ticket marked as sent",
         {u"update Ticketdb set act=21 where Ticknum=1008"_s},
         {u"ticket K1 1008: act 21, movement 1 is of kind 11"_s}},
        {"delivered ticket without its kind",
         {u"update Ticketdb set act=null where Ticknum=1005"_s},
         {u"ticket K1 1005: act none, movement 4 is of kind 41"_s}},
        {"ticket row of two movements deleted",
         {u"delete from Ticketdb where Ticknum=1003"_s},
         {u"movement 1: Tnumin is 10, its range holds 9 tickets"_s,
          u"movement 2: Tnumsend is 5, its range holds 4 tickets"_s,
          u"party AG1 kind K1: at the agency 3 by the running sums, 2 tickets"_s,
          u"party H1 kind K1: not delivered back 8 by the running sums, 7 tickets"_s}},
        {"ticket no movement covers",
         {u"insert into Ticketdb (Ticknum,Tkind,Tickercode,custcode) values (2000,'K1','H1','CO')"_s},
         {u"ticket K1 2000: no movement covers it (serialid 0)"_s,
          u"party H1 kind K1: not delivered back 8 by the running sums, 9 tickets"_s}},
        {"ticket no movement covers naming a stored movement",
         {u"insert into Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid) "
          u"values (2000,'K1','H1','CO',1)"_s},
         {u"ticket K1 2000: no movement covers it (serialid 1)"_s,
          u"party H1 kind K1: not delivered back 8 by the running sums, 9 tickets"_s}},
        {"serial registered twice",
         {u"dropKey Ticketdb uq_ticketdb_ticket"_s,
          u"insert into Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid,act) "
          u"values (1003,'K1','H1','AG1',2,21)"_s},
         {u"movement 1: Tnumin is 10, its range holds 11 tickets"_s,
          u"movement 2: Tnumsend is 5, its range holds 6 tickets"_s,
          u"ticket K1 1003: registered 2 times"_s,
          u"party AG1 kind K1: at the agency 3 by the running sums, 4 tickets"_s,
          u"party H1 kind K1: not delivered back 8 by the running sums, 9 tickets"_s}},
        {"faults of movements come before those of tickets, each in order",
         {u"update Ticketdb set serialid=1 where Ticknum in (1004,1002)"_s,
          u"update Tickserialdb set Tnumout=1 where artid=3"_s,
          u"update Tickserialdb set Tnumback=1 where artid=2"_s},
         {u"movement 2: Tnumback is 1, expected 0"_s, u"movement 3: Tnumout is 1, expected 0"_s,
          u"ticket K1 1002: serialid 1, latest covering movement 2"_s,
          u"ticket K1 1004: serialid 1, latest covering movement 2"_s,
          u"party AG1 kind K1: at the agency 2 by the running sums, 3 tickets"_s}},
    };
    // Both backends share the same expected texts, so the check must word and order its lines
    // alike on each. The backend in front of the row's name keeps the test names distinct.
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        for (const Row &r : rows)
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(r.name)))
                << backend << r.plant << r.expected;
    }
}

void TestStockCheck::planted()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, plant);
    QFETCH(QStringList, expected);
    Station s;
    CREATE_STATION(s, backend);
    // The order of the steps gives the movements the artids 1 to 4 that the plants and expected
    // lines name, so a step added or moved in between renumbers them all.
    for (const QString &step : steps) {
        MovementForm form;
        QVERIFY(parseStep(step, form));
        QVERIFY_SQL(QVERIFY2(s.recorder->save(form).written, qPrintable(step)));
    }
    TCommand cmd(s.connection());
    // Statements run in the order listed; a key has to be dropped before the insert that stores
    // the same row again.
    for (const QString &statement : std::as_const(plant)) {
        // For dropKey the words are the command, the table and the constraint, parted by single
        // spaces. For SQL only the first word is looked at, and the statement runs unsplit.
        const QStringList words = statement.split(u' ');
        if (words.first() == u"dropKey"_s)
            QVERIFY_SQL(dropKey(s.connection(), words.at(1), words.at(2)));
        else
            QVERIFY_SQL(cmd.execute(statement));
    }
    // A plant writes the tickets directly: the ageing counts follow the program's own writes only:
    // counted again, as the rebuild does after the host's writes, so that only the planted faults
    // show.
    QVERIFY_SQL(fillAgeingCounts(s.connection()));
    QStringList found;
    QVERIFY_SQL(found = stockViolations(s.connection(), cur.companycode));
    // The whole list must match, so an extra, absent or misplaced line fails the row, and the
    // message prints all that was found.
    QVERIFY2(found == expected, qPrintable(found.join(u"\n"_s)));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStockCheck)
#include "tst_stockcheck.moc"
