#pragma once

#include "widgets/stripedrows.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QAbstractItemView;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;
class TDataSetModel;
class TRowSource;

// One column of a list window's grid: the field it shows, its title, its width in pixels (a
// title is never cut: the column is as wide as the title needs when that is more) and whether
// its cells are centred.
struct TGridColumn
{
    QString field;
    QString title;
    int width = 0;
    bool centred = true;
};

// What the stock's list windows share: Esc closes the window (once no menu, pop-up or drop-down
// list is open), F3 moves to the search box, Enter in the search box goes to the list, and
// their grids are read-only, select whole rows (or single cells) and paint their rows in the
// window's own colours by record number.
class TListWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TListWindow(QWidget *owner = nullptr);

    // How a grid selects: whole rows one at a time, whole rows several at a time, or cells.
    enum class Selection
    {
        SingleRow,
        Rows,
        Cell
    };

    // A read-only grid named `name`; `colours` stripes its rows (none: the grid's own colours).
    static QTableView *makeGrid(QWidget *parent, const QString &name, Selection selection,
                                const std::optional<RowColours> &colours,
                                StripedRowDelegate::Highlight highlight =
                                    StripedRowDelegate::Highlight::SelectedOrCurrentRow);
    // Shows a list's rows in a grid with these columns and widths; the grid's selection and the
    // list's current row move together. Returns the model (owned by the grid).
    static TDataSetModel *showRows(QTableView *grid, TRowSource *rows,
                                   const QList<TGridColumn> &columns);
    // The grid's background colour.
    static void setGridColour(QTableView *grid, const QColor &colour);
    // Whether a field of the program's lists holds a count (its thousands shown apart), as
    // opposed to a serial, an id or a code.
    static bool isCountField(const QString &field);

    // A caption and a box side by side on a panel of their own (the search box, a name box);
    // a box without a width takes the rest of the row.
    struct CaptionedBox
    {
        QFrame *panel;
        QLabel *label;
        QLineEdit *box;
    };
    static CaptionedBox makeCaptionedBox(QWidget *parent, const QString &panelName,
                                         const QString &labelName, const QString &caption,
                                         const QString &boxName, int boxWidth = 0);
    // The status bar at a list window's foot, without panels.
    static QStatusBar *makeStatusBar(QWidget *parent, const QString &name);

protected:
    // Watches the keys of the window and of every control it holds now (not those of a window
    // it owns); call once the window is built (and again for controls added later).
    void watchKeys();
    // The search box F3 moves to, and the list Enter in it goes to.
    void setSearchBox(QLineEdit *box, QAbstractItemView *list);
    QLineEdit *searchBox() const { return m_searchBox; }

    // Window keys seen before any control handles them; true when the key was used. Esc and
    // F3 are handled after these.
    virtual bool keyPreview(QObject *watched, QKeyEvent *key);
    // Enter in the search box; true when the key was used (the focus then goes to the list).
    virtual bool searchEntered() { return true; }
    // The focus left the search box for another control of this window (Enter included); not
    // when a message box or a pop-up took it for a while, nor when the window is closing.
    virtual void searchLeft() {}
    // Esc with nothing open: closes the window.
    virtual void escapePressed() { close(); }

    // The window's size on a screen of 1366x768; at its first showing it takes that size (more
    // on a larger screen when `grow`, never more than the screen holds with the title bar and the
    // taskbar), centred. Without one the window keeps the size it has, shrunk to fit.
    void designScreenSize(QSize size, bool grow = true)
    {
        m_designed = size;
        m_grow = grow;
    }

    // What the window does each time it is shown (opens its lists, empties its search box).
    virtual void formShow() {}
    // The first showing centres the window on its screen; every showing runs formShow().
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_searchBox = nullptr;
    QAbstractItemView *m_list = nullptr;
    bool m_placed = false;
    QSize m_designed;
    bool m_grow = true;
};
