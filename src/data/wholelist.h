#pragma once

#include <QVariant>
#include <QVariantList>

#include <memory>

class TRowCursor;
class TRowSource;

// Every row of a list, in its current order and filter, read for a file or a print: a paged
// list is read inside one ReadTransaction (as one statement, or in large batches by key or
// from a cursor of the server, as the backend allows), so the rows are those of one state of
// the database (counted to the end first, however far the grid has counted), neither cut nor
// mixed by another station's writes; a snapshot list (TDataSet) gives the rows it holds. What
// the grid on the list holds is left as it is.
//
//     TWholeList rows(*list);              // throws DbError
//     progress.setMaximum(rows.count());
//     while (rows.next())                  // throws DbError
//         write(rows.value(list->fieldIndex(u"Ticknum"_s)));
//
// Several lists read inside one ReadTransaction of the caller's agree with one another. While
// the object lives nothing can be written on the connection. The rows read are the rows
// counted; a read that finds otherwise throws DbError rather than end short.
class TWholeList
{
public:
    explicit TWholeList(const TRowSource &list);
    ~TWholeList();
    TWholeList(const TWholeList &) = delete;
    TWholeList &operator=(const TWholeList &) = delete;

    // Every row the list holds (0 for a closed list).
    qint64 count() const;
    // Moves to the next row; false after the last one.
    bool next();
    // The current row's values, by the list's field index.
    const QVariantList &row() const { return m_row; }
    QVariant value(int field) const { return m_row.value(field); }
    // How many rows next() has given so far.
    qint64 rowsRead() const { return m_read; }

private:
    std::unique_ptr<TRowCursor> m_cursor;
    QVariantList m_row;
    qint64 m_read = 0;
};
