#include "data/schemaloader.h"

#include "data/connection.h"
#include "data/dberror.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

// The scripts are compiled into the core library; a static library's resources are only
// registered once something asks for them, so do that here, outside any namespace.
static void initSchemaResources()
{
    Q_INIT_RESOURCE(quillon_schema);
}

namespace {

QString scriptNameFor(Backend backend)
{
    return u":/schema/"_s + Dialect::backendName(backend) + u".sql"_s;
}

QString readScript(const QString &resourceName)
{
    initSchemaResources();
    QFile file(resourceName);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringList{
            u"The database script %1 is missing from the program."_s.arg(resourceName)});
    return QString::fromUtf8(file.readAll());
}

// SQLite has no "ADD COLUMN IF NOT EXISTS": a script's "ALTER TABLE t ADD COLUMN c ..." runs
// only where the table lacks the column, so the script may run again on an existing database.
bool columnAlreadyThere(QSqlDatabase &db, const QString &statement)
{
    static const QRegularExpression addColumn(
        u"^\\s*ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+COLUMN\\s+(\\w+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = addColumn.match(statement);
    if (!m.hasMatch())
        return false;
    QSqlQuery columns(db);
    if (!columns.exec(u"pragma table_info("_s + m.captured(1) + u')'))
        return false;
    while (columns.next())
        if (columns.value(1).toString().compare(m.captured(2), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void runScript(TConnection *connection, const QString &resourceName)
{
    if (connection == nullptr)
        throw DbError(QStringList{u"No database connection to create the tables on."_s});
    const QStringList statements = splitSqlScript(readScript(resourceName));

    QSqlDatabase db = connection->database();
    // One transaction for the whole script: a failure leaves no half-built database behind
    // on the backends whose table definitions are transactional.
    const bool inTransaction = db.transaction();
    const bool sqlite = connection->dialect().backend() == Backend::Sqlite;
    for (const QString &statement : statements) {
        if (sqlite && columnAlreadyThere(db, statement))
            continue;
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            const QSqlError error = query.lastError();
            query.finish();
            if (inTransaction)
                db.rollback();
            DbError failure(error, statement);
            connection->setErrors(failure.providerErrors());
            throw failure;
        }
    }
    if (inTransaction && !db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        DbError failure(error, resourceName);
        connection->setErrors(failure.providerErrors());
        throw failure;
    }
}

} // namespace

QStringList splitSqlScript(const QString &script)
{
    QStringList statements;
    QStringList current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    bool trigger = false;    // a CREATE TRIGGER block, ended by a line "END;"
    bool dollarBody = false; // inside a $$ ... $$ body
    for (const QString &rawLine : lines) {
        QString line = rawLine;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u"--"_s))
            continue;
        if (current.isEmpty())
            trigger = trimmed.startsWith(u"CREATE TRIGGER"_s, Qt::CaseInsensitive);
        if (line.count(u"$$"_s) % 2 == 1)
            dollarBody = !dollarBody;
        const bool inBlock =
            dollarBody || (trigger && trimmed.compare(u"END;"_s, Qt::CaseInsensitive) != 0);
        if (!inBlock && trimmed.endsWith(QLatin1Char(';'))) {
            QString last = line;
            last.truncate(last.lastIndexOf(QLatin1Char(';')));
            current.append(last);
            const QString statement = current.join(QLatin1Char('\n')).trimmed();
            if (!statement.isEmpty())
                statements.append(statement);
            current.clear();
        } else {
            current.append(line);
        }
    }
    const QString rest = current.join(QLatin1Char('\n')).trimmed();
    if (!rest.isEmpty())
        statements.append(rest);
    return statements;
}

QString schemaScript(Backend backend)
{
    return readScript(scriptNameFor(backend));
}

void createSchema(TConnection *connection)
{
    if (connection == nullptr)
        throw DbError(QStringList{u"No database connection to create the tables on."_s});
    runScript(connection, scriptNameFor(connection->dialect().backend()));
}

void loadDemoData(TConnection *connection)
{
    runScript(connection, u":/schema/demo.sql"_s);
}

void loadDemoStock(TConnection *connection)
{
    runScript(connection, u":/schema/demostock.sql"_s);
}
