#pragma once

#include "data/connection.h"
#include "data/dberror.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtTest>

#include <memory>
#include <optional>

struct current;

namespace dbtest {

// The backends every database test runs on: "sqlite" and "postgres". A PostgreSQL row is
// skipped with its reason by QUILLON_CREATE_TEST_DB / CREATE_STATION when no server is set up
// (QUILLON_TEST_PG_HOST), so a run without a server says what it left out.
QStringList backends();
bool postgresConfigured();

// The test server's settings for one of its databases, and one statement run on its
// maintenance database (false with the error text).
ConnectionSettings postgresServer(const QString &database);
bool onServer(const QString &statement, QString *error);
// The same on another server's maintenance database (a test's private server).
bool onServer(const ConnectionSettings &maintenance, const QString &statement, QString *error);

// For a _data() function: the column "backend" with a row "sqlite" and a row "postgres"
// (the latter is skipped with its reason by QUILLON_CREATE_TEST_DB when no server is set up).
void addBackendColumn();

// One fresh database per test. SQLite: a file in a temporary folder; PostgreSQL: a database
// of its own on the test server, dropped afterwards. The data module (created when there is
// none) has its MainConnection opened on it, and cur.apppath points at the temporary folder,
// which also holds a "Config.ini" and a "Database.ini" that lead openConnection() to the same
// database, and the error window's "EErrorList.txt"/"FErrorList.txt" from install/. cur is
// restored when the object goes.
class TestDatabase
{
public:
    enum Content
    {
        Empty,  // no tables
        Schema, // every table, no rows
        Demo    // the tables and the demo installation; cur.companycode etc. from paramdb
    };

    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // False with errorText() when the database cannot be made.
    bool create(const QString &backend, Content content = Schema);
    // A PostgreSQL database is made on this server (its maintenance database's settings)
    // rather than on the shared test server.
    void useServer(const ConnectionSettings &maintenance) { m_server = maintenance; }

    const ConnectionSettings &settings() const { return m_settings; }
    TConnection *connection() const; // DataMod->MainConnection
    QString folder() const;          // the program folder, ending with "/"
    const QString &errorText() const { return m_error; }

    // Another station's connection to the same database; null (and errorText()) on failure.
    std::unique_ptr<TConnection>
    openSecondConnection(const QString &name = QStringLiteral("Second"));

private:
    void drop();

    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    QString m_pgDatabase; // set while a PostgreSQL test database exists
    std::optional<ConnectionSettings> m_server;
    QString m_error;
    std::unique_ptr<current> m_savedCur;
};

// Makes the database refuse one statement with `message`: a trigger on `table` for `event`
// (INSERT, UPDATE, DELETE) that fires when `condition` holds for the row (SQLite and
// PostgreSQL). Throws DbError.
void installFault(TConnection *connection, const QString &table, const QString &event,
                  const QString &condition, QString message = QStringLiteral("forced failure"));
void removeFault(TConnection *connection, const QString &table);

// The first field of the first row a query reads (null when it reads none). Throws DbError.
QVariant scalar(TConnection *connection, const QString &sql, const QVariantMap &params = {});

// The provider errors and the step of a DbError, for a failure message.
QString describe(const DbError &error);

} // namespace dbtest

// Creates the test database or fails the test with the reason; skips a PostgreSQL row when
// no test server is configured.
#define QUILLON_CREATE_TEST_DB(db, backend, content)                                               \
    do {                                                                                           \
        if ((backend) == QLatin1String("postgres") && !dbtest::postgresConfigured())               \
            QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");     \
        if (!(db).create((backend), (content)))                                                    \
            QFAIL(qPrintable((db).errorText()));                                                   \
    } while (false)

// Runs a statement that may throw DbError; a throw fails the test with the driver's errors.
#define QVERIFY_SQL(statement)                                                                     \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const DbError &dbError_) {                                                        \
            QFAIL(qPrintable(dbtest::describe(dbError_)));                                         \
        }                                                                                          \
    } while (false)
