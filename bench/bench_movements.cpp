// Entry, sending, return, delivery and delete of 500 tickets through the movement recorder, on
// generated stocks of 10k, 100k and 1M tickets (a tenth as many movements), each against its
// floor measured in the same iteration: the same rows written by set-based statements under
// the same write lock and transaction, the ageing counts moved by one statement per holder-now
// and movement left and reached. The movements work on the kind that carries most of the
// stock, at serials just above its tickets, where the look-ups see every movement of the kind.
#include "base/datau.h"
#include "benchsupport.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "stock/movements.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kind = u"K0001"_s; // the busiest kind of a generated stock
const QString holder = u"H0001"_s;
const QString agency = u"A0001"_s;
constexpr qint64 count = 500;

constexpr int iterations = 20; // medians of as many samples at every size

struct Range
{
    qint64 first;
    qint64 last;
};

QVariant serial(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}

MovementForm form(int artkind, const Range &r, const QString &counterParty)
{
    MovementForm f;
    f.date = u"1404/01/05"_s;
    f.ticketKind = kind;
    f.kindName = u"kind"_s;
    f.firstSerial = QString::number(r.first);
    f.lastSerial = QString::number(r.last);
    f.count = QString::number(r.last - r.first + 1);
    f.holder = holder;
    f.holderName = u"holder"_s;
    f.agency = counterParty;
    f.agencyName = u"agency"_s;
    f.holderEditable = artkind == mkEntry;
    f.artkind = artkind;
    return f;
}

qint32 record(TConnection *c, int artkind, const Range &r, const QString &counterParty)
{
    QuietPrompt prompt;
    const MovementOutcome out =
        MovementRecorder(c, cur, prompt).save(form(artkind, r, counterParty));
    if (!out.written)
        std::abort();
    return out.artid;
}

qint32 nextArtid(TConnection *c)
{
    return qint32(mustScalar(c, u"select max(artid) from Tickserialdb"_s) + 1);
}

void insertArticle(TConnection *c, qint32 artid, int artkind, const Range &r,
                   const QString &counterParty)
{
    mustExec(
        c,
        u"insert into Tickserialdb (artid,artdate,Tickfnum,Ticklnum,"_s +
            movementKind(artkind)->counter +
            u",Tkind,Tickercode,custcode,refer,artkind) values (?,'1404/01/05',?,?,?,?,?,?,'',?)"_s,
        {artid, serial(r.first), serial(r.last), int(r.last - r.first + 1), kind, holder,
         counterParty, artkind});
}

void deleteArticle(TConnection *c, qint32 artid)
{
    mustExec(c, u"delete from Tickserialdb where artid=?"_s, {artid});
}

// One range update of the tickets: to `custcode`, or to their own holder when it is empty.
void placeTickets(TConnection *c, const Range &r, const QString &custcode, qint32 serialid, int act)
{
    if (custcode.isEmpty())
        mustExec(c,
                 u"update Ticketdb set custcode=Tickercode, serialid=?, act=? "
                 u"where Ticknum between ? and ? and Tkind=?"_s,
                 {serialid, act, serial(r.first), serial(r.last), kind});
    else
        mustExec(c,
                 u"update Ticketdb set custcode=?, serialid=?, act=? "
                 u"where Ticknum between ? and ? and Tkind=?"_s,
                 {custcode, serialid, act, serial(r.first), serial(r.last), kind});
}

// The 500 ticket rows of an entry in one statement.
void insertTickets(TConnection *c, const Range &r, qint32 sid)
{
    if (c->dialect().backend() == Backend::Postgres)
        mustExec(
            c,
            u"insert into Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid) "
            u"select g, CAST(? AS varchar(5)), CAST(? AS varchar(5)), CAST(? AS varchar(5)), "
            u"CAST(? AS integer) from generate_series(CAST(? AS bigint), CAST(? AS bigint)) g"_s,
            {kind, holder, StockCache::company(), sid, serial(r.first), serial(r.last)});
    else
        mustExec(c,
                 u"with recursive n(x) as (select ? union all select x+1 from n where x<?) "
                 u"insert into Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid) "
                 u"select x, ?, ?, ?, ? from n"_s,
                 {serial(r.first), serial(r.last), kind, holder, StockCache::company(), sid});
}

// The ageing counts a movement keeps (Tickageingdb), by the least the movement must write: the
// tickets leave one holder-now and movement for another, all 500 at once.
void giveCount(TConnection *c, const QString &custcode, qint32 serialid, qint64 own, bool fresh)
{
    if (fresh)
        mustExec(c,
                 u"insert into Tickageingdb (custcode,serialid,tickets,owntickets) "
                 u"values (?,?,?,?)"_s,
                 {custcode, serialid, count, own});
    else
        mustExec(c,
                 u"update Tickageingdb set tickets=tickets+?, owntickets=owntickets+? "
                 u"where custcode=? and serialid=?"_s,
                 {count, own, custcode, serialid});
}

void takeCount(TConnection *c, const QString &custcode, qint32 serialid, qint64 own, bool last)
{
    if (last)
        mustExec(c, u"delete from Tickageingdb where custcode=? and serialid=?"_s,
                 {custcode, serialid});
    else
        mustExec(c,
                 u"update Tickageingdb set tickets=tickets-?, owntickets=owntickets-? "
                 u"where custcode=? and serialid=?"_s,
                 {count, own, custcode, serialid});
}

void clearRange(TConnection *c, const Range &r)
{
    mustExec(c,
             u"delete from Tickageingdb where serialid in (select artid from Tickserialdb "
             u"where Tkind=? and Tickfnum between ? and ?)"_s,
             {kind, serial(r.first), serial(r.last)});
    mustExec(c, u"delete from Ticketdb where Tkind=? and Ticknum between ? and ?"_s,
             {kind, serial(r.first), serial(r.last)});
    mustExec(c, u"delete from Tickserialdb where Tkind=? and Tickfnum between ? and ?"_s,
             {kind, serial(r.first), serial(r.last)});
}

// Under the stock's write lock, in one transaction, as the recorder writes.
void locked(TConnection *c, const std::function<void()> &writes)
{
    try {
        WriteTransaction tx(c);
        writes();
        tx.commit();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        std::abort();
    }
}

// What an iteration works on: the movement id the floor writes, or the sending a delete
// undoes, with the form the operations list gives for it.
struct Prepared
{
    qint32 sid = 0;
    MovementForm picked;
};

// One movement benchmark. Per iteration the floor and then the recorder's movement, each
// after an untimed `prepare` and followed by an untimed `undo` that leaves the range as it was.
struct Movement
{
    const char *name;
    qint64 offset; // of its range above the kind's stock
    // Brings the range into the state the movement starts from; returns the movement that left
    // it there (0 for an entry, whose range is empty).
    std::function<qint32(TConnection *, const Range &)> setup;
    std::function<Prepared(TConnection *, const Range &)> prepare;
    // The floor's writes for the prepared id, under the lock.
    std::function<void(TConnection *, const Range &, qint32 sid, qint32 before)> floor;
    // The recorder's movement; returns the id to undo.
    std::function<qint32(TConnection *, const Range &, const Prepared &)> movement;
    std::function<void(TConnection *, const Range &, qint32 sid, qint32 before)> undo;
};

Prepared newId(TConnection *c, const Range &)
{
    return {nextArtid(c), {}};
}

// A sending of the range to the agency written directly, for a delete to undo, and the form
// of it that the operations list gives when it is picked.
Prepared sendDirectly(TConnection *c, const Range &r)
{
    Prepared p{nextArtid(c), {}};
    const qint32 before =
        qint32(mustScalar(c, u"select serialid from Ticketdb where Tkind=? and Ticknum=?"_s,
                          {kind, serial(r.first)}));
    insertArticle(c, p.sid, mkSending, r, agency);
    placeTickets(c, r, agency, p.sid, mkSending);
    takeCount(c, StockCache::company(), before, 0, true);
    giveCount(c, agency, p.sid, 0, true);
    TDataSet listed(c);
    listed.setSQL(u"select * from Tickserialdb where artid=:artid"_s);
    listed.setParam(u"artid"_s, p.sid);
    listed.open();
    p.picked = listedMovement(listed);
    return p;
}

qint32 deleteSending(TConnection *c, const Range &, const Prepared &p)
{
    QuietPrompt yes(true);
    if (!MovementRecorder(c, cur, yes).remove(p.picked).written)
        std::abort();
    return p.sid;
}

const std::vector<Movement> &movements()
{
    const QString company = StockCache::company();
    static const std::vector<Movement> list = {
        {"Entry500", 0, [](TConnection *, const Range &) { return 0; }, newId,
         [company](TConnection *c, const Range &r, qint32 sid, qint32) {
             insertArticle(c, sid, mkEntry, r, company);
             insertTickets(c, r, sid);
             giveCount(c, company, sid, 0, true);
         },
         [company](TConnection *c, const Range &r, const Prepared &) {
             return record(c, mkEntry, r, company);
         },
         [](TConnection *c, const Range &r, qint32, qint32) { clearRange(c, r); }},
        {"Sending500", 1000,
         [company](TConnection *c, const Range &r) { return record(c, mkEntry, r, company); },
         newId,
         [company](TConnection *c, const Range &r, qint32 sid, qint32 before) {
             insertArticle(c, sid, mkSending, r, agency);
             placeTickets(c, r, agency, sid, mkSending);
             takeCount(c, company, before, 0, true);
             giveCount(c, agency, sid, 0, true);
         },
         [](TConnection *c, const Range &r, const Prepared &) {
             return record(c, mkSending, r, agency);
         },
         [company](TConnection *c, const Range &r, qint32 sid, qint32 before) {
             deleteArticle(c, sid);
             placeTickets(c, r, company, before, mkEntry);
             takeCount(c, agency, sid, 0, true);
             giveCount(c, company, before, 0, true);
         }},
        {"Return500", 2000,
         [company](TConnection *c, const Range &r) {
             record(c, mkEntry, r, company);
             return record(c, mkSending, r, agency);
         },
         newId,
         [company](TConnection *c, const Range &r, qint32 sid, qint32 before) {
             insertArticle(c, sid, mkReturn, r, agency);
             placeTickets(c, r, company, sid, mkReturn);
             takeCount(c, agency, before, 0, true);
             giveCount(c, company, sid, 0, true);
         },
         [](TConnection *c, const Range &r, const Prepared &) {
             return record(c, mkReturn, r, agency);
         },
         [company](TConnection *c, const Range &r, qint32 sid, qint32 before) {
             deleteArticle(c, sid);
             placeTickets(c, r, agency, before, mkSending);
             takeCount(c, company, sid, 0, true);
             giveCount(c, agency, before, 0, true);
         }},
        {"Delivery500", 3000,
         [company](TConnection *c, const Range &r) { return record(c, mkEntry, r, company); },
         newId,
         [company](TConnection *c, const Range &r, qint32 sid, qint32 before) {
             insertArticle(c, sid, mkDelivery, r, company);
             placeTickets(c, r, QString(), sid, mkDelivery);
             takeCount(c, company, before, 0, true);
             giveCount(c, holder, sid, count, true);
         },
         [company](TConnection *c, const Range &r, const Prepared &) {
             return record(c, mkDelivery, r, company);
         },
         [company](TConnection *c, const Range &r, qint32 sid, qint32 before) {
             deleteArticle(c, sid);
             placeTickets(c, r, company, before, mkReturn);
             takeCount(c, holder, sid, count, true);
             giveCount(c, company, before, 0, true);
         }},
        // The delete of a sending; its floor is the one article delete and one range update.
        {"DeleteSending500", 4000,
         [company](TConnection *c, const Range &r) { return record(c, mkEntry, r, company); },
         sendDirectly,
         [company](TConnection *c, const Range &r, qint32 sid, qint32 before) {
             deleteArticle(c, sid);
             placeTickets(c, r, company, before, mkEntry);
             takeCount(c, agency, sid, 0, true);
             giveCount(c, company, before, 0, true);
         },
         deleteSending, [](TConnection *, const Range &, qint32, qint32) {}},
    };
    return list;
}

// Prepares the movement's range above the kind's stock; per iteration the floor and then the
// recorder's movement.
Run start(const Movement &m, TConnection *c)
{
    const qint64 top = mustScalar(c, u"select max(Ticknum) from Ticketdb where Tkind=?"_s, {kind});
    const Range r{top + 1000 + m.offset, top + 1000 + m.offset + count - 1};
    clearRange(c, r);
    const qint32 before = m.setup(c, r);
    Run run;
    run.iteration = [&m, c, r, before] {
        Timing t;
        const Prepared forFloor = m.prepare(c, r);
        t.floorSeconds = timed([&] { locked(c, [&] { m.floor(c, r, forFloor.sid, before); }); });
        m.undo(c, r, forFloor.sid, before);
        const Prepared forRecorder = m.prepare(c, r);
        qint32 sid = 0;
        t.seconds = timed([&] { sid = m.movement(c, r, forRecorder); });
        m.undo(c, r, sid, before);
        return t;
    };
    run.finish = [c, r] { clearRange(c, r); };
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    cur.companycode = StockCache::company();
    cur.useradmin = true;
    cur.userid = 1;
    std::vector<Operation> operations;
    for (const Movement &m : movements())
        operations.push_back({m.name, [&m](TConnection *c) { return start(m, c); }});
    return runOperations(argc, argv, operations, iterations);
}
