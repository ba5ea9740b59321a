#include "movementlist.h"

#include "data/dataset.h"

#include <QApplication>
#include <QPainter>

using namespace Qt::StringLiterals;

MovementListModel::MovementListModel(TDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    refresh();
}

const QList<MovementListModel::Column> &MovementListModel::columns()
{
    // The agency code exists in both joined tables; sorting by it means the movement's own.
    static const QList<Column> list = {
        {u"artdate"_s, u"artdate"_s, u"تاريخ"_s, 85, true},
        {u"Tickercode"_s, u"Tickercode"_s, u"صاحب امتياز"_s, 84, true},
        {u"Tkind"_s, u"Tkind"_s, u"نوع بليت"_s, 76, true},
        {u"Tickfnum"_s, u"Tickfnum"_s, u"از شماره"_s, 82, true},
        {u"Ticklnum"_s, u"Ticklnum"_s, u"تاشماره"_s, 87, true},
        {u"Tnumin"_s, u"Tnumin"_s, u"ورود"_s, 55, true},
        {u"tnumsend"_s, u"tnumsend"_s, u"ارسال"_s, 55, true},
        {u"tnumback"_s, u"tnumback"_s, u"برگشت"_s, 55, true},
        {u"tnumout"_s, u"tnumout"_s, u"خروج"_s, 55, true},
        {u"custcode"_s, u"Tickserialdb.custcode"_s, u"آژانس"_s, 67, true},
        {u"custname"_s, u"custname"_s, u"نام آژانس"_s, 183, false},
        {u"refer"_s, u"refer"_s, u"عطف"_s, 60, false},
    };
    return list;
}

void MovementListModel::refresh()
{
    beginResetModel();
    m_fieldIndex.clear();
    m_rows = 0;
    if (m_dataSet && m_dataSet->active()) {
        m_rows = m_dataSet->recordCount();
        for (const Column &c : columns())
            m_fieldIndex.append(m_dataSet->fieldIndex(c.field));
    }
    endResetModel();
}

int MovementListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int MovementListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant MovementListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_fieldIndex.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const int field = m_fieldIndex.at(index.column());
        if (field < 0)
            return {};
        return m_dataSet->value(index.row(), field);
    }
    case Qt::TextAlignmentRole:
        return columns().at(index.column()).centred
                   ? QVariant(Qt::AlignCenter)
                   : QVariant(Qt::AlignLeading | Qt::AlignVCenter);
    case RecNoRole:
        return index.row() + 1;
    default:
        return {};
    }
}

QVariant MovementListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns().size())
        return {};
    if (role == Qt::DisplayRole)
        return columns().at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    return {};
}

StripedRowDelegate::StripedRowDelegate(int recNoRole, QObject *parent)
    : QStyledItemDelegate(parent), m_recNoRole(recNoRole)
{
}

void StripedRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);

    QColor background;
    if (opt.state & QStyle::State_Selected) {
        background = selectedColour;
    } else {
        bool ok = false;
        const int recNo = index.data(m_recNoRole).toInt(&ok);
        if (ok && recNo >= 0)
            background = (recNo % 2 == 0) ? evenColour : oddColour;
    }
    if (background.isValid()) {
        // The style would paint the selection in its own highlight; paint ours instead and
        // keep the text dark on the light row colours.
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = background;
        opt.palette.setColor(QPalette::Text, Qt::black);
    }
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}
