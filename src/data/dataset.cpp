/*
 * Runs SQL on a connection and keeps the whole result in memory, with a cursor, sorting and
 * searching over it. Rows stay in m_readRows in the order they were read; m_order lists their
 * indexes in display order, and m_current is a position in m_order. open and openRows both end in
 * takeRows, which resolves the sort, swaps the rows in and emits the signals, while setSort
 * rebuilds only m_order. TCommand runs statements for their effect and returns the count of
 * affected rows.
 */
#include "data/dataset.h"

#include "data/collation.h"

#include "base/errorreport.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/statement.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isInteger(const QVariant &v)
{
    return isNumericValue(v) && v.typeId() != QMetaType::Float && v.typeId() != QMetaType::Double;
}

// Numbers compare as numbers, date-times as date-times, anything else as text; a null sorts
// before every value.
int compareValues(const QVariant &a, const QVariant &b, const QCollator &collator)
{
    const bool aNull = a.isNull(), bNull = b.isNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (isNumericValue(a) && isNumericValue(b)) {
        // Whole numbers are compared as 64-bit integers, because a double cannot tell
        // 9007199254740992 from 9007199254740993.
        if (isInteger(a) && isInteger(b)) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A number goes before any other kind of value. Comparing mixed pairs as text could form a
    // cycle (9 before 10 as numbers, but "10" before "5a" before "9" as text), and a sort needs a
    // consistent order.
    if (isNumericValue(a) != isNumericValue(b))
        return isNumericValue(a) ? -1 : 1;
    const auto isTime = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
    };
    // A plain date converts to midnight, so it sorts before any later time of the same day.
    if (isTime(a) && isTime(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return collator.compare(a.toString(), b.toString());
}

QCollator textCollator()
{
    return nameCollator();
}

} // namespace

TDataSet::TDataSet(TConnection *connection, QObject *parent) : TRowSource(connection, parent) {}

void TDataSet::setSQL(const QString &sql)
{
    m_sql = sql;
    // Serial fields belong to the statement and go with it; parameters, sort and rows already read
    // are kept.
    m_serialFields.clear();
}

void TDataSet::setParam(const QString &name, const QVariant &value)
{
    // Stored without the colon and in lower case, so ":Code" and "code" name the same parameter
    // and the later value replaces the earlier.
    QString key = name.startsWith(u':') ? name.mid(1) : name;
    m_params.insert(key.toLower(), value);
}

void TDataSet::clearParams()
{
    m_params.clear();
}

void TDataSet::open()
{
    // The old result goes first, so a statement that fails leaves the dataset closed instead of
    // showing stale rows.
    if (m_active)
        close();
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    runStatement(m_connection, q, m_sql, [this](const QString &name, QVariant *value) {
        // A field of an active master takes precedence over a parameter of the same name set with
        // setParam, even when the field's value is null.
        if (master() && master()->active()) {
            const int index = master()->fieldIndex(name);
            if (index >= 0) {
                *value = master()->field(index);
                return true;
            }
        }
        const auto it = m_params.constFind(name.toLower());
        if (it == m_params.cend())
            return false;
        *value = *it;
        return true;
    });

    // The whole result is read now and the statement finished: SQL Server through ODBC
    // allows one active result per connection.
    const QSqlRecord record = q.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << normalisedValue(q.value(i), record.field(i));
        rows << row;
    }
    // next() also returns false when a fetch fails; without this check a result cut off halfway
    // would pass as complete.
    if (q.lastError().isValid())
        throw m_connection->failure(q.lastError(), m_sql);
    q.finish();
    takeRows(names, std::move(rows));
}

void TDataSet::openRows(const QStringList &fieldNames, QList<QVariantList> rows)
{
    if (m_active)
        close();
    takeRows(fieldNames, std::move(rows));
}

void TDataSet::takeRows(const QStringList &names, QList<QVariantList> rows)
{
    // Sort fields are looked up in m_fieldNames, so the new names go in before the sort is
    // resolved. If a sort field is missing, the old names return and the exception leaves before
    // any signal is sent or row replaced.
    const QStringList previousNames = m_fieldNames;
    m_fieldNames = names; // the sort names fields of this result
    QList<SortKey> keys;
    try {
        keys = sortKeys();
    } catch (const DbError &) {
        m_fieldNames = previousNames;
        throw;
    }
    emit aboutToReset();
    m_readRows = std::move(rows);
    m_active = true;
    applySort(keys);
    m_current = m_order.isEmpty() ? -1 : 0;
    emit opened();
    emit currentChanged(recNo());
}

void TDataSet::close()
{
    if (!m_active)
        return;
    // Listeners are told while the rows can still be read. The SQL, parameters and sort survive,
    // so open() can run the same statement again.
    emit aboutToReset();
    m_active = false;
    m_fieldNames.clear();
    m_readRows.clear();
    m_order.clear();
    m_current = -1;
    emit closed();
}

int TDataSet::recordCount() const
{
    return m_active ? int(m_order.size()) : 0;
}

// Does no range check: callers pass -1 (before the first row) up to the row count (past the last).
// Nothing is emitted when the position stays the same.
void TDataSet::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged(recNo());
}

void TDataSet::first()
{
    setCurrent(m_order.isEmpty() ? -1 : 0);
}

void TDataSet::last()
{
    setCurrent(int(m_order.size()) - 1);
}

void TDataSet::next()
{
    if (m_order.isEmpty())
        return;
    // The cursor may stop one past the last row, which is what makes eof() true: with 3 rows it
    // goes 0, 1, 2, 3 and then stays at 3.
    setCurrent(std::min(m_current + 1, int(m_order.size())));
}

void TDataSet::prior()
{
    if (m_order.isEmpty())
        return;
    // The mirror of next(): -1 lies before the first row and makes bof() true.
    setCurrent(std::max(m_current - 1, -1));
}

bool TDataSet::eof() const
{
    return !m_active || m_order.isEmpty() || m_current >= m_order.size();
}

bool TDataSet::bof() const
{
    return !m_active || m_order.isEmpty() || m_current < 0;
}

int TDataSet::recNo() const
{
    return m_active && hasRow() ? m_current + 1 : -1;
}

void TDataSet::setRecNo(int recNo)
{
    // Record numbers start at 1; a number outside the rows is ignored and the cursor stays where
    // it is.
    if (recNo >= 1 && recNo <= m_order.size())
        setCurrent(recNo - 1);
}

int TDataSet::fieldCount() const
{
    return int(m_fieldNames.size());
}

QString TDataSet::fieldName(int index) const
{
    // An index out of range, such as the -1 of a failed fieldIndex, gives an empty name.
    return m_fieldNames.value(index);
}

int TDataSet::fieldIndex(const QString &name) const
{
    // Where a result has the same field name twice, the first column is found.
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TDataSet::isSerialField(int index) const
{
    const QString name = fieldName(index);
    return !name.isEmpty() && m_serialFields.contains(name, Qt::CaseInsensitive);
}

QVariant TDataSet::field(int index) const
{
    if (!hasRow())
        return {};
    // The cursor goes through m_order: with m_order 2, 0, 1 and m_current 0, the third row read is
    // returned. An unknown column gives an invalid value.
    return m_readRows.at(m_order.at(m_current)).value(index);
}

QVariant TDataSet::value(int row, int column) const
{
    if (row < 0 || row >= m_order.size())
        return {};
    return m_readRows.at(m_order.at(row)).value(column);
}

// Searches in display order from the first row, wherever the cursor stands, and moves to the first
// match. Without a match the cursor does not move.
bool TDataSet::locate(const QString &name, const QVariant &value, LocateOptions options)
{
    const int column = fieldIndex(name);
    if (column < 0)
        throwUnknownField(name);
    const Qt::CaseSensitivity cs =
        options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Either option, or a text to look for, makes the comparison textual: the number 12 with
    // PartialKey also finds 125.
    const bool asText = options.testFlag(PartialKey) || options.testFlag(CaseInsensitive) ||
                        value.typeId() == QMetaType::QString;
    const QString wanted = value.toString();
    const QCollator collator = textCollator();
    for (int row = 0; row < m_order.size(); ++row) {
        const QVariant v = this->value(row, column);
        bool match;
        // Null matches only null. Read as text it would be empty, and every value starts with an
        // empty text.
        if (value.isNull() || v.isNull())
            match = value.isNull() && v.isNull();
        else if (options.testFlag(PartialKey))
            match = v.toString().startsWith(wanted, cs);
        else if (asText)
            match = v.toString().compare(wanted, cs) == 0;
        else
            match = compareValues(v, value, collator) == 0;
        if (match) {
            setCurrent(row);
            return true;
        }
    }
    return false;
}

void TDataSet::setSort(const QString &sortExpression)
{
    const QString previous = m_sort;
    m_sort = sortExpression.trimmed();
    // On a closed dataset the expression is only stored; its fields are checked when rows are next
    // taken.
    if (!m_active)
        return;
    QList<SortKey> keys;
    try {
        keys = sortKeys();
    } catch (const DbError &) {
        m_sort = previous;
        throw;
    }
    // Remembered as an index into m_readRows, which sorting does not change, since positions in
    // m_order mean other rows afterwards.
    const int currentRead = hasRow() ? m_order.at(m_current) : -1;
    emit aboutToReset();
    applySort(keys);
    emit rowsReordered();
    // The same record stays current in its new place.
    const int row = currentRead < 0 ? m_current : int(m_order.indexOf(currentRead));
    if (row != m_current) {
        m_current = row;
        emit currentChanged(recNo());
    }
}

// Turns the sort text into column numbers, most significant first: "[Name] desc, Code" gives the
// Name column descending, then Code ascending. An unknown field throws.
QList<TDataSet::SortKey> TDataSet::sortKeys() const
{
    QList<SortKey> keys;
    const QStringList parts = m_sort.split(u',', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool descending = false;
        if (words.size() > 1) {
            // The last word counts as a direction only if it is ASC or DESC; otherwise it is put
            // back, so "First Name" stays one field name of two words.
            const QString direction = words.takeLast();
            if (direction.compare(u"DESC"_s, Qt::CaseInsensitive) == 0)
                descending = true;
            else if (direction.compare(u"ASC"_s, Qt::CaseInsensitive) != 0)
                words << direction;
        }
        QString name = words.join(u' ');
        if ((name.startsWith(u'[') && name.endsWith(u']')) ||
            (name.startsWith(u'"') && name.endsWith(u'"')))
            name = name.mid(1, name.size() - 2);
        const int column = fieldIndex(name);
        if (column < 0)
            throw m_connection->failure(
                u"The sort field \"%1\" is not part of the result."_s.arg(name));
        keys << SortKey{column, descending};
    }
    return keys;
}

void TDataSet::applySort(const QList<SortKey> &keys)
{
    // Each sort starts again from the order read, so rows with equal keys keep that order and an
    // empty sort restores it.
    m_order.clear();
    for (int i = 0; i < m_readRows.size(); ++i)
        m_order << i;
    if (keys.isEmpty())
        return;
    const QCollator collator = textCollator();
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (const SortKey &key : keys) {
            const int c = compareValues(m_readRows.at(a).value(key.column),
                                        m_readRows.at(b).value(key.column), collator);
            // DESC reverses the whole comparison, so nulls, first when ascending, come last.
            if (c != 0)
                return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

TCommand::TCommand(TConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{}

int TCommand::execute(const QString &sql, const QVariantMap &params)
{
    // Keys are brought to the form the look-up below uses: no colon, lower case.
    QVariantMap lower;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        lower.insert((it.key().startsWith(u':') ? it.key().mid(1) : it.key()).toLower(),
                     it.value());
    QSqlQuery q(m_connection->database());
    runStatement(m_connection, q, sql, [&lower](const QString &name, QVariant *value) {
        const auto it = lower.constFind(name.toLower());
        if (it == lower.cend())
            return false;
        *value = *it;
        return true;
    });
    // Read before finish(), after which the query is inactive and would report -1.
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

// Sends the text in one step without binding parameters. It does not go through runStatement, so
// opening a lost connection, translating the dialect and turning an error into an exception happen
// here; a failed statement is not run again.
int TCommand::executeDirect(const QString &sql)
{
    m_connection->ensureOpen();
    QSqlQuery q(m_connection->database());
    if (!q.exec(m_connection->translate(sql)))
        throw m_connection->failure(q.lastError(), sql);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}
