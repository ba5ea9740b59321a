#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QSqlField;
class QSqlQuery;
class TConnection;

// The one way every dataset and command runs a statement: in the connection's dialect, each
// ":name" placeholder bound from `lookup`. Throws DbError (keeping the connection's errors).
using ParamLookup = std::function<bool(const QString &name, QVariant *value)>;
void runStatement(TConnection *connection, QSqlQuery &q, const QString &sql,
                  const ParamLookup &lookup);

// Whether a value read from a driver is a number (of any width) or a Boolean.
bool isNumericValue(const QVariant &v);

// A value as the program reads it, whatever the driver handed over (see statement.cpp).
QVariant normalisedValue(const QVariant &v, const QSqlField &field);
// The same in place, for a reader of many values.
void normaliseValue(QVariant &v, const QSqlField &field);
