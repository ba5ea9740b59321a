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

Tlogoform *logoform = nullptr;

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

Tlogoform::Tlogoform(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(u"logoform"_s);
    setAttribute(Qt::WA_QuitOnClose, false); // the program entry ends the run on ended()
    setFixedSize(500, 380);
    setCursor(Qt::WaitCursor);
    setLayoutDirection(Qt::RightToLeft);

    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->setGeometry(0, 0, 500, 380);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(u":/app/splash.png"_s));

    Label1 = new QLabel(u"Ver:12.4.4"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Label1->setLayoutDirection(Qt::LeftToRight);
    QFont versionFont(u"Tahoma"_s);
    versionFont.setPointSize(10);
    versionFont.setBold(true);
    Label1->setFont(versionFont);
    Label1->setStyleSheet(u"color: #f4f7fb; background: transparent;"_s);
    Label1->setGeometry(16, 12, 160, 22);

    Timer = new QTimer(this);
    Timer->setObjectName(u"Timer"_s);
    Timer->setInterval(1000);
    Timer->setSingleShot(false);
    connect(Timer, &QTimer::timeout, this, &Tlogoform::TimerTimer);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }

    // Every file the program opens is addressed relative to the folder it was started in.
    cur.apppath = workingFolderPath();
}

Tlogoform::~Tlogoform()
{
    if (logoform == this)
        logoform = nullptr;
}

bool Tlogoform::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && !m_finished)
        FormActivate();
    return QWidget::event(e);
}

void Tlogoform::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A frameless window may never be activated where no window manager runs (a bare X
    // server); the hand-off is checked once the window is up either way.
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::Shown && !m_finished)
            FormActivate();
    });
    activateWindow();
}

void Tlogoform::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    if (!m_finished) {
        m_finished = true;
        Timer->stop();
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

void Tlogoform::FormActivate()
{
    Timer->stop();
    const HandoffRefusal refusal = checkHandoff(cur.apppath, &Tlogoform::hostRunning);
    if (refusal != HandoffRefusal::None) {
        // The host tells its users; this program leaves without a word.
        finish(State::Refused);
        return;
    }
    m_state = State::Accepted;
    Timer->start();
}

void Tlogoform::TimerTimer()
{
    Timer->stop();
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
        auto form = std::make_unique<TmainForm>(nullptr);
        mainForm = form.get();
        m_state = State::MainWindowOpen;
        emit mainWindowOpened(form.get());
        form->exec();
        mainForm = nullptr;
        form.reset();
        finish(State::Ended);
    } catch (const std::exception &) {
        mainForm = nullptr;
        finish(m_state == State::MainWindowOpen ? State::Ended : State::Abandoned);
    }
}
