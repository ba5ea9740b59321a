/*
 * Makes and removes the databases that tests run on, and points the process-wide DataMod and cur
 * at them. create() first drops what an earlier call made, then chooses a name, writes the
 * settings files, opens the main connection and fills in tables and demo rows as asked. Its
 * failures come back as false with a text kept in m_error, whereas scalar(), installFault() and
 * removeFault() let DbError through to the caller. Because DataMod and cur are shared by the whole
 * process, two TestDatabase objects cannot be in use side by side.
 */
#include "support/dbfixture.h"
#include "support/sqlserverstatements.h"

#include "base/datau.h"
#include "base/strtools.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/schemaloader.h"
#include "printing/report.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

namespace dbtest {

// The user falls back to "postgres" only when its variable is unset. An unset port comes out as 0
// and an unset password as an empty string.
ConnectionSettings postgresServer(const QString &database)
{
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    s.server = qEnvironmentVariable("QUILLON_TEST_PG_HOST");
    s.port = qEnvironmentVariableIntValue("QUILLON_TEST_PG_PORT");
    s.user = qEnvironmentVariable("QUILLON_TEST_PG_USER", u"postgres"_s);
    s.password = qEnvironmentVariable("QUILLON_TEST_PG_PASSWORD");
    s.database = database;
    return s;
}

// Runs one statement on the test server's maintenance database.
bool onServer(const QString &statement, QString *error)
{
    return onServer(postgresServer(u"postgres"_s), statement, error);
}

// Opens a connection just for this statement. *error is written only on failure, so it keeps its
// old text on success, and a DbError becomes a false return instead of reaching the caller.
bool onServer(const ConnectionSettings &maintenance, const QString &statement, QString *error)
{
    const sqlserverstatements::Unrecorded testsOwn;
    TConnection admin(u"TestServer"_s);
    if (!admin.open(maintenance)) {
        *error = admin.errors().join(u'\n');
        return false;
    }
    try {
        TCommand(&admin).executeDirect(statement);
    } catch (const DbError &e) {
        *error = e.text();
        return false;
    }
    return true;
}

namespace {

// Counts up across all TestDatabase objects of the process, so a second database never reuses the
// number of the first.
QAtomicInt databaseSerial;

bool writeFile(const QString &fileName, const QString &text)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

} // namespace

// A host variable that is set but empty counts as not configured.
bool postgresConfigured()
{
    return !qEnvironmentVariableIsEmpty("QUILLON_TEST_PG_HOST");
}

QStringList backends()
{
    return {u"sqlite"_s, u"postgres"_s};
}

void addBackendColumn()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : backends())
        QTest::newRow(qPrintable(backend)) << backend;
}

QString describe(const DbError &error)
{
    return u"Database error: "_s + error.providerErrors().join(u" | "_s) + u" ("_s +
           QString::fromUtf8(error.what()) + u")"_s;
}

TestDatabase::TestDatabase()
{
    // Every statement of a database test is also checked as SQL Server would receive it.
    sqlserverstatements::recordFromEnvironment();
}

// The database goes first and cur is put back last. m_savedCur is null when create() never got as
// far as changing cur, and then there is nothing to restore.
TestDatabase::~TestDatabase()
{
    drop();
    if (m_savedCur)
        cur = *m_savedCur;
}

TConnection *TestDatabase::connection() const
{
    return DataMod ? DataMod->MainConnection : nullptr;
}

QString TestDatabase::folder() const
{
    return m_dir.path() + u'/';
}

// May be called again on the same object. After a failure whatever was already made stays in place
// until the next create() or the destructor drops it.
bool TestDatabase::create(const QString &backend, Content content)
{
    drop();
    if (!m_dir.isValid()) {
        m_error = u"No temporary folder: "_s + m_dir.errorString();
        return false;
    }
    // Saved on the first call only; a later call would otherwise save the values this fixture
    // itself put into cur.
    if (!m_savedCur)
        m_savedCur = std::make_unique<current>(cur);

    bool known = false;
    const Backend kind = Dialect::parseBackend(backend, &known);
    // SQL Server is a backend parseBackend() can return, but no database can be made for it here,
    // so it is refused like an unknown name.
    if (!known || kind == Backend::SqlServer) {
        m_error = u"No test database for the backend \"%1\"."_s.arg(backend);
        return false;
    }
    const int serial = databaseSerial.fetchAndAddRelaxed(1);
    if (kind == Backend::Sqlite) {
        m_settings = ConnectionSettings();
        m_settings.database = u"quillon%1"_s.arg(serial);
    } else {
        // The process id separates test programs running at once, the serial the databases within
        // one, and the random part guards against a leftover from an earlier process with the same
        // id. An example is quillon_test_4711_0_52917: lower-case letters, digits and underscores
        // only, so it needs no quoting in the SQL below.
        const QString name = u"quillon_test_%1_%2_%3"_s.arg(QCoreApplication::applicationPid())
                                 .arg(serial)
                                 .arg(QRandomGenerator::global()->bounded(1000000));
        // drop() makes the same choice of server again, so useServer() has to come before create()
        // and must not change while the database exists.
        const ConnectionSettings server = m_server ? *m_server : postgresServer(u"postgres"_s);
        // PostgreSQL accepts an encoding that differs from the template's only when copying
        // template0, so UTF8 works whatever the server's default is.
        if (!onServer(server,
                      u"CREATE DATABASE "_s + name + u" ENCODING 'UTF8' TEMPLATE template0"_s,
                      &m_error))
            return false;
        // Set only once the server has made the database, so drop() never tries to remove one that
        // was not created.
        m_pgDatabase = name;
        m_settings = server;
        m_settings.database = name;
    }
    m_settings.apppath = folder();

    // The program folder leads openConnection() and a second process to this database.
    cur.apppath = folder();
    cur.server = m_settings.server;
    QString databaseIni = u"[Database]\nBackend="_s + Dialect::backendName(kind) + u'\n';
    if (kind == Backend::Postgres) {
        databaseIni += u"User="_s + m_settings.user + u"\nPassword="_s +
                       Encode(m_settings.password) + u"\nPort="_s +
                       QString::number(m_settings.port) + u'\n';
    }
    if (!writeFile(folder() + u"Config.ini"_s, u"[Last]\nServer="_s + m_settings.server +
                                                   u"\nDbname="_s + m_settings.database + u'\n') ||
        !writeFile(folder() + u"Database.ini"_s, databaseIni)) {
        m_error = u"Cannot write the settings files in "_s + folder();
        return false;
    }
    // The error window's translation lists, as an installation ships them.
    for (const QString &list : {u"EErrorList.txt"_s, u"FErrorList.txt"_s}) {
        const QString shipped = QStringLiteral(QUILLON_INSTALL_DIR) + u'/' + list;
        // A list that is not shipped is passed over without an error, and one already copied by an
        // earlier create() stays, as QFile::copy() does not overwrite.
        if (QFile::exists(shipped) && !QFile::exists(folder() + list))
            QFile::copy(shipped, folder() + list);
    }

    // One data module serves every test of the process, as it serves the whole program run.
    if (!DataMod)
        attachReports(*new TDataMod());
    DataMod->query->close();
    DataMod->queryTmp->close();
    if (!DataMod->MainConnection->open(m_settings)) {
        m_error =
            u"Cannot open the test database: "_s + DataMod->MainConnection->errors().join(u" | "_s);
        return false;
    }

    try {
        // Demo passes both conditions: the tables are created here and the rows loaded into them
        // afterwards. With Empty or Schema the company fields of cur keep the values they had.
        if (content != Empty)
            createSchema(DataMod->MainConnection);
        if (content == Demo) {
            loadDemoData(DataMod->MainConnection);
            TDataSet param(DataMod->MainConnection);
            param.setSQL(u"select companycode, companyname, companykind from paramdb"_s);
            param.open();
            cur.companycode = param.fieldByName(u"companycode"_s).toString();
            cur.companyname = param.fieldByName(u"companyname"_s).toString();
            cur.companykind = param.fieldByName(u"companykind"_s).toString();
        }
    } catch (const DbError &e) {
        m_error = describe(e);
        return false;
    }
    m_error.clear();
    return true;
}

std::unique_ptr<TConnection> TestDatabase::openSecondConnection(const QString &name)
{
    auto connection = std::make_unique<TConnection>(name);
    if (!connection->open(m_settings)) {
        m_error = connection->errors().join(u" | "_s);
        return nullptr;
    }
    return connection;
}

// A null result can mean two things: no row at all, or a first field that is null, as with max()
// over an empty table.
QVariant scalar(TConnection *connection, const QString &sql, const QVariantMap &params)
{
    TDataSet q(connection);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    return q.recordCount() > 0 ? q.field(0) : QVariant();
}

// The trigger name is fixed, so removeFault() must run before another fault is installed on the
// same table. The condition is pasted in as SQL and names the row as NEW or OLD; for a DELETE only
// OLD has values.
void installFault(TConnection *connection, const QString &table, const QString &event,
                  const QString &condition, QString message)
{
    const sqlserverstatements::Unrecorded testsOwn;
    // The message ends up inside a quoted SQL literal, so each quote is doubled: can't becomes
    // can''t.
    message.replace(u'\'', u"''"_s);
    TCommand cmd(connection);
    if (connection->dialect().backend() == Backend::Postgres) {
        // The function must exist before the trigger that names it. It returns OLD for a DELETE
        // because NEW is null there, and a null from a BEFORE row trigger would silently skip the
        // row instead of letting it be deleted.
        cmd.executeDirect(
            u"CREATE FUNCTION quillon_fault() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            u"IF "_s +
            condition + u" THEN RAISE EXCEPTION '"_s + message +
            u"'; END IF; "
            u"IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$"_s);
        cmd.executeDirect(u"CREATE TRIGGER quillon_fault BEFORE "_s + event + u" ON "_s + table +
                          u" FOR EACH ROW EXECUTE FUNCTION quillon_fault()"_s);
    } else {
        // ABORT undoes the failing statement but leaves the transaction open with its earlier
        // changes, whereas the PostgreSQL exception makes the whole transaction unusable until a
        // rollback.
        cmd.executeDirect(u"CREATE TRIGGER quillon_fault BEFORE "_s + event + u" ON "_s + table +
                          u" WHEN "_s + condition + u" BEGIN SELECT RAISE(ABORT, '"_s + message +
                          u"'); END"_s);
    }
}

void removeFault(TConnection *connection, const QString &table)
{
    const sqlserverstatements::Unrecorded testsOwn;
    TCommand cmd(connection);
    if (connection->dialect().backend() == Backend::Postgres) {
        // The trigger depends on the function, so PostgreSQL would refuse to drop them in the
        // opposite order.
        cmd.executeDirect(u"DROP TRIGGER quillon_fault ON "_s + table);
        cmd.executeDirect(u"DROP FUNCTION quillon_fault()"_s);
    } else {
        cmd.executeDirect(u"DROP TRIGGER quillon_fault"_s);
    }
}

// Harmless when nothing was created. A SQLite database is only closed here, its file staying in
// the temporary folder, while a PostgreSQL one is removed from the server.
void TestDatabase::drop()
{
    if (DataMod) {
        DataMod->query->close();
        DataMod->queryTmp->close();
        DataMod->MainConnection->close();
    }
    if (!m_pgDatabase.isEmpty()) {
        QString error;
        // FORCE ends the sessions a test left behind (a second station, a child process).
        const ConnectionSettings server = m_server ? *m_server : postgresServer(u"postgres"_s);
        if (!onServer(server, u"DROP DATABASE IF EXISTS "_s + m_pgDatabase + u" WITH (FORCE)"_s,
                      &error))
            qWarning("Dropping the test database %s failed: %s", qPrintable(m_pgDatabase),
                     qPrintable(error));
        // Cleared even when the drop failed, so the failure is reported once and not tried again.
        m_pgDatabase.clear();
    }
}

} // namespace dbtest
