#pragma once

#include "widgets/keyflow.h"
#include "widgets/listwindow.h"

#include <QHash>
#include <QList>

#include <functional>

class QAbstractItemView;

// A list window with an entry form under its list, as the operations and e-ticket windows are:
// the list's current row is copied into the form on a click, when the list is entered and after
// every key released in it; a box may have a handler for being left; Enter moves along the form as
// its key flow says and presses a focused button; number boxes refuse other keys.
class TEntryWindow : public TListWindow
{
    Q_OBJECT

public:
    explicit TEntryWindow(QWidget *owner = nullptr);

protected:
    // The list whose current row the form shows; picked() copies it, on a click in the list too.
    void setPickList(QAbstractItemView *list);
    virtual void picked() {}
    // Leaving `box` for another control of this window runs `handler` (in the window's guard
    // where the handler wants one). A message box or a drop-down list taking the focus for a
    // moment is no leaving, and a handler that puts the focus back into its box does not make
    // the control it passed through be left as well.
    void onLeave(QWidget *box, std::function<void()> handler);
    TKeyFlow &keyFlow() { return m_keys; }

    bool keyPreview(QObject *watched, QKeyEvent *key) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_pickList = nullptr;
    QHash<QObject *, std::function<void()>> m_leaving;
    TKeyFlow m_keys;
    bool m_inLeaveHandler = false;
};
