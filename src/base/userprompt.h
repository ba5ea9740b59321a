#pragma once

#include <QString>
#include <QStringList>

// How the core asks the user something. The window layer answers with the message dialogs;
// tests answer with scripted replies. The core never holds a database transaction open while a
// question is on screen.
class UserPrompt
{
public:
    virtual ~UserPrompt() = default;

    // A question (mtWarning, No and Yes, default Yes): true only when the user answers Yes.
    virtual bool ask(const QString &question) = 0;
    // A refused input or a failed step (mtError, one OK button).
    virtual void error(const QString &message) = 0;
    // A plain notice (ShowMessage).
    virtual void notice(const QString &message) = 0;
    // A failed database statement: the provider's error texts, shown in the error window.
    virtual void databaseError(const QStringList &providerErrors) = 0;
};
