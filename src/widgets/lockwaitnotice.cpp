/*
 * Registers a handler on the connection that shows a wait's progress and tidies up after it. A
 * call with zero or more milliseconds installs the input filter and the label if they are missing,
 * then refreshes the text and pumps events. A negative value marks the end and takes both down.
 * The calls share one Waiting record, and every path returns true.
 */
#include "widgets/lockwaitnotice.h"

#include "data/connection.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Drops the user's input to every window while installed.
class InputDropper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Paint and timer events fall to the default and go through, so windows still redraw.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
        }
    }
};

struct Waiting
{
    // The label is a child of the active window and dies with it; the pointer then turns null and
    // the next call builds another.
    QPointer<QLabel> notice;
    InputDropper *dropper = nullptr;
};

} // namespace

void installLockWaitNotice(TConnection *connection)
{
    auto waiting = std::make_shared<Waiting>();
    connection->setLockWaitHandler([waiting](int waitedMs) {
        if (waitedMs < 0) {
            // Clicks still queued from the wait are dropped too, before input counts again.
            if (waiting->dropper) {
                QApplication::processEvents();
                qApp->removeEventFilter(waiting->dropper);
                delete waiting->dropper;
                waiting->dropper = nullptr;
            }
            if (waiting->notice) {
                waiting->notice->hide();
                waiting->notice->deleteLater();
            }
            return true;
        }
        // Installed before the processEvents() below, which would otherwise deliver clicks to the
        // windows in mid-wait.
        if (!waiting->dropper) {
            waiting->dropper = new InputDropper;
            qApp->installEventFilter(waiting->dropper);
        }
        if (!waiting->notice) {
            QWidget *over = QApplication::activeWindow();
            auto *notice = new QLabel(over, Qt::ToolTip | Qt::FramelessWindowHint);
            notice->setObjectName(u"LockWaitNotice"_s);
            notice->setLayoutDirection(Qt::RightToLeft);
            notice->setAlignment(Qt::AlignCenter);
            notice->setMargin(14);
            notice->setStyleSheet(u"QLabel { background: #fff6d5; color: black; "
                                  "border: 2px solid #c9a227; }"_s);
            waiting->notice = notice;
        }
        QLabel *notice = waiting->notice;
        // Whole seconds, rounded down: 2900 ms shows 2.
        notice->setText(
            u"ایستگاه دیگری در حال ثبت در انبار است؛ منتظر پایان آن هستیم (%1 ثانیه)"_s.arg(
                waitedMs / 1000));
        notice->adjustSize();
        // Without an active window the label has no parent and is not centred.
        if (QWidget *over = notice->parentWidget())
            notice->move(over->mapToGlobal(over->rect().center()) - notice->rect().center());
        notice->show();
        notice->repaint();
        QApplication::processEvents();
        return true;
    });
}
