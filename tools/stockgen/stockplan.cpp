/*
 * Works out a whole stock in memory by playing random movements on blocks of tickets and reading
 * the final tables off the end state. planStock tests the size and hands over to Planner, whose
 * run() takes fixed steps: codes, blocks, other agencies' tickets, movements, then the lists and
 * e-ticket allocations. The steps draw from one Random, so adding, dropping or moving a draw
 * changes what is planned after it for the same seed. The plan's history, m_recorded and m_stored
 * grow together, and one index serves all three.
 */
#include "stockplan.h"

#include "stock/movementkinds.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxCodes = 9999;             // the codes have four digits
constexpr int maxTicketsPerMovement = 500; // the recorder's cap
// The distance between the first serials of neighbouring kinds, so that kind index 0 starts at
// 1000000000 and index 1 at 1100000000.
constexpr qint64 kindSpacing = 100'000'000;
constexpr qint64 maxTickets = 50'000'000; // so a kind's stock and its gaps fit its spacing
constexpr qint64 agencyZone = 1'000'000;  // other agencies' serials below a kind's stock
constexpr qint32 firstVoucher = 100'000'000;
// Gaps add at most as many numbers again, so the last voucher stays below 100000000 + 2 *
// 1000000000 = 2100000000 and fits a qint32.
constexpr qint64 maxVouchers = 1'000'000'000;
constexpr int userCount = 10;
constexpr int deliveredShare = 30; // percent of a block at most delivered back to the holder

// The engine's output is fixed by the standard; the distributions are not, so they are not
// used: the same seed gives the same stock with any library.
class Random
{
public:
    explicit Random(quint32 seed) : m_engine(seed) {}
    // Gives 0 to n-1. For n of 1 or less the answer is 0 and the engine is not advanced, so the
    // number of draws depends on the sizes passed in.
    qint64 below(qint64 n) { return n <= 1 ? 0 : qint64(m_engine() % quint64(n)); }
    // Both ends are included: between(1, 10) is 1 + below(10). When hi is below lo the result is
    // lo.
    qint64 between(qint64 lo, qint64 hi) { return lo + below(hi - lo + 1); }
    // Takes the top 53 bits, as many as a double holds exactly, and scales them by 2^-53: the
    // result can be 0 but never 1.
    double unit() { return double(m_engine() >> 11) * 0x1.0p-53; }
    // True for the draws 0 to p-1 out of 0 to 99, so 0 is never true and 100 always is.
    bool percent(int p) { return below(100) < p; }

private:
    std::mt19937_64 m_engine;
};

// A few codes carry most of the work, as in a real agency: weights 1/(i+1)^exponent.
class WeightedPick
{
public:
    // Stores running totals, not the weights: three codes with exponent 1 give about 1, 1.5 and
    // 1.83. n must be at least 1, since pick() reads the last total.
    WeightedPick(int n, double exponent)
    {
        double total = 0;
        for (int i = 0; i < n; ++i) {
            total += 1.0 / std::pow(double(i + 1), exponent);
            m_cumulative.push_back(total);
        }
    }
    int pick(Random &random) const
    {
        // The first total above u names the code: with the totals 1, 1.5 and 1.83, a u of 1.2
        // gives index 1, and index 0 is drawn about 55 times in 100. The min below guards against
        // rounding that lifts u to the last total.
        const double u = random.unit() * m_cumulative.back();
        const auto it = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), u);
        return std::min(int(it - m_cumulative.begin()), int(m_cumulative.size()) - 1);
    }

private:
    std::vector<double> m_cumulative;
};

// Index 0 with prefix A gives A0001. An index up to 9998 keeps the number at four digits and the
// code at five characters.
QString code(QChar prefix, int index)
{
    return prefix + u"%1"_s.arg(index + 1, 4, 10, QLatin1Char('0'));
}

// Persian date text of a day counted from 1396/01/01; months of 30 days, the last of 29, so
// every text is a valid date.
QString dateOfDay(int day)
{
    // Day 400 is 1397/02/11: one year of 360 days, then 40 days, which is one month and ten days.
    // Days 358 and 359 both give the 29th of month 12, so texts never go backwards as days grow.
    const int year = 1396 + day / 360;
    const int month = day % 360 / 30 + 1;
    const int dom = std::min(day % 30 + 1, month == 12 ? 29 : 30);
    return u"%1/%2/%3"_s.arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(dom, 2, 10, QLatin1Char('0'));
}

// The special places are negative so that they cannot be mistaken for an agency index, which
// starts at 0; giveBack relies on this with its test for at >= 0.
constexpr int atCompany = -1;
constexpr int atHolder = -2;
constexpr int atNobody = -3; // a return deleted with no earlier movement: no holder-now

// One entry's range and the state of each of its tickets.
struct Block
{
    int kind = 0;
    qint64 first = 0;
    int length = 0;
    bool entered = false;
    std::vector<int> at; // atCompany, atHolder, or an agency index
    // For each ticket, the artid of the stored movement that last placed it. remove() compares it
    // to see whether a movement is still the last one.
    std::vector<qint32> serialid;
    // For each ticket, the kind of its last movement: 0 straight after an entry, but mkEntry when
    // restore() has undone a sending.
    std::vector<qint8> act;
    std::vector<int> moves; // history indexes of its stored movements, oldest (lowest id) first
    // How many tickets stand at atHolder. place() keeps it, and deliver() uses it to stay within
    // deliveredShare.
    int delivered = 0;
};

struct Run
{
    // Both ends are included, so a single ticket has from equal to to.
    int from; // offsets in the block
    int to;
};

// What undoing a movement needs and PlannedMovement does not hold as indexes: the block, the
// counter-party and the range as offsets, both ends included.
struct Recorded
{
    int block = 0;
    int party = atCompany; // the counter-party as an agency index
    int from = 0;
    int to = 0;
};

class Planner
{
public:
    // Exponent 1.0 favours the first kinds strongly, 0.7 spreads the agencies more evenly. Neither
    // table draws from m_random.
    Planner(const StockSize &size, const QString &companycode)
        : m_size(size), m_random(size.seed), m_kinds(size.kinds, 1.0),
          m_agencies(size.agencies, 0.7)
    {
        m_plan.companycode = companycode;
        m_plan.companyname = u"آژانس مسافرتی آزمون"_s;
    }

    // The codes come first because later steps look them up by index. collectTickets needs the
    // sold serials gathered by makeAgencyTickets, so that it does not void them. The plan is moved
    // out at the end, so a Planner is good for one run.
    StockPlan run()
    {
        makeParties();
        makeBlocks();
        makeAgencyTickets();
        playMovements();
        collectMovements();
        collectTickets();
        makeAllocations();
        return std::move(m_plan);
    }

private:
    // Turns a place into the code stored for it. The holder follows from the block's kind, so only
    // the block is needed for atHolder; atNobody gives an empty code.
    QString partyCode(int at, const Block &block) const
    {
        if (at == atCompany)
            return m_plan.companycode;
        if (at == atHolder)
            return m_holderCodes.at(holderOfKind(block.kind, m_size.holders));
        if (at == atNobody)
            return {};
        return m_agencyCodes.at(at);
    }

    // Fills the three code lists in index order along with the parties; other steps use those
    // lists with at(), so they must have as many codes as the size asks for.
    void makeParties()
    {
        const QString agency = u"آژانس مسافرتي"_s;
        m_plan.parties.append({m_plan.companycode, m_plan.companyname, 0, agency});
        m_plan.parties.append({u"0"_s, u"متفرقه"_s, 3, u"ساير"_s});
        for (int i = 0; i < m_size.agencies; ++i) {
            m_agencyCodes << agencyCode(i);
            m_plan.parties.append(
                {m_agencyCodes.last(), u"آژانس مسافرتی شماره %1"_s.arg(i + 1), 0, agency});
        }
        for (int i = 0; i < m_size.holders; ++i) {
            m_holderCodes << holderCode(i);
            m_plan.parties.append({m_holderCodes.last(), u"شرکت هواپیمایی شماره %1"_s.arg(i + 1), 1,
                                   u"شرکت هواپيمايي"_s});
        }
        for (int i = 0; i < m_size.kinds; ++i) {
            m_kindCodes << kindCode(i);
            m_plan.parties.append({m_kindCodes.last(), u"بليت نوع %1"_s.arg(i + 1), 3, u"ساير"_s});
        }
        static const QStringList names = {
            u"مدیر سیستم"_s, u"مریم کاظمی"_s, u"علی رضایی"_s,  u"حسین احمدی"_s, u"زهرا موسوی"_s,
            u"رضا محمدی"_s,  u"سارا حسینی"_s, u"مهدی کریمی"_s, u"نرگس جعفری"_s, u"امیر صادقی"_s};
        for (int i = 0; i < userCount; ++i) {
            PlannedUser user;
            user.userid = i + 1;
            user.name = names.at(i);
            // i is one less than the userid. Besides user 1, editing and deleting for tick go to
            // users 2, 5 and 8, and netconf[1] to users 2, 4, 6, 8 and 10.
            const bool admin = i == 0;
            user.tick[0] = 1;
            user.tick[1] = admin || i % 3 == 1;
            user.tick[2] = admin || i % 3 == 1;
            user.tick[3] = 1;
            user.netconf[1] = admin || i % 2 == 1;
            m_plan.users.append(user);
        }
    }

    // Entries in the order they arrive: each kind's ranges follow one another upwards, with a
    // gap of missing serials now and then.
    void makeBlocks()
    {
        // Ranges of any length from 50 up while the movements leave room for them; all of the
        // largest size when nearly every movement must be an entry.
        if (m_size.tickets / 275 > m_size.movements / 2 || !makeBlocks(50))
            makeBlocks(maxTicketsPerMovement);
        for (int i = 0; i < int(m_blocks.size()); ++i)
            m_pending.push_back(i);
        // Running totals of the lengths: blocks of 100, 50 and 200 tickets start at 0, 100 and
        // 150. They let a ticket drawn from the whole stock be traced to its block.
        qint64 start = 0;
        for (const Block &b : m_blocks) {
            m_blockStarts.push_back(start);
            start += b.length;
        }
    }

    // Entries in the order they arrive: each kind's ranges follow one another upwards, with a
    // gap of missing serials now and then. False when there are more than movements.
    bool makeBlocks(int shortest)
    {
        // The second attempt starts over with blocks and serials, but the random engine carries on
        // from where the first one left it.
        m_blocks.clear();
        std::vector<qint64> next(m_size.kinds);
        for (int k = 0; k < m_size.kinds; ++k)
            next[k] = firstSerialOfKind(k);
        for (qint64 left = m_size.tickets; left > 0;) {
            Block b;
            b.kind = m_kinds.pick(m_random);
            // Lengths are multiples of ten: shortest 50 gives 50 to 500, shortest 500 always gives
            // 500. The last block takes what is left, so 1234 tickets become 500, 500 and 234.
            // That is the least number of entries stockSizeProblem demands movements for, so the
            // attempt with 500 fits.
            b.length = int(std::min<qint64>(left, m_random.between(shortest / 10, 50) * 10));
            // The gap is added to the kind's next serial before the block takes it, so ranges of
            // one kind keep rising and never overlap.
            if (m_random.percent(10))
                next[b.kind] += m_random.between(10, 1000);
            b.first = next[b.kind];
            next[b.kind] += b.length;
            left -= b.length;
            m_blocks.push_back(std::move(b));
        }
        return qint64(m_blocks.size()) <= m_size.movements;
    }

    // The host's registrations of the company's kinds for other agencies: a third at serials
    // the company enters (their use marks are copied then), the rest below the kinds' stock.
    void makeAgencyTickets()
    {
        static const QStringList first = {u"رضا"_s, u"مریم"_s,  u"علی"_s,  u"زهرا"_s,
                                          u"حسن"_s, u"فاطمه"_s, u"محمد"_s, u"لیلا"_s};
        static const QStringList last = {u"محمدی"_s, u"احمدی"_s, u"رضایی"_s, u"کریمی"_s,
                                         u"حسینی"_s, u"موسوی"_s, u"صادقی"_s, u"جعفری"_s};
        static const QStringList airports = {u"THR"_s, u"MHD"_s, u"SYZ"_s, u"IFN"_s,
                                             u"TBZ"_s, u"AWZ"_s, u"KIH"_s, u"BND"_s};
        // A kind and serial already drawn is drawn again, so the loop adds a row only for new
        // pairs. stockSizeProblem limits the rows to half the serials in the kinds' zones, which
        // leaves free ones.
        QSet<QPair<int, qint64>> taken;
        while (m_plan.agencyTickets.size() < m_size.otherAgencyTickets) {
            int kind = 0;
            qint64 num = 0;
            if (m_random.below(3) == 0) {
                const qint64 index = m_random.below(m_size.tickets);
                // upper_bound finds the first block starting after the index, and the one before
                // it holds the ticket. With starts 0, 100 and 150, index 120 falls in the second
                // block at offset 20.
                const auto it =
                    std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), index) - 1;
                const Block &b = m_blocks.at(it - m_blockStarts.begin());
                kind = b.kind;
                num = b.first + (index - *it);
            } else {
                kind = m_kinds.pick(m_random);
                // For kind index 0 this gives 999000000 to 999999999, just under its first serial,
                // so these never meet the kind's own stock.
                num = firstSerialOfKind(kind) - 1 - m_random.below(agencyZone);
            }
            if (taken.contains({kind, num}))
                continue;
            taken.insert({kind, num});
            PlannedAgencyTicket t;
            t.tkind = m_kindCodes.at(kind);
            t.holder = m_holderCodes.at(holderOfKind(kind, m_size.holders));
            t.custcode = m_agencyCodes.at(m_agencies.pick(m_random));
            t.ticknum = num;
            t.waysold = m_random.percent(40) ? 1 : 0;
            m_plan.agencyTickets.append(t);
            if (t.waysold == 0)
                continue;
            // Only sold rows are noted, including serials outside the company's stock, which the
            // lookup in collectTickets simply never asks for.
            m_soldSerials.insert({kind, num});
            // One sold ticket in ten gets two sales with the same serial and kind; the other
            // details are drawn afresh.
            for (int s = m_random.percent(10) ? 2 : 1; s > 0; --s) {
                PlannedSale sale;
                sale.ticknum = num;
                sale.tkind = t.tkind;
                const int day = int(m_random.below(8 * 360));
                sale.seldate = dateOfDay(day);
                sale.selercode = t.custcode;
                sale.name = first.at(int(m_random.below(first.size()))) + u' ' +
                            last.at(int(m_random.below(last.size())));
                sale.kind = m_random.percent(85) ? u"بزرگسال"_s : u"کودک"_s;
                sale.alcode = t.holder;
                sale.flnum = QString::number(m_random.between(100, 9999));
                // The flight falls 0 to 29 days after the sale, so it never comes before it.
                sale.fldate = dateOfDay(day + int(m_random.below(30)));
                const int from = int(m_random.below(airports.size()));
                sale.sourcecode = airports.at(from);
                // Adds 1 to 7 places round the list of eight, so the destination always differs
                // from the source: from 6 with a draw of 3 gives (6 + 1 + 3) % 8 = 2.
                sale.destcode = airports.at((from + 1 + int(m_random.below(airports.size() - 1))) %
                                            airports.size());
                sale.userid = qint32(m_random.between(1, userCount));
                m_plan.sales.append(sale);
            }
        }
    }

    // --- the movements ------------------------------------------------------------------

    qint32 nextArtid() const { return m_maxStored + 1; }

    // Stores a movement and returns its index in the history. The range is in offsets within the
    // block, both ends included. The tickets are not changed here: enter() or place() must follow
    // with the new artid.
    int record(int artkind, int blockIndex, int party, int from, int to)
    {
        const Block &b = m_blocks.at(blockIndex);
        PlannedMovement m;
        m.artid = nextArtid();
        m.artkind = artkind;
        m.tkind = m_kindCodes.at(b.kind);
        m.holder = m_holderCodes.at(holderOfKind(b.kind, m_size.holders));
        m.custcode = partyCode(party, b);
        m.first = b.first + from;
        m.last = b.first + to;
        // day() counts the history, so it must be read before the append below.
        m.date = dateOfDay(day());
        if (m_random.percent(5))
            m.refer = u"R%1"_s.arg(m_random.below(10000));
        m_plan.history.append(m);
        m_recorded.push_back({blockIndex, party, from, to});
        m_stored.push_back(true);
        // Indexed by artid, with slot 0 unused. An id used before already has its slot and only
        // gets its flag back.
        if (int(m_idStored.size()) <= m.artid)
            m_idStored.resize(m.artid + 1, false);
        m_idStored[m.artid] = true;
        m_maxStored = m.artid;
        ++m_storedCount;
        // A new id is above all stored ones, so appending keeps moves in rising order of artid,
        // which restore() relies on.
        m_blocks[blockIndex].moves.push_back(int(m_plan.history.size()) - 1);
        return int(m_plan.history.size()) - 1;
    }

    // Spreads the history, taken as a tenth longer than the movements to allow for deletes, over
    // eight years of 360 days. 1000000 movements give 381 a day, so history index 762 falls on day
    // 2; small stocks take one movement a day. The history only grows, so dates never go back.
    int day() const
    {
        const int perDay = std::max(1, int(m_size.movements * 1.1 / (8 * 360)));
        return int(m_plan.history.size()) / perDay;
    }

    // Brings a block into stock with all of its tickets at the company, setting its state from
    // nothing, so a block whose entry was deleted can be entered again.
    void enter(int blockIndex)
    {
        Block &b = m_blocks[blockIndex];
        const int h = record(mkEntry, blockIndex, atCompany, 0, b.length - 1);
        const qint32 id = m_plan.history.at(h).artid;
        b.entered = true;
        b.at.assign(b.length, atCompany);
        b.serialid.assign(b.length, id);
        b.act.assign(b.length, 0);
        b.delivered = 0;
        m_entered.push_back(blockIndex);
    }

    // Maximal runs of a block's tickets that the predicate accepts and that share its `at`.
    template <typename Accept> std::vector<Run> runs(const Block &b, Accept accept) const
    {
        // With places 2, 2, 5, -1, 5 and a predicate for at >= 0 the runs are 0-1, 2-2 and 4-4: a
        // change of agency ends a run just as a refused ticket does. One movement can therefore
        // take any part of a run.
        std::vector<Run> found;
        for (int i = 0; i < b.length;) {
            if (!accept(i)) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < b.length && accept(j + 1) && b.at[j + 1] == b.at[i])
                ++j;
            found.push_back({i, j});
            i = j + 1;
        }
        return found;
    }

    // Three draws in ten ask for 1 to 10 tickets, four for 10 to 50, and the rest for more, up to
    // the cap of 500. With most of at least 1 the result is from 1 to most.
    int drawCount(int most)
    {
        const int r = int(m_random.below(100));
        qint64 n = r < 30   ? m_random.between(1, 10)
                   : r < 70 ? m_random.between(10, 50)
                   : r < 95 ? m_random.between(50, 200)
                            : m_random.between(200, maxTicketsPerMovement);
        return int(std::min<qint64>(n, most));
    }

    // A stretch of a run: from its start most of the time, as stock is handed out in order.
    Run pickStretch(const std::vector<Run> &found)
    {
        // The list must not be empty; callers return before this when it is.
        const Run &r = found.at(m_random.below(qint64(found.size())));
        const int length = r.to - r.from + 1;
        const int n = drawCount(length);
        // For a run from 10 to 109 and 20 tickets the start is 10, or somewhere from 10 to 90, so
        // the stretch always ends inside the run.
        const int from =
            m_random.percent(70) ? r.from : r.from + int(m_random.below(length - n + 1));
        return {from, from + n - 1};
    }

    void place(int blockIndex, const Run &stretch, int at, int act, qint32 id)
    {
        Block &b = m_blocks[blockIndex];
        for (int i = stretch.from; i <= stretch.to; ++i) {
            // Adds 1 for a ticket going to the holder, takes 1 off for one leaving it, and gives 0
            // when it stays, so it has to run before at is overwritten.
            b.delivered += (at == atHolder) - (b.at[i] == atHolder);
            b.at[i] = at;
            b.serialid[i] = id;
            b.act[i] = qint8(act);
        }
    }

    // Takes tickets standing at the company and gives them to one agency. Returns false, with
    // nothing recorded or drawn, when the block has none there.
    bool send(int blockIndex)
    {
        const Block &b = m_blocks.at(blockIndex);
        const auto found = runs(b, [&](int i) { return b.at[i] == atCompany; });
        if (found.empty())
            return false;
        const Run s = pickStretch(found);
        const int agency = m_agencies.pick(m_random);
        const int h = record(mkSending, blockIndex, agency, s.from, s.to);
        place(blockIndex, s, agency, mkSending, m_plan.history.at(h).artid);
        return true;
    }

    bool giveBack(int blockIndex)
    {
        const Block &b = m_blocks.at(blockIndex);
        const auto found = runs(b, [&](int i) { return b.at[i] >= 0; });
        if (found.empty())
            return false;
        const Run s = pickStretch(found);
        // The run shares one agency, so its first ticket speaks for the whole stretch. The
        // movement names that agency, while the tickets themselves go back to the company.
        const int agency = b.at[s.from];
        const int h = record(mkReturn, blockIndex, agency, s.from, s.to);
        place(blockIndex, s, atCompany, mkReturn, m_plan.history.at(h).artid);
        return true;
    }

    bool deliver(int blockIndex)
    {
        const Block &b = m_blocks.at(blockIndex);
        // A block of 200 may have 60 tickets delivered; with 45 there already, room is 15. No
        // other move draws on delivered tickets, so without this limit blocks would run dry; only
        // remove() brings them back.
        const int room = b.length * deliveredShare / 100 - b.delivered;
        if (room < 1)
            return false;
        const auto found = runs(b, [&](int i) { return b.at[i] == atCompany; });
        if (found.empty())
            return false;
        Run s = pickStretch(found);
        // Shortens a stretch longer than the room. As room is at least 1 here, one ticket always
        // remains.
        s.to = std::min(s.to, s.from + room - 1);
        const int h = record(mkDelivery, blockIndex, atCompany, s.from, s.to);
        place(blockIndex, s, atHolder, mkDelivery, m_plan.history.at(h).artid);
        return true;
    }

    // Deletes one of the block's latest movements that is still the last movement of every
    // ticket of its range, restoring the tickets as the recorder does.
    bool remove(int blockIndex)
    {
        Block &b = m_blocks[blockIndex];
        // Looks at the three newest stored movements, newest first, and takes the first that can
        // be undone.
        for (int back = 1; back <= std::min<int>(3, int(b.moves.size())); ++back) {
            const int h = b.moves.at(b.moves.size() - back);
            const PlannedMovement &m = m_plan.history.at(h);
            const Recorded &r = m_recorded.at(h);
            if (m.artkind == mkEntry)
                continue; // see playMovements
            // A later movement on even one ticket of the range has changed its serialid, and
            // undoing this one would then overwrite the newer state.
            bool last = true;
            for (int i = r.from; i <= r.to && last; ++i)
                last = b.serialid[i] == m.artid;
            if (!last)
                continue;
            // Taken off the block's list first, so that restore() searches what remains. forget()
            // comes last because m and r refer into lists it appends to, which may move their
            // elements.
            b.moves.erase(b.moves.end() - back);
            restore(blockIndex, m.artkind, m.artid, r);
            forget(h);
            return true;
        }
        return false;
    }

    // Only for a block just entered: its entry is the one movement in the list, so clearing the
    // list loses nothing. The block goes to the back of the queue and is entered again as a new
    // movement.
    void removeEntry(int blockIndex)
    {
        Block &b = m_blocks[blockIndex];
        const int h = b.moves.back();
        b.moves.clear();
        b.entered = false;
        b.at.clear();
        b.serialid.clear();
        b.act.clear();
        m_entered.erase(std::find(m_entered.begin(), m_entered.end(), blockIndex));
        m_pending.push_back(blockIndex);
        forget(h);
    }

    // Puts the tickets back one by one, since neighbours may have had different movements before.
    // Entries are never undone by remove(), and a block's entry covers all its tickets, so an
    // earlier movement is found for each.
    void restore(int blockIndex, int kind, qint32 artid, const Recorded &r)
    {
        Block &b = m_blocks[blockIndex];
        for (int i = r.from; i <= r.to; ++i) {
            // The latest earlier stored movement whose range covers the ticket.
            int earlier = -1;
            // Ids rise along the list, so the first match from the end is the latest earlier one.
            for (auto it = b.moves.rbegin(); it != b.moves.rend(); ++it) {
                const Recorded &e = m_recorded.at(*it);
                if (m_plan.history.at(*it).artid < artid && e.from <= i && i <= e.to) {
                    earlier = *it;
                    break;
                }
            }
            const qint32 sid = earlier < 0 ? 0 : m_plan.history.at(earlier).artid;
            // This is the result for an undone sending; deliveries and returns change it below.
            // Example: entry 1, sending 5 to agency 3, return 9. Undoing 9 finds 5, so the tickets
            // stand at agency 3 again with serialid 5 and act mkSending.
            int at = atCompany;
            int act = mkEntry;
            if (kind == mkDelivery) {
                act = mkReturn;
            } else if (kind == mkReturn) {
                if (earlier >= 0 && m_plan.history.at(earlier).artkind == mkDelivery) {
                    at = atHolder;
                    act = mkDelivery;
                } else {
                    at = earlier < 0 ? atNobody : m_recorded.at(earlier).party;
                    act = mkSending;
                }
            }
            place(blockIndex, {i, i}, at, act, sid);
        }
    }

    // Deleting is itself an event: a copy marked remove joins the history, and the original stays
    // where it was. Both are flagged as not stored, so collectMovements passes over them.
    void forget(int h)
    {
        PlannedMovement deleted = m_plan.history.at(h);
        deleted.remove = true;
        m_plan.history.append(deleted);
        m_recorded.push_back(m_recorded.at(h));
        m_stored.push_back(false);
        m_stored[h] = false;
        m_idStored[deleted.artid] = false;
        // Walks down past ids deleted earlier: with 8 already gone, deleting 9 takes the highest
        // to 7, and the next movement gets id 8.
        while (m_maxStored > 0 && !m_idStored[m_maxStored])
            --m_maxStored;
        --m_storedCount;
    }

    // One movement other than an entry on some entered block; false when none is possible.
    bool moveSome()
    {
        // Needs at least one entered block. Twenty blocks are tried at random, then each entered
        // block once in turn, so a nearly exhausted stock still yields a movement if there is one.
        for (int attempt = 0; attempt < 20 + int(m_entered.size()); ++attempt) {
            const int blockIndex = attempt < 20
                                       ? m_entered.at(m_random.below(qint64(m_entered.size())))
                                       : m_entered.at(attempt - 20);
            const int roll = int(m_random.below(100));
            // The drawn operation comes first: sending for 50 in 100, return for 28, delivery for
            // 17, delete for 5. If it is not possible, sending, return and delivery follow in
            // turn. A delete is never a fallback, as it would take a movement away.
            const int order[4] = {roll < 50 ? 0 : roll < 78 ? 1 : roll < 95 ? 2 : 3, 0, 1, 2};
            for (int op : order) {
                const bool done = op == 0   ? send(blockIndex)
                                  : op == 1 ? giveBack(blockIndex)
                                  : op == 2 ? deliver(blockIndex)
                                            : remove(blockIndex);
                if (done)
                    return true;
            }
        }
        return false;
    }

    void playMovements()
    {
        // Every block is entered by the time the movements are all recorded: with R entries
        // left and Q movements to go, the next one is an entry with chance R/Q, surely once
        // R reaches Q. A delete gives back one movement to go.
        while (!m_pending.empty() || m_storedCount < m_size.movements) {
            // The blocks waiting never outnumber the movements to go. An entry lowers both, a
            // deleted entry raises both, and other movements are made only while there are more to
            // go than entries waiting.
            const qint64 toGo = m_size.movements - m_storedCount;
            const qint64 entries = qint64(m_pending.size());
            // With 2 entries waiting and 10 movements to go, one turn in five is an entry. An
            // entry is also forced while no block is entered, because moveSome() would have
            // nothing to pick from.
            if (entries > 0 && (entries >= toGo || m_entered.empty() ||
                                m_random.unit() * double(toGo) < double(entries))) {
                const int blockIndex = m_pending.front();
                m_pending.pop_front();
                enter(blockIndex);
                // Now and then an entry is made by mistake, deleted at once and made again
                // later; the deleted entry leaves a gap in the ids unless it was the last.
                if (m_random.percent(3))
                    removeEntry(blockIndex);
                continue;
            }
            if (!moveSome())
                throw std::logic_error("the stock plan found no movement to make");
        }
    }

    // Keeps the order of the history. Since a new artid is above all ids stored at that moment,
    // the surviving movements come out in rising artid.
    void collectMovements()
    {
        for (int h = 0; h < m_plan.history.size(); ++h) {
            if (m_stored[h])
                m_plan.movements.append(m_plan.history.at(h));
        }
    }

    void collectTickets()
    {
        std::vector<int> order(m_blocks.size());
        for (int i = 0; i < int(order.size()); ++i)
            order[i] = i;
        // Kind codes are zero-padded, so their order is the order of the kinds' indexes.
        std::sort(order.begin(), order.end(), [&](int l, int r) {
            // Sorted by kind and then serial, so the ticket rows are written in that order
            // whatever order the blocks arrived in.
            const Block &a = m_blocks.at(l), &c = m_blocks.at(r);
            return a.kind != c.kind ? a.kind < c.kind : a.first < c.first;
        });
        // A few unsold tickets voided, about one in a thousand.
        QSet<QPair<int, int>> voided;
        // 1000000 tickets give 1001 voided ones, 100 give 1, and fewer than 100 give none.
        const qint64 voids = m_size.tickets / 1000 + (m_size.tickets >= 100 ? 1 : 0);
        // The tries are limited to ten for each ticket wanted, so a stock whose tickets are mostly
        // sold ends with fewer voided ones and not in an endless loop.
        for (qint64 tries = 0; voided.size() < voids && tries < voids * 10; ++tries) {
            const qint64 index = m_random.below(m_size.tickets);
            const auto it = std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), index) - 1;
            const int blockIndex = int(it - m_blockStarts.begin());
            const Block &b = m_blocks.at(blockIndex);
            if (!m_soldSerials.contains({b.kind, b.first + (index - *it)}))
                voided.insert({blockIndex, int(index - *it)});
        }
        for (int blockIndex : order) {
            const Block &b = m_blocks.at(blockIndex);
            PlannedTickets run;
            for (int i = 0; i < b.length; ++i) {
                const bool v = voided.contains({blockIndex, i});
                const QString custcode = partyCode(b.at[i], b);
                // Joins neighbours that would get equal rows apart from the serial. Kind and
                // holder are not compared, as a block has one of each. If the first 20 of 100
                // fresh tickets were sent in one movement, the block gives two runs, 0-19 and
                // 20-99.
                if (i > 0 && run.serialid == b.serialid[i] && run.act == b.act[i] &&
                    run.voided == v && run.custcode == custcode) {
                    run.last = b.first + i;
                    continue;
                }
                if (i > 0)
                    m_plan.tickets.append(run);
                run.tkind = m_kindCodes.at(b.kind);
                run.holder = m_holderCodes.at(holderOfKind(b.kind, m_size.holders));
                run.custcode = custcode;
                run.first = run.last = b.first + i;
                run.serialid = b.serialid[i];
                run.act = b.act[i];
                run.voided = v;
            }
            // The loop appends a run only when the next one starts, so the last run of the block
            // is added here. Runs never cross from one block into another.
            if (b.length > 0)
                m_plan.tickets.append(run);
        }
    }

    void makeAllocations()
    {
        const int count = m_size.eticketAllocations;
        // Must stay ahead of the division by count.
        if (count == 0)
            return;
        const qint64 mean = m_size.eticketNumbers / count;
        std::vector<qint64> lengths(count, mean);
        // The remainder goes out one by one to allocations drawn at random: 1000 numbers over 300
        // allocations give 3 each and 100 to scatter, so the sum is exact.
        for (qint64 extra = m_size.eticketNumbers - mean * count; extra > 0; --extra)
            lengths[m_random.below(count)] += 1;
        // Uneven lengths with the same sum: pairs trade numbers.
        for (int i = 0; i + 1 < count; i += 2) {
            // At most one less than the length is given away, so no allocation ends up empty: 10
            // and 10 with d of 4 become 6 and 14. With an odd count the last one keeps its length.
            const qint64 d = m_random.below(lengths[i]);
            lengths[i] -= d;
            lengths[i + 1] += d;
        }
        qint64 next = firstVoucher;
        for (int i = 0; i < count; ++i) {
            if (m_random.percent(20))
                next += m_random.between(1, std::max<qint64>(1, mean / 2));
            PlannedAllocation a;
            // Spreads the allocations evenly over the eight years: number 50 of 100 falls on day
            // 1440, 1400/01/01. The product is taken in 64 bits so that a large count cannot
            // overflow it.
            a.date = dateOfDay(int(qint64(i) * 8 * 360 / count));
            a.customer = m_random.percent(80);
            // The code is that of an agency when customer is set, otherwise a userid from 1 to 10
            // as text.
            a.custcode = a.customer ? m_agencyCodes.at(m_agencies.pick(m_random))
                                    : QString::number(m_random.between(1, userCount));
            a.first = qint32(next);
            a.last = qint32(next + lengths[i] - 1);
            // At most half of the numbers are used, but at least one when any are, so an
            // allocation of a single number can be wholly used.
            a.used = m_random.percent(30)
                         ? int(m_random.between(1, std::max<qint64>(1, lengths[i] / 2)))
                         : 0;
            next += lengths[i];
            m_plan.allocations.append(a);
        }
    }

    const StockSize m_size;
    Random m_random;
    WeightedPick m_kinds;
    WeightedPick m_agencies;
    StockPlan m_plan;
    QStringList m_agencyCodes, m_holderCodes, m_kindCodes;
    std::vector<Block> m_blocks;
    std::vector<qint64> m_blockStarts; // the first ticket's index of each block
    std::deque<int> m_pending;         // blocks to enter, next first
    // The blocks moveSome() may choose from; a block is either here or in m_pending, except while
    // it passes from one to the other.
    std::vector<int> m_entered;
    std::vector<Recorded> m_recorded; // per history entry
    std::vector<bool> m_stored;       // per history entry: still a stored movement
    std::vector<bool> m_idStored;     // per artid
    // The highest artid still stored, or 0 when there is none.
    qint32 m_maxStored = 0;
    int m_storedCount = 0;
    QSet<QPair<int, qint64>> m_soldSerials; // kind and serial of sold Ticketagdb rows
};

} // namespace

QString agencyCode(int index)
{
    return code(u'A', index);
}

QString holderCode(int index)
{
    return code(u'H', index);
}

QString kindCode(int index)
{
    return code(u'K', index);
}

// Deals the kinds out to the holders in turn: with 3 holders, kinds 0 to 4 go to 0, 1, 2, 0, 1.
// holders must not be 0.
int holderOfKind(int kind, int holders)
{
    return kind % holders;
}

qint64 firstSerialOfKind(int kind)
{
    // kindSpacing is 64 bits wide, so the product is too; index 9998 gives 1000800000000.
    return 1'000'000'000 + kind * kindSpacing;
}

// Returns an empty string when the stock can be planned, otherwise the reason as text for the
// user. Planner counts on these limits and does not test them again.
QString stockSizeProblem(const StockSize &size, const QString &companycode)
{
    // The company shares the list of parties with the generated codes and with "0", which
    // makeParties also adds, so any of these would stand for two parties.
    static const QRegularExpression generated(u"^[AHK]\\d{4}$"_s);
    if (companycode.isEmpty() || companycode.size() > 5 || companycode == u"0"_s ||
        generated.match(companycode).hasMatch())
        return u"The company code must be 1 to 5 characters and none of the generated codes "
               u"(A0001, H0001, K0001 ...)."_s;
    if (size.agencies < 1 || size.agencies > maxCodes || size.holders < 1 ||
        size.holders > maxCodes || size.kinds < 1 || size.kinds > maxCodes)
        return u"Agencies, holders and kinds must each be from 1 to %1."_s.arg(maxCodes);
    if (size.tickets < 1 || size.tickets > maxTickets)
        return u"Tickets must be from 1 to %1."_s.arg(maxTickets);
    // Rounds up: 1234 tickets give (1234 + 499) / 500 = 3 entries. With fewer movements not all
    // tickets could be entered.
    const qint64 entries = (size.tickets + maxTicketsPerMovement - 1) / maxTicketsPerMovement;
    if (size.movements < entries)
        return u"%1 tickets need at least %2 movements (entries of at most %3 tickets)."_s
            .arg(size.tickets)
            .arg(entries)
            .arg(maxTicketsPerMovement);
    if (size.otherAgencyTickets < 0 || size.otherAgencyTickets > agencyZone * size.kinds / 2)
        return u"Other agencies' tickets must be from 0 to %1."_s.arg(agencyZone * size.kinds / 2);
    // At least one number per allocation keeps the mean in makeAllocations from being 0. The last
    // test refuses numbers without allocations, which would belong to nobody.
    if (size.eticketAllocations < 0 || size.eticketNumbers < size.eticketAllocations ||
        size.eticketNumbers > maxVouchers ||
        (size.eticketAllocations == 0) != (size.eticketNumbers == 0))
        return u"E-ticket numbers must be at least one per allocation, at most %1, and none "
               u"without allocations."_s.arg(maxVouchers);
    return {};
}

StockPlan planStock(const StockSize &size, const QString &companycode)
{
    const QString problem = stockSizeProblem(size, companycode);
    // Thrown as std::invalid_argument, since planning knows no database; generateStock tests first
    // and throws DbError.
    if (!problem.isEmpty())
        throw std::invalid_argument(problem.toStdString());
    return Planner(size, companycode).run();
}
