#include "widgets/listwindow.h"

#include "data/rowsource.h"
#include "data/tablemodel.h"
#include "export/exportmenu.h"
#include "widgets/dialogprompt.h"
#include "widgets/popups.h"
#include "widgets/screenfit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// Rows that came (count > 0) or went from `first` on: where that is above the rows the grid
// shows (another station's rows, found as a paged list is read, or a row of this station's),
// the grid goes with its rows, so the rows on screen stay where they are.
void keepShownRows(QTableView *grid, int first, int count)
{
    QScrollBar *bar = grid->verticalScrollBar();
    const bool perItem = grid->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
    const int step = perItem ? 1 : rowHeight;
    const int top = bar->value() / step;
    if (first > top)
        return;
    int target = bar->value() + count * step;
    if (count < 0 && first - count > top)
        target = first * step; // the top row itself went: the row after it comes up
    // The view takes in its new length later: the room is made now.
    bar->setMaximum(std::max(bar->maximum(), target));
    bar->setValue(std::max(0, target));
}

} // namespace

TListWindow::TListWindow(QWidget *owner) : QDialog(owner)
{
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(u"Tahoma"_s));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

QTableView *TListWindow::makeGrid(QWidget *parent, const QString &name, Selection selection,
                                  const std::optional<RowColours> &colours,
                                  StripedRowDelegate::Highlight highlight)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    switch (selection) {
    case Selection::SingleRow:
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    case Selection::Rows:
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        break;
    case Selection::Cell:
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    }
    if (colours)
        grid->setItemDelegate(new StripedRowDelegate(highlight, *colours, grid));
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setAlternatingRowColors(false);
    // Rows of one height: a list of a million rows is laid out without reading them.
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(20);
    return grid;
}

bool TListWindow::isCountField(const QString &field)
{
    // The movement counters, the e-ticket count, the reports' sums, the gap sizes.
    static const QSet<QString> counts{u"tnumin"_s, u"tnumsend"_s, u"tnumback"_s, u"tnumout"_s,
                                      u"tnum"_s,   u"sb"_s,       u"sl"_s,       u"sr"_s,
                                      u"ss"_s,     u"tickets"_s,  u"gapsize"_s};
    return counts.contains(field.toLower());
}

TDataSetModel *TListWindow::showRows(QTableView *grid, TRowSource *rows,
                                     const QList<TGridColumn> &columns)
{
    auto *model = new TDataSetModel(rows, grid);
    QList<TDataColumn> modelColumns;
    for (const TGridColumn &c : columns)
        modelColumns.append({c.field, c.title,
                             c.centred ? Qt::Alignment(Qt::AlignCenter)
                                       : Qt::Alignment(Qt::AlignLeading | Qt::AlignVCenter),
                             isCountField(c.field)});
    model->setColumns(modelColumns);
    QItemSelectionModel *previous = grid->selectionModel();
    grid->setModel(model);
    delete previous; // the view does not free the selection model it made for an earlier model
    QItemSelectionModel *selection = grid->selectionModel();
    new TDataSetSelectionLink(model, selection); // owned by the selection model
    QObject::connect(selection, &QItemSelectionModel::currentChanged, grid,
                     [grid](const QModelIndex &current) {
                         if (current.isValid())
                             grid->scrollTo(current);
                     });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid,
                     [grid](const QModelIndex &, int first, int last) {
                         keepShownRows(grid, first, last - first + 1);
                     });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, grid,
                     [grid](const QModelIndex &, int first, int last) {
                         keepShownRows(grid, first, -(last - first + 1));
                     });
    QHeaderView *header = grid->horizontalHeader();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int titleWidth = header->fontMetrics().horizontalAdvance(columns.at(i).title) + 16;
        const int width =
            columns.at(i).width > 0 ? columns.at(i).width : header->defaultSectionSize();
        header->resizeSection(int(i), qMax(width, titleWidth));
    }
    // Every list can be saved to a spreadsheet file from its context menu.
    offerExport(grid);
    return model;
}

void TListWindow::setGridColour(QTableView *grid, const QColor &colour)
{
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, colour);
    grid->setPalette(palette);
}

TListWindow::CaptionedBox TListWindow::makeCaptionedBox(QWidget *parent, const QString &panelName,
                                                        const QString &labelName,
                                                        const QString &caption,
                                                        const QString &boxName, int boxWidth)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(panelName);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 6, 8, 6);
    auto *label = new QLabel(caption, panel);
    label->setObjectName(labelName);
    auto *box = new QLineEdit(panel);
    box->setObjectName(boxName);
    label->setBuddy(box);
    row->addWidget(label);
    if (boxWidth > 0) {
        box->setFixedWidth(boxWidth);
        row->addWidget(box);
        row->addStretch(1);
    } else {
        row->addWidget(box, 1);
    }
    return {panel, label, box};
}

QStatusBar *TListWindow::makeStatusBar(QWidget *parent, const QString &name)
{
    auto *bar = new QStatusBar(parent);
    bar->setObjectName(name);
    bar->setSizeGripEnabled(false);
    return bar;
}

void TListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Fitted to its screen and centred at its first showing, unless its owner placed it (a
    // report's detail window): that one is only kept on the screen.
    if (!m_placed) {
        m_placed = true;
        if (testAttribute(Qt::WA_Moved))
            keepOnScreen(this);
        else
            fitToScreen(this, m_designed.isValid() ? m_designed : size(),
                        m_designed.isValid() && m_grow);
    }
    guarded([this] { formShow(); });
}

void TListWindow::watchKeys()
{
    installEventFilter(this);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children)
        if (w->window() == this) // the keys of a window it owns are that window's
            w->installEventFilter(this);
}

void TListWindow::setSearchBox(QLineEdit *box, QAbstractItemView *list)
{
    m_searchBox = box;
    m_list = list;
}

bool TListWindow::keyPreview(QObject *, QKeyEvent *)
{
    return false;
}

bool TListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && m_searchBox && watched == m_searchBox) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A closing window, a message box or a pop-up takes the focus from the whole window.
        if (isVisible() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            searchLeft();
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // A key meant for an open menu or drop-down list is theirs.
    if (popupOpen(watched))
        return QDialog::eventFilter(watched, event);
    if (keyPreview(watched, key))
        return true;
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        escapePressed();
        return true;
    }
    if (m_searchBox && key->key() == Qt::Key_F3) {
        m_searchBox->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (m_searchBox && watched == m_searchBox &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (!searchEntered())
            return false;
        if (m_list)
            m_list->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
