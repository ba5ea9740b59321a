#include "data/datamodu.h"

#include "base/datau.h"
#include "base/errorreport.h"
#include "base/inifile.h"
#include "base/strtools.h"
#include "data/connection.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

// Opening the data module's connection from the program folder's settings files.

using namespace Qt::StringLiterals;

ConnectionSettings connectionSettingsFromFiles(const QString &apppath)
{
    ConnectionSettings settings;
    settings.apppath = apppath;
    settings.server = cur.server;

    const TIniFile config(apppath + u"Config.ini"_s);
    settings.database = config.ReadString(u"Last"_s, u"Dbname"_s, QString()).trimmed();
    if (settings.database.isEmpty())
        settings.database = u"Ravindo2010"_s;

    const TIniFile database(apppath + u"Database.ini"_s);
    // A missing or mistyped section leaves every setting at its default; a failure says so.
    const QStringList keys{u"Backend"_s, u"User"_s, u"Password"_s, u"Port"_s, u"OdbcDriver"_s};
    const bool anyKey = std::any_of(keys.cbegin(), keys.cend(), [&database](const QString &key) {
        return database.ValueExists(u"Database"_s, key);
    });
    if (!QFileInfo::exists(database.fileName()))
        settings.origin = u"Database.ini was not found in %1: the defaults were used."_s.arg(
            QDir::toNativeSeparators(apppath));
    else if (!anyKey)
        settings.origin = u"Database.ini holds no [Database] section with any of Backend, User, "
                          "Password, Port, OdbcDriver: the defaults were used."_s;
    else if (!database.ValueExists(u"Database"_s, u"Backend"_s))
        settings.origin = u"Database.ini [Database] names no Backend: sqlite was assumed."_s;
    const QString backend = database.ReadString(u"Database"_s, u"Backend"_s, QString());
    bool known = false;
    settings.backend = Dialect::parseBackend(backend, &known);
    if (!known)
        settings.settingsError =
            u"Database.ini: the backend \"%1\" is not one of sqlite, postgres, sqlserver."_s.arg(
                backend);
    settings.user = database.ReadString(u"Database"_s, u"User"_s, QString());
    // Decoded afresh on every opening; the plain text lives only in the settings passed on.
    settings.password = Decode(database.ReadString(u"Database"_s, u"Password"_s, QString()));
    settings.port = database.ReadInteger(u"Database"_s, u"Port"_s, 0);
    settings.odbcDriver = database.ReadString(u"Database"_s, u"OdbcDriver"_s, QString());
    return settings;
}

namespace {

// The hour-glass while the connection opens, put back on every way out.
class BusyCursor
{
public:
    BusyCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_set = true;
        }
    }
    ~BusyCursor() { restore(); }
    void restore()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
        m_set = false;
    }

private:
    bool m_set = false;
};

} // namespace

bool openConnection()
{
    if (!DataMod)
        return false;
    BusyCursor busy;
    TConnection *connection = DataMod->MainConnection;
    bool ok = false;
    try {
        connection->close();
        ConnectionSettings settings = connectionSettingsFromFiles(cur.apppath);
        // The program works on the host's database; it never starts an empty one of its own:
        // a missing file is a failure to report.
        settings.createMissingFile = false;
        if (settings.backend == Backend::Sqlite && settings.settingsError.isEmpty() &&
            !QFileInfo::exists(settings.sqliteFile()))
            connection->setErrors({u"database file not found: %1"_s.arg(
                                       QDir::toNativeSeparators(settings.sqliteFile())),
                                   describeSettings(settings)});
        else
            ok = connection->open(settings);
    } catch (const std::exception &e) {
        connection->setErrors({QString::fromLocal8Bit(e.what())});
    }
    if (ok) {
        if (connection->readOnly()) {
            busy.restore();
            reportDatabaseError({connection->readOnlyMessage()});
        }
        return true;
    }
    // The user is told why there is no connection; the errors never hold the password.
    busy.restore();
    DataMod->ADOErrorMessage(MainCon);
    return false;
}
