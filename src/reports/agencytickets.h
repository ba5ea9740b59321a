#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class TConnection;
class TPagedDataSet;
class UserPrompt;
struct current;

// The tickets of the company's kinds that the host registered for other agencies (Ticketagdb).
// The host's table has no key: a registration is told apart by its serial, kind, agency and
// holder, and the same serial and kind may be registered more than once.

// The list's fields, in the order the query reads them.
const QStringList &agencyTicketFields();

// Sets the list up on Ticketagdb (every column a key, rows alike in every column counted rather
// than told apart). Open it with openAgencyTicketList.
void setUpAgencyTicketList(TPagedDataSet &list);

// Reads the list afresh ordered by one of its fields, ascending, ties by serial and kind, then by
// the other fields; the cursor stands on the first row. Returns false (list untouched) when the
// name is none of the list's fields. Throws DbError.
bool openAgencyTicketList(TPagedDataSet &list, const QString &orderField);

// Moves to the first row in list order whose serial is the typed number, else to the first whose
// serial's decimal text begins with the typed text; both on the server, by the serial's index.
// Returns false, cursor unchanged, when no row matches. Throws DbError.
bool locateAgencyTicket(TPagedDataSet &list, const QString &typed);

// One registration as the list shows it; null values stay null.
struct AgencyTicket
{
    QVariant ticknum;
    QVariant tkind;
    QVariant custcode;
    QVariant tickercode;
    QVariant waysold; // 0 (or nothing): the ticket has no operations
};

// The list's current row; nothing when the list is closed or empty. Throws DbError.
std::optional<AgencyTicket> currentAgencyTicket(const TPagedDataSet &list);

// What the window does after a delete.
struct AgencyTicketDeletion
{
    bool granted = false; // the user holds right "Tick"/4; without it nothing was asked or shown
    bool deleted = false; // the row is gone: the list is read again in serial order
    bool reload = false;  // the row had gained operations or was gone: the list is read afresh
};

// Deletes the registration shown, and only it, while it has no operations: refused with a
// message when the row shows operations, asked first otherwise, then one statement that deletes
// one row with these values and waysold 0 (of twins alike in every column, one). When that changes
// no row (the host or another station recorded a sale meanwhile, or deleted it) the user is told
// the row has operations. A failed statement is shown through the prompt and nothing is deleted.
AgencyTicketDeletion deleteAgencyTicket(TConnection *connection, const current &session,
                                        UserPrompt &prompt,
                                        const std::optional<AgencyTicket> &ticket);
