/*
 * Reads a select's rows on a background thread and hands them to the caller in batches. The
 * constructor starts run(), which opens its own connection, joins the shared snapshot, runs the
 * statement and passes the batches to hand(); take() removes them in order on the caller's side.
 * Both sides share the batch queue, the spent lists and the state under m_mutex, and wait on the
 * one condition variable m_changed. The state goes from Opening to NotOpened or Reading, and from
 * Reading to Done or Failed.
 */
#include "data/snapshotreader.h"

#include "data/statement.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Rows a batch holds, and how many batches wait at most: a few hundred kilobytes of values.
constexpr int batchRows = 4096;
constexpr size_t batchesHeld = 4;

} // namespace

SnapshotReader::SnapshotReader(ConnectionSettings settings, QString snapshot, QString select,
                               QVariantMap params, int fields)
    : m_settings(std::move(settings)), m_snapshot(std::move(snapshot)), m_select(std::move(select)),
      m_params(std::move(params)), m_fields(fields)
{
    m_thread = std::thread([this] { run(); });
}

SnapshotReader::~SnapshotReader()
{
    {
        // Set under the mutex, so that a hand() about to wait cannot miss it; otherwise join()
        // below could wait forever.
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool SnapshotReader::opened()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_state != State::Opening; });
    return m_state != State::NotOpened;
}

bool SnapshotReader::take(QVariantList *values)
{
    std::unique_lock lock(m_mutex);
    // The values read are let go on the reading thread, which made them.
    if (!values->isEmpty())
        m_spent.push_back(std::move(*values));
    values->clear();
    m_changed.wait(lock, [this] {
        return !m_batches.empty() || m_state == State::Failed || m_state == State::Done ||
               m_state == State::NotOpened;
    });
    // A failure is told before the batches still queued, which are then not handed out.
    if (m_state == State::Failed || m_state == State::NotOpened)
        throw DbError(m_errors);
    if (m_batches.empty())
        return false;
    *values = std::move(m_batches.front());
    m_batches.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool SnapshotReader::hand(QVariantList &&batch)
{
    std::unique_lock lock(m_mutex);
    // With four batches queued the thread sleeps here until take() removes one or the destructor
    // stops it.
    m_changed.wait(lock, [this] { return m_stopped || m_batches.size() < batchesHeld; });
    if (m_stopped)
        return false;
    m_batches.push_back(std::move(batch));
    // Swapped out under the lock but freed after it is released, so the caller is not held up
    // while thousands of values are destroyed.
    std::deque<QVariantList> spent;
    spent.swap(m_spent);
    lock.unlock();
    m_changed.notify_all();
    return true; // the spent batches go here
}

void SnapshotReader::run()
{
    const auto end = [this](State state, QStringList errors = {}) {
        {
            const std::lock_guard lock(m_mutex);
            m_state = state;
            m_errors = std::move(errors);
        }
        m_changed.notify_all();
    };
    static std::atomic<int> readers = 0;
    // Opened here because Qt lets a database connection be used only in the thread that made it;
    // the counter keeps the names of concurrent readers apart.
    TConnection connection(u"snapshot-read-%1"_s.arg(++readers));
    if (!connection.open(m_settings)) {
        end(State::NotOpened, connection.errors());
        return;
    }
    end(State::Reading);
    try {
        ReadSnapshot read(&connection, m_snapshot);
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        runStatement(&connection, q, m_select, [this](const QString &name, QVariant *value) {
            const auto it = m_params.constFind(name.toLower());
            if (it == m_params.cend())
                return false;
            *value = *it;
            return true;
        });
        QList<QSqlField> fields;
        QList<bool> numberAsText; // a number the driver hands over as text, made a number
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i) {
            fields << record.field(i);
            const int type = record.field(i).metaType().id();
            numberAsText << (type == QMetaType::Double || type == QMetaType::Float);
        }
        // The caller of take() cuts a batch into rows by m_fields, so a different column count
        // would shift values into the wrong rows.
        if (fields.size() != m_fields)
            throw connection.failure(
                u"The list's statement reads %1 columns where it shows %2."_s.arg(fields.size())
                    .arg(m_fields));
        QVariantList batch;
        batch.reserve(qsizetype(batchRows) * m_fields);
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < m_fields; ++i) {
                batch.append(q.value(i));
                QVariant &value = batch.last();
                if (value.typeId() == QMetaType::ULongLong || numberAsText.at(i))
                    normaliseValue(value, fields.at(i));
            }
            if (++rows == batchRows) {
                if (!hand(std::move(batch)))
                    return;
                batch = QVariantList();
                batch.reserve(qsizetype(batchRows) * m_fields);
                rows = 0;
            }
        }
        // next() returns false after an error as well as after the last row; lastError() tells
        // them apart.
        if (q.lastError().isValid())
            throw connection.failure(q.lastError(), m_select);
        // 10,000 rows make two batches of 4,096 and this last one of 1,808; an empty result hands
        // over nothing.
        if (rows > 0 && !hand(std::move(batch)))
            return;
        end(State::Done);
    } catch (const DbError &e) {
        end(State::Failed, e.providerErrors());
    } catch (const std::exception &e) {
        end(State::Failed, {QString::fromLocal8Bit(e.what())});
    }
}
