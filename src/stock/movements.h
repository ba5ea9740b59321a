#pragma once

#include "base/progress.h"
#include "stock/movementkinds.h"

#include <QString>
#include <functional>

class TCommand;
class TConnection;
class TDataSet;
class TRowSource;
class UserPrompt;
struct current;

// The movement form of the operations window, read into a plain record: the texts as typed.
struct MovementForm
{
    QString date;               // movement date, Persian, 10 characters
    QString ticketKind;         // ticket kind code
    QString firstSerial;        // first serial
    QString count;              // count of tickets
    QString lastSerial;         // last serial
    QString kindName;           // name of the ticket kind (looked up)
    QString holder;             // holder code
    QString agency;             // agency code (the company's own code for an entry or a delivery)
    QString holderName;         // name of the holder (looked up)
    QString agencyName;         // name of the agency (looked up)
    QString reference;          // reference
    bool holderEditable = true; // the holder is typed (an entry), not taken from the stock
    int artkind = mkEntry;
    qint32 pickedArtid = 0; // artid of the movement picked in the list; below 1 for a new one
    // The picked movement's date as the list shows it (the date box keeps the date for the
    // next movement). With the other fields it says which movement the user means.
    QString pickedDate;
};

// The movement under a list's cursor as the list shows it (a dataset with the fields of
// Tickserialdb): pickedArtid, artkind, the ticket kind, range, pickedDate, holder, agency and
// reference. Empty (pickedArtid 0) when the list has no current row.
MovementForm listedMovement(const TRowSource &list);

// Where the window puts the focus after an operation.
enum class FocusTarget
{
    None,
    Date,
    FirstSerial,
    Count,
    Holder,
    Agency,
    List
};

// What the window does after an operation: the recorder decides, the window carries it out.
struct MovementOutcome
{
    bool written = false;    // the stock changed
    bool clearForm = false;  // run clearedits
    bool reloadList = false; // run ApplyFilter(ordfield)
    FocusTarget focus = FocusTarget::None;
    qint32 artid = 0;          // the new or corrected movement's id
    bool printReceipt = false; // a sending whose receipt the user asked for (curid := artid)
    bool locateArtid = false;  // move the list cursor to artid (reference correction)
    // A refusal told without a message box (the user lacks the right): for the status line.
    QString status;
};

// A new movement's range once the form's texts are checked: first and last serial (inclusive)
// and the count, equal to the range's length.
struct MovementRange
{
    qint64 first = 0;
    qint64 last = 0;
    int count = 0;
};

// Records, deletes and corrects stock movements. One movement is one write transaction under
// the stock's write lock: checks, the new artid, the article and every ticket row commit
// together or not at all. Questions are asked outside the transaction and the checks run again
// inside it. Refusals and failures are told through the prompt.
class MovementRecorder
{
public:
    // The session says who records (rights) and which company's stock it is.
    MovementRecorder(TConnection *connection, const current &session, UserPrompt &prompt,
                     ProgressSink progress = {});

    MovementOutcome save(const MovementForm &form); // the save button
    // Deletes the picked movement (form.pickedArtid) when the stored movement is still the one
    // the form describes (kind, ticket kind, range, pickedDate, holder and agency); otherwise
    // says that it changed and has the form cleared and the list reloaded.
    MovementOutcome remove(const MovementForm &form); // the delete button
    // Stores `refer` as the reference of the movement the list shows (`picked`, see
    // listedMovement), under the same condition as remove.
    MovementOutcome correctReference(const MovementForm &picked,
                                     const QString &refer); // the reference correction

private:
    MovementOutcome saveEntry(const MovementForm &form, const MovementRange &range);
    MovementOutcome saveSending(const MovementForm &form, const MovementRange &range);
    MovementOutcome saveReturn(const MovementForm &form, const MovementRange &range);
    MovementOutcome saveDelivery(const MovementForm &form, const MovementRange &range);
    void restoreTickets(TDataSet &q, TCommand &cmd, int kind, const QString &tkind,
                        const MovementRange &range, qint32 id);

    bool granted(int fieldindex) const; // right "Tick"/fieldindex of the session's user

    TConnection *m_connection;
    const current &m_session;
    UserPrompt &m_prompt;
    ProgressSink m_progress;
};
