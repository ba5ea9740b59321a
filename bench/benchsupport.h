#pragma once

#include "data/connection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// What the benchmark programs share: a PostgreSQL database of the run's own on the test server
// and statements that must not fail.

// A PostgreSQL database of its own for the run, created on the test server named by
// QUILLON_TEST_PG_HOST / _PORT / _USER (/ _PASSWORD) and dropped at the end (unless
// QUILLON_BENCH_KEEP is set).
class PostgresDatabase
{
public:
    PostgresDatabase() = default;
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase &) = delete;
    PostgresDatabase &operator=(const PostgresDatabase &) = delete;

    // False when no test server is named or the database cannot be made.
    bool create(const QString &suffix = {});
    const ConnectionSettings &settings() const { return m_settings; }

private:
    bool onServer(const QString &sql);

    ConnectionSettings m_settings;
    QString m_name;
};

// A fresh folder on disk (not a memory file system) for the run's SQLite files, under
// QUILLON_BENCH_DIR or the working directory; removed at the end unless QUILLON_BENCH_KEEP is
// set.
std::unique_ptr<QTemporaryDir> benchFolder();

// Runs a statement that a benchmark's setting up needs; a failure ends the run.
void benchExec(TConnection *connection, const QString &sql);
