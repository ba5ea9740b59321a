/*
 * Simulates a grid scrolling over a changing model and collects what a user would see go wrong.
 * The model's signals move or drop the remembered rows and the top row, so that places recorded on
 * earlier screens still match the model's places now. Each painted screen lets waiting events run
 * first, then compares its rows with that memory, adds them to it and checks the order of the
 * lasting rows. Violations are only collected, for the caller to read; restart() must supply the
 * lasting rows before their order can be checked.
 */
#include "support/listwatch.h"

#include <QAbstractItemModel>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace listwatch {

namespace {

// Rows shown within so many screens are compared with what is shown now; older ones may have
// been read again since (a list holds a few thousand rows around the place it is read).
constexpr int recentScreens = 15;

} // namespace

ScreenWatch::ScreenWatch(QAbstractItemModel *model, std::function<QString(int)> identity,
                         int screenRows, QObject *parent)
    : QObject(parent), m_model(model), m_identity(std::move(identity)), m_screenRows(screenRows)
{
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { shift(first, last - first + 1); });
    connect(
        model, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex &, int first, int last) { shift(first, -(last - first + 1)); });
    // After a reset or a new layout the old places say nothing about the rows now there, so
    // comparing with them would give false violations.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_shown.clear(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { m_shown.clear(); });
}

void ScreenWatch::restart(const QStringList &lastingInOrder)
{
    // Ranks run from 0 in list order; an empty list leaves the last rank at -1.
    m_rank.clear();
    for (qsizetype i = 0; i < lastingInOrder.size(); ++i)
        m_rank.insert(lastingInOrder.at(i), int(i));
    m_lastRank = int(lastingInOrder.size()) - 1;
    m_shown.clear();
}

void ScreenWatch::violation(const QString &what)
{
    m_violations << u"screen %1 (top %2 of %3): %4"_s.arg(m_screens)
                        .arg(m_top)
                        .arg(m_model->rowCount())
                        .arg(what);
}

// Carries the memory over an insertion or a removal. Removing rows 10 to 12 arrives as first 10,
// count -3: places 10 to 12 are dropped, and place 15 becomes 12. A top row inside the removed
// range lands on its first place, so top 11 becomes 10, not 8.
void ScreenWatch::shift(int first, int count)
{
    QMap<int, Shown> moved;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        int place = it.key();
        // A row shown lately that is removed counts as a violation, whether lasting or not; one
        // last seen more than recentScreens ago goes silently.
        if (count < 0 && place >= first && place < first - count) {
            if (m_screens - it->screen <= recentScreens)
                violation(u"row %1 shown at %2 went from the list"_s.arg(it->id).arg(place));
            continue;
        }
        if (place >= first)
            place += count;
        moved.insert(place, *it);
    }
    m_shown = moved;
    // A grid keeps the rows it shows where rows come or go above them.
    if (count > 0 && m_top >= first)
        m_top += count;
    else if (count < 0 && m_top >= first)
        m_top = std::max(first, m_top + count);
}

// Rows last painted too many screens ago leave the memory, so only recent screens are compared.
void ScreenWatch::forgetOld()
{
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (m_screens - it->screen > recentScreens)
            it = m_shown.erase(it);
        else
            ++it;
    }
}

void ScreenWatch::show(int top)
{
    // A grid paints once the events before it are over (rows that came or went above the
    // screen meanwhile move it with them); at its foot it asks for more rows.
    const int shownBefore = m_top;
    QCoreApplication::processEvents();
    // The wanted top moves as far as the events moved the current one: if five rows came in above,
    // m_top goes from 20 to 25 and a wanted 30 becomes 35.
    top += m_top - shownBefore;
    // The fetched rows may also arrive through events, so these run again and the top is corrected
    // a second time.
    if (top + m_screenRows >= m_model->rowCount() && m_model->canFetchMore({})) {
        m_model->fetchMore({});
        const int asked = m_top;
        QCoreApplication::processEvents();
        top += m_top - asked;
    }
    const int count = m_model->rowCount();
    // A list shorter than the screen is shown from place 0.
    m_top = std::clamp(top, 0, std::max(0, count - m_screenRows));
    ++m_screens;
    forgetOld();
    // The memory turned round, from identity to place, to find a row that is also remembered
    // elsewhere.
    QHash<QString, int> placeOf;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        placeOf.insert(it->id, it.key());
    const int end = std::min(m_top + m_screenRows, count);
    for (int row = m_top; row < end; ++row) {
        const QString id = m_identity(row);
        if (id.isEmpty()) {
            violation(u"blank row at %1"_s.arg(row));
            continue;
        }
        const auto there = m_shown.constFind(row);
        if (there != m_shown.cend() && there->id != id)
            violation(u"row at %1 was %2, now %3"_s.arg(row).arg(there->id, id));
        const auto seen = placeOf.constFind(id);
        if (seen != placeOf.cend() && *seen != row)
            violation(u"row %1 shown at %2 and at %3"_s.arg(id).arg(*seen).arg(row));
        // The identity that this place held before is forgotten, so meeting it further down is not
        // reported a second time as a duplicate.
        if (there != m_shown.cend())
            placeOf.remove(there->id);
        placeOf.insert(id, row);
        m_shown.insert(row, {id, m_screens});
    }
    checkOrder();
}

void ScreenWatch::checkOrder()
{
    // The lasting rows among those shown lately, run by run of places that meet.
    const bool countKnown = !m_model->canFetchMore({});
    const int count = m_model->rowCount();
    // With -2, place 0 differs from the expected next place and opens a block like any other.
    int previousPlace = -2;
    int blockStart = 0;
    int lastRank = -1; // of the block's last lasting row
    bool firstInBlock = true;
    // The end can be judged only when the model has no more rows to fetch and the block reaches
    // the last place.
    const auto endBlock = [&](int lastPlace) {
        if (countKnown && lastPlace == count - 1 && lastRank >= 0 && lastRank != m_lastRank)
            violation(u"the list ends at lasting row %1 of %2"_s.arg(lastRank).arg(m_lastRank));
    };
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        const int place = it.key();
        if (place != previousPlace + 1) {
            if (previousPlace >= 0)
                endBlock(previousPlace);
            blockStart = place;
            lastRank = -1;
            firstInBlock = true;
        }
        previousPlace = place;
        // Rows without a rank may come and go, so they are passed over: ranks 4, 5, none, 6 are in
        // order, while 4, 6 is a gap.
        const auto rank = m_rank.constFind(it->id);
        if (rank == m_rank.cend())
            continue;
        // A block in the middle of the list may begin at any rank; only one starting at place 0
        // must begin with rank 0.
        if (firstInBlock) {
            firstInBlock = false;
            if (blockStart == 0 && *rank != 0)
                violation(u"the list begins at lasting row %1"_s.arg(*rank));
        } else if (*rank != lastRank + 1) {
            violation(u"lasting row %1 follows lasting row %2 at %3"_s.arg(*rank).arg(lastRank).arg(
                place));
        }
        lastRank = *rank;
    }
    if (previousPlace >= 0)
        endBlock(previousPlace);
}

} // namespace listwatch
