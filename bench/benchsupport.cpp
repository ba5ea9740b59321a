#include "benchsupport.h"

#include "data/dberror.h"
#include "data/schemaloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

QString folderBase()
{
    // A folder on disk (not a memory file system).
    return qEnvironmentVariableIsEmpty("QUILLON_BENCH_DIR")
               ? QDir::currentPath()
               : qEnvironmentVariable("QUILLON_BENCH_DIR");
}

} // namespace

void QuietPrompt::fail(const QString &message)
{
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(message));
    std::abort();
}

void exec(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::abort();
    }
}

Databases::Databases() : m_folder(folderBase() + u"/quillon-bench-XXXXXX"_s) {}

Databases::~Databases()
{
    if (m_sqlite)
        m_sqlite->close();
    if (m_pg)
        m_pg->close();
    m_pg.reset();
    if (!m_pgName.isEmpty())
        onPostgresServer(u"DROP DATABASE IF EXISTS "_s + m_pgName + u" WITH (FORCE)"_s);
}

bool Databases::open()
{
    if (!m_folder.isValid())
        return false;
    m_sqliteSettings.database = u"bench"_s;
    m_sqliteSettings.apppath = m_folder.path() + u'/';
    m_sqlite = std::make_unique<TConnection>(u"benchSqlite"_s);
    if (!m_sqlite->open(m_sqliteSettings)) {
        std::fprintf(stderr, "SQLite: %s\n", qPrintable(m_sqlite->errors().join(u' ')));
        return false;
    }
    try {
        createSchema(m_sqlite.get());
        if (qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST"))
            return true;
        m_pgSettings.backend = Backend::Postgres;
        m_pgSettings.server = qEnvironmentVariable("QUILLON_TEST_PG_HOST");
        m_pgSettings.port = qEnvironmentVariable("QUILLON_TEST_PG_PORT").toInt();
        m_pgSettings.user = qEnvironmentVariable("QUILLON_TEST_PG_USER");
        m_pgSettings.password = qEnvironmentVariable("QUILLON_TEST_PG_PASSWORD");
        const QString name = u"quillon_bench_%1"_s.arg(QCoreApplication::applicationPid());
        if (!onPostgresServer(u"CREATE DATABASE "_s + name))
            return false;
        m_pgName = name;
        m_pgSettings.database = name;
        m_pg = std::make_unique<TConnection>(u"benchPostgres"_s);
        if (!m_pg->open(m_pgSettings)) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(m_pg->errors().join(u' ')));
            return false;
        }
        createSchema(m_pg.get());
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return false;
    }
    return true;
}

void Databases::forEach(const std::function<void(const char *, TConnection *)> &use) const
{
    if (m_sqlite)
        use("sqlite", m_sqlite.get());
    if (m_pg)
        use("postgres", m_pg.get());
}

const ConnectionSettings &Databases::settings(const TConnection *c) const
{
    return c == m_pg.get() ? m_pgSettings : m_sqliteSettings;
}

bool Databases::onPostgresServer(const QString &sql)
{
    ConnectionSettings admin = m_pgSettings;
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
