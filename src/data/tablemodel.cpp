/*
 * Presents a row source as a flat Qt table model and ties a view's selection to the source's
 * current record. The source's signals drive the model: opening, closing and reordering become a
 * model reset, while inserted, removed and changed rows are passed on without one. Each reset
 * rebuilds m_fieldIndexes, the map from shown columns to field indexes that data(), sort() and
 * columnCount() rely on. Rows count from 0 here and records from 1 in the source, so numbers are
 * converted where they cross. TDataSetSelectionLink carries the current row both ways, with a flag
 * against echoes.
 */
#include "data/tablemodel.h"

#include "base/strtools.h"
#include "data/rowsource.h"
#include "data/statement.h"

#include <QDate>
#include <QDateTime>
#include <QItemSelectionModel>

using namespace Qt::StringLiterals;

TDataSetModel::TDataSetModel(TRowSource *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    // aboutToReset begins the reset and opened or closed ends it; rowsReordered goes straight to
    // endReset(), which begins one itself if none is under way.
    connect(m_dataSet, &TRowSource::aboutToReset, this, &TDataSetModel::beginReset);
    connect(m_dataSet, &TRowSource::opened, this, &TDataSetModel::endReset);
    connect(m_dataSet, &TRowSource::closed, this, &TDataSetModel::endReset);
    connect(m_dataSet, &TRowSource::rowsReordered, this, &TDataSetModel::endReset);
    connect(m_dataSet, &TRowSource::currentChanged, this,
            [this](int recNo) { emit currentRowChanged(recNo - 1); });
    // Qt wants the last row inclusive: 3 rows inserted at row 5 are announced as 5 to 7.
    connect(m_dataSet, &TRowSource::rowsAboutToBeInserted, this,
            [this](int row, int count) { beginInsertRows({}, row, row + count - 1); });
    connect(m_dataSet, &TRowSource::rowsInserted, this, [this] { endInsertRows(); });
    connect(m_dataSet, &TRowSource::rowsAboutToBeRemoved, this,
            [this](int row, int count) { beginRemoveRows({}, row, row + count - 1); });
    connect(m_dataSet, &TRowSource::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(m_dataSet, &TRowSource::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    endReset();
}

void TDataSetModel::setColumns(QList<TDataColumn> columns)
{
    beginReset();
    m_columns = std::move(columns);
    endReset();
}

void TDataSetModel::beginReset()
{
    // A second aboutToReset before the end must not begin again, as Qt's begin and end calls have
    // to pair up.
    if (m_resetting)
        return;
    beginResetModel();
    m_resetting = true;
}

void TDataSetModel::endReset()
{
    // The constructor comes here without beginReset(), and a reorder may too: the reset is begun
    // now so that endResetModel() has its partner.
    if (!m_resetting)
        beginResetModel();
    m_fieldIndexes.clear();
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            m_fieldIndexes << i;
    } else {
        // A column whose field the result lacks keeps its place with -1, so positions in
        // m_fieldIndexes and m_columns stay the same.
        for (const TDataColumn &column : std::as_const(m_columns))
            m_fieldIndexes << m_dataSet->fieldIndex(column.fieldName);
    }
    m_resetting = false;
    endResetModel();
}

QString TDataSetModel::displayText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(u"yyyy/MM/dd HH:mm:ss"_s);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy/MM/dd"_s);
    return v.toString();
}

int TDataSetModel::fieldIndexOf(int column) const
{
    // A column out of range gives -1 too, the same as an absent field, so callers test one
    // condition.
    return m_fieldIndexes.value(column, -1);
}

QString TDataSetModel::fieldNameOf(int column) const
{
    if (!m_columns.isEmpty())
        return column >= 0 && column < m_columns.size() ? m_columns.at(column).fieldName
                                                        : QString();
    return m_dataSet->fieldName(column);
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_dataSet->recordCount();
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldIndexes.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int field = fieldIndexOf(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        if (field < 0)
            return QString();
        const QVariant value = m_dataSet->value(index.row(), field);
        // Booleans pass isNumericValue() but are no count, and a Double or Float would lose its
        // fraction in toLongLong(); these go on to displayText().
        if (!m_columns.isEmpty() && m_columns.at(index.column()).count && isNumericValue(value) &&
            value.typeId() != QMetaType::Bool && value.typeId() != QMetaType::Double &&
            value.typeId() != QMetaType::Float)
            return countText(value.toLongLong());
        return displayText(value);
    }
    case ValueRole:
        return field < 0 ? QVariant() : m_dataSet->value(index.row(), field);
    case RecNoRole:
        return index.row() + 1;
    case Qt::TextAlignmentRole:
        if (!m_columns.isEmpty())
            return QVariant::fromValue(m_columns.at(index.column()).alignment);
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return section + 1;
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.isEmpty() ? m_dataSet->fieldName(section) : m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet->canFetchMore();
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        m_dataSet->fetchMore();
}

// Moves no rows itself: the order goes to the source as text such as "name DESC", and its
// rowsReordered signal is what resets the model. A column without a field is ignored, -1 included.
void TDataSetModel::sort(int column, Qt::SortOrder order)
{
    const QString field = fieldNameOf(column);
    if (field.isEmpty() || fieldIndexOf(column) < 0)
        return;
    // The field is one of the result's own names, never outside text.
    m_dataSet->setSort(field + (order == Qt::DescendingOrder ? u" DESC"_s : u" ASC"_s));
}

int TDataSetModel::currentRow() const
{
    const int recNo = m_dataSet->recNo();
    return recNo > 0 ? recNo - 1 : -1;
}

void TDataSetModel::setCurrentRow(int row)
{
    m_dataSet->setRecNo(row + 1);
}

TDataSetSelectionLink::TDataSetSelectionLink(TDataSetModel *model, QItemSelectionModel *selection,
                                             QObject *parent)
    : QObject(parent ? parent : selection), m_model(model), m_selection(selection)
{
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The flag is set while either direction is at work: setCurrentRow() can make the
                // source announce the new record, and without the flag selectCurrent() would
                // answer by selecting again.
                if (m_updating || !current.isValid())
                    return;
                m_updating = true;
                m_model->setCurrentRow(current.row());
                m_updating = false;
            });
    connect(model, &TDataSetModel::currentRowChanged, this, &TDataSetSelectionLink::selectCurrent);
    // A reset clears the selection model, so the current record's row is selected again
    // afterwards.
    connect(model, &QAbstractItemModel::modelReset, this, &TDataSetSelectionLink::selectCurrent);
    selectCurrent();
}

void TDataSetSelectionLink::selectCurrent()
{
    // m_selection turns null if the selection model is destroyed first, as can happen when the
    // link has another parent.
    if (m_updating || !m_selection)
        return;
    const int row = m_model->currentRow();
    m_updating = true;
    // Without columns index(row, 0) would be invalid, so the selection is cleared just as when
    // there is no current record.
    if (row < 0 || m_model->columnCount() == 0) {
        m_selection->clear();
    } else {
        m_selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    }
    m_updating = false;
}
