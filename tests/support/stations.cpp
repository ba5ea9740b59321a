/*
 * Runs two copies of the test binary against one database and collects what they print. run()
 * gives each copy its role and a shared temporary folder through the environment, and waits for
 * both. Inside a copy, meet() lines the two up by means of files in that folder, outcome() words
 * the result of a step and report() prints it. byStep() then pairs the two outputs in the parent.
 */
#include "support/stations.h"

#include "support/scriptedprompt.h"
#include "support/stationprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace stations {

namespace {

// Its presence marks a process as a station and its value is the station's name.
const char *const roleVariable = "QUILLON_TEST_STATION";

} // namespace

bool isStation()
{
    return qEnvironmentVariableIsSet(roleVariable);
}

QString me()
{
    return qEnvironmentVariable(roleVariable);
}

QString peer()
{
    return me() == u"A" ? u"B"_s : u"A"_s;
}

bool meet(const QString &point)
{
    const QString folder = qEnvironmentVariable("QUILLON_TEST_MEETING");
    // At point "p1" station A creates "p1.A" and waits for "p1.B". The files stay until run()
    // ends, so each meeting needs a point name of its own; with a reused one the peer's old file
    // would end the wait at once.
    QFile mine(folder + point + u'.' + me());
    if (!mine.open(QIODevice::WriteOnly))
        return false;
    mine.close();
    // A guard against a peer that died, not a measure of anything.
    for (int i = 0; i < 600000; ++i) {
        if (QFile::exists(folder + point + u'.' + peer()))
            return true;
        // 600000 rounds of 100 microseconds make the wait at least 60 seconds.
        QThread::usleep(100);
    }
    return false;
}

void report(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Standard output is a pipe here and therefore buffered; flushing keeps the lines already
    // reported if the station dies later.
    std::fflush(stdout);
}

QString outcome(const ScriptedPrompt &prompt, bool written, qint64 id)
{
    // Checked before `written`, so a database error shown to the user decides the outcome even if
    // the step claims to have written. simplified() turns line breaks into spaces, which keeps the
    // report on one line.
    const QStringList failures = prompt.texts(ScriptedPrompt::DatabaseError);
    if (!failures.isEmpty())
        return u"dberror "_s + failures.join(u" | "_s).simplified();
    if (written)
        return u"ok "_s + QString::number(id);
    // The message itself: the line about which ticket it meets depends on who came first.
    QStringList refusals;
    for (const QString &text : prompt.texts(ScriptedPrompt::Error))
        refusals << text.section(u'\n', 0, 0);
    return u"refused "_s + refusals.join(u" | "_s);
}

bool run(const ConnectionSettings &database, QStringList (&lines)[2], QString *error)
{
    QTemporaryDir meeting;
    if (!meeting.isValid()) {
        *error = u"no folder to meet in"_s;
        return false;
    }
    QProcessEnvironment env = stationtest::stationEnvironment(database, u"pair"_s);
    // meet() appends the point's name directly to this value, hence the closing slash.
    env.insert(u"QUILLON_TEST_MEETING"_s, meeting.path() + u'/');

    QProcess station[2];
    const QString names[2] = {u"A"_s, u"B"_s};
    // Both are started before either is waited for; otherwise the first would wait in meet() for a
    // peer that does not exist yet.
    for (int k = 0; k < 2; ++k) {
        QProcessEnvironment own = env;
        own.insert(QString::fromLatin1(roleVariable), names[k]);
        station[k].setProcessEnvironment(own);
        station[k].start(QCoreApplication::applicationFilePath(), {});
    }
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
        // Up to ten minutes for each station. A process that could not be started also gives false
        // here.
        const bool finished = station[k].waitForFinished(600000);
        const QString err = QString::fromUtf8(station[k].readAllStandardError());
        lines[k] =
            QString::fromUtf8(station[k].readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (!finished || station[k].exitStatus() != QProcess::NormalExit ||
            station[k].exitCode() != 0) {
            *error += names[k] + u": exit "_s + QString::number(station[k].exitCode()) + u' ' +
                      err + u'\n';
            ok = false;
        }
    }
    return ok;
}

QMap<QString, QStringList> byStep(const QStringList (&lines)[2], int (&won)[2])
{
    QMap<QString, QStringList> steps;
    for (int k = 0; k < 2; ++k) {
        won[k] = 0;
        for (const QString &line : lines[k]) {
            // The first two words are the step and the rest is the outcome: "sell 3 ok 41" is
            // filed under "sell 3" as "ok 41" and adds one to the station's count. A's outcomes
            // come before B's.
            steps[line.section(u' ', 0, 1)] << line.section(u' ', 2);
            won[k] += line.section(u' ', 2, 2) == u"ok";
        }
    }
    return steps;
}

} // namespace stations
