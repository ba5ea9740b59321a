#pragma once

#include "data/dialect.h"

#include <QString>
#include <QStringList>

class TConnection;

// Creates every table this system uses on the connection's backend (the statements of
// schema/<backend>.sql), and loads the demo data set (schema/demo.sql). Throws DbError.
void createSchema(TConnection *connection);
void loadDemoData(TConnection *connection);
// Adds the demo stock to the demo data: a few movements and the tickets they moved
// (schema/demostock.sql). Throws DbError.
void loadDemoStock(TConnection *connection);

// The table definitions for a backend, as compiled into the program. Throws DbError when the
// script is missing.
QString schemaScript(Backend backend);

// Splits a script into its statements: a statement ends with ";" at the end of a line, and
// lines starting with "--" are comments and left out. A "CREATE TRIGGER" statement ends with
// a line "END;", and a ";" inside a "$$ ... $$" body ends nothing, so bodies of statements
// may hold statements of their own.
QStringList splitSqlScript(const QString &script);
