#pragma once

#include "widgets/windowcontext.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class TmainForm;

// The splash: the application's main window. It accepts or refuses the host's hand-off,
// reads the login from "Config.ini" [Last] into the program's session and runs the main window
// modally, handing it the context it was made with; when it closes, the program ends.
class Tlogoform : public QWidget
{
    Q_OBJECT

public:
    // Where the start-up stands; there is no way back to an earlier state.
    enum class State
    {
        Shown,          // waiting for the first activation
        Accepted,       // the hand-off is accepted, the timer runs
        Refused,        // path, "log" or host refused the start
        Abandoned,      // the login values did not convert, or opening the main window failed
        MainWindowOpen, // the main window runs modally
        Ended           // the splash closed after the main window
    };
    Q_ENUM(State)

    explicit Tlogoform(const WindowContext &context, QWidget *parent = nullptr);
    ~Tlogoform() override;

    State state() const { return m_state; }

    QLabel *picture = nullptr;
    QLabel *versionLabel = nullptr;
    QTimer *timer = nullptr;

    // Whether the host runs; by default whether a process "Hostora.exe" exists. Tests replace
    // it so that the real process list does not decide their outcome.
    using HostCheck = std::function<bool()>;
    static void setHostCheck(HostCheck check);
    static bool hostRunning();

signals:
    // Just before the main window runs modally.
    void mainWindowOpened(TmainForm *form);
    // The splash closed: the program ends. The state says why.
    void ended(Tlogoform::State state);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void handOffArrived();
    void timerTicked();
    void finish(State state);

    WindowContext m_context;
    State m_state = State::Shown;
    bool m_finished = false;
};
