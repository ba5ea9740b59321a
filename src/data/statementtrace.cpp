/*
 * Keeps one program-wide observer in a function-local static, which setStatementObserver swaps and
 * traceStatement calls when it is set.
 */
#include "data/statementtrace.h"

#include <utility>

namespace {

StatementObserver &observer()
{
    static StatementObserver current;
    return current;
}

} // namespace

StatementObserver setStatementObserver(StatementObserver o)
{
    return std::exchange(observer(), std::move(o));
}

void traceStatement(const Dialect &dialect, const QString &sql)
{
    if (observer())
        observer()(dialect, sql);
}
