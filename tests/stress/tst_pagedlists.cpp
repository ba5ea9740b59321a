// Paged lists read while other stations write: three processes, each its own station, record
// random movements on ranges between those of a stock that stays as it is, while this process
// scrolls the operations list and the void list forward and back, in every order the windows
// offer, sorts them, locates rows and reads them afresh, as a grid does (reading the rows it
// paints, the events in between). Every screen is checked (support/listwatch): no row twice,
// no row of the lasting stock skipped, no blank row, the ends of the list reached.
#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/tablemodel.h"
#include "stock/movementlist.h"
#include "stock/movements.h"
#include "stock/voidticket.h"
#include "support/dbfixture.h"
#include "support/listwatch.h"
#include "support/scriptedprompt.h"
#include "support/stationprocess.h"
#include "support/stockfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

constexpr int writers = 3;
constexpr qint64 baseSerial = 3000000;
constexpr int ranges = 300;          // ranges of the lasting stock, a hundred serials apart
constexpr int lastingEntries = 300;  // one per slot: artid 1 to 300, ten tickets each
constexpr int lastingSendings = 150; // artid 301 to 450: five tickets of the first 150 entries
constexpr int screenRows = 20;
constexpr int agencies = 12;

// Scrolls per list order; QUILLON_LIST_SCROLLS runs it longer.
int scrollsPerOrder()
{
    const int wanted = qEnvironmentVariableIntValue("QUILLON_LIST_SCROLLS");
    return wanted > 0 ? wanted : 70;
}

QString agency(int i)
{
    return u"AG%1"_s.arg(i % agencies + 1, 2, 10, QChar(u'0'));
}

// One writer's side: until the stop file appears, entries, sendings, returns, deliveries and
// deletes on its own ranges (serials 20-29, 30-39 or 40-49 past each lasting range). Prints
// how many movements it stored and deleted, and any database error.
int runWriter()
{
    if (!stationtest::openStation())
        return 2;
    const int me = qEnvironmentVariableIntValue("QUILLON_LIST_WRITER");
    const QString stop = qEnvironmentVariable("QUILLON_LIST_STOP");
    QRandomGenerator rng(quint32(qEnvironmentVariableIntValue("QUILLON_LIST_SEED") + me));
    ScriptedPrompt prompt;
    MovementRecorder recorder(DataMod->MainConnection, cur, prompt);
    enum State
    {
        None,
        Entered,
        Sent,
        Returned,
        Delivered
    };
    struct Slot
    {
        State state = None;
        QList<qint32> movements; // stored, the last one last
        QString agency;
    };
    QList<Slot> mine(ranges);
    int stored = 0;
    int deleted = 0;
    int failures = 0;
    QList<int> used; // ranges this writer holds movements on
    while (!QFile::exists(stop)) {
        // Half the time a range it already works on, so its movements are sent on, returned
        // and deleted again as well as entered.
        const int s = !used.isEmpty() && rng.bounded(2)
                          ? used.at(int(rng.bounded(int(used.size()))))
                          : int(rng.bounded(ranges));
        if (!used.contains(s))
            used << s;
        Slot &slot = mine[s];
        const qint64 first = baseSerial + 100 * qint64(s) + 20 + 10 * me;
        const qint64 last = first + 9;
        const auto record = [&](int kind, const QString &to, State next) {
            prompt.clear();
            prompt.setDefaultAnswer(false);
            const MovementOutcome out = recorder.save(movementForm(kind, first, last, to));
            failures += int(prompt.texts(ScriptedPrompt::DatabaseError).size());
            if (out.written) {
                slot.movements << out.artid;
                slot.state = next;
                ++stored;
            }
        };
        const auto undo = [&](State previous) {
            prompt.clear();
            prompt.setDefaultAnswer(false);
            prompt.answer(true);
            MovementForm f = pickedForm(DataMod->MainConnection, slot.movements.last());
            f.pickedArtid = slot.movements.last();
            const MovementOutcome out = recorder.remove(f);
            failures += int(prompt.texts(ScriptedPrompt::DatabaseError).size());
            if (out.written) {
                slot.movements.removeLast();
                slot.state = previous;
                ++deleted;
            }
        };
        const int dice = int(rng.bounded(10));
        switch (slot.state) {
        case None:
            record(mkEntry, {}, Entered);
            break;
        case Entered:
            if (dice < 5) {
                slot.agency = agency(int(rng.bounded(agencies)));
                record(mkSending, slot.agency, Sent);
            } else if (dice < 8) {
                undo(None);
            } else {
                record(mkDelivery, {}, Delivered);
            }
            break;
        case Sent:
            if (dice < 6)
                undo(Entered);
            else
                record(mkReturn, slot.agency, Returned);
            break;
        case Returned:
            undo(Sent);
            break;
        case Delivered:
            undo(Entered);
            break;
        }
        QThread::msleep(2);
    }
    std::fprintf(stdout, "stored %d deleted %d failures %d\n", stored, deleted, failures);
    std::fflush(stdout);
    return failures > 0 ? 3 : 0;
}

// The lasting stock, written at once: entries of kind K1 from H1 (and, every third, K2 from
// H2) of ten tickets each, a hundred serials apart, and sendings of five of them to agencies,
// with dates, references and agencies' names that interleave the orders.
void writeLastingStock(TConnection *c)
{
    TCommand cmd(c);
    const QStringList names = {u"آژانس بهار"_s,   u"پرواز آبي"_s,     u"تيزپرواز"_s, u"ژاله"_s,
                               u"سفرهاي ستاره"_s, u"گردشگري البرز"_s, u"مهر"_s,      u"نگين"_s,
                               u"کيش"_s,          u"يگانه"_s,         u"چکاد"_s,     u"ارم"_s};
    cmd.execute(u"insert into custdb (custcode, custname, custkind) values ('CO', 'شرکت', 1)"_s);
    for (const QString &code : {u"H1"_s, u"H2"_s, u"K1"_s, u"K2"_s})
        cmd.execute(u"insert into custdb (custcode, custname, custkind) values (:c, :c, 2)"_s,
                    {{u"c"_s, code}});
    for (int i = 0; i < agencies; ++i)
        cmd.execute(u"insert into custdb (custcode, custname, custkind) values (:c, :n, 3)"_s,
                    {{u"c"_s, agency(i)}, {u"n"_s, names.at(i)}});
    c->database().transaction();
    for (int i = 0; i < lastingEntries; ++i) {
        const bool second = i % 3 == 2;
        const qint64 first = baseSerial + 100 * qint64(i);
        cmd.execute(u"insert into Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, "
                    "Tickfnum, Ticklnum, artkind, Tnumin, refer) values (:id, :d, :k, :h, 'CO', "
                    ":f, :l, 11, 10, :r)"_s,
                    {{u"id"_s, i + 1},
                     {u"d"_s, u"1403/01/%1"_s.arg(1 + i % 9, 2, 10, QChar(u'0'))},
                     {u"k"_s, second ? u"K2"_s : u"K1"_s},
                     {u"h"_s, second ? u"H2"_s : u"H1"_s},
                     {u"f"_s, first},
                     {u"l"_s, first + 9},
                     {u"r"_s, u"R%1"_s.arg(i % 17)}});
        for (int t = 0; t < 10; ++t)
            cmd.execute(u"insert into Ticketdb (Ticknum, Tkind, Tickercode, custcode, serialid, "
                        "act, waysold, void) values (:n, :k, :h, :c, :id, :a, 0, 0)"_s,
                        {{u"n"_s, first + t},
                         {u"k"_s, second ? u"K2"_s : u"K1"_s},
                         {u"h"_s, second ? u"H2"_s : u"H1"_s},
                         {u"c"_s, i < lastingSendings && t < 5 ? agency(i) : u"CO"_s},
                         {u"id"_s, i < lastingSendings && t < 5 ? lastingEntries + 1 + i : i + 1},
                         {u"a"_s, i < lastingSendings && t < 5 ? 21 : 11}});
    }
    for (int i = 0; i < lastingSendings; ++i) {
        const bool second = i % 3 == 2;
        const qint64 first = baseSerial + 100 * qint64(i);
        cmd.execute(u"insert into Tickserialdb (artid, artdate, Tkind, Tickercode, custcode, "
                    "Tickfnum, Ticklnum, artkind, Tnumsend, refer) values (:id, :d, :k, :h, :c, "
                    ":f, :l, 21, 5, :r)"_s,
                    {{u"id"_s, lastingEntries + 1 + i},
                     {u"d"_s, u"1403/01/%1"_s.arg(1 + (i * 5) % 9, 2, 10, QChar(u'0'))},
                     {u"k"_s, second ? u"K2"_s : u"K1"_s},
                     {u"h"_s, second ? u"H2"_s : u"H1"_s},
                     {u"c"_s, agency(i)},
                     {u"f"_s, first},
                     {u"l"_s, first + 4},
                     {u"r"_s, u"S%1"_s.arg(i % 13)}});
    }
    c->database().commit();
}

// One order of a list, as a window orders it.
struct ListOrder
{
    QString name;
    bool voidList = false;
    QString orderBy; // the operations list: a title's field (movementListOrder), "artid" first
    QString sort;    // then a title click through setSort ("field DESC"), or nothing
};

QList<ListOrder> listOrders()
{
    QList<ListOrder> orders;
    orders << ListOrder{u"movements by artid"_s, false, u"artid"_s, {}};
    for (const MovementListColumn &c : movementListColumns())
        orders << ListOrder{u"movements by "_s + c.field, false, c.orderBy, {}};
    for (const QString &sort :
         {u"artid DESC"_s, u"custcode DESC"_s, u"custname DESC"_s, u"Tickfnum DESC"_s})
        orders << ListOrder{u"movements, sorted "_s + sort, false, u"artid"_s, sort};
    orders << ListOrder{u"void list"_s, true, {}, {}};
    for (const QString &sort : {u"Ticknum DESC"_s, u"custcode"_s, u"void DESC, custcode"_s})
        orders << ListOrder{u"void list, sorted "_s + sort, true, {}, sort};
    return orders;
}

QList<TOrderKey> ownOrder(const ListOrder &o, const Dialect &dialect)
{
    if (o.voidList)
        return {{u"Ticknum"_s}, {u"Tkind"_s}};
    return movementListOrder(o.orderBy, dialect);
}

// The lasting rows in the order the list has now, read by one statement: how the list must
// show them, whatever is written around them.
QStringList lastingInOrder(TConnection *c, const ListOrder &o)
{
    const Dialect &dialect = c->dialect();
    const QList<TOrderKey> own = ownOrder(o, dialect);
    QList<TOrderKey> keys;
    for (const QString &part : o.sort.split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(u' ');
        TOrderKey k(words.first(), words.value(1).compare(u"DESC"_s, Qt::CaseInsensitive) == 0);
        for (const TOrderKey &mine : own)
            if (mine.field.compare(k.field, Qt::CaseInsensitive) == 0)
                k.collate = mine.collate;
        keys << k;
    }
    for (const TOrderKey &k : own)
        if (std::none_of(keys.cbegin(), keys.cend(), [&k](const TOrderKey &seen) {
                return seen.field.compare(k.field, Qt::CaseInsensitive) == 0;
            }))
            keys << k;
    QStringList terms;
    for (const TOrderKey &k : std::as_const(keys)) {
        QString e = (o.voidList ? u"Ticketdb."_s : u"Tickserialdb."_s) + k.field;
        if (k.field.compare(u"custname"_s, Qt::CaseInsensitive) == 0)
            e = u"(select min(custdb.custname) from custdb where "
                "custdb.custcode=Tickserialdb.custcode)"_s;
        terms << dialect.orderTerm(e + k.collate, k.descending);
    }
    TDataSet rows(c);
    rows.setSQL(o.voidList ? u"select Ticknum, Tkind from Ticketdb where waysold=0 order by "_s +
                                 terms.join(u',')
                           : u"select Tickserialdb.artid from Tickserialdb where exists (select "
                             "1 from custdb where custdb.custcode=Tickserialdb.custcode) and "
                             "Tickserialdb.artid <= :lasting order by "_s +
                                 terms.join(u','));
    rows.setParam(u"lasting"_s, lastingEntries + lastingSendings);
    rows.open();
    QStringList out;
    for (rows.first(); !rows.eof(); rows.next()) {
        if (!o.voidList) {
            out << rows.field(0).toString();
            continue;
        }
        // The lasting tickets are the first ten of each hundred serials.
        const qint64 n = rows.field(0).toLongLong();
        if ((n - baseSerial) % 100 < 10)
            out << QString::number(n) + u'/' + rows.field(1).toString();
    }
    return out;
}

} // namespace

class TestPagedLists : public QObject
{
    Q_OBJECT

private slots:
    void scrolledWhileStationsWrite_data() { dbtest::addBackendColumn(); }
    void scrolledWhileStationsWrite();
};

void TestPagedLists::scrolledWhileStationsWrite()
{
    QFETCH(QString, backend);
    Station s;
    CREATE_STATION(s, backend);
    TConnection *c = s.connection();
    QVERIFY_SQL(writeLastingStock(c));
    const quint32 seed = QRandomGenerator::global()->generate() % 100000;
    qInfo("seed %u, %d writing stations, %d scrolls per order", seed, writers, scrollsPerOrder());

    const QString stop = s.db.folder() + u"stop"_s;
    QProcess children[writers];
    for (int k = 0; k < writers; ++k) {
        QProcessEnvironment env = stationtest::stationEnvironment(s.db.settings(), u"listwriter"_s);
        env.insert(u"QUILLON_LIST_WRITER"_s, QString::number(k));
        env.insert(u"QUILLON_LIST_SEED"_s, QString::number(seed));
        env.insert(u"QUILLON_LIST_STOP"_s, stop);
        children[k].setProcessEnvironment(env);
        children[k].start(QCoreApplication::applicationFilePath(), {});
    }
    bool stopped = false;
    const auto stopWriters = [&] {
        if (stopped)
            return;
        stopped = true;
        QFile(stop).open(QIODevice::WriteOnly);
        for (QProcess &child : children)
            if (!child.waitForFinished(60000))
                child.kill();
    };
    const auto stopOnTheWayOut = qScopeGuard(stopWriters);
    // The stations are writing before the lists are read.
    const auto written = [c] {
        return dbtest::scalar(c, u"select count(*) from Tickserialdb where artid > :n"_s,
                              {{u"n"_s, lastingEntries + lastingSendings}})
            .toInt();
    };
    QTRY_VERIFY_WITH_TIMEOUT(written() >= 20, 60000);

    QRandomGenerator rng(seed);
    QStringList violations;
    int scrolls = 0;
    int locates = 0;
    int refreshes = 0;
    const int writtenBefore = written();
    int orderNumber = 0;
    for (const ListOrder &order : listOrders()) {
        TPagedDataSet list(c);
        // Every second order in small pages: a list longer than its first pages places rows
        // by a guess and counts them after the paint.
        if (orderNumber++ % 2 == 1)
            list.setPageSize(25);
        QList<TDataColumn> columns{{u"artid"_s, u"artid"_s}};
        if (order.voidList) {
            setVoidListSource(list);
            columns = {{u"Ticknum"_s, u"Ticknum"_s}, {u"Tkind"_s, u"Tkind"_s}};
        } else {
            setMovementListSource(list);
            setMovementListFilter(list, {}, {}, {});
            list.setOrder(ownOrder(order, c->dialect()));
        }
        TDataSetModel model(&list);
        model.setColumns(columns);
        const auto identity = [&model, &order](int row) {
            const QString id = model.index(row, 0).data().toString();
            if (!order.voidList || id.isEmpty())
                return id;
            return QString(id + u'/' + model.index(row, 1).data().toString());
        };
        listwatch::ScreenWatch watch(&model, identity, screenRows);
        // As the windows open them: the operations list at its end, the void list at its start.
        QVERIFY_SQL(
            list.open(order.voidList ? TPagedDataSet::OpenAt::First : TPagedDataSet::OpenAt::Last));
        if (!order.sort.isEmpty())
            QVERIFY_SQL(list.setSort(order.sort));
        QStringList lasting;
        QVERIFY_SQL(lasting = lastingInOrder(c, order));
        watch.restart(lasting);
        int direction = order.voidList ? 1 : -1;
        const auto session = [&] {
            watch.show(list.recNo() - 1 - screenRows / 2);
            for (int i = 0; i < scrollsPerOrder(); ++i) {
                const int dice = int(rng.bounded(100));
                if (dice < 4) {
                    // Found by its key: current, and on screen.
                    const QString wanted = lasting.at(int(rng.bounded(int(lasting.size()))));
                    const bool found =
                        order.voidList
                            ? list.locate(u"Ticknum"_s, wanted.section(u'/', 0, 0).toLongLong())
                            : list.locate(u"artid"_s, wanted.toInt());
                    ++locates;
                    if (!found || identity(list.recNo() - 1) != wanted)
                        violations << order.name + u": locate of "_s + wanted + u" found "_s +
                                          (found ? identity(list.recNo() - 1) : u"nothing"_s);
                    watch.restart(lasting);
                    watch.show(list.recNo() - 1 - screenRows / 2);
                    continue;
                }
                if (dice < 6) {
                    // Read afresh: the current row stays current.
                    const QString before = identity(list.recNo() - 1);
                    list.refresh();
                    ++refreshes;
                    if (lasting.contains(before) && identity(list.recNo() - 1) != before)
                        violations << order.name + u": refresh left "_s + before + u" for "_s +
                                          identity(list.recNo() - 1);
                    watch.restart(lasting);
                    watch.show(list.recNo() - 1 - screenRows / 2);
                    continue;
                }
                // A row, half a screen or a screen at a time; back at the ends, now and then
                // on a whim.
                const int sizes[] = {1, 1, screenRows / 2, screenRows};
                const int size = sizes[rng.bounded(4)];
                if (rng.bounded(10) == 0 || (direction < 0 && watch.top() == 0) ||
                    (direction > 0 && watch.top() + screenRows >= model.rowCount() &&
                     !model.canFetchMore({})))
                    direction = -direction;
                watch.scroll(direction * size);
                ++scrolls;
                QThread::msleep(1); // as a user scrolls, the stations write in between
            }
        };
        QVERIFY_SQL(session());
        for (const QString &v : watch.violations())
            violations << order.name + u": "_s + v;
    }
    const int writtenMeanwhile = written() - writtenBefore;
    stopWriters();
    for (int k = 0; k < writers; ++k) {
        const QString out = QString::fromUtf8(children[k].readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(children[k].readAllStandardError()).trimmed();
        QVERIFY2(
            children[k].exitStatus() == QProcess::NormalExit && children[k].exitCode() == 0,
            qPrintable(
                u"writer %1: exit %2 %3 %4"_s.arg(k).arg(children[k].exitCode()).arg(out, err)));
        qInfo("writer %d: %s", k, qPrintable(out));
    }
    qInfo("%d scrolls, %d locates, %d refreshes over %d orders; movements of the writers "
          "meanwhile: %d more; violations: %d",
          scrolls, locates, refreshes, int(listOrders().size()), writtenMeanwhile,
          int(violations.size()));
    QVERIFY2(violations.isEmpty(), qPrintable(violations.mid(0, 20).join(u'\n')));
    QVERIFY(scrolls >= 1000);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (stationtest::stationMode() == u"listwriter"_s)
        return runWriter();
    TestPagedLists test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagedlists.moc"
