#pragma once

#include "data/connection.h"

class ScriptedPrompt;

#include <QMap>
#include <QString>
#include <QStringList>

// Two stations working on one database at the same moment: the test binary starts itself twice
// more in station mode ("A" and "B"), each process with a connection of its own, and reads what
// each station printed, a line per step.
namespace stations {

// True in a station process; main() then runs the station's side instead of the tests.
bool isStation();
// "A" or "B", and the other one.
QString me();
QString peer();
// (A station opens the database the test handed it with stationtest::openStation().)
// Waits until the peer has reached the same point as well, so both reach for the database
// together. False when the peer never comes (it died).
bool meet(const QString &point);
// Prints one line of the station's report.
void report(const QString &line);
// How a step ended, as a report line tells it: "ok <id>" when it wrote, "dberror <errors>"
// after a failed statement, else "refused <the error messages shown>".
QString outcome(const ScriptedPrompt &prompt, bool written, qint64 id);

// Starts both stations on the database and waits for them; on success `lines` holds what A and
// B printed. False with `error` saying why a station failed.
bool run(const ConnectionSettings &database, QStringList (&lines)[2], QString *error);

// The report lines of both stations by their step ("phase round" -> the two outcomes), and
// how many steps each station wrote ("ok").
QMap<QString, QStringList> byStep(const QStringList (&lines)[2], int (&won)[2]);

} // namespace stations
