#pragma once

// What the paged list's units (pageddataset, pagedlistkeys, pagedlistcount, pagedlistcache,
// pagedlistrows, pagedlistwhole) share beyond the class itself.

#include "data/statement.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace pagedlist {

using namespace Qt::StringLiterals;

inline QString joinConditions(const QStringList &conditions)
{
    QStringList parts;
    for (const QString &c : conditions)
        if (!c.isEmpty())
            parts << u'(' + c + u')';
    return parts.isEmpty() ? QString() : u" where "_s + parts.join(u"and"_s);
}

// Two values of one column as the drivers hand them over: numbers compare as numbers (a count
// may come as int one time and as qint64 the next), anything else as text.
inline bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumericValue(a) && isNumericValue(b))
        return a.toDouble() == b.toDouble() && a.toLongLong() == b.toLongLong();
    return a.toString() == b.toString();
}

} // namespace pagedlist
