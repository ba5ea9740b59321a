/*
 * Hands a test's connection settings to a child process through environment variables and opens
 * the child's connection from them. The parent starts the child with stationEnvironment(); the
 * child reads the same variables back in stationSettings(), so a name or format changed on one
 * side has to change on the other. openStation() is the child's start-up and sets the session
 * before it connects.
 */
#include "support/stationprocess.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "support/sqlserverstatements.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace stationtest {

QProcessEnvironment stationEnvironment(const ConnectionSettings &settings, const QString &mode)
{
    // Starting from the parent's own environment also passes on the variable that turns statement
    // recording on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUILLON_TEST_STATION_MODE"_s, mode);
    env.insert(u"QUILLON_TEST_STATION_BACKEND"_s, Dialect::backendName(settings.backend));
    env.insert(u"QUILLON_TEST_STATION_SERVER"_s, settings.server);
    env.insert(u"QUILLON_TEST_STATION_DATABASE"_s, settings.database);
    env.insert(u"QUILLON_TEST_STATION_USER"_s, settings.user);
    env.insert(u"QUILLON_TEST_STATION_PASSWORD"_s, settings.password);
    env.insert(u"QUILLON_TEST_STATION_PORT"_s, QString::number(settings.port));
    env.insert(u"QUILLON_TEST_STATION_APPPATH"_s, settings.apppath);
    return env;
}

QString stationMode()
{
    return qEnvironmentVariable("QUILLON_TEST_STATION_MODE");
}

ConnectionSettings stationSettings()
{
    ConnectionSettings settings;
    settings.backend = Dialect::parseBackend(qEnvironmentVariable("QUILLON_TEST_STATION_BACKEND"));
    settings.server = qEnvironmentVariable("QUILLON_TEST_STATION_SERVER");
    settings.database = qEnvironmentVariable("QUILLON_TEST_STATION_DATABASE");
    settings.user = qEnvironmentVariable("QUILLON_TEST_STATION_USER");
    settings.password = qEnvironmentVariable("QUILLON_TEST_STATION_PASSWORD");
    // An unset or non-numeric port becomes 0.
    settings.port = qEnvironmentVariable("QUILLON_TEST_STATION_PORT").toInt();
    settings.apppath = qEnvironmentVariable("QUILLON_TEST_STATION_APPPATH");
    return settings;
}

bool openStation()
{
    // Comes before the connection is opened, so that statements run while opening can be recorded
    // too.
    sqlserverstatements::recordFromEnvironment();
    cur.companycode = u"CO"_s;
    cur.useradmin = true;
    cur.userid = 7;
    // The new object is not stored here; the lines below rely on its constructor setting DataMod.
    if (!DataMod)
        new TDataMod();
    if (!DataMod->MainConnection->open(stationSettings())) {
        std::fprintf(stderr, "cannot open: %s\n",
                     qPrintable(DataMod->MainConnection->errors().join(u' ')));
        return false;
    }
    return true;
}

} // namespace stationtest
