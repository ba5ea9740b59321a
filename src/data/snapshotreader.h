#pragma once

#include "data/connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A statement's rows read on a connection of their own, in a thread of their own, inside the
// snapshot another connection's read shared (Dialect::exportSnapshotStatement): the rows are
// those of that read's state of the database, they come in batches while the caller works
// through the ones before (writes a file, lets its own connection serve a grid), and the
// caller's connection stays free meanwhile. At most a few batches are held; the thread waits
// while they are. The statement binds its values from `params` (lower-case names).
//
//     SnapshotReader rows(connection->settings(), shared, select, params, fields);
//     if (!rows.opened()) ...               // no connection to be had: read another way
//     QVariantList values;
//     while (rows.take(&values))            // throws DbError
//         ...                               // values.size() / fields rows, side by side
class SnapshotReader
{
public:
    SnapshotReader(ConnectionSettings settings, QString snapshot, QString select,
                   QVariantMap params, int fields);
    // Stops reading (what the server still sends is passed over) and waits for the thread.
    ~SnapshotReader();
    SnapshotReader(const SnapshotReader &) = delete;
    SnapshotReader &operator=(const SnapshotReader &) = delete;

    // Waits until the connection is open: false when it could not be opened (nothing was
    // read; the errors say why).
    bool opened();
    const QStringList &openErrors() const { return m_errors; }
    // The next batch of rows, each row's values side by side as the program reads them
    // (normalised); false after the last. Throws DbError when the rows could not be read. The
    // batch *values held before goes back to the reading thread to be let go there: memory
    // freed by another thread than the one that took it slows both down. A caller that keeps
    // values of it copies them (shared), not moves them.
    bool take(QVariantList *values);

private:
    void run();
    // Hands a batch over, waiting while enough are held; false once the reader is stopped.
    bool hand(QVariantList &&batch);

    const ConnectionSettings m_settings;
    const QString m_snapshot;
    const QString m_select;
    const QVariantMap m_params;
    const int m_fields;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QVariantList> m_batches;
    std::deque<QVariantList> m_spent; // taken and gone through, to be let go by the thread
    enum class State
    {
        Opening,
        Reading,
        NotOpened,
        Failed,
        Done
    } m_state = State::Opening;
    QStringList m_errors; // why it was not opened, or failed
    bool m_stopped = false;
    std::thread m_thread;
};
