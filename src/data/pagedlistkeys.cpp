// Key paging and page reads of the paged list: the SQL of its columns and order, the rows
// before or after a row as conditions on its keys, and the statements that read or count
// the rows beyond a key.

#include "data/pageddataset.h"

#include "data/connection.h"
#include "data/pagedlistparts.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using pagedlist::joinConditions;
using pagedlist::sameValue;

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

qint64 TPagedDataSet::countBetween(const Row &from, const Row &to, bool before, int limit) const
{
    int serial = 0;
    const QList<Bound> after = beyond(from, before, &serial);
    // Not beyond `to`: `to` itself or a row on this side of it.
    Bound upTo = sameKey(to, &serial);
    QStringList sides{u'(' + upTo.sql + u')'};
    for (const Bound &part : beyond(to, !before, &serial)) {
        sides << u'(' + part.sql + u')';
        for (auto it = part.params.cbegin(); it != part.params.cend(); ++it)
            upTo.params.insert(it.key(), it.value());
    }
    QList<Bound> parts;
    for (Bound part : after) {
        part.sql = u'(' + part.sql + u")and("_s + sides.join(u"or"_s) + u')';
        for (auto it = upTo.params.cbegin(); it != upTo.params.cend(); ++it)
            part.params.insert(it.key(), it.value());
        parts << part;
    }
    return countAtMost(parts, limit);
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
