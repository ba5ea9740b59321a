#pragma once

#include "base/userprompt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A UserPrompt for tests: answers questions from a script and records every message in the
// order the core sent them.
class ScriptedPrompt : public UserPrompt
{
public:
    enum Kind
    {
        Ask,
        Error,
        Notice,
        DatabaseError
    };

    struct Message
    {
        Kind kind;
        QString text;               // the question, error or notice; joined provider errors
        QStringList providerErrors; // DatabaseError only
    };

    // Queues answers for the next questions, in order (true: Yes).
    void answer(bool yes) { m_answers.append(yes); }
    void answerAll(const QList<bool> &answers) { m_answers += answers; }
    // The answer to a question that the script did not foresee (default No).
    void setDefaultAnswer(bool yes) { m_defaultAnswer = yes; }

    bool ask(const QString &question) override;
    void error(const QString &message) override;
    void notice(const QString &message) override;
    void databaseError(const QStringList &providerErrors) override;

    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;          // every message's text, in order
    QStringList texts(Kind kind) const; // those of one kind
    bool isSilent() const { return m_messages.isEmpty(); }
    int unansweredQuestions() const { return m_unanswered; } // asked beyond the script
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

    // Called with every message as it arrives, e.g. to check that no transaction is open.
    std::function<void(const Message &)> onMessage;

private:
    void record(Kind kind, const QString &text, const QStringList &errors = {});

    QList<bool> m_answers;
    QList<Message> m_messages;
    bool m_defaultAnswer = false;
    int m_unanswered = 0;
};

// For QCOMPARE failure output.
QString describe(const ScriptedPrompt &prompt);
