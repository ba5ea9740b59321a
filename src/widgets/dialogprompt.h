#pragma once

#include "base/userprompt.h"

#include <functional>

// Answers the core's questions with the Persian message dialogs and shows failed statements in
// the error window.
class DialogPrompt : public UserPrompt
{
public:
    // echo, when given, also receives every refusal and notice shown (a window's status bar).
    explicit DialogPrompt(std::function<void(const QString &)> echo = {}) : m_echo(std::move(echo))
    {}

    bool ask(const QString &question) override;
    void error(const QString &message) override;
    void notice(const QString &message) override;
    void databaseError(const QStringList &providerErrors) override;

private:
    std::function<void(const QString &)> m_echo;
};

// An unexpected failure caught in a window's handler: its message in the application's error
// box; the window stays open.
void showExceptionMessage(const QString &message);

// Runs a window handler's work; a database error ends in the error window, any other failure in
// the application's error box, and the window stays as it was (an exception must not leave a Qt
// event handler).
void guarded(const std::function<void()> &work);
