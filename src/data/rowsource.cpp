#include "data/rowsource.h"

#include "data/connection.h"

using namespace Qt::StringLiterals;

QVariant TRowSource::fieldByName(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throwUnknownField(name);
    return field(index);
}

void TRowSource::throwUnknownField(const QString &name) const
{
    throw m_connection->failure(
        u"The field \"%1\" is not part of the result.\n%2"_s.arg(name, describeSource()));
}
