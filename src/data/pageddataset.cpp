// The paged list as a window sees it: its source and filter, opening, a refresh, the order
// and a title click, moving the current row, reading fields, locate. How the rows are read by
// key (pagedlistkeys), held (pagedlistcache), counted (pagedlistcount), changed one at a time
// (pagedlistrows) and read whole (pagedlistwhole) lives beside it.

#include "data/pageddataset.h"

#include "base/errorreport.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/pagedlistparts.h"
#include "data/transaction.h"

#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using pagedlist::joinConditions;

TPagedDataSet::TPagedDataSet(TConnection *connection, QObject *parent)
    : TRowSource(connection, parent), m_tallyTimer(new QTimer(this))
{
    m_tallyTimer->setSingleShot(true);
    m_tallyTimer->setInterval(0);
    connect(m_tallyTimer, &QTimer::timeout, this, &TPagedDataSet::tallyStep);
    // A connection opened again after it was lost: the list reads what it shows afresh, once
    // the statement that reopened it is over.
    if (connection)
        connect(
            connection, &TConnection::reopened, this,
            [this] {
                if (!m_active)
                    return;
                try {
                    refresh();
                } catch (const DbError &e) {
                    m_failed = true;
                    reportDatabaseError(e.providerErrors());
                }
            },
            Qt::QueuedConnection);
}

void TPagedDataSet::setSource(const QList<TListColumn> &columns, const QString &from)
{
    m_columns = columns;
    for (TListColumn &c : m_columns)
        if (c.expression.isEmpty())
            c.expression = c.field;
    m_from = from;
}

void TPagedDataSet::setFilter(const QString &condition, const QVariantMap &params,
                              const QString &countCondition)
{
    m_condition = condition;
    m_countCondition = countCondition;
    m_params.clear();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        setParam(it.key(), it.value());
}

void TPagedDataSet::setParam(const QString &name, const QVariant &value)
{
    m_params.insert((name.startsWith(u':') ? name.mid(1) : name).toLower(), value);
}

QString TPagedDataSet::describeSource() const
{
    return u"select "_s + selectList() + u" from "_s + m_from + joinConditions({m_condition});
}

bool TPagedDataSet::isSerialField(int index) const
{
    return index >= 0 && index < m_columns.size() &&
           m_columns.at(index).kind == TListColumn::Serial;
}

// ---------------------------------------------------------------------------------------------
// Opening, counting, the order

void TPagedDataSet::setOrder(const QList<TOrderKey> &keys)
{
    for (const TOrderKey &k : keys)
        if (m_active && fieldIndex(k.field) < 0)
            throwUnknownField(k.field);
    m_order = keys;
    if (!m_active)
        return;
    // The same rows in another order: nothing to count, nothing held stays in place.
    emit aboutToReset();
    dropRun();
    m_learned = -1;
    m_currentRow.reset();
    emit rowsReordered();
    emit currentChanged(recNo());
}

void TPagedDataSet::open(OpenAt at)
{
    if (m_active)
        close();
    for (const TOrderKey &k : std::as_const(m_order))
        if (fieldIndex(k.field) < 0)
            throwUnknownField(k.field);
    m_failed = false;
    {
        // The count and the first screen of rows agree: they are read in one state.
        ReadTransaction consistent(m_connection, ReadTransaction::Need::WhereOffered);
        const qint64 count = openingCount();
        m_run.clear();
        m_count = int(count);
        m_learned = -1;
        m_learnedAll = false;
        if (at == OpenAt::Last && !m_countKnown) {
            if (placesByGuess()) {
                // The last page is read by key at once; the rows before it are counted after
                // the paint, and until then the first pages' count stands for them.
                m_placeKnown = false;
            } else {
                m_count = int(countWhere({}));
                m_countKnown = true;
            }
        }
        if (at == OpenAt::Last)
            readLastPage();
        else
            readFirstPage();
    }
    emit aboutToReset();
    m_active = true;
    m_currentRow.reset();
    normalise();
    m_current = m_count > 0 ? (at == OpenAt::Last ? m_count - 1 : 0) : -1;
    emit opened();
    emit currentChanged(recNo());
}

void TPagedDataSet::close()
{
    if (!m_active)
        return;
    emit aboutToReset();
    m_active = false;
    dropRun();
    m_learned = -1;
    m_count = 0;
    m_current = -1;
    m_currentRow.reset();
    emit closed();
}

void TPagedDataSet::refresh()
{
    if (!m_active)
        return;
    std::optional<Row> current = m_currentRow;
    if (!current && held(m_current))
        current = *rowAt(m_current);
    int row = m_current;
    emit aboutToReset();
    // Whatever fails on the way, the reset is ended, on a list that reads its rows again.
    bool done = false;
    const auto ended = qScopeGuard([this, &done] {
        if (done)
            return;
        dropRun();
        m_current = std::min(m_current, m_count - 1);
        m_currentRow.reset();
        emit opened();
        emit currentChanged(recNo());
    });
    {
        ReadTransaction consistent(m_connection, ReadTransaction::Need::WhereOffered);
        m_failed = false;
        // A list that places rows by a guess keeps its count and the row's record number
        // until counted after the paint; any other counts again.
        const bool guessing = placesByGuess() && current.has_value();
        const qint64 count = guessing ? m_count : openingCount();
        dropRun();
        m_count = int(count);
        m_learned = -1;
        if (guessing)
            m_countKnown = false;
        std::optional<Row> fresh;
        if (current) {
            int serial = 0;
            const QList<Row> rows = selectRows(sameKey(*current, &serial), false, 1);
            if (!rows.isEmpty())
                fresh = rows.first();
        }
        if (fresh) {
            bool exact = true;
            row = placeOf(*fresh, m_count, &exact);
            readAround(*fresh, row);
            markPlaced(exact || m_runFromFirst);
        } else {
            row = std::clamp(row, 0, std::max(0, m_count - 1));
            jumpTo(row);
        }
        // Still listed, the current row keeps its values as read now; otherwise the record
        // number it had is current.
        current = fresh;
    }
    const int before = m_runStart;
    normalise();
    row += m_runStart - before;
    m_current = m_count > 0 ? std::clamp(row, 0, m_count - 1) : -1;
    m_currentRow = current;
    done = true;
    emit opened();
    emit currentChanged(recNo());
}

void TPagedDataSet::setSort(const QString &sortExpression)
{
    QList<TOrderKey> keys;
    const QStringList parts = sortExpression.split(u',', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        TOrderKey key;
        if (words.size() > 1) {
            const QString direction = words.last();
            if (direction.compare(u"DESC"_s, Qt::CaseInsensitive) == 0) {
                key.descending = true;
                words.removeLast();
            } else if (direction.compare(u"ASC"_s, Qt::CaseInsensitive) == 0) {
                words.removeLast();
            }
        }
        key.field = words.join(u' ');
        if (fieldIndex(key.field) < 0)
            throwUnknownField(key.field);
        // A title click on a text column orders it as the list's own order would.
        for (const TOrderKey &own : std::as_const(m_order))
            if (own.field.compare(key.field, Qt::CaseInsensitive) == 0) {
                key.collate = own.collate;
                key.notNull = own.notNull;
            }
        keys << key;
    }
    std::optional<Row> current;
    if (m_active && recNo() > 0) {
        if (m_currentRow)
            current = m_currentRow;
        else if (ensureRow(m_current))
            current = *rowAt(m_current);
    }
    m_sortKeys = keys;
    m_sort = sortExpression.trimmed();
    if (!m_active)
        return;
    // The same rows in another order: the count stays; the current row is found in the new
    // order together with its neighbours.
    int row = m_current;
    emit aboutToReset();
    bool done = false;
    const auto ended = qScopeGuard([this, &done] {
        if (done)
            return;
        dropRun();
        m_currentRow.reset();
        emit rowsReordered();
        emit currentChanged(recNo());
    });
    dropRun();
    m_learned = -1;
    if (current) {
        ReadTransaction consistent(m_connection, ReadTransaction::Need::WhereOffered);
        bool exact = true;
        row = placeOf(*current, m_count, &exact);
        readAround(*current, row);
        markPlaced(exact || m_runFromFirst);
    }
    const int before = m_runStart;
    normalise();
    if (current)
        row += m_runStart - before;
    m_current = m_count > 0 ? std::clamp(row, 0, m_count - 1) : -1;
    m_currentRow = current;
    done = true;
    emit rowsReordered();
    emit currentChanged(recNo());
}

// ---------------------------------------------------------------------------------------------
// Moving through the list

void TPagedDataSet::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    m_currentRow.reset();
    emit currentChanged(recNo());
}

void TPagedDataSet::first()
{
    // Record 1 is the list's first row only once the guess of the rows before the run is gone.
    if (m_active && !m_placeKnown && !m_run.isEmpty()) {
        int serial = 0;
        std::optional<qint64> before;
        {
            ReadTransaction consistent(m_connection, ReadTransaction::Need::WhereOffered);
            before = countBeyond(beyond(m_run.first(), true, &serial));
        }
        m_tally.running = false;
        applyTally(before, std::nullopt, 0);
    }
    if (m_active && m_count > 0 && !(m_runFromFirst && held(0))) {
        jumpTo(0);
        settle();
    }
    setCurrent(m_count > 0 ? 0 : -1);
}

void TPagedDataSet::last()
{
    // A list that places rows by a guess reads its last page by key: the rows before it are
    // counted after the paint.
    if (!placesByGuess())
        exactCount();
    if (m_active && m_count > 0 && !(m_runToLast && held(m_count - 1))) {
        m_tally.running = false;
        m_run.clear();
        readLastPage();
        settle();
    }
    setCurrent(m_count - 1);
}

void TPagedDataSet::next()
{
    if (m_current + 1 >= m_count)
        countFurther(); // the list may go on past the rows counted so far
    if (m_count > 0)
        setCurrent(std::min(m_current + 1, m_count));
}

void TPagedDataSet::prior()
{
    if (m_count > 0)
        setCurrent(std::max(m_current - 1, -1));
}

bool TPagedDataSet::eof() const
{
    return !m_active || m_count == 0 || m_current >= m_count;
}

bool TPagedDataSet::bof() const
{
    return !m_active || m_count == 0 || m_current < 0;
}

int TPagedDataSet::recNo() const
{
    return m_active && m_current >= 0 && m_current < m_count ? m_current + 1 : -1;
}

void TPagedDataSet::setRecNo(int recNo)
{
    if (recNo >= 1 && recNo <= m_count)
        setCurrent(recNo - 1);
}

QString TPagedDataSet::fieldName(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns.at(index).field : QString();
}

int TPagedDataSet::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant TPagedDataSet::field(int index) const
{
    if (recNo() < 1)
        return {};
    if (!m_currentRow) {
        if (!ensureRow(m_current)) {
            if (m_failed)
                throw DbError(m_connection->errors(), describeSource());
            return {};
        }
        // Reading may have found rows that came or went before it: the record moved with them.
        if (recNo() < 1 || !held(m_current))
            return {};
        m_currentRow = *rowAt(m_current);
    }
    return m_currentRow->value(index);
}

QVariant TPagedDataSet::value(int row, int column) const
{
    if (!m_active || row < 0 || row >= m_count || m_failed)
        return {};
    m_readingValue = true;
    const auto done = qScopeGuard([this] { m_readingValue = false; });
    try {
        if (!ensureRow(row))
            return {};
    } catch (const DbError &e) {
        // A grid asks while it paints: the failure is shown once, the rows stay empty until the
        // list is opened again.
        m_failed = true;
        reportDatabaseError(e.providerErrors());
        return {};
    }
    // Painted: what is still to count is counted once this event is over. (A row read while
    // rows that came or went are announced is a model keeping its books, not a paint.)
    if (!m_settling && (!m_placeKnown || (m_countAfterPaint && !m_countKnown)))
        scheduleTally();
    return rowAt(row)->value(column);
}

QVariant TPagedDataSet::fetchValue(int row, int column) const
{
    if (!m_active || row < 0 || row >= m_count)
        return {};
    if (m_failed)
        throw DbError(m_connection->errors(), describeSource());
    // Record numbers stay as they are while a reader goes through them row by row.
    m_readingValue = true;
    const auto done = qScopeGuard([this] { m_readingValue = false; });
    if (!ensureRow(row) || !held(row))
        throw m_connection->failure(
            u"The list changed while it was read; open it again.\n%1"_s.arg(describeSource()));
    return rowAt(row)->value(column);
}

const TPagedDataSet::Row *TPagedDataSet::rowAt(int row) const
{
    return held(row) ? &m_run.at(row - m_runStart) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Locate

bool TPagedDataSet::locate(const QString &name, const QVariant &value, LocateOptions options)
{
    if (fieldIndex(name) < 0)
        throwUnknownField(name);
    const QString e = expressionOf(name);
    if (value.isNull())
        return locateWhere(e + u" is null"_s, {});
    if (options.testFlag(PartialKey)) {
        const QString text = value.toString();
        const QString subject = options.testFlag(CaseInsensitive) ? u"lower("_s + e + u')' : e;
        return locateWhere(
            m_connection->dialect().textOf(subject) + u" like :lv"_s + Dialect::likeEscape(),
            {{u"lv"_s,
              Dialect::prefixPattern(options.testFlag(CaseInsensitive) ? text.toLower() : text)}});
    }
    if (options.testFlag(CaseInsensitive))
        return locateWhere(u"lower("_s + e + u")=lower(:lv)"_s, {{u"lv"_s, value}});
    return locateWhere(e + u"=:lv"_s, {{u"lv"_s, value}});
}

bool TPagedDataSet::locateWhere(const QString &condition, const QVariantMap &extra)
{
    if (!m_active)
        return false;
    int found = -1;
    Row row;
    // A row placed by a guess numbers the list afresh from the rows around it: a grid reads
    // the list again (as after a refresh) rather than keep rows under numbers they lost.
    bool renumbered = false;
    bool done = false;
    const auto ended = qScopeGuard([this, &renumbered, &done] {
        if (!renumbered || done)
            return;
        dropRun();
        m_currentRow.reset();
        emit rowsReordered();
        emit currentChanged(recNo());
    });
    {
        ReadTransaction consistent(m_connection, ReadTransaction::Need::WhereOffered);
        const QList<Row> rows = selectRows({condition, extra}, false, 1);
        if (rows.isEmpty())
            return false;
        row = rows.first();
        // Held already: its record number is where the run has it, nothing to count.
        if (m_keysUnique) {
            for (qsizetype i = 0; i < m_run.size() && found < 0; ++i)
                if (sameKeyValues(m_run.at(i), row))
                    found = m_runStart + int(i);
        }
        if (found < 0) {
            bool exact = true;
            const int position = placeOf(row, m_count, &exact);
            if (!exact) {
                emit aboutToReset();
                renumbered = true;
            }
            readAround(row, position);
            markPlaced(exact || m_runFromFirst);
            found = position;
        } else {
            m_run[found - m_runStart] = row;
        }
    }
    const int before = m_runStart;
    if (renumbered)
        normalise();
    else
        settleNow();
    found += m_runStart - before;
    if (renumbered) {
        m_current = std::clamp(found, 0, std::max(0, m_count - 1));
        m_currentRow = row;
        done = true;
        {
            // Rows read while the reset is announced are not painted yet.
            m_settling = true;
            const auto announced = qScopeGuard([this] { m_settling = false; });
            emit rowsReordered();
        }
        emit currentChanged(recNo());
        return true;
    }
    setCurrent(found);
    m_currentRow = row;
    return true;
}
