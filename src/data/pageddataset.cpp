#include "data/pageddataset.h"

#include "base/errorreport.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/statement.h"

#include <QMetaObject>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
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
    : TRowSource(connection, parent)
{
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

void TPagedDataSet::setOrder(const QList<TOrderKey> &keys)
{
    m_order = keys;
}

QString TPagedDataSet::describeSource() const
{
    return u"select "_s + selectList() + u" from "_s + m_from + joinConditions({m_condition});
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

TPagedDataSet::Bound TPagedDataSet::baseCondition() const
{
    return {m_condition, m_params};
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

QList<TPagedDataSet::Row> TPagedDataSet::query(const QString &sql, const QVariantMap &params) const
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
    QList<Row> rows;
    const QSqlRecord record = q.record();
    QList<QSqlField> fields; // read once, not once per value
    for (int i = 0; i < record.count(); ++i)
        fields << record.field(i);
    while (q.next()) {
        Row row;
        row.reserve(fields.size());
        for (int i = 0; i < int(fields.size()); ++i)
            row << normalisedValue(q.value(i), fields.at(i));
        rows << row;
    }
    if (q.lastError().isValid())
        throw m_connection->failure(q.lastError(), sql);
    q.finish();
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

qint64 TPagedDataSet::countWhere(const Bound &extra) const
{
    const QList<Row> rows =
        query(u"select count(*) from "_s + m_from + joinConditions({countCondition(), extra.sql}),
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

void TPagedDataSet::open()
{
    if (m_active)
        close();
    for (const TOrderKey &k : std::as_const(m_order))
        if (fieldIndex(k.field) < 0)
            throwUnknownField(k.field);
    const qint64 count = openingCount();
    emit aboutToReset();
    m_pages.clear();
    m_count = int(count);
    m_active = true;
    m_failed = false;
    m_current = m_count > 0 ? 0 : -1;
    emit opened();
    emit currentChanged(recNo());
}

qint64 TPagedDataSet::openingCount() const
{
    m_countKnown = true;
    if (!m_countOnDemand)
        return countWhere({});
    // The first pages are counted; a list that goes on is counted as far as it is read.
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
        if (!ensureRow(m_count - 1))
            return;
        int serial = 0;
        const int grown =
            int(countAtMost(beyond(*rowAt(m_count - 1), false, &serial), m_pageSize * 5 + 1));
        extendCount(m_count + std::min(grown, m_pageSize * 5), grown <= m_pageSize * 5);
    } catch (const DbError &e) {
        m_failed = true;
        reportDatabaseError(e.providerErrors());
    }
}

int TPagedDataSet::exactCount()
{
    if (m_active && !m_countKnown)
        extendCount(int(countWhere({})), true);
    return recordCount();
}

void TPagedDataSet::extendCount(int count, bool known) const
{
    auto *self = const_cast<TPagedDataSet *>(this);
    // Learnt while a grid reads a row (it may be painting) or while the rows just counted are
    // being announced: the grid hears of it once the current event is over.
    if (m_readingValue || m_extending) {
        m_pendingCount = std::max(m_pendingCount, count);
        m_pendingKnown = m_pendingKnown || known;
        if (!m_growthQueued) {
            m_growthQueued = true;
            QMetaObject::invokeMethod(
                self,
                [self] {
                    self->m_growthQueued = false;
                    const int pending = self->m_pendingCount;
                    const bool pendingKnown = self->m_pendingKnown;
                    self->m_pendingCount = -1;
                    self->m_pendingKnown = false;
                    if (self->m_active)
                        self->extendCount(pending, pendingKnown);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    m_extending = true;
    if (count > m_count) {
        emit self->rowsAboutToBeInserted(m_count, count - m_count);
        m_count = count;
        emit self->rowsInserted();
    }
    if (known)
        m_countKnown = true;
    m_extending = false;
}

void TPagedDataSet::close()
{
    if (!m_active)
        return;
    emit aboutToReset();
    m_active = false;
    m_pages.clear();
    m_count = 0;
    m_current = -1;
    emit closed();
}

void TPagedDataSet::refresh()
{
    if (!m_active)
        return;
    m_refreshQueued = false;
    std::optional<Row> current;
    if (const Row *r = rowAt(m_current))
        current = *r;
    const qint64 count = openingCount();
    emit aboutToReset();
    m_pages.clear();
    m_count = int(count);
    m_failed = false;
    int row = std::min(m_current, m_count - 1);
    if (current) {
        int serial = 0;
        if (countWhere(sameKey(*current, &serial)) > 0) {
            row = positionOf(*current, m_count);
            store(row, {*current});
        }
    }
    m_current = m_count > 0 ? std::max(row, 0) : -1;
    emit opened();
    emit currentChanged(recNo());
}

void TPagedDataSet::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged(recNo());
}

void TPagedDataSet::first()
{
    setCurrent(m_count > 0 ? 0 : -1);
}

void TPagedDataSet::last()
{
    exactCount();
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
    if (!ensureRow(m_current)) {
        if (m_failed)
            throw DbError(m_connection->errors(), describeSource());
        return {};
    }
    return rowAt(m_current)->value(index);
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
    return rowAt(row)->value(column);
}

QVariant TPagedDataSet::fetchValue(int row, int column) const
{
    if (!m_active || row < 0 || row >= m_count)
        return {};
    if (m_failed)
        throw DbError(m_connection->errors(), describeSource());
    if (!ensureRow(row))
        throw m_connection->failure(
            u"The list changed while it was read; open it again.\n%1"_s.arg(describeSource()));
    return rowAt(row)->value(column);
}

const TPagedDataSet::Row *TPagedDataSet::rowAt(int row) const
{
    if (row < 0 || row >= m_count || m_pages.isEmpty())
        return nullptr;
    auto it = m_pages.upperBound(row);
    if (it == m_pages.begin())
        return nullptr;
    --it;
    const int offset = row - it.key();
    return offset < it.value().size() ? &it.value().at(offset) : nullptr;
}

int TPagedDataSet::cachedRows() const
{
    int rows = 0;
    for (const QList<Row> &page : std::as_const(m_pages))
        rows += int(page.size());
    return rows;
}

bool TPagedDataSet::ensureRow(int row) const
{
    if (rowAt(row))
        return true;
    const int near = 2 * m_pageSize;
    for (int attempt = 0; attempt < 8 && !rowAt(row) && !m_refreshQueued; ++attempt) {
        auto after = m_pages.upperBound(row);
        if (after != m_pages.begin()) {
            auto before = std::prev(after);
            const int end = before.key() + int(before.value().size()) - 1;
            if (row - end <= near) {
                const Row last = before.value().last();
                fetchForward(end + 1, &last);
                continue;
            }
        }
        if (after != m_pages.end() && after.key() - row <= near) {
            const Row firstRow = after.value().first();
            fetchBackward(after.key() - 1, &firstRow);
            continue;
        }
        if (m_countKnown && m_count - 1 - row <= near)
            fetchBackward(m_count - 1, nullptr);
        else if (row <= near)
            fetchForward(0, nullptr);
        else
            fetchAt(std::max(0, row - m_pageSize / 2));
    }
    evictFarFrom(row);
    return rowAt(row) != nullptr;
}

void TPagedDataSet::fetchForward(int position, const Row *after) const
{
    int serial = 0;
    QList<Bound> beyondKey{Bound{}}; // from the start of the list
    QList<Row> rows;
    if (after) {
        beyondKey = beyond(*after, false, &serial);
    }
    if (after && !m_keysUnique) {
        // Rows that agree on every key with the last one read, still to come here: the keys
        // cannot tell them apart, so they are counted rather than asked for. Counting the rows
        // before their run is what costs: only a run of more than one needs it.
        int s2 = 0;
        const qint64 same = countWhere(sameKey(*after, &s2));
        if (same > 1) {
            const int held = cachedRunStart(position - 1, *after);
            const qint64 first = held >= 0 ? held : countBeyond(beyond(*after, true, &s2));
            for (qint64 p = position; p <= first + same - 1 && rows.size() < m_pageSize; ++p)
                rows << *after;
        }
    }
    const int wanted = m_pageSize - int(rows.size());
    if (wanted > 0)
        rows += selectBeyond(beyondKey, false, wanted);
    // The rows end where the count says they do, or the list changed meanwhile; where the
    // count is not known yet, reading on is how it becomes known.
    const qint64 end = qint64(position) + rows.size();
    if (!m_countKnown && end >= m_count) {
        store(position, rows);
        extendCount(int(end), rows.size() < m_pageSize);
        return;
    }
    if (end > m_count || (rows.size() < m_pageSize && end != m_count)) {
        inconsistent();
        return;
    }
    store(position, rows);
}

void TPagedDataSet::fetchBackward(int endPosition, const Row *before) const
{
    int serial = 0;
    QList<Bound> beyondKey{Bound{}}; // from the end of the list
    QList<Row> rows;                 // last first
    if (before) {
        beyondKey = beyond(*before, true, &serial);
    }
    if (before && !m_keysUnique) {
        int s2 = 0;
        const qint64 same = countWhere(sameKey(*before, &s2));
        if (same > 1) {
            // The rows of its run before it: all of them but those held from it on.
            const int rest = cachedRunRest(endPosition + 1, *before);
            const qint64 first = rest >= 0 ? qint64(endPosition) + 1 - (same - rest)
                                           : countBeyond(beyond(*before, true, &s2));
            for (qint64 p = endPosition; p >= first && rows.size() < m_pageSize; --p)
                rows << *before;
        }
    }
    const int wanted = m_pageSize - int(rows.size());
    if (wanted > 0)
        rows += selectBeyond(beyondKey, true, wanted);
    std::reverse(rows.begin(), rows.end());
    const qint64 start = qint64(endPosition) - rows.size() + 1;
    if (start < 0 || (rows.size() < m_pageSize && start != 0)) {
        inconsistent();
        return;
    }
    store(int(start), rows);
}

void TPagedDataSet::fetchAt(int position) const
{
    // A jump far from every page read: the one read by position.
    const QList<Row> rows = selectRows({}, false, m_pageSize, position);
    const qint64 end = qint64(position) + rows.size();
    if (!m_countKnown && !rows.isEmpty() && end >= m_count) {
        store(position, rows);
        extendCount(int(end), rows.size() < m_pageSize);
        return;
    }
    if (rows.isEmpty() || end > m_count) {
        inconsistent();
        return;
    }
    store(position, rows);
}

void TPagedDataSet::store(int start, QList<Row> rows) const
{
    if (rows.isEmpty())
        return;
    // Pages that meet or overlap become one run; where they overlap they must agree.
    int runStart = start;
    const int stored = int(rows.size());
    QList<Row> run = std::move(rows);
    auto it = m_pages.upperBound(runStart);
    if (it != m_pages.begin()) {
        auto prev = std::prev(it);
        const int prevEnd = prev.key() + int(prev.value().size());
        if (prevEnd >= runStart) {
            QList<Row> merged = prev.value().mid(0, runStart - prev.key());
            const int overlap = std::min<int>(prevEnd - runStart, int(run.size()));
            for (int i = 0; i < overlap; ++i)
                if (!sameKeyValues(prev.value().at(runStart - prev.key() + i), run.at(i)))
                    inconsistent();
            merged += run;
            if (prevEnd > runStart + run.size())
                merged += prev.value().mid(runStart + int(run.size()) - prev.key());
            runStart = prev.key();
            run = merged;
            m_pages.erase(prev);
        }
    }
    for (it = m_pages.lowerBound(runStart); it != m_pages.end();) {
        const int runEnd = runStart + int(run.size());
        if (it.key() > runEnd)
            break;
        const int overlap = std::min<int>(runEnd - it.key(), int(it.value().size()));
        for (int i = 0; i < overlap; ++i)
            if (!sameKeyValues(run.at(it.key() - runStart + i), it.value().at(i)))
                inconsistent();
        if (it.value().size() > overlap)
            run += it.value().mid(overlap);
        it = m_pages.erase(it);
    }
    // A list read on and on (scrolled or exported from end to end) grows one run; it keeps only
    // the rows nearest to those just read, or memory and every merge would grow with the list.
    const qsizetype keep = std::max(m_maxCached, stored);
    if (run.size() > keep) {
        const qsizetype centre = (start - runStart) + stored / 2;
        const qsizetype from = std::clamp<qsizetype>(centre - keep / 2, 0, run.size() - keep);
        run = run.mid(from, keep);
        runStart += int(from);
    }
    m_pages.insert(runStart, run);
}

void TPagedDataSet::evictFarFrom(int row) const
{
    while (cachedRows() > m_maxCached && m_pages.size() > 1) {
        auto farthest = m_pages.end();
        int distance = -1;
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            const int start = it.key();
            const int end = start + int(it.value().size()) - 1;
            if ((row >= start && row <= end) || (m_current >= start && m_current <= end))
                continue;
            const int d = std::min(std::abs(start - row), std::abs(end - row));
            if (d > distance) {
                distance = d;
                farthest = it;
            }
        }
        if (farthest == m_pages.end())
            break;
        m_pages.erase(farthest);
    }
    // Read from end to end, the pages have met into one run: it keeps the rows around the row
    // asked for (and the current one, while it lies near).
    if (cachedRows() > m_maxCached && m_pages.size() == 1) {
        const auto it = m_pages.begin();
        const int start = it.key();
        const int size = int(it.value().size());
        int from = std::max(start, row - m_maxCached / 2);
        from = std::min(from, start + size - m_maxCached);
        QList<Row> kept = it.value().mid(from - start, m_maxCached);
        m_pages.clear();
        m_pages.insert(from, kept);
    }
}

void TPagedDataSet::inconsistent() const
{
    // Another station changed the list under the pages read: read it afresh once the current
    // event is over (a grid may be painting now).
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    auto *self = const_cast<TPagedDataSet *>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            // A faster count may be what disagrees: from now on the list's own condition counts.
            self->m_countCondition.clear();
            try {
                self->refresh();
            } catch (const DbError &e) {
                self->m_refreshQueued = false;
                reportDatabaseError(e.providerErrors());
            }
        },
        Qt::QueuedConnection);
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

int TPagedDataSet::cachedRunStart(int position, const Row &row) const
{
    for (int p = position; p >= 0; --p) {
        const Row *held = rowAt(p);
        if (!held)
            return -1;
        if (!sameKeyValues(*held, row))
            return p + 1;
    }
    return 0;
}

int TPagedDataSet::cachedRunRest(int position, const Row &row) const
{
    for (int q = position;; ++q) {
        if (q >= m_count)
            return m_countKnown ? q - position : -1;
        const Row *held = rowAt(q);
        if (!held)
            return -1;
        if (!sameKeyValues(*held, row))
            return q - position;
    }
}

int TPagedDataSet::positionOf(const Row &row, int total, bool extend) const
{
    // A count reads every row it counts: near the end, the rows after are fewer.
    const int near = 2 * m_pageSize;
    int serial = 0;
    if (m_countKnown) {
        const qint64 after = countAtMost(beyond(row, false, &serial), near + 1);
        if (after <= near)
            return std::max(0, int(total - 1 - after));
        serial = 0;
    }
    const int position = int(countBeyond(beyond(row, true, &serial)));
    // A row found past the rows counted so far: the list holds at least as many.
    if (extend && !m_countKnown && position >= m_count)
        extendCount(position + 1, false);
    return position;
}

std::optional<TPagedDataSet::Row> TPagedDataSet::readRow(const QVariantMap &key) const
{
    int serial = 0;
    const QList<Row> rows = selectRows(matchKey(key, &serial), false, 1);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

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
    const QList<Row> rows = selectRows({condition, extra}, false, 1);
    if (rows.isEmpty())
        return false;
    const int row = positionOf(rows.first(), m_count);
    if (!rowAt(row))
        store(row, {rows.first()});
    setCurrent(row);
    return true;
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
            if (own.field.compare(key.field, Qt::CaseInsensitive) == 0)
                key.collate = own.collate;
        keys << key;
    }
    std::optional<Row> current;
    if (m_active && recNo() > 0 && ensureRow(m_current))
        current = *rowAt(m_current);
    m_sortKeys = keys;
    m_sort = sortExpression.trimmed();
    if (!m_active)
        return;
    emit aboutToReset();
    m_pages.clear();
    int row = m_current;
    if (current) {
        row = positionOf(*current, m_count);
        store(row, {*current});
    }
    m_current = row;
    emit rowsReordered();
    emit currentChanged(recNo());
}

int TPagedDataSet::cachedPositionOf(const QVariantMap &key) const
{
    QList<QPair<int, QVariant>> wanted;
    for (auto it = key.cbegin(); it != key.cend(); ++it) {
        const int i = fieldIndex(it.key());
        if (i < 0)
            throwUnknownField(it.key());
        wanted << qMakePair(i, it.value());
    }
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        for (qsizetype r = 0; r < it.value().size(); ++r) {
            const Row &row = it.value().at(r);
            if (std::all_of(wanted.cbegin(), wanted.cend(), [&row](const auto &w) {
                    return sameValue(row.value(w.first), w.second);
                }))
                return it.key() + int(r);
        }
    }
    return -1;
}

void TPagedDataSet::insertAt(int row, const Row &values)
{
    emit rowsAboutToBeInserted(row, 1);
    QMap<int, QList<Row>> pages;
    bool placed = false;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        QList<Row> page = it.value();
        int start = it.key();
        if (!placed && row >= start && row <= start + page.size()) {
            page.insert(row - start, values);
            placed = true;
        } else if (start >= row) {
            ++start;
        }
        pages.insert(start, page);
    }
    m_pages = pages;
    if (!placed)
        store(row, {values});
    ++m_count;
    if (m_current >= row)
        ++m_current;
    else if (m_current < 0)
        m_current = row;
    emit rowsInserted();
}

void TPagedDataSet::removeAt(int row)
{
    emit rowsAboutToBeRemoved(row, 1);
    QMap<int, QList<Row>> pages;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        QList<Row> page = it.value();
        int start = it.key();
        if (row >= start && row < start + page.size())
            page.removeAt(row - start);
        else if (start > row)
            --start;
        if (!page.isEmpty())
            pages.insert(start, page);
    }
    m_pages = pages;
    --m_count;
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
    const int position = positionOf(*row, m_count + 1, false);
    if (!m_countKnown && position >= m_count)
        return; // past the rows counted so far: it is read when the list gets there
    insertAt(position, *row);
    emit currentChanged(recNo());
}

void TPagedDataSet::rowRemoved(const QVariantMap &key)
{
    if (!m_active)
        return;
    const int row = cachedPositionOf(key);
    if (row < 0) {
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
    // A row whose keys did not change keeps its place; otherwise it is counted without its
    // old values, which are gone from the table.
    const int now = sameKeyValues(*values, *rowAt(row)) ? row : positionOf(*values, m_count);
    if (now == row) {
        (*const_cast<Row *>(rowAt(row))) = *values;
        emit rowChanged(row);
    } else {
        removeAt(row);
        insertAt(now, *values);
        if (wasCurrent)
            m_current = now;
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
