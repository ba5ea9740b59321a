#pragma once

#include <QCollator>
#include <QString>

class QSqlDatabase;

// The order of names everywhere in the program: Persian alphabetical order (پ after ب, گ after
// ک), letter case aside. The lists sort by it on the client, and SQLite sorts by it through the
// collation below; the other servers bring their own (Dialect::nameCollation).
QCollator nameCollator();

// The collation's name on SQLite connections.
inline constexpr char16_t kSqliteNameCollation[] = u"persian";

// Registers the collation on an open SQLite connection. False, with the reason in *error,
// when the connection is not SQLite's or the registration fails.
bool registerNameCollation(const QSqlDatabase &db, QString *error);
