// Counting the paged list: the first pages' count at opening, learning the rest as it is
// read, an exact count on demand, a row's place among the rows (or a guess where a count
// would read far), and the count after the paint, a slice at a time as the event loop turns.

#include "data/pageddataset.h"

#include "base/errorreport.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/pagedlistparts.h"
#include "data/transaction.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using pagedlist::joinConditions;

qint64 TPagedDataSet::openingCount() const
{
    m_countKnown = true;
    m_placeKnown = true;
    if (!m_countOnDemand && !(m_countAfterPaint && m_keysUnique))
        return countWhere({});
    // The first pages are counted; a list that goes on is counted as far as it is read, or
    // after the paint.
    const int bound = 10 * m_pageSize;
    const qint64 first = countAtMost({Bound{}}, bound + 1);
    if (first <= bound)
        return first;
    m_countKnown = false;
    return bound;
}

bool TPagedDataSet::canFetchMore() const
{
    return m_active && !m_countKnown;
}

void TPagedDataSet::fetchMore()
{
    // Asked by a grid while it lays itself out: the rows found are announced after that.
    m_readingValue = true;
    const auto done = qScopeGuard([this] { m_readingValue = false; });
    countFurther();
}

void TPagedDataSet::countFurther()
{
    if (!canFetchMore() || m_failed)
        return;
    try {
        if (m_run.isEmpty())
            jumpTo(std::max(0, m_count - 1));
        if (m_run.isEmpty() || m_runToLast) {
            settle();
            return;
        }
        // Counted past the run's last row: as many as the list is known to hold beyond it,
        // and a few pages more.
        const int wanted = std::max(0, m_count - runEnd()) + m_pageSize * 5;
        int serial = 0;
        const qint64 counted = countAtMost(beyond(m_run.last(), false, &serial), wanted + 1);
        m_learned = runEnd() + int(std::min<qint64>(counted, wanted));
        m_learnedAll = counted <= wanted;
        settle();
    } catch (const DbError &e) {
        m_failed = true;
        reportDatabaseError(e.providerErrors());
    }
}

int TPagedDataSet::exactCount()
{
    if (!m_active || countKnown())
        return recordCount();
    m_tally.running = false;
    if (!m_run.isEmpty() && (!m_placeKnown || m_countAfterPaint)) {
        // Counted from the run's first row both ways: its record number and the list's end.
        const Row anchor = m_run.first();
        std::optional<qint64> before;
        std::optional<qint64> after;
        {
            ReadTransaction consistent(m_connection, ReadTransaction::Need::WhereOffered);
            int serial = 0;
            if (!m_placeKnown && !m_runFromFirst)
                before = countBeyond(beyond(anchor, true, &serial));
            serial = 0;
            if (!m_countKnown && !m_runToLast)
                after = countBeyond(beyond(anchor, false, &serial));
        }
        applyTally(before, after, 0);
        if (countKnown())
            return recordCount();
    }
    const int counted = int(countWhere({}));
    // Rows held that the count no longer agrees with are read again where the grid needs them.
    if (!m_run.isEmpty() && (counted < runEnd() || (m_runToLast && counted != runEnd()))) {
        dropRun();
    }
    m_learned = counted;
    m_learnedAll = true;
    settle();
    return recordCount();
}

int TPagedDataSet::positionOf(const Row &row, int total) const
{
    // A count reads every row it counts: near the end, the rows after are fewer.
    const int near = 2 * m_pageSize;
    int serial = 0;
    // (Rows alike in every key are counted from the start: the first of them is the one found.)
    if (m_countKnown && m_keysUnique) {
        const qint64 after = countAtMost(beyond(row, false, &serial), near + 1);
        if (after <= near)
            return std::max(0, int(total - 1 - after));
        serial = 0;
    }
    return int(countBeyond(beyond(row, true, &serial)));
}

int TPagedDataSet::placeOf(const Row &row, int total, bool *exact) const
{
    *exact = true;
    if (!placesByGuess())
        return positionOf(row, total);
    // Near the list's start the rows before it are few; near its end those after it are, and
    // the count says where that is when it is exact. Anywhere else it is placed as near the
    // start as it may lie: a guess never puts a row after its true place, so a grid never
    // meets a first row that is not the list's (the rows before the run are announced as
    // they are found, and counted after the paint); the list's end, read ahead of the rows
    // shown, is announced before it is painted.
    const int near = 2 * m_pageSize;
    int serial = 0;
    const qint64 before = countAtMost(beyond(row, true, &serial), near + 1);
    if (before <= near)
        return int(before);
    serial = 0;
    const qint64 after = countAtMost(beyond(row, false, &serial), near + 1);
    if (after <= near) {
        *exact = m_countKnown && m_placeKnown;
        return std::max(near + 1, int(total - 1 - after));
    }
    *exact = false;
    return near + 1;
}

// ---------------------------------------------------------------------------------------------
// The count after the paint

void TPagedDataSet::markPlaced(bool exact) const
{
    // Where the list ends is known in the record numbers of the rows held only where both
    // the old and the new ones are exact, or the run holds the last row.
    if (!(exact && m_placeKnown) && !m_runToLast)
        m_countKnown = false;
    m_placeKnown = exact;
    // Numbered by a guess, the list is known to reach only as far as the rows held: the count
    // of the old numbering would let a grid scroll past the last row the guess numbers, onto
    // rows there are none of. The count gives way to the rows held (announced where a grid
    // hears of it) and the rest is asked for as the grid scrolls (canFetchMore), counted by
    // key from the rows held, or counted after the paint.
    if (!exact && !m_run.isEmpty() && !m_runToLast)
        m_countByGuess = true;
}

bool TPagedDataSet::counting() const
{
    return m_tally.running || m_tallyTimer->isActive();
}

void TPagedDataSet::scheduleTally() const
{
    if (m_active && !m_failed && !m_tallyTimer->isActive())
        m_tallyTimer->start();
}

std::optional<TPagedDataSet::Row> TPagedDataSet::sliceEdge(const Bound &part, bool before,
                                                           qint64 slice) const
{
    // Only the keys are read: the rows skipped cost an index step each, nothing more.
    QStringList keys;
    QList<int> indexes;
    for (const TOrderKey &k : effectiveOrder()) {
        indexes << fieldIndex(k.field);
        keys << expressionOf(k.field) + u" as "_s + k.field;
    }
    const QList<Row> rows =
        query(u"select "_s + keys.join(u',') + u" from "_s + m_from +
                  joinConditions({countCondition(), part.sql}) + orderBy(before) +
                  m_connection->dialect().limitClause(1, slice - 1),
              paramsWith(part));
    if (rows.isEmpty())
        return std::nullopt;
    Row edge(m_columns.size());
    for (qsizetype i = 0; i < indexes.size(); ++i)
        edge[indexes.at(i)] = rows.first().value(i);
    return edge;
}

int TPagedDataSet::anchorIndex(const Row &anchor) const
{
    for (qsizetype i = 0; i < m_run.size(); ++i)
        if (sameKeyValues(m_run.at(i), anchor))
            return int(i);
    return -1;
}

void TPagedDataSet::tallyStep()
{
    Tally &t = m_tally;
    if (!m_active || m_failed || m_run.isEmpty()) {
        t.running = false;
        return;
    }
    if (!t.running) {
        // Counted from the run's first row: the rows before it (its record number) and, for a
        // list counted after the paint, those after it (the list's end).
        const qint64 slice = t.slice;
        t = Tally{};
        t.slice = slice;
        t.anchor = m_run.first();
        t.wantBefore = !m_placeKnown && !m_runFromFirst;
        t.wantAfter = m_countAfterPaint && !m_countKnown && !m_runToLast;
        if (!t.wantBefore && !t.wantAfter)
            return;
        t.running = true;
        t.countingBefore = t.wantBefore;
        t.from = t.anchor;
    }
    // A side the run has reached meanwhile is counted already.
    if (m_placeKnown || m_runFromFirst)
        t.wantBefore = false;
    if (m_countKnown || m_runToLast)
        t.wantAfter = false;
    try {
        if (t.countingBefore ? t.wantBefore : t.wantAfter) {
            int serial = 0;
            const QList<Bound> parts = beyond(t.from, t.countingBefore, &serial);
            if (t.part < parts.size()) {
                // One slice of rows, a few milliseconds of the event loop.
                QElapsedTimer clock;
                clock.start();
                if (const std::optional<Row> edge =
                        sliceEdge(parts.at(t.part), t.countingBefore, t.slice)) {
                    t.counted += t.slice;
                    t.from = *edge;
                    t.part = 0;
                } else {
                    t.counted += countWhere(parts.at(t.part));
                    ++t.part;
                }
                const qint64 spent = clock.elapsed();
                if (spent < 4 && t.slice < 1000000)
                    t.slice *= 2;
                else if (spent > 16 && t.slice > 2000)
                    t.slice /= 2;
                m_tallyTimer->start();
                return;
            }
            (t.countingBefore ? t.before : t.after) = t.counted;
        }
        if (t.countingBefore) {
            t.countingBefore = false;
            t.from = t.anchor;
            t.part = 0;
            t.counted = 0;
            if (t.wantAfter) {
                m_tallyTimer->start();
                return;
            }
        }
        t.running = false;
        const int at = anchorIndex(t.anchor);
        if (at < 0) {
            // The row counted from is no longer held (read on far from it): counted again from
            // the rows held now.
            scheduleTally();
            return;
        }
        applyTally(t.wantBefore ? t.before : std::nullopt, t.wantAfter ? t.after : std::nullopt,
                   at);
    } catch (const DbError &e) {
        t.running = false;
        reportDatabaseError(e.providerErrors());
    }
}

void TPagedDataSet::applyTally(std::optional<qint64> before, std::optional<qint64> after,
                               int anchorIndex)
{
    if (!m_active || m_run.isEmpty())
        return;
    m_settling = true;
    const auto done = qScopeGuard([this] { m_settling = false; });
    bool moved = false;
    m_learned = -1;
    if (before && !m_placeKnown && !m_runFromFirst) {
        // The rows before the run come or go by as many as the guess was off: the rows a grid
        // shows stay where they are. Counted before the anchor, less the rows from the run's
        // first row to it as the database holds them now: rows written among those held
        // after they were read have no record number in the run, and taking them for rows
        // before it would number the run's rows past their place.
        qint64 ahead = *before;
        if (anchorIndex > 0)
            ahead -= countBetween(m_run.at(anchorIndex), m_run.first(), true,
                                  int(m_run.size()) * 2 + m_pageSize);
        const int start = int(std::max<qint64>(0, ahead));
        const int shift = start - m_runStart;
        if (shift > 0) {
            emit rowsAboutToBeInserted(0, shift);
            m_runStart = start;
            m_count += shift;
            if (m_current >= 0)
                m_current += shift;
            emit rowsInserted();
        } else if (shift < 0) {
            emit rowsAboutToBeRemoved(0, -shift);
            m_runStart = start;
            m_count += shift;
            if (m_current >= 0)
                m_current = std::max(0, m_current + shift);
            emit rowsRemoved();
        }
        moved = shift != 0;
        m_placeKnown = true;
    }
    if (after && !m_runToLast) {
        // Counted after the anchor, less the rows from it to the run's last row as the
        // database holds them now: what is left lies past the run, where reading on finds it.
        // (Rows written among the rows held after they were read are not in the run; counted
        // in, they would put the list's end past the last row there is to read.)
        qint64 past = *after;
        if (anchorIndex < m_run.size() - 1)
            past -= countBetween(m_run.at(anchorIndex), m_run.last(), false,
                                 int(m_run.size()) * 2 + m_pageSize);
        const int count = int(std::min<qint64>(qint64(runEnd()) + std::max<qint64>(0, past),
                                               std::numeric_limits<int>::max()));
        if (count > m_count) {
            emit rowsAboutToBeInserted(m_count, count - m_count);
            m_count = count;
            emit rowsInserted();
            moved = true;
        } else if (count < m_count) {
            emit rowsAboutToBeRemoved(count, m_count - count);
            m_count = count;
            if (m_current >= m_count)
                m_current = m_count - 1;
            emit rowsRemoved();
            moved = true;
        }
        m_countKnown = true;
    }
    if (m_runToLast)
        m_countKnown = true;
    // A count that ends a little past the run is checked against the rows there now, and the
    // list's true end announced, before a grid paints again.
    const bool read = readToTheCountsEnd();
    m_settling = false;
    if (moved)
        emit currentChanged(recNo());
    if (read)
        settle();
}
