#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemModel;

// What a grid shows of a list while other stations write to it, checked screen by screen as a
// user scrolls: the rows it paints, read as a grid reads them (after the events waiting), and
// kept in place as a grid keeps the rows it shows when rows come or go above them.
//
// Checked on every screen, against the screens shown shortly before it:
// - no blank row (a row whose identity reads empty);
// - no row twice: no identity at two places, no place whose row changed while it was shown;
// - no lasting row skipped: the rows that exist from start to end (the lasting ones, given in
//   list order) follow one another without a gap wherever the rows shown meet;
// - the ends: at the top of the list the first lasting row is shown, at its end (once the list
//   knows its count) the last one.
namespace listwatch {

class ScreenWatch : public QObject
{
public:
    // `identity` reads the row at a place of the model as a grid would (empty: a blank row).
    ScreenWatch(QAbstractItemModel *model, std::function<QString(int row)> identity, int screenRows,
                QObject *parent = nullptr);

    // Starts anew (after a sort, a jump, a refresh): the lasting rows in the list's order now.
    void restart(const QStringList &lastingInOrder);
    // Paints the screen whose top row is `top` (kept within the list) and checks it.
    void show(int top);
    // Moves the screen by `rows` (negative: up) and paints it.
    void scroll(int rows) { show(m_top + rows); }

    int top() const { return m_top; }
    int screenRows() const { return m_screenRows; }
    int screens() const { return m_screens; }
    const QStringList &violations() const { return m_violations; }

private:
    struct Shown
    {
        QString id;
        int screen = 0;
    };
    void shift(int first, int count); // rows came (count > 0) or went from `first` on
    void forgetOld();
    void violation(const QString &what);
    void checkOrder();

    QAbstractItemModel *m_model;
    std::function<QString(int)> m_identity;
    int m_screenRows;
    int m_top = 0;
    int m_screens = 0;
    QHash<QString, int> m_rank; // lasting rows' place in list order
    int m_lastRank = -1;
    QMap<int, Shown> m_shown; // place -> row shown there lately
    QStringList m_violations;
};

} // namespace listwatch
