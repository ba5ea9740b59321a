// The run of rows the paged list holds: read ahead and behind by key, a far jump, trimmed
// to its cap, and its record numbers settled when reading finds the list longer or shorter
// than counted.

#include "data/pageddataset.h"

#include "data/transaction.h"

#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The run of rows held

bool TPagedDataSet::ensureRow(int row) const
{
    if (!m_active || row < 0 || row >= m_count)
        return false;
    // While rows that came or went are announced, what is held stays as it is; past the list's
    // end (or before its start) as read there is no row, though the count does not say so yet.
    if (m_settling || (m_runToLast && row >= runEnd()) || (m_runFromFirst && row < m_runStart))
        return held(row);
    const int near = 2 * m_pageSize;
    // Read ahead: a page further once the row is this close to the run's end, so the list's
    // end (or start) is found before a grid paints it, even where the count said the list
    // went further (rows another station removed since): in small pages, a whole page, more
    // than a grid scrolls at once.
    const int ahead = std::max(m_pageSize / 2, std::min(m_pageSize, 50));
    // Placed by a guess, a row asked for near record 1 has the rows before it read until
    // `near` of them are held (their shift is announced once this event is over), so a grid
    // never scrolls to record 1 and takes another row for the first. Rows asked for further
    // down read nothing more behind them than they would with exact record numbers.
    const auto readBeforeGuess = [this, row, near] {
        bool read = false;
        while (!m_placeKnown && !m_runFromFirst && row < near && row - m_runStart < near &&
               extendBackward())
            read = true;
        return read;
    };
    if (held(row)) {
        bool read = false;
        if (!m_runToLast && row >= runEnd() - ahead)
            read = extendForward() || read;
        if (!m_runFromFirst && row < m_runStart + ahead)
            read = extendBackward() || read;
        read = readBeforeGuess() || read;
        read = readToTheCountsEnd() || read;
        if (read) {
            trimAround(row);
            settle();
        }
        return true;
    }
    if (!m_run.isEmpty() && row >= runEnd() && row < runEnd() + near) {
        while (!held(row) && !m_runToLast && extendForward()) {
        }
        if (!m_runToLast && row >= runEnd() - ahead)
            extendForward();
    } else if (!m_run.isEmpty() && row < m_runStart && row >= m_runStart - near) {
        while (!held(row) && !m_runFromFirst && extendBackward()) {
        }
        if (!m_runFromFirst && row < m_runStart + ahead)
            extendBackward();
        readBeforeGuess();
    } else {
        jumpTo(row);
        for (int attempt = 0; attempt < 4 && !held(row); ++attempt) {
            if (row >= runEnd() && !m_runToLast)
                extendForward();
            else if (row < m_runStart && !m_runFromFirst)
                extendBackward();
            else
                break;
        }
    }
    readToTheCountsEnd();
    trimAround(row);
    settle();
    return held(row);
}

bool TPagedDataSet::readToTheCountsEnd() const
{
    // A grid may paint the rows up to the count on its next paint (a screen further, the end
    // key): where they lie within two pages of the run, they are read now. A list that ends
    // before its count is found to while the grid still paints rows the run holds, and the
    // rows that went are announced before it paints where they were. (Further off, a grid
    // that jumps to the end is handed the last page read by key, numbered from the count.)
    const int near = 2 * m_pageSize;
    bool read = false;
    while (!m_run.isEmpty() && !m_runToLast && runEnd() < m_count && m_count - runEnd() <= near &&
           extendForward())
        read = true;
    return read;
}

QList<TPagedDataSet::Row> TPagedDataSet::identicalBeyond(bool before) const
{
    QList<Row> rows;
    if (m_keysUnique || m_run.isEmpty())
        return rows;
    // Rows that agree on every key with the run's edge row: the keys cannot tell them apart,
    // so they are counted rather than asked for. Only a run of more than one needs it.
    const Row edge = before ? m_run.first() : m_run.last();
    int serial = 0;
    const qint64 same = countWhere(sameKey(edge, &serial), true);
    if (same <= 1)
        return rows;
    // How many of them the run holds, and whether it holds the first (last) of them.
    qint64 inRun = 0;
    bool runHoldsItsStart = before ? m_runToLast : m_runFromFirst;
    const qsizetype n = m_run.size();
    for (qsizetype i = 0; i < n; ++i) {
        const Row &r = before ? m_run.at(i) : m_run.at(n - 1 - i);
        if (!sameKeyValues(r, edge)) {
            runHoldsItsStart = true;
            break;
        }
        ++inRun;
    }
    qint64 outside = 0; // of them on the run's other side, not held
    if (!runHoldsItsStart) {
        serial = 0;
        // The rows that lie before them in the list, against the run's record numbers.
        if (before) {
            const qint64 after = countBeyond(beyond(edge, false, &serial));
            outside = std::max<qint64>(0, (m_count - runEnd()) - after);
        } else {
            const qint64 earlier = countBeyond(beyond(edge, true, &serial));
            outside = std::max<qint64>(0, m_runStart - earlier);
        }
    }
    const qint64 wanted = std::min<qint64>(same - inRun - outside, m_pageSize);
    for (qint64 i = 0; i < wanted; ++i)
        rows << edge;
    return rows;
}

bool TPagedDataSet::extendForward() const
{
    if (m_run.isEmpty() || m_runToLast)
        return false;
    QList<Row> rows = identicalBeyond(false);
    const int wanted = m_pageSize - int(rows.size());
    if (wanted > 0) {
        int serial = 0;
        const QList<Row> more = selectBeyond(beyond(m_run.last(), false, &serial), false, wanted);
        if (more.size() < wanted)
            m_runToLast = true;
        rows += more;
    }
    m_run += rows;
    return !rows.isEmpty();
}

bool TPagedDataSet::extendBackward() const
{
    if (m_run.isEmpty() || m_runFromFirst)
        return false;
    QList<Row> rows = identicalBeyond(true); // nearest first
    const int wanted = m_pageSize - int(rows.size());
    if (wanted > 0) {
        int serial = 0;
        const QList<Row> more = selectBeyond(beyond(m_run.first(), true, &serial), true, wanted);
        if (more.size() < wanted)
            m_runFromFirst = true;
        rows += more;
    }
    std::reverse(rows.begin(), rows.end());
    const int added = int(rows.size());
    rows += m_run;
    m_run = std::move(rows);
    m_runStart -= added;
    return added > 0;
}

void TPagedDataSet::dropRun() const
{
    m_run.clear();
    m_runStart = 0;
    m_runFromFirst = m_runToLast = false;
    m_tally.running = false;
    m_countByGuess = false;
}

void TPagedDataSet::readFirstPage() const
{
    m_tally.running = false;
    m_run = selectRows({}, false, m_pageSize);
    m_runStart = 0;
    markPlaced(true);
    m_runFromFirst = true;
    m_runToLast = m_run.size() < m_pageSize;
}

void TPagedDataSet::readLastPage() const
{
    // Its record numbers are as exact as the count they end at.
    m_tally.running = false;
    m_placeKnown = m_placeKnown && m_countKnown;
    QList<Row> rows = selectRows({}, true, m_pageSize);
    std::reverse(rows.begin(), rows.end());
    m_run = std::move(rows);
    m_runStart = m_count - int(m_run.size());
    m_runToLast = true;
    m_runFromFirst = m_run.size() < m_pageSize;
}

void TPagedDataSet::jumpTo(int row) const
{
    const int near = 2 * m_pageSize;
    // Rows placed by a guess: how far off it is is counted now, and the page is read where
    // the guess puts it, so that the rows held and the current row keep one set of record
    // numbers until the true ones are announced (once this event is over).
    std::optional<qint64> offBy;
    if (!m_placeKnown && !m_run.isEmpty()) {
        ReadTransaction consistent(m_connection, ReadTransaction::Need::WhereOffered);
        int serial = 0;
        offBy = countBeyond(beyond(m_run.first(), true, &serial)) - m_runStart;
    }
    dropRun();
    m_learned = -1;
    if (offBy) {
        const qint64 exact = std::max<qint64>(0, row - m_pageSize / 2 + *offBy);
        qint64 from = exact;
        m_run = selectRows({}, false, m_pageSize, from);
        if (m_run.isEmpty()) {
            // The list ends before the row: its last page, placed by its count.
            from = std::max<qint64>(0, countWhere({}) - m_pageSize);
            m_run = selectRows({}, false, m_pageSize, from);
        }
        m_runStart = int(from - *offBy);
        m_runFromFirst = from == 0;
        m_runToLast = m_run.size() < m_pageSize;
        if (m_run.isEmpty())
            return;
        // The count after the paint starts from what is known now.
        Tally &t = m_tally;
        t = Tally{};
        t.running = true;
        t.anchor = t.from = m_run.first();
        t.wantBefore = true;
        t.before = from;
        t.wantAfter = m_countAfterPaint && !m_countKnown && !m_runToLast;
        scheduleTally();
        return;
    }
    if (row < near) {
        readFirstPage();
        return;
    }
    if (m_countKnown && row >= m_count - near) {
        readLastPage();
        return;
    }
    // Far from both ends (a scroll-bar drag): the page there, read by position, which is its
    // exact record number.
    const int position = std::max(0, row - m_pageSize / 2);
    m_run = selectRows({}, false, m_pageSize, position);
    m_runStart = position;
    if (m_run.isEmpty()) {
        // The list is shorter than it was counted: its end is what there is to show.
        if (m_countKnown) {
            readLastPage();
        } else {
            readFirstPage();
        }
        return;
    }
    markPlaced(true);
    m_runToLast = m_run.size() < m_pageSize;
}

void TPagedDataSet::readAround(const Row &row, int position) const
{
    m_learned = -1;
    m_tally.running = false;
    if (!m_keysUnique) {
        // Rows alike in every key cannot be asked for by key: the run starts at the row (the
        // first of those alike) and goes on from it.
        m_run = {row};
        m_runStart = position;
        m_runFromFirst = m_runToLast = false;
        extendForward();
        return;
    }
    int serial = 0;
    const int half = m_pageSize / 2;
    const QList<Row> before = selectBeyond(beyond(row, true, &serial), true, half);
    serial = 0;
    QList<Row> after = selectBeyond(beyond(row, false, &serial), false, m_pageSize);
    m_run.clear();
    for (qsizetype i = before.size() - 1; i >= 0; --i)
        m_run << before.at(i);
    m_run << row;
    m_run += after;
    m_runStart = position - int(before.size());
    m_runFromFirst = before.size() < half;
    m_runToLast = after.size() < m_pageSize;
}

void TPagedDataSet::trimAround(int row) const
{
    // A list read on and on (scrolled from end to end) keeps the rows nearest to those asked
    // for, or memory would grow with the list.
    const int size = int(m_run.size());
    if (size <= m_maxCached)
        return;
    int from = std::clamp(row - m_runStart - m_maxCached / 2, 0, size - m_maxCached);
    if (from > 0) {
        m_run.remove(0, from);
        m_runStart += from;
        m_runFromFirst = false;
    }
    if (m_run.size() > m_maxCached) {
        m_run.remove(m_maxCached, m_run.size() - m_maxCached);
        m_runToLast = false;
    }
}

void TPagedDataSet::settle() const
{
    auto *self = const_cast<TPagedDataSet *>(this);
    // Found while a grid reads a row (it may be painting) or while rows are being announced:
    // the grid hears of it once the current event is over.
    if (m_readingValue || m_settling) {
        if (!m_settleQueued) {
            m_settleQueued = true;
            QMetaObject::invokeMethod(
                self,
                [self] {
                    self->m_settleQueued = false;
                    if (self->m_active)
                        self->settleNow();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    self->settleNow();
}

void TPagedDataSet::settleNow()
{
    if (!m_active)
        return;
    m_settling = true;
    const auto done = qScopeGuard([this] { m_settling = false; });
    // What was counted past the run; counted again while this is announced, it waits for the
    // next settle.
    int learned = m_learned;
    const bool learnedAll = m_learnedAll;
    m_learned = -1;
    bool moved = false;
    // The run holds the list's first row: that is record 1, and the rows counted before it
    // were not there (or more were).
    if (m_runFromFirst && !m_placeKnown)
        markPlaced(true); // the run's first row is record 1: the guess gives way
    // Rows placed by a guess: rows read before record 1 show the guess short by as many.
    if ((m_runFromFirst && m_runStart != 0) || (!m_placeKnown && m_runStart < 0)) {
        const int shift = -m_runStart;
        if (countKnown())
            m_countCondition.clear(); // the count disagrees with the rows: count them as read
        if (shift > 0) {
            emit rowsAboutToBeInserted(0, shift);
            m_runStart = 0;
            m_count += shift;
            if (m_current >= 0)
                m_current += shift;
            emit rowsInserted();
        } else {
            emit rowsAboutToBeRemoved(0, -shift);
            m_runStart = 0;
            m_count += shift;
            if (m_current >= 0)
                m_current = std::max(0, m_current + shift);
            emit rowsRemoved();
        }
        if (learned >= 0)
            learned = std::max(0, learned + shift);
        moved = true;
    }
    int count = m_count;
    if (m_runToLast && !m_run.isEmpty()) {
        count = runEnd();
    } else if (m_run.isEmpty() && m_runFromFirst && m_runToLast) {
        count = 0;
    } else {
        if (m_countByGuess)
            count = runEnd();
        if (learned >= 0)
            count = learnedAll ? std::max(learned, runEnd()) : std::max(count, learned);
        count = std::max(count, runEnd());
    }
    m_countByGuess = false;
    const bool learning = (m_countOnDemand || m_countAfterPaint) && !countKnown();
    if (count != m_count) {
        if (!learning)
            m_countCondition.clear(); // the count disagrees with the rows: count them as read
        if (count > m_count) {
            emit rowsAboutToBeInserted(m_count, count - m_count);
            m_count = count;
            emit rowsInserted();
        } else {
            emit rowsAboutToBeRemoved(count, m_count - count);
            m_count = count;
            if (m_current >= m_count)
                m_current = m_count - 1;
            emit rowsRemoved();
        }
        moved = true;
    }
    if (m_runToLast || (learned >= 0 && learnedAll))
        m_countKnown = true;
    m_settling = false;
    if (moved)
        emit currentChanged(recNo());
}

void TPagedDataSet::normalise()
{
    // As settleNow, inside a reset: the numbers change, nothing is announced.
    if (m_runFromFirst && !m_placeKnown)
        markPlaced(true);
    if ((m_runFromFirst && m_runStart != 0) || (!m_placeKnown && m_runStart < 0)) {
        if (countKnown())
            m_countCondition.clear();
        m_count -= m_runStart;
        m_runStart = 0;
    }
    if (m_runToLast && !m_run.isEmpty()) {
        if (m_count != runEnd() && countKnown())
            m_countCondition.clear();
        m_count = runEnd();
        m_countKnown = true;
    } else if (m_runFromFirst && m_runToLast) {
        m_count = 0;
        m_countKnown = true;
    } else {
        m_count = m_countByGuess ? runEnd() : std::max(m_count, runEnd());
    }
    m_countByGuess = false;
    m_learned = -1;
}
