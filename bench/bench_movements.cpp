// Entry, sending and delete-of-sending of 500 tickets, against two baselines measured in the
// same run: the same statements each committed on its own, and a raw insert of 500 ticket rows
// in one transaction (the floor). SQLite on a file on disk with its default synchronous
// setting; PostgreSQL as well when QUILLON_TEST_PG_HOST/PORT/USER(/PASSWORD) are set.
#include "benchsupport.h"

#include "base/datau.h"
#include "base/userprompt.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/schemaloader.h"
#include "stock/checkinputu.h"
#include "stock/movements.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 first = 1000;
constexpr qint64 last = 1499; // 500 tickets

// Answers No to the receipt question; any refusal or failure is a fault of the run.
class QuietPrompt : public UserPrompt
{
public:
    bool ask(const QString &) override { return false; }
    void error(const QString &message) override { fail(message); }
    void notice(const QString &message) override { fail(message); }
    void databaseError(const QStringList &errors) override { fail(errors.join(u' ')); }

protected:
    static void fail(const QString &message)
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(message));
        std::abort();
    }
};

// Confirms the delete question; anything else is a fault of the run.
class QuietYes : public QuietPrompt
{
public:
    bool ask(const QString &) override { return true; }
};

MovementForm form(int kind, const QString &tkind, const QString &agency = {})
{
    MovementForm f;
    f.date = u"1403/01/05"_s;
    f.ticketKind = tkind;
    f.kindName = u"kind"_s;
    f.firstSerial = QString::number(first);
    f.lastSerial = QString::number(last);
    f.count = QString::number(last - first + 1);
    f.holder = u"H1"_s;
    f.holderName = u"holder"_s;
    f.agency = kind == mkSending ? agency : cur.companycode;
    f.agencyName = u"agency"_s;
    f.artkind = kind;
    return f;
}

void exec(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::abort();
    }
}

void clearKind(TConnection *c, const QString &tkind)
{
    exec(c, u"delete from Ticketdb where Tkind='"_s + tkind + u"'"_s);
    exec(c, u"delete from Tickserialdb where Tkind='"_s + tkind + u"'"_s);
}

QSqlQuery preparedTicketInsert(TConnection *c)
{
    QSqlQuery q(c->database());
    q.prepare(
        u"INSERT INTO Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid) VALUES(:n,:k,'H1','CO',:s)"_s);
    return q;
}

void insertTicketsEach(QSqlQuery &q, const QString &tkind, qint32 sid)
{
    q.bindValue(u":k"_s, tkind);
    q.bindValue(u":s"_s, sid);
    for (qint64 n = first; n <= last; ++n) {
        q.bindValue(u":n"_s, QVariant::fromValue<qint64>(n));
        if (!q.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(q.lastError().text()));
            std::abort();
        }
    }
}

void insertArticleCommitted(TConnection *c, qint32 sid, const QString &tkind,
                            const QString &counter, int kind, const QString &agency)
{
    TCommand cmd(c);
    cmd.execute(
        u"insert into Tickserialdb(artid,artdate,Tickfnum,Ticklnum,"_s + counter +
            u",Tkind,Tickercode,custcode,refer,artkind)values (:a,'1403/01/05',:f,:l,500,:k,'H1',:c,'',:ak)"_s,
        {{u"a"_s, sid},
         {u"f"_s, QVariant::fromValue<qint64>(first)},
         {u"l"_s, QVariant::fromValue<qint64>(last)},
         {u"k"_s, tkind},
         {u"c"_s, agency},
         {u"ak"_s, kind}});
}

// --- the recorder --------------------------------------------------------------------------

void entry(benchmark::State &state, TConnection *c)
{
    QuietPrompt prompt;
    MovementRecorder recorder(c, cur, prompt);
    for (auto _ : state) {
        if (!recorder.save(form(mkEntry, u"B1"_s)).written)
            std::abort();
        state.PauseTiming();
        clearKind(c, u"B1"_s);
        state.ResumeTiming();
    }
}

void sending(benchmark::State &state, TConnection *c)
{
    QuietPrompt prompt;
    MovementRecorder recorder(c, cur, prompt);
    clearKind(c, u"B2"_s);
    recorder.save(form(mkEntry, u"B2"_s));
    for (auto _ : state) {
        const MovementOutcome out = recorder.save(form(mkSending, u"B2"_s, u"AG1"_s));
        if (!out.written)
            std::abort();
        state.PauseTiming();
        MovementForm picked;
        picked.pickedArtid = out.artid;
        picked.artkind = mkSending;
        QuietYes yes;
        MovementRecorder(c, cur, yes).remove(picked);
        state.ResumeTiming();
    }
    clearKind(c, u"B2"_s);
}

void deleteSending(benchmark::State &state, TConnection *c)
{
    QuietPrompt prompt;
    QuietYes yes;
    MovementRecorder recorder(c, cur, prompt);
    MovementRecorder remover(c, cur, yes);
    clearKind(c, u"B3"_s);
    recorder.save(form(mkEntry, u"B3"_s));
    for (auto _ : state) {
        state.PauseTiming();
        const MovementOutcome out = recorder.save(form(mkSending, u"B3"_s, u"AG1"_s));
        MovementForm picked;
        picked.pickedArtid = out.artid;
        picked.artkind = mkSending;
        state.ResumeTiming();
        if (!remover.remove(picked).written)
            std::abort();
    }
    clearKind(c, u"B3"_s);
}

// --- the same statements, each committed on its own -----------------------------------------

void entryOneByOne(benchmark::State &state, TConnection *c)
{
    TDataSet q(c);
    for (auto _ : state) {
        QString num;
        findserialagTick(num, u"B4"_s, QString::number(first), QString::number(last), &q);
        findtotalTick(first, last, u"B4"_s, &q);
        const qint32 sid = newartid(&q);
        insertArticleCommitted(c, sid, u"B4"_s, u"tnumin"_s, mkEntry, cur.companycode);
        QSqlQuery insert = preparedTicketInsert(c);
        insertTicketsEach(insert, u"B4"_s, sid);
        state.PauseTiming();
        insert.finish();
        clearKind(c, u"B4"_s);
        state.ResumeTiming();
    }
}

void sendingOneByOne(benchmark::State &state, TConnection *c)
{
    QuietPrompt prompt;
    QuietYes yes;
    MovementRecorder recorder(c, cur, prompt);
    MovementRecorder remover(c, cur, yes);
    clearKind(c, u"B5"_s);
    recorder.save(form(mkEntry, u"B5"_s));
    TDataSet q(c);
    TCommand cmd(c);
    for (auto _ : state) {
        findact(first, last, u"B5"_s, mkSending, &q);
        findtotalagTick(first, last, u"B5"_s, u"H1"_s, cur.companycode, &q);
        const qint32 sid = newartid(&q);
        insertArticleCommitted(c, sid, u"B5"_s, u"tnumsend"_s, mkSending, u"AG1"_s);
        cmd.execute(
            u"update Ticketdb set custcode=:c, serialid=:s, act=21 where (Ticknum between :f and :l)and(Tkind='B5')"_s,
            {{u"c"_s, u"AG1"_s},
             {u"s"_s, sid},
             {u"f"_s, QVariant::fromValue<qint64>(first)},
             {u"l"_s, QVariant::fromValue<qint64>(last)}});
        state.PauseTiming();
        MovementForm picked;
        picked.pickedArtid = sid;
        picked.artkind = mkSending;
        remover.remove(picked);
        state.ResumeTiming();
    }
    clearKind(c, u"B5"_s);
}

void deleteSendingOneByOne(benchmark::State &state, TConnection *c)
{
    QuietPrompt prompt;
    MovementRecorder recorder(c, cur, prompt);
    clearKind(c, u"B6"_s);
    recorder.save(form(mkEntry, u"B6"_s));
    TDataSet q(c);
    for (auto _ : state) {
        state.PauseTiming();
        const qint32 sid = recorder.save(form(mkSending, u"B6"_s, u"AG1"_s)).artid;
        state.ResumeTiming();
        findtotalserialTicket(first, last, sid, u"B6"_s, &q);
        QSqlQuery update(c->database());
        update.prepare(
            u"update Ticketdb set custcode=:c, serialid=:s, act=11 where (Ticknum=:n)and(Tkind='B6')"_s);
        for (qint64 n = first; n <= last; ++n) {
            QString ag;
            const qint32 earlier = oldsid(ag, u"B6"_s, n, sid, &q);
            update.bindValue(u":c"_s, cur.companycode);
            update.bindValue(u":s"_s, earlier);
            update.bindValue(u":n"_s, QVariant::fromValue<qint64>(n));
            if (!update.exec())
                std::abort();
        }
        update.finish();
        exec(c, u"delete from Tickserialdb where artid="_s + QString::number(sid));
    }
    clearKind(c, u"B6"_s);
}

// --- the floor: 500 raw inserts in one transaction -------------------------------------------

void rawInsertFloor(benchmark::State &state, TConnection *c)
{
    for (auto _ : state) {
        exec(c, u"BEGIN"_s);
        QSqlQuery insert = preparedTicketInsert(c);
        insertTicketsEach(insert, u"B7"_s, 1);
        insert.finish();
        exec(c, u"COMMIT"_s);
        state.PauseTiming();
        clearKind(c, u"B7"_s);
        state.ResumeTiming();
    }
}

void registerAll(const char *backend, TConnection *c)
{
    struct Item
    {
        const char *name;
        void (*run)(benchmark::State &, TConnection *);
        int iterations; // 0: let the library choose
    };
    const Item items[] = {
        {"Floor_RawInsert500", rawInsertFloor, 0},
        {"Entry500", entry, 0},
        {"Sending500", sending, 0},
        {"DeleteSending500", deleteSending, 0},
        {"OneByOne_Entry500", entryOneByOne, 5},
        {"OneByOne_Sending500", sendingOneByOne, 0},
        {"OneByOne_DeleteSending500", deleteSendingOneByOne, 5},
    };
    for (const Item &item : items) {
        auto *b = benchmark::RegisterBenchmark(
            (std::string(backend) + "/" + item.name).c_str(),
            [run = item.run, c](benchmark::State &state) { run(state, c); });
        b->Unit(benchmark::kMillisecond);
        if (item.iterations > 0)
            b->Iterations(item.iterations);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    cur.companycode = u"CO"_s;
    cur.useradmin = true;

    const std::unique_ptr<QTemporaryDir> folder = bench::diskFolder();
    if (!folder->isValid())
        return 1;
    std::unique_ptr<TConnection> sqliteConnection =
        bench::openSqlite(folder->path(), u"bench"_s, u"benchSqlite"_s);
    if (!sqliteConnection)
        return 1;

    bench::PostgresDatabase pg;
    std::unique_ptr<TConnection> pgConnection;
    try {
        createSchema(sqliteConnection.get());
        registerAll("sqlite", sqliteConnection.get());
        if (pg.create()) {
            pgConnection = pg.open(u"benchPostgres"_s);
            if (!pgConnection)
                return 1;
            createSchema(pgConnection.get());
            registerAll("postgres", pgConnection.get());
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (pgConnection)
        pgConnection->close();
    return 0;
}
