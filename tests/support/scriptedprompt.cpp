/*
 * Stands in for the user: each question, error and notice is recorded in one list, and questions
 * take their answers from a queue. Recording comes before answering, so an onMessage handler can
 * still queue the answer to the question it is given.
 */
#include "support/scriptedprompt.h"

using namespace Qt::StringLiterals;

bool ScriptedPrompt::ask(const QString &question)
{
    record(Ask, question);
    // An empty queue gives the default answer and counts the question as unforeseen.
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return m_defaultAnswer;
    }
    return m_answers.takeFirst();
}

void ScriptedPrompt::error(const QString &message)
{
    record(Error, message);
}

void ScriptedPrompt::notice(const QString &message)
{
    record(Notice, message);
}

void ScriptedPrompt::databaseError(const QStringList &providerErrors)
{
    record(DatabaseError, providerErrors.join(u'\n'), providerErrors);
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const Message &m : m_messages)
        out << m.text;
    return out;
}

QStringList ScriptedPrompt::texts(Kind kind) const
{
    QStringList out;
    for (const Message &m : m_messages) {
        if (m.kind == kind)
            out << m.text;
    }
    return out;
}

// The default answer and the onMessage handler stay as they were set.
void ScriptedPrompt::clear()
{
    m_answers.clear();
    m_messages.clear();
    m_unanswered = 0;
}

void ScriptedPrompt::record(Kind kind, const QString &text, const QStringList &errors)
{
    // Stored before the handler runs, so messages() already includes it.
    m_messages.append(Message{kind, text, errors});
    if (onMessage)
        onMessage(m_messages.constLast());
}

QString describe(const ScriptedPrompt &prompt)
{
    // Indexed by Kind, so the names must keep the order of the enum.
    static const char *const names[] = {"ask", "error", "notice", "database error"};
    QStringList lines;
    for (const ScriptedPrompt::Message &m : prompt.messages())
        lines << QString::fromLatin1(names[m.kind]) + u": "_s + m.text;
    return lines.isEmpty() ? u"(no messages)"_s : lines.join(u'\n');
}
