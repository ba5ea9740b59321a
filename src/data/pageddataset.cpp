#include "data/pageddataset.h"

#include "base/errorreport.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
QString joinConditions(const QStringList &conditions)
{
    QStringList parts;
    for (const QString &c : conditions)
        if (!c.isEmpty())
            parts << u'(' + c + u')';
    return parts.isEmpty() ? QString() : u" where "_s + parts.join(u"and"_s);
}

// Two values of one column as the drivers hand them over: numbers compare as numbers (a count
// may come as int one time and as qint64 the next), anything else as text.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumericValue(a) && isNumericValue(b))
        return a.toDouble() == b.toDouble() && a.toLongLong() == b.toLongLong();
    return a.toString() == b.toString();
}

} // namespace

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

QString TPagedDataSet::expressionOf(const QString &field) const
{
    const int i = fieldIndex(field);
    return i < 0 ? field : m_columns.at(i).expression;
}

QList<TOrderKey> TPagedDataSet::effectiveOrder() const
{
    QList<TOrderKey> keys = m_sortKeys;
    for (const TOrderKey &k : m_order) {
        const bool seen = std::any_of(keys.cbegin(), keys.cend(), [&k](const TOrderKey &s) {
            return s.field.compare(k.field, Qt::CaseInsensitive) == 0;
        });
        if (!seen)
            keys << k;
    }
    return keys;
}

QString TPagedDataSet::selectList() const
{
    QStringList parts;
    for (const TListColumn &c : m_columns)
        parts << (c.expression.compare(c.field, Qt::CaseInsensitive) == 0
                      ? c.expression
                      : c.expression + u" as "_s + c.field);
    return parts.join(QStringLiteral(","));
}

QString TPagedDataSet::orderBy(bool reversed) const
{
    QStringList terms;
    for (const TOrderKey &k : effectiveOrder())
        terms << m_connection->dialect().orderTerm(expressionOf(k.field) + k.collate,
                                                   k.descending != reversed);
    return u" order by "_s + terms.join(QStringLiteral(","));
}

// Each backend keeps its own place for nulls (the smallest value, or the largest on
// PostgreSQL: Dialect::nullsSortFirst), so its indexes serve the order both ways. Beyond a null,
// towards the nulls' end, there is nothing but other nulls; beyond a value in that direction lie
// the nulls too.
//
// The rows beyond come as parts that follow one another in the direction read: those that share
// the first key and lie beyond on the others, then those beyond on the first key alone, then
// (towards the nulls' end of a column that may hold them) those whose first key is null. Each
// part holds the first key to a plain comparison an index seeks, so a page far down a list of
// half a million rows is read from its key, and a count of the rows before it counts a range,
// not a table, whether or not the column may hold nulls.
QList<TPagedDataSet::Bound> TPagedDataSet::beyond(const Row &row, bool before, int *serial) const
{
    const QList<TOrderKey> keys = effectiveOrder();
    const bool nullsSmallest = m_connection->dialect().nullsSortFirst();
    Bound rest; // beyond on the keys after the first
    for (qsizetype i = keys.size() - 1; i >= 1; --i) {
        const TOrderKey &k = keys.at(i);
        const QString e = expressionOf(k.field) + k.collate;
        const QVariant v = row.value(fieldIndex(k.field));
        const QString p = u"pk%1"_s.arg((*serial)++);
        const bool larger = k.descending == before; // the rows beyond hold larger values
        const bool towardNulls = larger != nullsSmallest;
        QString strict;
        QString equal;
        if (v.isNull()) {
            strict = towardNulls ? u"1=0"_s : QString(e + u" is not null"_s);
            equal = e + u" is null"_s;
        } else {
            rest.params.insert(p, v);
            const QString compared = e + (larger ? u">:"_s : u"<:"_s) + p;
            strict = towardNulls && !k.notNull
                         ? QString(u"("_s + compared + u" or "_s + e + u" is null)"_s)
                         : compared;
            equal = e + u"=:"_s + p;
        }
        rest.sql =
            rest.sql.isEmpty()
                ? strict
                : QString(u"("_s + strict + u")or(("_s + equal + u")and("_s + rest.sql + u"))"_s);
    }

    const TOrderKey &k = keys.first();
    const QString e = expressionOf(k.field) + k.collate;
    const QVariant v = row.value(fieldIndex(k.field));
    const QString p = u"pk%1"_s.arg((*serial)++);
    const bool larger = k.descending == before;
    const bool towardNulls = larger != nullsSmallest;
    QList<Bound> parts;
    if (!rest.sql.isEmpty()) {
        Bound same = rest;
        if (v.isNull()) {
            same.sql = u"("_s + e + u" is null)and("_s + rest.sql + u')';
        } else {
            same.sql = u"("_s + e + u"=:"_s + p + u")and("_s + rest.sql + u')';
            same.params.insert(p, v);
        }
        parts << same;
    }
    if (v.isNull()) {
        if (!towardNulls)
            parts << Bound{e + u" is not null"_s, {}};
    } else {
        parts << Bound{e + (larger ? u">:"_s : u"<:"_s) + p, {{p, v}}};
        if (towardNulls && !k.notNull)
            parts << Bound{e + u" is null"_s, {}};
    }
    return parts;
}

TPagedDataSet::Bound TPagedDataSet::sameKey(const Row &row, int *serial) const
{
    Bound b;
    QStringList parts;
    for (const TOrderKey &k : effectiveOrder()) {
        const QString e = expressionOf(k.field) + k.collate;
        const QVariant v = row.value(fieldIndex(k.field));
        if (v.isNull()) {
            parts << e + u" is null"_s;
        } else {
            const QString p = u"pk%1"_s.arg((*serial)++);
            b.params.insert(p, v);
            parts << e + u"=:"_s + p;
        }
    }
    b.sql = parts.join(u" and "_s);
    return b;
}

TPagedDataSet::Bound TPagedDataSet::matchKey(const QVariantMap &key, int *serial) const
{
    Bound b;
    QStringList parts;
    for (auto it = key.cbegin(); it != key.cend(); ++it) {
        if (fieldIndex(it.key()) < 0)
            throwUnknownField(it.key());
        const QString p = u"pk%1"_s.arg((*serial)++);
        b.params.insert(p, it.value());
        parts << expressionOf(it.key()) + u"=:"_s + p;
    }
    b.sql = parts.join(u" and "_s);
    return b;
}

void TPagedDataSet::readRows(const QString &sql, const QVariantMap &params,
                             const std::function<void(const QSqlQuery &)> &take) const
{
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    runStatement(m_connection, q, sql, [&params](const QString &name, QVariant *value) {
        const auto it = params.constFind(name.toLower());
        if (it == params.cend())
            return false;
        *value = *it;
        return true;
    });
    // Read to the end before anything else runs on the connection.
    while (q.next())
        take(q);
    if (q.lastError().isValid())
        throw m_connection->failure(q.lastError(), sql);
    q.finish();
}

QList<TPagedDataSet::Row> TPagedDataSet::query(const QString &sql, const QVariantMap &params) const
{
    QList<Row> rows;
    QList<QSqlField> fields; // read once, not once per value
    readRows(sql, params, [&](const QSqlQuery &q) {
        if (fields.isEmpty()) {
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i)
                fields << record.field(i);
        }
        Row row;
        row.reserve(fields.size());
        for (int i = 0; i < int(fields.size()); ++i)
            row << normalisedValue(q.value(i), fields.at(i));
        rows << row;
    });
    return rows;
}

QVariantMap TPagedDataSet::paramsWith(const Bound &extra) const
{
    QVariantMap params = m_params;
    for (auto it = extra.params.cbegin(); it != extra.params.cend(); ++it)
        params.insert(it.key().toLower(), it.value());
    return params;
}

QList<TPagedDataSet::Row> TPagedDataSet::selectRows(const Bound &extra, bool reversed, int rows,
                                                    qint64 offset) const
{
    return query(u"select "_s + selectList() + u" from "_s + m_from +
                     joinConditions({m_condition, extra.sql}) + orderBy(reversed) +
                     m_connection->dialect().limitClause(rows, offset),
                 paramsWith(extra));
}

qint64 TPagedDataSet::countWhere(const Bound &extra, bool exact) const
{
    const QList<Row> rows =
        query(u"select count(*) from "_s + m_from +
                  joinConditions({exact ? m_condition : countCondition(), extra.sql}),
              paramsWith(extra));
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

QList<TPagedDataSet::Row> TPagedDataSet::selectBeyond(const QList<Bound> &parts, bool reversed,
                                                      int rows) const
{
    QList<Row> out;
    for (const Bound &part : parts) {
        if (out.size() >= rows)
            break;
        out += selectRows(part, reversed, rows - int(out.size()));
    }
    return out;
}

qint64 TPagedDataSet::countBeyond(const QList<Bound> &parts) const
{
    qint64 total = 0;
    for (const Bound &part : parts)
        total += countWhere(part);
    return total;
}

bool TPagedDataSet::sameKeyValues(const Row &a, const Row &b) const
{
    for (const TOrderKey &k : effectiveOrder()) {
        const int i = fieldIndex(k.field);
        if (!sameValue(a.value(i), b.value(i)))
            return false;
    }
    return true;
}

std::optional<TPagedDataSet::Row> TPagedDataSet::readRow(const QVariantMap &key) const
{
    int serial = 0;
    const QList<Row> rows = selectRows(matchKey(key, &serial), false, 1);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

bool TPagedDataSet::liesAfter(const QVariantMap &key, const Row &pivot) const
{
    int serial = 0;
    Bound b = matchKey(key, &serial);
    QStringList parts;
    for (const Bound &part : beyond(pivot, false, &serial)) {
        parts << u'(' + part.sql + u')';
        for (auto it = part.params.cbegin(); it != part.params.cend(); ++it)
            b.params.insert(it.key(), it.value());
    }
    if (parts.isEmpty())
        return false;
    b.sql = u'(' + b.sql + u")and("_s + parts.join(u"or"_s) + u')';
    return !selectRows(b, false, 1).isEmpty();
}

qint64 TPagedDataSet::countAtMost(const QList<Bound> &parts, int limit) const
{
    qint64 total = 0;
    for (const Bound &extra : parts) {
        if (total >= limit)
            break;
        const QList<Row> rows =
            query(u"select count(*) from (select 1 as one from "_s + m_from +
                      joinConditions({m_condition, extra.sql}) + orderBy(false) +
                      m_connection->dialect().limitClause(int(limit - total)) + u") counted"_s,
                  paramsWith(extra));
        total += rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
    }
    return total;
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
    // Painted: what is still to count is counted once this event is over.
    if (!m_placeKnown || (m_countAfterPaint && !m_countKnown))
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
    // end (or start) is found before a grid paints it.
    const int ahead = std::max(m_pageSize / 2, 10);
    // Placed by a guess that leaves too few rows before the run, the rows before it are read
    // (and announced) before a grid can scroll to record 1 and take another row for the first.
    const auto shortBefore = [this, near] {
        return !m_placeKnown && !m_runFromFirst && m_runStart < near;
    };
    if (held(row)) {
        bool read = false;
        if (!m_runToLast && row >= runEnd() - ahead)
            read = extendForward() || read;
        if (!m_runFromFirst && (row < m_runStart + ahead || shortBefore()))
            read = extendBackward() || read;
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
        if (!m_runFromFirst && (row < m_runStart + ahead || shortBefore()))
            extendBackward();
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
    trimAround(row);
    settle();
    return held(row);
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
        if (learned >= 0)
            count = learnedAll ? std::max(learned, runEnd()) : std::max(count, learned);
        count = std::max(count, runEnd());
    }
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
        m_count = std::max(m_count, runEnd());
    }
    m_learned = -1;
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
        // shows stay where they are.
        const int start = int(std::max<qint64>(0, *before - anchorIndex));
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
        const int count =
            std::max(runEnd(), int(std::min<qint64>(m_runStart + anchorIndex + 1 + *after,
                                                    std::numeric_limits<int>::max())));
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
    m_settling = false;
    if (moved)
        emit currentChanged(recNo());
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
            readAround(row, position);
            markPlaced(exact || m_runFromFirst);
            found = position;
        } else {
            m_run[found - m_runStart] = row;
        }
    }
    const int before = m_runStart;
    settleNow();
    found += m_runStart - before;
    setCurrent(found);
    m_currentRow = row;
    return true;
}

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

// ---------------------------------------------------------------------------------------------
// The whole list, for a file or a print

// Reads every row in the list's order, apart from the rows the grid holds, inside one
// consistent read: the count and every row see the same state. SQLite reads the one statement
// as it goes (other statements may run beside it); elsewhere a result is read to its end
// before anything else runs, so the rows come in large batches held as values side by side:
// fetched from a cursor of the server where the statement binds no value (PostgreSQL), else
// read by key a page after another.
class PagedWholeCursor : public TRowCursor
{
public:
    explicit PagedWholeCursor(const TPagedDataSet &list)
        : m_list(list), m_fields(int(list.m_columns.size()))
    {
        if (!list.m_active)
            return;
        m_consistent.emplace(list.m_connection);
        m_count = list.countWhere({}, true);
        const Dialect &dialect = list.m_connection->dialect();
        const QString select = u"select "_s + list.selectList() + u" from "_s + list.m_from +
                               joinConditions({list.m_condition}) + list.orderBy(false);
        if (dialect.interleavesResults()) {
            // Other statements may run while this one is read (a grid painting): the list is
            // one statement, read as it goes.
            m_stream.emplace(list.m_connection->database());
            m_stream->setForwardOnly(true);
            runStatement(list.m_connection, *m_stream, select,
                         [&list](const QString &name, QVariant *value) {
                             const auto it = list.m_params.constFind(name.toLower());
                             if (it == list.m_params.cend())
                                 return false;
                             *value = *it;
                             return true;
                         });
            const QSqlRecord record = m_stream->record();
            for (int i = 0; i < record.count(); ++i)
                m_streamFields << record.field(i);
            return;
        }
        // Where the backend keeps a cursor open inside the read, a statement of the list's
        // that binds no value is read through one, a batch at a time, without keys to seek.
        static int cursors = 0;
        const QString name = u"quillon_whole_%1"_s.arg(++cursors);
        const QString declare = dialect.declareCursor(name, select);
        if (!declare.isEmpty() && Dialect::placeholders(select).isEmpty() && list.m_keysUnique) {
            list.readRows(declare, {}, [](const QSqlQuery &) {});
            m_cursor = name;
        }
    }

    ~PagedWholeCursor() override
    {
        if (!m_cursor.isEmpty() && m_list.m_connection->connected())
            QSqlQuery(m_list.m_connection->database())
                .exec(m_list.m_connection->dialect().closeCursor(m_cursor));
    }

    qint64 count() const override { return m_count; }

    bool next(QVariantList *row) override
    {
        if (m_stream) {
            if (!m_stream->next()) {
                if (m_stream->lastError().isValid())
                    throw m_list.m_connection->failure(m_stream->lastError(),
                                                       m_list.describeSource());
                m_stream.reset();
                return finished();
            }
            if (row->size() != m_fields)
                row->resize(m_fields);
            for (int i = 0; i < m_fields; ++i) {
                QVariant &value = (*row)[i];
                value = m_stream->value(i);
                normaliseValue(value, m_streamFields.at(i));
            }
            ++m_read;
            return true;
        }
        if (m_next >= m_rows) {
            if (!readPage())
                return finished();
        }
        // The caller's row is filled in place, the values moved over: no list is made per row.
        if (row->size() != m_fields)
            row->resize(m_fields);
        QVariant *to = row->data();
        QVariant *from = m_values.data() + qsizetype(m_next) * m_fields;
        for (int i = 0; i < m_fields; ++i)
            to[i] = std::move(from[i]);
        ++m_next;
        ++m_read;
        return true;
    }

private:
    TPagedDataSet::Row rowOf(int index) const
    {
        return m_values.mid(qsizetype(index) * m_fields, m_fields);
    }

    // Appends the rows of a statement to the page, as many as `wanted` at most.
    void read(const TPagedDataSet::Bound &extra, int wanted)
    {
        QList<QSqlField> fields;
        m_list.readRows(u"select "_s + m_list.selectList() + u" from "_s + m_list.m_from +
                            joinConditions({m_list.m_condition, extra.sql}) +
                            m_list.orderBy(false) +
                            m_list.m_connection->dialect().limitClause(wanted),
                        m_list.paramsWith(extra), [&](const QSqlQuery &q) {
                            if (fields.isEmpty()) {
                                const QSqlRecord record = q.record();
                                for (int i = 0; i < record.count(); ++i)
                                    fields << record.field(i);
                            }
                            for (int i = 0; i < m_fields; ++i) {
                                m_values << q.value(i);
                                normaliseValue(m_values.last(), fields.at(i));
                            }
                            ++m_rows;
                        });
    }

    void readFetched(const QString &fetch)
    {
        QList<QSqlField> fields;
        m_list.readRows(fetch, {}, [&](const QSqlQuery &q) {
            if (fields.isEmpty()) {
                const QSqlRecord record = q.record();
                for (int i = 0; i < record.count(); ++i)
                    fields << record.field(i);
            }
            for (int i = 0; i < m_fields; ++i) {
                m_values << q.value(i);
                normaliseValue(m_values.last(), fields.at(i));
            }
            ++m_rows;
        });
    }

    bool readPage()
    {
        if (m_ended || m_read >= m_count)
            return false;
        // The first page small, so the caller is told soon; then large ones.
        const int page = m_read == 0 ? std::max(m_list.m_pageSize, 2000) : 20000;
        const TPagedDataSet::Row last = m_last;
        m_values.resize(0);
        m_values.reserve(qsizetype(page) * m_fields);
        m_rows = 0;
        m_next = 0;
        if (!m_cursor.isEmpty()) {
            readFetched(m_list.m_connection->dialect().fetchCursor(m_cursor, page));
        } else if (last.isEmpty()) {
            read({}, page);
        } else {
            // Rows the keys cannot tell apart from the last one read: as many as are left of
            // them, counted.
            if (!m_list.m_keysUnique) {
                int serial = 0;
                const qint64 same = m_list.countWhere(m_list.sameKey(last, &serial), true);
                for (qint64 i = m_sameRead; i < same && m_rows < page; ++i) {
                    m_values += last;
                    ++m_rows;
                }
            }
            int serial = 0;
            for (const TPagedDataSet::Bound &part : m_list.beyond(last, false, &serial)) {
                if (m_rows >= page)
                    break;
                read(part, page - m_rows);
            }
        }
        if (m_rows == 0) {
            m_ended = true;
            return false;
        }
        m_last = rowOf(m_rows - 1); // the key the next page is read beyond
        // How many rows at the page's end agree on every key with its last one.
        if (!m_list.m_keysUnique) {
            const TPagedDataSet::Row end = rowOf(m_rows - 1);
            qint64 run = 0;
            for (int i = m_rows - 1; i >= 0 && m_list.sameKeyValues(rowOf(i), end); --i)
                ++run;
            const bool continues =
                !last.isEmpty() && run == m_rows && m_list.sameKeyValues(last, end);
            m_sameRead = continues ? m_sameRead + run : run;
        }
        return true;
    }

    bool finished()
    {
        // Read in one state, the rows are the ones counted.
        if (m_read != m_count)
            throw m_list.m_connection->failure(
                u"The list read %1 rows where it counted %2.\n%3"_s.arg(m_read).arg(m_count).arg(
                    m_list.describeSource()));
        return false;
    }

    const TPagedDataSet &m_list;
    std::optional<ReadTransaction> m_consistent;
    const int m_fields;
    qint64 m_count = 0;
    qint64 m_read = 0;
    QVariantList m_values;     // the page's rows, one after another
    TPagedDataSet::Row m_last; // the last row read
    int m_rows = 0;            // in the page
    int m_next = 0;
    qint64 m_sameRead = 0;
    bool m_ended = false;
    QString m_cursor;                  // the server's cursor the rows are fetched from, if any
    std::optional<QSqlQuery> m_stream; // or the one statement read as it goes
    QList<QSqlField> m_streamFields;
};

std::unique_ptr<TRowCursor> TPagedDataSet::wholeCursor() const
{
    return std::make_unique<PagedWholeCursor>(*this);
}
