/*
 * Answers a window's common look-ups by calling free functions with the session and the data
 * module's shared dataset, and wraps a prompt so that its errors and notices also reach an echo.
 */
#include "widgets/windowcontext.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "data/filingDatau.h"

TConnection *WindowContext::connection() const
{
    return m_data->MainConnection;
}

TDataSet &WindowContext::lookups() const
{
    return *m_data->query;
}

QString WindowContext::caption(const QString &title) const
{
    return formcaption(*m_session, title);
}

QString WindowContext::partyName(const QString &code) const
{
    return custcodename(lookups(), code);
}

QString WindowContext::userName(const QString &id) const
{
    return usercodename(lookups(), id);
}

QString WindowContext::today() const
{
    return curdate(lookups());
}

bool WindowContext::hasRight(const QString &act, int position) const
{
    // The leading :: picks the free function; inside the class the bare name finds this member.
    return ::hasRight(lookups(), *m_session, act, position);
}

void EchoingPrompt::error(const QString &message)
{
    m_echo(message);
    m_prompt.error(message);
}

void EchoingPrompt::notice(const QString &message)
{
    m_echo(message);
    m_prompt.notice(message);
}
