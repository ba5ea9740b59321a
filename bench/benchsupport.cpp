#include "benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace bench {

std::unique_ptr<QTemporaryDir> diskFolder()
{
    const QString base = qEnvironmentVariableIsEmpty("QUILLON_BENCH_DIR")
                             ? QDir::currentPath()
                             : qEnvironmentVariable("QUILLON_BENCH_DIR");
    return std::make_unique<QTemporaryDir>(base + u"/quillon-bench-XXXXXX"_s);
}

std::unique_ptr<TConnection> openSqlite(const QString &folder, const QString &database,
                                        const QString &connectionName)
{
    ConnectionSettings sqlite;
    sqlite.database = database;
    sqlite.apppath = folder.endsWith(u'/') ? folder : folder + u'/';
    auto connection = std::make_unique<TConnection>(connectionName);
    if (!connection->open(sqlite)) {
        std::fprintf(stderr, "SQLite: %s\n", qPrintable(connection->errors().join(u' ')));
        return nullptr;
    }
    return connection;
}

PostgresDatabase::~PostgresDatabase()
{
    if (!m_name.isEmpty())
        onServer(u"DROP DATABASE IF EXISTS "_s + m_name + u" WITH (FORCE)"_s);
}

bool PostgresDatabase::create(const QString &suffix)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST"))
        return false;
    m_settings.backend = Backend::Postgres;
    m_settings.server = qEnvironmentVariable("QUILLON_TEST_PG_HOST");
    m_settings.port = qEnvironmentVariable("QUILLON_TEST_PG_PORT").toInt();
    m_settings.user = qEnvironmentVariable("QUILLON_TEST_PG_USER");
    m_settings.password = qEnvironmentVariable("QUILLON_TEST_PG_PASSWORD");
    const QString name =
        u"quillon_bench_%1%2"_s.arg(QCoreApplication::applicationPid()).arg(suffix);
    if (!onServer(u"CREATE DATABASE "_s + name))
        return false;
    m_name = name;
    m_settings.database = name;
    return true;
}

std::unique_ptr<TConnection> PostgresDatabase::open(const QString &connectionName) const
{
    auto connection = std::make_unique<TConnection>(connectionName);
    if (!connection->open(m_settings)) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(connection->errors().join(u' ')));
        return nullptr;
    }
    return connection;
}

bool PostgresDatabase::onServer(const QString &sql) const
{
    ConnectionSettings admin = m_settings;
    admin.database = u"postgres"_s;
    TConnection server(u"benchServer"_s);
    if (!server.open(admin)) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(server.errors().join(u' ')));
        return false;
    }
    QSqlQuery q(server.database());
    const bool ok = q.exec(sql);
    if (!ok)
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(q.lastError().text()));
    return ok;
}

} // namespace bench
