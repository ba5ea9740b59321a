/*
 * Serves what row lists share: field lookup by name, a default cursor over the whole list, and the
 * link from a detail list to its master. Once linked, the master's signals drive the detail: a
 * changed current row re-opens it on that row's values, and a close closes it.
 */
#include "data/rowsource.h"

#include "base/errorreport.h"
#include "data/connection.h"
#include "data/dberror.h"

using namespace Qt::StringLiterals;

QVariant TRowSource::fieldByName(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throwUnknownField(name);
    return field(index);
}

bool TRowSource::isSerialField(const QString &name) const
{
    const int index = fieldIndex(name);
    // An unknown name gives false here, where fieldByName() throws.
    return index >= 0 && isSerialField(index);
}

namespace {

// The rows a list serves through value(), all of which it holds.
class HeldRowsCursor : public TRowCursor
{
public:
    // The count is taken once, zero for a closed list; the list is held by reference and must
    // outlive the cursor.
    explicit HeldRowsCursor(const TRowSource &list)
        : m_list(list), m_count(list.active() ? list.recordCount() : 0)
    {}
    qint64 count() const override { return m_count; }
    bool next(QVariantList *row) override
    {
        if (m_next >= m_count)
            return false;
        row->clear();
        for (int field = 0; field < m_list.fieldCount(); ++field)
            row->append(m_list.fetchValue(m_next, field));
        ++m_next;
        return true;
    }

private:
    const TRowSource &m_list;
    int m_count;
    int m_next = 0;
};

} // namespace

std::unique_ptr<TRowCursor> TRowSource::wholeCursor() const
{
    return std::make_unique<HeldRowsCursor>(*this);
}

void TRowSource::throwUnknownField(const QString &name) const
{
    throw m_connection->failure(
        u"The field \"%1\" is not part of the result.\n%2"_s.arg(name, describeSource()));
}

void TRowSource::setMaster(TRowSource *master)
{
    // Drops every connection to the old master, lambdas included, since each has this object as
    // its context.
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    if (!m_master)
        return;
    connect(m_master, &TRowSource::currentChanged, this, &TRowSource::reopenFromMaster);
    connect(m_master, &TRowSource::closed, this, [this] { close(); });
    connect(m_master, &QObject::destroyed, this, [this] { m_master = nullptr; });
}

void TRowSource::reopenFromMaster()
{
    if (!m_master || !m_master->active() || !hasStatement()) {
        close();
        return;
    }
    // Runs from a signal of the master: a failure is shown here, it cannot be thrown on.
    try {
        // The master's values come first, so that open() reads with the new row's parameters.
        takeMasterValues();
        open();
    } catch (const DbError &e) {
        close();
        reportDatabaseError(e.providerErrors());
    }
}
