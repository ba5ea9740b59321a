// The demo host as an installer runs it: the database password reaches "Database.ini" without
// passing the command line, only the owner can read the file, and a password with Persian
// letters logs in to PostgreSQL as typed.
#include "base/datau.h"
#include "base/inifile.h"
#include "base/strtools.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "support/dbfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// True only when the file opened and the write did not fail; write() gives -1 on failure, so an
// empty array still counts as written. The file is closed on return, before the caller changes its
// permissions.
bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) >= 0;
}

// Group and other bits only. Masking a file's permissions with this gives zero exactly when nobody
// but the owner has a right on it.
constexpr QFileDevice::Permissions othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

class TestHost : public QObject
{
    Q_OBJECT

private slots:
    void passwordReachesTheProgram_data();
    void passwordReachesTheProgram();
};

// The source decides how the host is told to find the password: by a flag for standard input, or
// by a variable in its environment. SQLite runs with the first only.
void TestHost::passwordReachesTheProgram_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("source"); // "stdin" or "environment"
    QTest::newRow("sqlite, standard input") << u"sqlite"_s << u"stdin"_s;
    QTest::newRow("postgres, standard input") << u"postgres"_s << u"stdin"_s;
    QTest::newRow("postgres, environment") << u"postgres"_s << u"environment"_s;
}

void TestHost::passwordReachesTheProgram()
{
    QFETCH(QString, backend);
    QFETCH(QString, source);
    const bool postgres = backend == u"postgres"_s;
    // Skips this row alone, and does so before a role is created or a guard is set.
    if (postgres && !dbtest::postgresConfigured())
        QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");

    // Holds letters, a space and Persian digits but no single quote, so it can stand in the SQL
    // literal below unescaped.
    const QString password = u"رمز عبور۱۴۰۳"_s;
    // Keeps parallel runs on one server apart: process 4321 with the random number 57 gives the
    // role quillon_host_4321_57.
    const QString tag = u"%1_%2"_s.arg(QCoreApplication::applicationPid())
                            .arg(QRandomGenerator::global()->bounded(1000000));
    const QString role = u"quillon_host_"_s + tag;
    const QString dbname = u"quillon_hostdb_"_s + tag;
    QString error;
    if (postgres) {
        // The test server checks the passwords of this group's members (tools/pg-test-server.sh).
        QVERIFY2(dbtest::onServer(
                     u"DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                     "'quillon_password_login') THEN CREATE ROLE quillon_password_login; END IF; "
                     "END $$"_s,
                     &error),
                 qPrintable(error));
        // CREATEDB is granted because the host is given the name of a database that nothing here
        // has made.
        QVERIFY2(dbtest::onServer(u"CREATE ROLE "_s + role + u" LOGIN CREATEDB PASSWORD '"_s +
                                      password + u"' IN ROLE quillon_password_login"_s,
                                  &error),
                 qPrintable(error));
    }
    // Set before the host runs, since a failing QVERIFY returns from the function at once. The
    // order matters: the connection is closed, then the database goes, then the role, which
    // PostgreSQL will not drop while it owns a database.
    auto dropAll = qScopeGuard([&] {
        if (DataMod)
            DataMod->MainConnection->close();
        if (!postgres)
            return;
        QString ignored;
        // FORCE ends sessions still open on the database, which would otherwise block the drop.
        dbtest::onServer(u"DROP DATABASE IF EXISTS "_s + dbname + u" WITH (FORCE)"_s, &ignored);
        dbtest::onServer(u"DROP ROLE IF EXISTS "_s + role, &ignored);
    });

    // The program folder as a build lays it out: the host, and the shipped Database.ini that
    // anyone may read.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + u'/';
    const QString host = folder + u"Hostora.exe"_s;
    QVERIFY(QFile::copy(QStringLiteral(QUILLON_HOST_EXE), host));
    QVERIFY(writeFile(folder + u"Database.ini"_s, "[Database]\nBackend=sqlite\n"));
    // Group and others can read the file at the start, so the permission check further down passes
    // only if the host narrowed them.
    QVERIFY(QFile::setPermissions(folder + u"Database.ini"_s,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));

    QStringList arguments{u"--no-start"_s, u"--backend"_s, backend, u"--dbname"_s, dbname};
    if (postgres)
        arguments << u"--server"_s << qEnvironmentVariable("QUILLON_TEST_PG_HOST") << u"--port"_s
                  << qEnvironmentVariable("QUILLON_TEST_PG_PORT") << u"--db-user"_s << role;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the chosen source is announced: the environment row leaves the flag out, although the
    // password is written to standard input in both cases.
    if (source == u"stdin"_s)
        arguments << u"--db-password-stdin"_s;
    else
        env.insert(u"HOSTORA_DB_PASSWORD"_s, password);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(host, arguments);
    QVERIFY2(run.waitForStarted(), qPrintable(run.errorString()));
    run.write(password.toUtf8() + "\n");
    // Sends end of file, so a host that reads to the end does not wait for more.
    run.closeWriteChannel();
    QVERIFY(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAllStandardError());
    // The exit code means something only after a normal exit, so that is tested first.
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    QVERIFY2(!output.contains(password), qPrintable(output));

    // Only its owner may read the file that holds the password, and it is not held in clear.
    const QString databaseIni = folder + u"Database.ini"_s;
    QCOMPARE(QFile::permissions(databaseIni) & othersMay, QFileDevice::Permissions());
    QFile stored(databaseIni);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromUtf8(stored.readAll()).contains(password));
    QCOMPARE(Decode(TIniFile(databaseIni).ReadString(u"Database"_s, u"Password"_s, {})), password);
    if (!postgres)
        return;

    // The program logs in with it.
    const current saved = cur;
    // cur is shared by the whole program; the copy is put back on every way out, before dropAll
    // runs.
    auto restore = qScopeGuard([&saved] { cur = saved; });
    cur.apppath = folder;
    cur.server = qEnvironmentVariable("QUILLON_TEST_PG_HOST");
    // Nothing here deletes the object, so a later row finds DataMod set and makes no second one.
    if (!DataMod)
        new TDataMod();
    QVERIFY2(openConnection(), qPrintable(MainCon->errors().join(u'\n')));
    TDataSet q(MainCon);
    q.setSQL(u"select current_user as who"_s);
    QVERIFY_SQL(q.open());
    // The server itself names the user, so a login under another role would fail here.
    QCOMPARE(q.fieldByName(u"who"_s).toString(), role);
    q.close();
}

QTEST_GUILESS_MAIN(TestHost)
#include "tst_host.moc"
