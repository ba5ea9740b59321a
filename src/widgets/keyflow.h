#pragma once

#include <QHash>
#include <QList>

#include <functional>

class QKeyEvent;
class QObject;
class QWidget;

// A form's keyboard flow as data: "from this box, Enter goes to that one", "Up goes back to
// that one", "F1 in this box does that". One handler walks the table; a key it knows is
// swallowed. A box counts as the widget itself or a control inside it (a combo box's editor).
class TKeyFlow
{
public:
    using Target = std::function<QWidget *()>;
    using Action = std::function<void()>;

    // Enter in `from` moves the focus to `to` (as a Tab would: its text selected).
    void onEnter(QWidget *from, QWidget *to);
    // The same where the next box depends on the form's state.
    void onEnter(QWidget *from, Target to);
    // Another key in `from` moves to `to`.
    void onKey(int key, QWidget *from, QWidget *to);
    // Another key in `from` runs `action`.
    void onKey(int key, QWidget *from, Action action);

    // Handles a key press seen by a window's event filter; true when the key was used.
    bool handle(QObject *watched, const QKeyEvent *event) const;

private:
    struct Step
    {
        int key;
        QWidget *from;
        Target to;
        Action action;
    };
    QList<Step> m_steps;
};
