#include "widgets/statustext.h"

#include "data/connection.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString labelName = u"StatusText"_s;
const QString noticeName = u"ReopenNotice"_s;
constexpr int noticeMs = 30000;

// The window's own status bar, not one of a window it owns.
QStatusBar *barOf(const QWidget *window)
{
    if (!window)
        return nullptr;
    const QList<QStatusBar *> bars = window->findChildren<QStatusBar *>();
    for (QStatusBar *bar : bars)
        if (bar->window() == window)
            return bar;
    return nullptr;
}

QStatusBar *nearestBar(QWidget *window)
{
    for (QWidget *w = window ? window->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (QStatusBar *bar = barOf(w))
            return bar;
    return nullptr;
}

QLabel *labelOf(QStatusBar *bar)
{
    if (auto *label = bar->findChild<QLabel *>(labelName, Qt::FindDirectChildrenOnly))
        return label;
    // The bar's own message is painted left to right: a Persian sentence needs a label.
    auto *label = new QLabel(bar);
    label->setObjectName(labelName);
    label->setLayoutDirection(Qt::RightToLeft);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    bar->addWidget(label, 1);
    return label;
}

} // namespace

void showStatusText(QWidget *window, const QString &text)
{
    if (QStatusBar *bar = nearestBar(window)) {
        bar->clearMessage();
        labelOf(bar)->setText(text);
    }
}

void clearStatusText(QWidget *window)
{
    showStatusText(window, QString());
}

QString reopenNotice(const QWidget *window)
{
    QStatusBar *bar = barOf(window);
    const auto *notice =
        bar ? bar->findChild<QLabel *>(noticeName, Qt::FindDirectChildrenOnly) : nullptr;
    return notice ? notice->text() : QString();
}

QString statusText(const QWidget *window)
{
    QStatusBar *bar = barOf(window);
    if (!bar)
        return {};
    const auto *label = bar->findChild<QLabel *>(labelName, Qt::FindDirectChildrenOnly);
    return label ? label->text() : bar->currentMessage();
}

void installReopenNotice(TConnection *connection)
{
    connection->setReopenHandler([](const QString &message) {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow();
        QStatusBar *bar = nearestBar(window);
        if (!bar)
            return;
        // Beside what the actions say, for a while: the action that reopened the connection may
        // be a name looked up as the user types, with the save that follows still to come.
        auto *notice = bar->findChild<QLabel *>(noticeName, Qt::FindDirectChildrenOnly);
        if (!notice) {
            notice = new QLabel(bar);
            notice->setObjectName(noticeName);
            notice->setLayoutDirection(Qt::RightToLeft);
            notice->setTextFormat(Qt::PlainText);
            notice->setStyleSheet(u"QLabel { color: #1d5c1d; }"_s);
            bar->addPermanentWidget(notice);
        }
        notice->setText(message);
        QTimer::singleShot(noticeMs, notice, [notice, message] {
            if (notice->text() == message)
                notice->clear();
        });
    });
}
