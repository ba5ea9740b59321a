#include "benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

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
    m_settings.database = m_name;
    return true;
}

PostgresDatabase::~PostgresDatabase()
{
    if (!m_name.isEmpty() && !qEnvironmentVariableIsEmpty("QUILLON_BENCH_KEEP"))
        std::fprintf(stderr, "PostgreSQL database %s kept\n", qPrintable(m_name));
    else if (!m_name.isEmpty())
        onServer(u"DROP DATABASE IF EXISTS "_s + m_name + u" WITH (FORCE)"_s);
}

bool PostgresDatabase::onServer(const QString &sql)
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

std::unique_ptr<QTemporaryDir> benchFolder()
{
    const QString base = qEnvironmentVariableIsEmpty("QUILLON_BENCH_DIR")
                             ? QDir::currentPath()
                             : qEnvironmentVariable("QUILLON_BENCH_DIR");
    auto folder = std::make_unique<QTemporaryDir>(base + u"/quillon-bench-XXXXXX"_s);
    if (!folder->isValid()) {
        std::fprintf(stderr, "no folder for the benchmark under %s\n", qPrintable(base));
        std::exit(1);
    }
    // QUILLON_BENCH_KEEP keeps the databases for a look at their query plans.
    if (!qEnvironmentVariableIsEmpty("QUILLON_BENCH_KEEP")) {
        folder->setAutoRemove(false);
        std::fprintf(stderr, "databases kept in %s\n", qPrintable(folder->path()));
    }
    return folder;
}

void benchExec(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    if (!q.exec(c->translate(sql))) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::abort();
    }
}
