#include "app/logou.h"

#include "app/mainu.h"
#include "app/startdoneu.h"
#include "base/datau.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

Tlogoform::HostCheck &hostCheck()
{
    static Tlogoform::HostCheck check;
    return check;
}

} // namespace

void Tlogoform::setHostCheck(HostCheck check)
{
    hostCheck() = std::move(check);
}

bool Tlogoform::hostRunning()
{
    if (hostCheck())
        return hostCheck()();
    return existsfile(u"Hostora.exe"_s);
}

Tlogoform::Tlogoform(const WindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_context(context)
{
    setObjectName(u"logoform"_s);
    setAttribute(Qt::WA_QuitOnClose, false); // the program entry ends the run on ended()
    setFixedSize(500, 380);
    setCursor(Qt::WaitCursor);
    setLayoutDirection(Qt::RightToLeft);

    picture = new QLabel(this);
    picture->setObjectName(u"Image1"_s);
    picture->setGeometry(0, 0, 500, 380);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(u":/app/splash.png"_s));

    versionLabel = new QLabel(u"Ver:12.4.4"_s, this);
    versionLabel->setObjectName(u"Label1"_s);
    versionLabel->setLayoutDirection(Qt::LeftToRight);
    QFont versionFont(u"Tahoma"_s);
    versionFont.setPointSize(10);
    versionFont.setBold(true);
    versionLabel->setFont(versionFont);
    versionLabel->setStyleSheet(u"color: #f4f7fb; background: transparent;"_s);
    versionLabel->setGeometry(16, 12, 160, 22);

    timer = new QTimer(this);
    timer->setObjectName(u"Timer"_s);
    timer->setInterval(1000);
    timer->setSingleShot(false);
    connect(timer, &QTimer::timeout, this, &Tlogoform::timerTicked);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }

    // Every file the program opens is addressed relative to the folder it was started in.
    cur.apppath = workingFolderPath();
}

Tlogoform::~Tlogoform() = default;

bool Tlogoform::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && !m_finished)
        handOffArrived();
    return QWidget::event(e);
}

void Tlogoform::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A frameless window may never be activated where no window manager runs (a bare X
    // server); the hand-off is checked once the window is up either way.
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::Shown && !m_finished)
            handOffArrived();
    });
    activateWindow();
}

void Tlogoform::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    if (!m_finished) {
        m_finished = true;
        timer->stop();
        if (m_state == State::Shown || m_state == State::Accepted)
            m_state = State::Refused;
        emit ended(m_state);
    }
}

void Tlogoform::finish(State state)
{
    m_state = state;
    close();
}

void Tlogoform::handOffArrived()
{
    timer->stop();
    const HandoffRefusal refusal = checkHandoff(cur.apppath, &Tlogoform::hostRunning);
    if (refusal != HandoffRefusal::None) {
        // The host tells its users; this program leaves without a word.
        finish(State::Refused);
        return;
    }
    m_state = State::Accepted;
    timer->start();
}

void Tlogoform::timerTicked()
{
    timer->stop();
    if (m_state != State::Accepted)
        return;
    try {
        if (!readLogin(cur.apppath, cur)) {
            finish(State::Abandoned);
            return;
        }
        hide();
        // Owned by the splash, yet a window of its own for the window manager: a hidden
        // parent would keep it out of the task bar.
        auto form = std::make_unique<TmainForm>(m_context, nullptr);
        m_state = State::MainWindowOpen;
        emit mainWindowOpened(form.get());
        form->exec();
        form.reset();
        finish(State::Ended);
    } catch (const std::exception &) {
        finish(m_state == State::MainWindowOpen ? State::Ended : State::Abandoned);
    }
}
