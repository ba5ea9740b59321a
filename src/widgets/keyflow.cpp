/*
 * Keeps key steps in a list and runs the first one that fits a key press, so steps for the same
 * key and box must be added in order of precedence.
 */
#include "widgets/keyflow.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

bool isOrHolds(const QWidget *box, const QObject *watched)
{
    // Climbs the parents, so a key in a combo box's editor counts as the combo box's.
    for (const QObject *o = watched; o; o = o->parent())
        if (o == box)
            return true;
    return false;
}

} // namespace

void TKeyFlow::onEnter(QWidget *from, QWidget *to)
{
    onEnter(from, Target([to] { return to; }));
}

void TKeyFlow::onEnter(QWidget *from, Target to)
{
    m_steps.append({Qt::Key_Return, from, std::move(to), {}});
}

void TKeyFlow::onKey(int key, QWidget *from, QWidget *to)
{
    m_steps.append({key, from, [to] { return to; }, {}});
}

void TKeyFlow::onKey(int key, QWidget *from, Action action)
{
    m_steps.append({key, from, {}, std::move(action)});
}

bool TKeyFlow::handle(QObject *watched, const QKeyEvent *event) const
{
    int key = event->key();
    // The keypad's Enter is treated as Return, the key that onEnter stores.
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Ctrl, Alt and Meta combinations are left alone; Shift is let through.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    for (const Step &step : m_steps) {
        if (step.key != key || !isOrHolds(step.from, watched))
            continue;
        if (step.action) {
            step.action();
            return true;
        }
        // Without a target the focus stays, yet the key still counts as used.
        if (QWidget *next = step.to ? step.to() : nullptr)
            next->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}
