#pragma once

#include "base/userprompt.h"

#include <QString>

#include <functional>

class QWidget;
class TConnection;
class TDataMod;
class TDataSet;
struct current;

// The windows a window may open, by what they are for. Which window each one is, the program
// layer knows (app/programwindows): the operations window asks for "the agency report", never
// for a class of the reports' folder.
enum class StockWindow
{
    VoidTickets,
    TicketSearch,
    AgencyReport,
    HolderReport,
    OtherAgenciesTickets,
    MissingNumbers,
    StockAudit,
    StockOverview,
    TicketAgeing,
    LowStock // every agency, with its threshold
};

// How a window opens the others and asks for a code from a picker.
class WindowOpener
{
public:
    virtual ~WindowOpener() = default;

    // Opens the window modally, owned by `owner`, and returns once it is closed; a failure is
    // shown to the user and the owner stays as it was.
    virtual void open(StockWindow window, QWidget *owner) = 0;
    // The movement history: of one movement (its artid), or of every movement (0).
    virtual void openHistory(qint32 artid, QWidget *owner) = 0;
    // The agency picker, on its first kind (travel agencies): the code chosen, empty when the
    // user cancels.
    virtual QString pickAgency() = 0;
    // The user picker: the user id chosen, empty when the user cancels.
    virtual QString pickUser() = 0;
};

// What a window works with, handed to it by whoever opens it: the data module (its connection,
// the shared dataset of the short look-ups, the report component), the session, how the core
// asks the user, and the other windows. A window keeps its copy and reaches for nothing else,
// so a test, or a second connection, opens it without setting up any global first.
class WindowContext
{
public:
    WindowContext(TDataMod &data, const current &session, UserPrompt &prompt, WindowOpener &windows)
        : m_data(&data), m_session(&session), m_prompt(&prompt), m_windows(&windows)
    {}

    TDataMod &data() const { return *m_data; }
    TConnection *connection() const;
    const current &session() const { return *m_session; }
    UserPrompt &prompt() const { return *m_prompt; }
    WindowOpener &windows() const { return *m_windows; }
    // The data module's shared dataset for short look-ups: read what it holds before the next.
    TDataSet &lookups() const;

    // The look-ups every window makes, on the data module's shared dataset and the session.
    // The window's caption: its title, then the company and the active user.
    QString caption(const QString &title) const;
    // The name of a party or ticket kind; empty for an empty or unknown code.
    QString partyName(const QString &code) const;
    // The name of a user; empty for an empty or unknown id.
    QString userName(const QString &id) const;
    // Today's Persian date on the database server.
    QString today() const;
    // Whether the session's user holds the right at `position` of the action `act`.
    bool hasRight(const QString &act, int position) const;

private:
    TDataMod *m_data;
    const current *m_session;
    UserPrompt *m_prompt;
    WindowOpener *m_windows;
};

// The context's prompt with every refusal and notice echoed as well (a window's status line),
// for as long as one action lasts.
class EchoingPrompt : public UserPrompt
{
public:
    EchoingPrompt(UserPrompt &prompt, std::function<void(const QString &)> echo)
        : m_prompt(prompt), m_echo(std::move(echo))
    {}

    bool ask(const QString &question) override { return m_prompt.ask(question); }
    void error(const QString &message) override;
    void notice(const QString &message) override;
    void databaseError(const QStringList &providerErrors) override
    {
        m_prompt.databaseError(providerErrors);
    }

private:
    UserPrompt &m_prompt;
    std::function<void(const QString &)> m_echo;
};
