#pragma once

#include "data/connection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// What the benchmark programs share: where their databases live and how they are opened.
namespace bench {

// A temporary folder on disk (not a memory file system): under QUILLON_BENCH_DIR, else under
// the working directory. Invalid when it cannot be made.
std::unique_ptr<QTemporaryDir> diskFolder();

// The SQLite database `database` in `folder`, opened under `connectionName`; null, with the
// reason printed, when it cannot be opened.
std::unique_ptr<TConnection> openSqlite(const QString &folder, const QString &database,
                                        const QString &connectionName);

// A PostgreSQL database of the run's own on the test server named by QUILLON_TEST_PG_HOST /
// _PORT / _USER (/ _PASSWORD), created by create() and dropped when the object goes.
class PostgresDatabase
{
public:
    PostgresDatabase() = default;
    PostgresDatabase(const PostgresDatabase &) = delete;
    PostgresDatabase &operator=(const PostgresDatabase &) = delete;
    ~PostgresDatabase();

    // False when no server is configured or the database cannot be made (the reason printed).
    bool create(const QString &suffix = {});
    const ConnectionSettings &settings() const { return m_settings; }
    // A connection to it under `connectionName`; null, with the reason printed, on failure.
    std::unique_ptr<TConnection> open(const QString &connectionName) const;

private:
    bool onServer(const QString &sql) const;

    ConnectionSettings m_settings;
    QString m_name;
};

} // namespace bench
