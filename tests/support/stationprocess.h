#pragma once

#include "data/connection.h"

#include <QProcessEnvironment>
#include <QString>

// A station as a process of its own: the test binary started again with the test database's
// settings in its environment, opening its own connection.
namespace stationtest {

// The environment that leads a child station to the database; `mode` names what it does.
QProcessEnvironment stationEnvironment(const ConnectionSettings &settings, const QString &mode);
// In the child: the mode it was started in (empty in the test itself), and its settings.
QString stationMode();
ConnectionSettings stationSettings();

// Opens the data module's connection in a child station and sets a session of an
// administrator of the company "CO", as the test database's stations use. False (with the
// reason on standard error) when the database cannot be opened.
bool openStation();

} // namespace stationtest
