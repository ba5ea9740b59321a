/*
 * Walks a list's cursor row by row; next() empties the stored row once the cursor has no more.
 */
#include "data/wholelist.h"

#include "data/rowsource.h"

TWholeList::TWholeList(const TRowSource &list) : m_cursor(list.wholeCursor()) {}

TWholeList::~TWholeList() = default;

qint64 TWholeList::count() const
{
    return m_cursor->count();
}

bool TWholeList::next()
{
    if (!m_cursor->next(&m_row)) {
        m_row.clear();
        return false;
    }
    ++m_read;
    return true;
}
