#pragma once

#include <QString>

#include <functional>
#include <optional>

struct current;

// Copies the installation parameters of paramdb's first row into cur and hands back the
// database's application version in v. False, with cur and v untouched, when paramdb is empty.
// A failed query throws DbError.
bool setcur(QString &v);

// The host's hand-off, as it stands in "Config.ini" [Last].
enum class HandoffRefusal
{
    None,          // the start goes on
    PathMismatch,  // "path" is not exactly the program folder
    LoggedOut,     // "log" is exactly "no"
    HostNotRunning // the host process is not running
};

// Decides whether the host handed the session over to this program folder. hostRunning is
// only asked when the file itself does not refuse the start.
HandoffRefusal checkHandoff(const QString &apppath, const std::function<bool()> &hostRunning);

// Reads the login values of [Last] into session in the order the host defines them ("Server",
// "userID", "useradmin", "Activeuser"). False as soon as a value does not convert; the fields
// read before it keep what was read.
bool readLogin(const QString &apppath, current &session);

// A decimal integer as the host writes "userID"; nothing when it is empty or not a number.
std::optional<qint32> handoffInteger(const QString &text);
// A Boolean as the host writes "useradmin": "True"/"False" in any letter case, or a number
// (0 false, any other true); nothing for anything else.
std::optional<bool> handoffBoolean(const QString &text);
