/*
 * Turns focus and key events into picks from the list and leave handlers for the form's boxes.
 * Events are watched here and then passed to TListWindow, whose filter calls keyPreview for key
 * presses.
 */
#include "widgets/entrywindow.h"

#include "widgets/dialogprompt.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>

TEntryWindow::TEntryWindow(QWidget *owner) : TListWindow(owner) {}

void TEntryWindow::setPickList(QAbstractItemView *list)
{
    m_pickList = list;
    connect(list, &QAbstractItemView::clicked, this, [this] { guarded([this] { picked(); }); });
}

void TEntryWindow::onLeave(QWidget *box, std::function<void()> handler)
{
    // One handler is kept for each box; a second call for the same box replaces the first.
    m_leaving.insert(box, std::move(handler));
}

bool TEntryWindow::keyPreview(QObject *watched, QKeyEvent *key)
{
    QWidget *w = qobject_cast<QWidget *>(watched);
    // Enter on a focused button presses it, as everywhere on this desktop.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            if (button->isEnabled())
                button->click();
            // A disabled button swallows Enter too, so the key never reaches the key flow from a
            // button.
            return true;
        }
    }
    return m_keys.handle(watched, key);
}

bool TEntryWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
        if (m_pickList && (watched == m_pickList || watched == m_pickList->viewport())) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat() && key->key() != Qt::Key_Escape)
                guarded([this] { picked(); });
        }
        break;
    case QEvent::FocusIn: {
        // Entering the list picks its current row; coming back from a message box or a
        // drop-down list is no entering.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (m_pickList && watched == m_pickList && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
            guarded([this] { picked(); });
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const auto handler = m_leaving.constFind(watched);
        // If leaving box A for B runs a handler that puts the focus back into A, B loses the focus
        // while the flag is set, and B's own handler stays quiet.
        if (handler != m_leaving.cend() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && !m_inLeaveHandler) {
            m_inLeaveHandler = true;
            // Resets the flag even when the handler throws; left set, it would silence every later
            // leave handler.
            const auto done = qScopeGuard([this] { m_inLeaveHandler = false; });
            (*handler)();
        }
        break;
    }
    default:
        break;
    }
    return TListWindow::eventFilter(watched, event);
}
