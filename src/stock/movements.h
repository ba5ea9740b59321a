#pragma once

#include <QString>
#include <functional>

class TCommand;
class TConnection;
class TDataSet;
class UserPrompt;

// The movement kinds (artkind) and the counter column each one writes.
enum MovementKind
{
    mkEntry = 11,    // entry of blank tickets from a holder: Tnumin
    mkSending = 21,  // sending to an agency: Tnumsend
    mkReturn = 31,   // return from an agency: Tnumback
    mkDelivery = 41  // delivery back to the holder: Tnumout
};

// The movement form of the operations window, read into a plain record: the texts as typed.
struct MovementForm
{
    QString hdate;      // movement date, Persian, 10 characters
    QString edit1;      // ticket kind code
    QString edit2;      // first serial
    QString edit3;      // count
    QString edit4;      // last serial
    QString edit5;      // kind name (looked up)
    QString edit6;      // holder code
    QString edit7;      // agency code (cur.companycode for an entry)
    QString edit8;      // holder name (looked up)
    QString edit9;      // agency name (looked up)
    QString Edit10;     // reference
    bool edit6Enabled = true;
    int artkind = mkEntry;
    qint32 curid = 0;   // artid of the picked movement; below 1 for a new one
};

// Where the window puts the focus after an operation.
enum class FocusTarget
{
    None,
    hdate,
    edit2,
    edit3,
    edit6,
    edit7,
    dbGrid
};

// What the window does after an operation: the recorder decides, the window carries it out.
struct MovementOutcome
{
    bool written = false;      // the stock changed
    bool clearForm = false;    // run clearedits
    bool reloadList = false;   // run ApplyFilter(ordfield)
    FocusTarget focus = FocusTarget::None;
    qint32 artid = 0;          // the new or corrected movement's id
    bool printReceipt = false; // a sending whose receipt the user asked for (curid := artid)
    bool locateArtid = false;  // move the list cursor to artid (reference correction)
};

// Progress of a long step, shown by the window's progress bar; all calls are optional.
struct ProgressSink
{
    std::function<void(int maximum)> show;
    std::function<void(int position)> position;
    std::function<void()> hide;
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
    MovementRecorder(TConnection *connection, UserPrompt &prompt, ProgressSink progress = {});

    MovementOutcome save(const MovementForm &form);                 // button2Click
    MovementOutcome remove(const MovementForm &form);               // button3Click
    MovementOutcome correctReference(qint32 artid, const QString &refer); // Button4Click

private:
    MovementOutcome saveEntry(const MovementForm &form, const MovementRange &range);
    MovementOutcome saveSending(const MovementForm &form, const MovementRange &range);
    MovementOutcome saveReturn(const MovementForm &form, const MovementRange &range);
    MovementOutcome saveDelivery(const MovementForm &form, const MovementRange &range);
    void restoreTickets(TDataSet &q, TCommand &cmd, int kind, const QString &tkind,
                        const MovementRange &range, qint32 id);

    TConnection *m_connection;
    UserPrompt &m_prompt;
    ProgressSink m_progress;
};
