#pragma once

#include "data/connection.h"

#include <QString>

// What the benchmark programs share: statements that must not fail, and a PostgreSQL database
// of the run's own on the test server.
namespace benchsupport {

// Runs a statement without parameters; a failure ends the run with the driver's message.
void exec(TConnection *connection, const QString &sql);

// The folder the SQLite files go in: QUILLON_BENCH_DIR, else the working directory (a disk,
// not a memory file system).
QString folderBase();

// A PostgreSQL database of its own for the run, created on the test server named by
// QUILLON_TEST_PG_HOST / PORT / USER (/ PASSWORD) and dropped when the object goes.
class PostgresDatabase
{
public:
    PostgresDatabase() = default;
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase &) = delete;
    PostgresDatabase &operator=(const PostgresDatabase &) = delete;

    // False when no server is configured or the database cannot be made; `suffix` tells the
    // databases of one run apart.
    bool create(const QString &suffix = {});
    const ConnectionSettings &settings() const { return m_settings; }

private:
    bool onServer(const QString &sql);

    ConnectionSettings m_settings;
    QString m_name;
};

} // namespace benchsupport
