#pragma once

#include "base/userprompt.h"
#include "data/connection.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// What the benchmark programs share: a prompt that fails the run on any unexpected message,
// statements run as they stand, and the databases of a run (SQLite on a file on disk, and
// PostgreSQL when QUILLON_TEST_PG_HOST/PORT/USER(/PASSWORD) are set).
namespace bench {

// Answers every question with `yes`; a refusal, notice or failed statement is a fault of the
// run and ends it.
class QuietPrompt : public UserPrompt
{
public:
    explicit QuietPrompt(bool yes = false) : m_yes(yes) {}
    bool ask(const QString &) override { return m_yes; }
    void error(const QString &message) override { fail(message); }
    void notice(const QString &message) override { fail(message); }
    void databaseError(const QStringList &errors) override { fail(errors.join(u' ')); }

private:
    [[noreturn]] static void fail(const QString &message);
    bool m_yes;
};

// Runs a statement as it stands; a failure ends the run.
void exec(TConnection *c, const QString &sql);

// The databases of one run, each with the schema: SQLite on a file in a temporary folder under
// QUILLON_BENCH_DIR (else the working directory), and a PostgreSQL database of its own on the
// test server when one is configured, dropped at the end.
class Databases
{
public:
    Databases();
    ~Databases();
    Databases(const Databases &) = delete;
    Databases &operator=(const Databases &) = delete;

    // False (with the reason printed) when a configured database cannot be set up.
    bool open();
    // Calls `use` with the name and connection of each database.
    void forEach(const std::function<void(const char *backend, TConnection *)> &use) const;
    // The settings each was opened with.
    const ConnectionSettings &settings(const TConnection *c) const;

private:
    bool onPostgresServer(const QString &sql);

    QTemporaryDir m_folder;
    ConnectionSettings m_sqliteSettings;
    ConnectionSettings m_pgSettings;
    QString m_pgName;
    std::unique_ptr<TConnection> m_sqlite;
    std::unique_ptr<TConnection> m_pg;
};

} // namespace bench
