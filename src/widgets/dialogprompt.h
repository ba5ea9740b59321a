#pragma once

#include "base/userprompt.h"

#include <functional>

// Answers the core's questions with the Persian message dialogs and shows failed statements in
// the error window.
class DialogPrompt : public UserPrompt
{
public:
    bool ask(const QString &question) override;
    void error(const QString &message) override;
    void notice(const QString &message) override;
    void databaseError(const QStringList &providerErrors) override;
};

// An unexpected failure caught in a window's handler: its message in the application's error
// box; the window stays open.
void showExceptionMessage(const QString &message);

// Runs a window handler's work; any failure ends in the application's error box and the window
// stays as it was (an exception must not leave a Qt event handler).
void guarded(const std::function<void()> &work);
