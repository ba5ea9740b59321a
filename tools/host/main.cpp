// The demo host: the least reservation host that lets the program start. It prepares the
// database with the demonstration data when it is missing, writes the hand-off for one of the
// demo users into "Config.ini" [Last], starts the program in its own folder and stays running
// (the program checks that the host runs) until the program ends.

#include "base/datau.h"
#include "base/inifile.h"
#include "base/strtools.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dberror.h"
#include "data/schemaloader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The users of the demonstration data (schema/demo.sql).
struct DemoUser
{
    QString key;
    qint32 userid;
    bool admin;
    QString fallbackName; // used when the database has no name for the id
    QString description;
};

const QList<DemoUser> &demoUsers()
{
    static const QList<DemoUser> users = {
        {u"admin"_s, 1, true, u"مدیر سیستم"_s, u"administrator, every right"_s},
        {u"clerk"_s, 2, false, u"مریم کاظمی"_s,
         u"may add movements, opens the operations and e-ticket windows"_s},
        {u"viewer"_s, 3, false, u"علی رضایی"_s, u"may only open the operations window"_s},
        {u"none"_s, 4, false, u"حسین احمدی"_s, u"holds no right at all"_s},
    };
    return users;
}

std::optional<DemoUser> findUser(const QString &key)
{
    for (const DemoUser &user : demoUsers()) {
        if (user.key.compare(key, Qt::CaseInsensitive) == 0)
            return user;
    }
    return std::nullopt;
}

bool hasTables(const TConnection &connection)
{
    const QStringList tables = connection.database().tables();
    for (const QString &table : tables) {
        if (table.compare(u"paramdb"_s, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A PostgreSQL server without the database: create it through the maintenance database. The
// name goes into the statement as an identifier, so only plain names are accepted.
void createPostgresDatabase(ConnectionSettings settings)
{
    static const QRegularExpression plainName(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (!plainName.match(settings.database).hasMatch())
        throw DbError(
            QStringList{u"The database name \"%1\" is not a plain name (letters, digits, "
                        "underscore); create that database yourself."_s.arg(settings.database)});
    const QString name = settings.database;
    settings.database = u"postgres"_s;
    TConnection maintenance(u"hostora-maintenance"_s);
    if (!maintenance.open(settings))
        throw DbError(maintenance.errors());
    QSqlQuery create(maintenance.database());
    if (!create.exec(u"CREATE DATABASE \"%1\""_s.arg(name)))
        throw DbError(create.lastError());
}

// Opens the database the program will use and fills it with the schema and the demo data when
// it holds no tables yet. An existing installation is left as it is.
void prepareDatabase(const ConnectionSettings &settings)
{
    if (!settings.settingsError.isEmpty())
        throw DbError(QStringList{settings.settingsError});
    TConnection connection(u"hostora"_s);
    bool opened = connection.open(settings);
    if (!opened && settings.backend == Backend::Postgres) {
        createPostgresDatabase(settings);
        opened = connection.open(settings);
    }
    if (!opened)
        throw DbError(connection.errors());
    if (hasTables(connection))
        return;
    err() << "Hostora.exe: creating the demonstration database " << settings.database << '\n';
    err().flush();
    createSchema(&connection);
    loadDemoData(&connection);
    loadDemoStock(&connection);
}

QString activeUserName(const ConnectionSettings &settings, const DemoUser &user)
{
    TConnection connection(u"hostora-user"_s);
    if (!connection.open(settings))
        return user.fallbackName;
    QSqlQuery q(connection.database());
    q.prepare(u"select name from userdb where userid=:userid"_s);
    q.bindValue(u":userid"_s, user.userid);
    if (q.exec() && q.next() && !q.value(0).toString().isEmpty())
        return q.value(0).toString();
    return user.fallbackName;
}

// The environment variable that may carry the database password instead of the command line,
// where every user of the machine can read it.
constexpr const char *passwordVariable = "HOSTORA_DB_PASSWORD";

// "Database.ini" holds the password in a reversible form: only its owner may read it. The file
// is made owner-only before the password goes in (the atomic rewrite keeps the mode), and again
// whenever the host runs, since a rebuild copies the shipped file back with the default mode.
bool restrictToOwner(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The password from the one source given: --db-password, --db-password-stdin (the first line
// of standard input) or the environment. nullopt when none was given; an error text in
// `problem` when more than one was.
std::optional<QString> givenPassword(const QCommandLineParser &parser,
                                     const QCommandLineOption &option,
                                     const QCommandLineOption &fromStdin, QString &problem)
{
    if (parser.isSet(option) && parser.isSet(fromStdin)) {
        problem = u"give the password either with --db-password or on standard input"_s;
        return std::nullopt;
    }
    if (parser.isSet(option)) {
        err() << "Hostora.exe: note: a password on the command line can be seen by other users; "
                 "use --db-password-stdin or "
              << passwordVariable << " instead\n";
        return parser.value(option);
    }
    if (parser.isSet(fromStdin)) {
        QTextStream in(stdin);
        in.setEncoding(QStringConverter::Utf8);
        QString line = in.readLine();
        if (line.isNull()) {
            problem = u"--db-password-stdin: standard input holds no line"_s;
            return std::nullopt;
        }
        return line;
    }
    if (qEnvironmentVariableIsSet(passwordVariable))
        return qEnvironmentVariable(passwordVariable);
    return std::nullopt;
}

QString programFile(const QString &folder)
{
#ifdef Q_OS_WIN
    return QDir(folder).filePath(u"Quillon.exe"_s);
#else
    return QDir(folder).filePath(u"Quillon"_s);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Hostora"_s);

    QString usersHelp;
    for (const DemoUser &user : demoUsers())
        usersHelp += u"\n  %1 (id %2): %3"_s.arg(user.key).arg(user.userid).arg(user.description);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Demo host: prepares the database, hands a demo user over and starts Quillon.\nUsers:"_s +
        usersHelp);
    parser.addHelpOption();
    const QCommandLineOption userOption(u"user"_s, u"The demo user to hand over (default admin)."_s,
                                        u"name"_s, u"admin"_s);
    const QCommandLineOption backendOption(
        u"backend"_s, u"sqlite or postgres; written into Database.ini (default: as it stands)."_s,
        u"backend"_s);
    const QCommandLineOption serverOption(
        u"server"_s, u"Database server written as [Last] Server (default localhost)."_s, u"host"_s,
        u"localhost"_s);
    const QCommandLineOption portOption(u"port"_s, u"Database server port, into Database.ini."_s,
                                        u"port"_s);
    const QCommandLineOption dbUserOption(u"db-user"_s, u"Database login, into Database.ini."_s,
                                          u"name"_s);
    const QCommandLineOption dbPasswordOption(
        u"db-password"_s,
        u"Database password, stored encoded in Database.ini (visible to other users on the "
        "command line: prefer --db-password-stdin or the environment variable "
        "HOSTORA_DB_PASSWORD)."_s,
        u"password"_s);
    const QCommandLineOption dbPasswordStdinOption(
        u"db-password-stdin"_s,
        u"Read the database password from the first line of standard input."_s);
    const QCommandLineOption dbnameOption(u"dbname"_s, u"Database name (default Ravindo2010)."_s,
                                          u"name"_s, u"Ravindo2010"_s);
    const QCommandLineOption noStartOption(
        u"no-start"_s, u"Prepare the database and the hand-off, do not start the program."_s);
    parser.addOptions({userOption, backendOption, serverOption, portOption, dbUserOption,
                       dbPasswordOption, dbPasswordStdinOption, dbnameOption, noStartOption});
    parser.process(app);

    const auto user = findUser(parser.value(userOption));
    if (!user) {
        err() << "Hostora.exe: unknown user \"" << parser.value(userOption)
              << "\"; one of:" << usersHelp << '\n';
        return 2;
    }

    // The program takes its folder from its working directory; the host runs it in its own
    // folder and writes "path" exactly as the program will compute it.
    const QString folder = QCoreApplication::applicationDirPath();
    if (!QDir::setCurrent(folder)) {
        err() << "Hostora.exe: cannot enter the program folder " << folder << '\n';
        return 1;
    }
    const QString apppath = workingFolderPath();

    QString passwordProblem;
    const std::optional<QString> password =
        givenPassword(parser, dbPasswordOption, dbPasswordStdinOption, passwordProblem);
    if (!passwordProblem.isEmpty()) {
        err() << "Hostora.exe: " << passwordProblem << '\n';
        return 2;
    }
    // The program never needs the variable; it is not handed on to it.
    qunsetenv(passwordVariable);
    TIniFile databaseIni(apppath + u"Database.ini"_s);
    bool written = restrictToOwner(databaseIni.fileName());
    if (parser.isSet(backendOption)) {
        const QString backend = parser.value(backendOption).toLower();
        if (backend != u"sqlite"_s && backend != u"postgres"_s && backend != u"sqlserver"_s) {
            err() << "Hostora.exe: --backend takes sqlite, postgres or sqlserver\n";
            return 2;
        }
        written = written && databaseIni.WriteString(u"Database"_s, u"Backend"_s, backend);
    }
    if (parser.isSet(portOption)) {
        bool ok = false;
        const int port = parser.value(portOption).toInt(&ok);
        if (!ok || port <= 0 || port > 65535) {
            err() << "Hostora.exe: --port takes a port number\n";
            return 2;
        }
        written = written && databaseIni.WriteInteger(u"Database"_s, u"Port"_s, port);
    }
    if (parser.isSet(dbUserOption))
        written = written &&
                  databaseIni.WriteString(u"Database"_s, u"User"_s, parser.value(dbUserOption));
    if (password)
        written =
            written && databaseIni.WriteString(u"Database"_s, u"Password"_s, Encode(*password));
    if (!written) {
        err() << "Hostora.exe: cannot write " << databaseIni.fileName() << '\n';
        return 1;
    }

    TIniFile config(apppath + u"Config.ini"_s);
    const QString server = parser.value(serverOption);
    const QString dbname = parser.value(dbnameOption);
    if (!config.WriteString(u"Last"_s, u"Server"_s, server) ||
        !config.WriteString(u"Last"_s, u"Dbname"_s, dbname)) {
        err() << "Hostora.exe: cannot write " << config.fileName() << '\n';
        return 1;
    }

    cur.server = server;
    const ConnectionSettings settings = connectionSettingsFromFiles(apppath);
    try {
        prepareDatabase(settings);
    } catch (const DbError &error) {
        err() << "Hostora.exe: the database is not usable:\n" << error.text() << '\n';
        return 1;
    }

    const bool handedOver =
        config.WriteString(u"Last"_s, u"path"_s, apppath) &&
        config.WriteString(u"Last"_s, u"log"_s, u"yes"_s) &&
        config.WriteString(u"Last"_s, u"userID"_s, QString::number(user->userid)) &&
        config.WriteString(u"Last"_s, u"useradmin"_s, user->admin ? u"1"_s : u"0"_s) &&
        config.WriteString(u"Last"_s, u"Activeuser"_s, activeUserName(settings, *user));
    if (!handedOver) {
        err() << "Hostora.exe: cannot write " << config.fileName() << '\n';
        return 1;
    }
    if (parser.isSet(noStartOption))
        return 0;

    QProcess program;
    program.setProgram(programFile(folder));
    program.setWorkingDirectory(folder);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setInputChannelMode(QProcess::ForwardedInputChannel);
    program.start();
    if (!program.waitForStarted(-1)) {
        err() << "Hostora.exe: cannot start " << program.program() << ": " << program.errorString()
              << '\n';
        return 1;
    }
    program.waitForFinished(-1);
    if (program.exitStatus() != QProcess::NormalExit) {
        err() << "Hostora.exe: the program ended abnormally\n";
        return 1;
    }
    return program.exitCode();
}
