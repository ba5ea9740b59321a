// The paged list read whole, for a file or a print: every row in its order inside one
// consistent read, apart from the rows the grid holds.

#include "data/pageddataset.h"

#include "data/connection.h"
#include "data/pagedlistparts.h"
#include "data/snapshotreader.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using pagedlist::joinConditions;

// ---------------------------------------------------------------------------------------------
// The whole list, for a file or a print

// Reads every row in the list's order, apart from the rows the grid holds, inside one
// consistent read: the count and every row see the same state. SQLite reads the one statement
// as it goes (other statements may run beside it). PostgreSQL reads it as it goes too, on a
// connection of its own in the read's snapshot, in a thread of its own (SnapshotReader), while
// the window's connection stays free for the grid. Elsewhere, for a short list, and where the
// list cannot be read so (a temporary table of the window's connection, a read that joined a
// write, no other connection to be had), a result is read to its end before anything else
// runs, so the rows come in large batches held as values side by side: fetched from a
// cursor of the server where the statement binds no value (PostgreSQL), else read by key a
// page after another.
class PagedWholeCursor : public TRowCursor
{
    // A list longer than a batch of the cursor is read on a connection of its own; for a
    // shorter one, opening that connection would cost more than it saves.
    static constexpr qint64 readBesideFrom = 20000;

public:
    explicit PagedWholeCursor(const TPagedDataSet &list)
        : m_list(list), m_fields(int(list.m_columns.size()))
    {
        if (!list.m_active)
            return;
        m_consistent.emplace(list.m_connection);
        const Dialect &dialect = list.m_connection->dialect();
        const QString select = u"select "_s + list.selectList() + u" from "_s + list.m_from +
                               joinConditions({list.m_condition}) + list.orderBy(false);
        if (dialect.interleavesResults()) {
            // Other statements may run while this one is read (a grid painting): the list is
            // one statement, read as it goes.
            m_count = list.countWhere({}, true);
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
        m_count = list.countWhere({}, true);
        if (m_count > readBesideFrom && readBeside(select)) {
            if (m_beside->opened())
                return;
            m_beside.reset(); // no other connection to be had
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
            if (m_beside) {
                if (!takeBeside())
                    return finished();
            } else if (!readPage()) {
                return finished();
            }
        }
        // The caller's row is filled in place, the values moved over: no list is made per row.
        if (row->size() != m_fields)
            row->resize(m_fields);
        QVariant *to = row->data();
        QVariant *from = m_values.data() + qsizetype(m_next) * m_fields;
        if (m_beside) {
            // Shared, not moved: the reading thread lets the batch go, as it made it.
            for (int i = 0; i < m_fields; ++i)
                to[i] = from[i];
        } else {
            for (int i = 0; i < m_fields; ++i)
                to[i] = std::move(from[i]);
        }
        ++m_next;
        ++m_read;
        return true;
    }

private:
    // Where the backend shares a read's snapshot with another connection, the list's statement
    // is read on a connection of its own in the snapshot of this read, in a thread of its own.
    // False (nothing begun) where the list reads a temporary table of the window's connection
    // or the read joined a write, whose rows another connection cannot see.
    bool readBeside(const QString &select)
    {
        TConnection *connection = m_list.m_connection;
        const QString exportSnapshot = connection->dialect().exportSnapshotStatement();
        if (exportSnapshot.isEmpty() || !ReadTransaction::reading(connection) ||
            connection->dialect().translate(select).contains(u'#'))
            return false;
        QSqlQuery q(connection->database());
        if (!q.exec(exportSnapshot) || !q.next())
            throw connection->failure(q.lastError(), exportSnapshot);
        m_beside = std::make_unique<SnapshotReader>(connection->settings(), q.value(0).toString(),
                                                    select, m_list.m_params, m_fields);
        return true;
    }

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

    bool takeBeside()
    {
        try {
            if (!m_beside->take(&m_values)) {
                m_beside.reset();
                return false;
            }
        } catch (const DbError &e) {
            m_list.m_connection->setErrors(e.providerErrors());
            throw DbError(e.providerErrors(), m_list.describeSource());
        }
        m_rows = int(m_values.size() / m_fields);
        m_next = 0;
        return m_rows > 0;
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
    std::unique_ptr<SnapshotReader> m_beside; // the rows read on another connection, if so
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
