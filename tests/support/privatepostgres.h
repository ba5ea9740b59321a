#pragma once

#include "data/connection.h"

#include <QString>
#include <QTemporaryDir>

namespace dbtest {

// A PostgreSQL server of the test's own: a fresh cluster in a temporary folder on a free port of
// the loopback, every login trusted. A test stops and starts it under a running station (a
// restart, a network cut) without disturbing the shared test server that other tests use at the
// same time. Stopped and removed when the object goes.
class PrivatePostgres
{
public:
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    // Whether the PostgreSQL programs are installed (initdb, pg_ctl).
    static bool available();

    // Makes the cluster the first time and starts the server; false with errorText().
    bool start();
    // Stops the server: `immediate` as a crash or a power cut would (no shutdown of the
    // sessions), otherwise as an administrator does.
    bool stop(bool immediate = true);
    bool running() const { return m_running; }

    // The maintenance database's settings; a test database is made with TestDatabase on them.
    ConnectionSettings maintenance() const;
    const QString &errorText() const { return m_error; }

private:
    bool run(const QString &program, const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data;
    int m_port = 0;
    bool m_running = false;
    QString m_error;
};

} // namespace dbtest
