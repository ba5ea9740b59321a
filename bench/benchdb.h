/*
 * Creates a PostgreSQL database named after the process id, hands out the settings that reach it
 * and drops it on destruction. The settings name the new database only after create() has returned
 * true. Creating and dropping each open a short connection to the server's postgres database.
 */
#pragma once

// What the benchmarks share: a PostgreSQL database of their own on the test server.
#include "data/connection.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace benchdb {

using namespace Qt::StringLiterals;

// A PostgreSQL database of its own for the run, created and dropped on the test server.
class PostgresDatabase
{
public:
    bool create()
    {
        // With no test server configured the name stays empty, so the destructor sends nothing.
        if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST"))
            return false;
        m_settings.backend = Backend::Postgres;
        m_settings.server = qEnvironmentVariable("QUILLON_TEST_PG_HOST");
        m_settings.port = qEnvironmentVariable("QUILLON_TEST_PG_PORT").toInt();
        m_settings.user = qEnvironmentVariable("QUILLON_TEST_PG_USER");
        m_settings.password = qEnvironmentVariable("QUILLON_TEST_PG_PASSWORD");
        m_name = u"quillon_bench_%1"_s.arg(QCoreApplication::applicationPid());
        if (!onServer(u"CREATE DATABASE "_s + m_name))
            return false;
        m_settings.database = m_name;
        return true;
    }
    ~PostgresDatabase()
    {
        // The name is set before CREATE DATABASE runs, so this is also reached after a failed
        // creation; IF EXISTS covers that case.
        if (!m_name.isEmpty())
            onServer(u"DROP DATABASE IF EXISTS "_s + m_name);
    }
    const ConnectionSettings &settings() const { return m_settings; }

private:
    bool onServer(const QString &sql)
    {
        // PostgreSQL refuses to drop the database a session is connected to, hence a copy of the
        // settings pointed elsewhere.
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

    ConnectionSettings m_settings;
    QString m_name;
};

} // namespace benchdb
