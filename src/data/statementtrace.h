#pragma once

#include <QString>

#include <functional>

class Dialect;

// A seam for the test suite: told the text of every statement a connection runs as the
// program wrote it (the SQL Server dialect, before translate() makes it the backend's), with
// the dialect of the connection that runs it. Nothing is told while no observer is set.
using StatementObserver = std::function<void(const Dialect &dialect, const QString &sql)>;
// Returns the observer it replaces, so that a test watching for a while can pass every
// statement on to it and put it back.
StatementObserver setStatementObserver(StatementObserver observer);
void traceStatement(const Dialect &dialect, const QString &sql);
