// Single rows a write changed: a row inserted, removed or updated placed among the rows the
// paged list holds without reading the list again, and a detail list following its master.

#include "data/pageddataset.h"

#include "data/dialect.h"
#include "data/pagedlistparts.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using pagedlist::sameValue;

// ---------------------------------------------------------------------------------------------
// Single rows a write changed

int TPagedDataSet::cachedPositionOf(const QVariantMap &key) const
{
    QList<QPair<int, QVariant>> wanted;
    for (auto it = key.cbegin(); it != key.cend(); ++it) {
        const int i = fieldIndex(it.key());
        if (i < 0)
            throwUnknownField(it.key());
        wanted << qMakePair(i, it.value());
    }
    for (qsizetype r = 0; r < m_run.size(); ++r) {
        const Row &row = m_run.at(r);
        if (std::all_of(wanted.cbegin(), wanted.cend(),
                        [&row](const auto &w) { return sameValue(row.value(w.first), w.second); }))
            return m_runStart + int(r);
    }
    return -1;
}

void TPagedDataSet::insertAt(int row, const Row &values, bool intoRun)
{
    m_settling = true;
    const auto done = qScopeGuard([this] { m_settling = false; });
    emit rowsAboutToBeInserted(row, 1);
    if (intoRun) {
        if (m_run.isEmpty())
            m_runStart = row;
        m_run.insert(row - m_runStart, values);
    } else if (row <= m_runStart && !m_run.isEmpty()) {
        ++m_runStart;
    }
    ++m_count;
    if (m_current >= row)
        ++m_current;
    else if (m_current < 0)
        m_current = row;
    emit rowsInserted();
}

void TPagedDataSet::removeAt(int row)
{
    m_settling = true;
    const auto done = qScopeGuard([this] { m_settling = false; });
    emit rowsAboutToBeRemoved(row, 1);
    if (held(row))
        m_run.removeAt(row - m_runStart);
    else if (row < m_runStart)
        --m_runStart;
    --m_count;
    if (m_current == row)
        m_currentRow.reset();
    if (m_current > row || m_current >= m_count)
        --m_current;
    emit rowsRemoved();
}

void TPagedDataSet::rowInserted(const QVariantMap &key)
{
    if (!m_active)
        return;
    const std::optional<Row> row = readRow(key);
    if (!row)
        return; // not one of this list's rows
    if (m_run.isEmpty()) {
        bool exact = true;
        const int position = placeOf(*row, m_count + 1, &exact);
        if (!m_countKnown && position >= m_count)
            return; // past the rows counted so far: it is read when the list gets there
        insertAt(position, *row, true);
        markPlaced(exact);
        m_runFromFirst = m_runToLast = false;
        emit currentChanged(recNo());
        return;
    }
    // Its place against the rows held, asked of the server: after the last, before the first,
    // or between two of them.
    int position = -1;
    bool intoRun = true;
    if (liesAfter(key, m_run.last())) {
        if (m_runToLast) {
            position = runEnd();
        } else if (!m_countKnown) {
            return; // past the rows counted so far
        } else {
            position = m_count;
            intoRun = false;
        }
    } else if (!liesAfter(key, m_run.first())) {
        position = m_runStart;
        intoRun = m_runFromFirst;
    } else {
        int low = 1; // the first row held that lies after it is in [low, high]
        int high = int(m_run.size()) - 1;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (liesAfter(key, m_run.at(middle)))
                low = middle + 1;
            else
                high = middle;
        }
        position = m_runStart + low;
    }
    insertAt(position, *row, intoRun);
    emit currentChanged(recNo());
}

void TPagedDataSet::rowRemoved(const QVariantMap &key)
{
    if (!m_active)
        return;
    const int row = cachedPositionOf(key);
    if (row < 0) {
        // Not held: where it was is not known, unless every row is held.
        if (!(m_runFromFirst && m_runToLast))
            refresh();
        return;
    }
    removeAt(row);
    emit currentChanged(recNo());
}

void TPagedDataSet::rowUpdated(const QVariantMap &key)
{
    if (!m_active)
        return;
    const int row = cachedPositionOf(key);
    if (row < 0) {
        if (m_runFromFirst && m_runToLast)
            rowInserted(key); // every row is held: a row that now belongs to the list
        else
            refresh();
        return;
    }
    const bool wasCurrent = row == m_current;
    const std::optional<Row> values = readRow(key);
    if (!values) {
        removeAt(row);
        emit currentChanged(recNo());
        return;
    }
    if (sameKeyValues(*values, *rowAt(row))) {
        // Its keys did not change: it keeps its place.
        m_run[row - m_runStart] = *values;
        if (wasCurrent)
            m_currentRow = *values;
        emit rowChanged(row);
        emit currentChanged(recNo());
        return;
    }
    // It moves: taken out, then put where its new keys place it.
    removeAt(row);
    rowInserted(key);
    if (wasCurrent) {
        const int now = cachedPositionOf(key);
        if (now >= 0) {
            m_current = now;
            m_currentRow = *values;
        }
    }
    emit currentChanged(recNo());
}

void TPagedDataSet::takeMasterValues()
{
    for (const QString &name : Dialect::placeholders(m_condition)) {
        const int i = master()->fieldIndex(name);
        if (i >= 0)
            setParam(name, master()->field(i));
    }
}
