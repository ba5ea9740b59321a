#include "data/statementtrace.h"

namespace {

StatementObserver &observer()
{
    static StatementObserver current;
    return current;
}

} // namespace

void setStatementObserver(StatementObserver o)
{
    observer() = std::move(o);
}

void traceStatement(const Dialect &dialect, const QString &sql)
{
    if (observer())
        observer()(dialect, sql);
}
