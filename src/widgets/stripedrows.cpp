#include "widgets/stripedrows.h"

#include "data/tablemodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

StripedRowDelegate::StripedRowDelegate(Highlight highlight, QObject *parent)
    : StripedRowDelegate(highlight, RowColours{}, parent)
{}

StripedRowDelegate::StripedRowDelegate(Highlight highlight, const RowColours &colours,
                                       QObject *parent)
    : QStyledItemDelegate(parent), m_highlight(highlight), m_colours(colours)
{}

void StripedRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);

    bool highlighted = opt.state & QStyle::State_Selected;
    if (!highlighted && m_highlight == Highlight::SelectedOrCurrentRow) {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        highlighted =
            view && view->currentIndex().isValid() && view->currentIndex().row() == index.row();
    }
    QColor background;
    if (highlighted) {
        background = m_colours.selected;
    } else {
        bool ok = false;
        const int recNo = index.data(TDataSetModel::RecNoRole).toInt(&ok);
        if (ok && recNo >= 0)
            background = recNo % 2 == 0 ? m_colours.even : m_colours.odd;
    }
    // The current cell keeps its row's colour: some styles fill their focus frame, which
    // would paint it darker than the rest of the row. It gets a dotted outline instead.
    const bool focused = background.isValid() && (opt.state & QStyle::State_HasFocus);
    if (background.isValid()) {
        // The style would paint the selection in its own highlight over ours; the text stays
        // dark on these light colours whatever the desktop's palette.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        opt.backgroundBrush = background;
        opt.palette.setColor(QPalette::Text, Qt::black);
    }
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (focused) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter->drawRect(QRect(opt.rect).adjusted(0, 0, -1, -1));
        painter->restore();
    }
}
