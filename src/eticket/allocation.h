#pragma once

#include "base/progress.h"

#include <QString>
#include <QStringList>

#include <limits>

class TConnection;
class TDataSet;
class UserPrompt;

// The receiver kinds of an allocation, as the kind selector lists them; the index is also the
// value stored in Eticketdb.agency.
enum ReceiverKind
{
    rkUser = 0,    // "کاربران داخلی": a userdb.userid written as text
    rkCustomer = 1 // "مشتریان": a custdb.custcode
};

// The voucher number columns are 32-bit (Efnum, Elnum, Tnum, Ticknum): every number and every
// count of an allocation lies in 0..maxVoucherNumber.
inline constexpr qint64 maxVoucherNumber = std::numeric_limits<qint32>::max();
// A receiver code holds at most five characters (the receiver box and the custcode columns).
inline constexpr int receiverCodeLength = 5;
// Above this many numbers the user confirms the size before anything is written.
inline constexpr qint64 confirmAbove = 10000;
// Number rows written by one statement; the progress bar moves once per batch.
inline constexpr int defaultNumberBatch = 5000;

// The e-ticket window's entry boxes, read into a plain record: the texts as typed.
struct AllocationForm
{
    QString date;                  // date box, Persian, ten characters
    int receiverKind = rkCustomer; // kind selector index
    QString firstNumber;           // from box
    QString lastNumber;            // to box
    QString receiver;              // receiver box
    QString receiverName;          // name box (looked up from the receiver)
};

// The allocation the list selection last copied into the boxes; id 0 when none is selected.
struct SelectedAllocation
{
    qint32 id = 0;
    qint64 first = 0; // its Efnum and Elnum as they were read
    qint64 last = 0;
};

// Where the window puts the focus after an operation.
enum class AllocationFocus
{
    None,
    Date,
    FirstNumber,
    LastNumber,
    List
};

// What the window does after a save or a delete: the recorder decides, the window carries it out.
struct AllocationOutcome
{
    bool written = false;        // the allocation tables changed
    bool rebuildFilters = false; // setfilters (after a save, stored or failed)
    bool reloadList = false;     // opentable and move to the last row
    bool clearForm = false;      // clearedits
    AllocationFocus focus = AllocationFocus::None;
};

// Allocates ranges of e-ticket voucher numbers and deletes unused allocations. A save is one
// write transaction under the stock's write lock: the overlap test, the allocation row and all
// of its number rows commit together or not at all, and a failure deletes nothing (above all
// not another station's numbers). A delete removes the allocation row that the list showed,
// with its range unchanged, and exactly its numbers, in one transaction. Questions are asked
// before a transaction begins; the tests that refuse run again inside it.
class AllocationRecorder
{
public:
    AllocationRecorder(TConnection *connection, UserPrompt &prompt, ProgressSink progress = {},
                       int numberBatch = defaultNumberBatch);

    AllocationOutcome save(const AllocationForm &form);             // Button1Click
    AllocationOutcome remove(const SelectedAllocation &allocation); // Button3Click

private:
    TConnection *m_connection;
    UserPrompt &m_prompt;
    ProgressSink m_progress;
    int m_batch;
};

// The look-ups of the e-ticket window; each asks whether a row exists rather than reading rows.
// findEnum: any Eticketdb number from fnum to lnum.
bool findEnum(TDataSet &q, qint64 fnum, qint64 lnum);
// eticketused: any sale (seldb, tkind "0") of a number from fnum to lnum.
bool eticketused(TDataSet &q, qint64 fnum, qint64 lnum);
// custisagency: the agency flag of the number row at an allocation's first number; true when
// there is no such row.
bool custisagency(TDataSet &q, qint64 efnum);
// The receiver codes of the allocations for the filter lists, each list ordered: a code is a
// customer's or a user's as the agency flag at an allocation's first number says. Read from the
// allocation table, a row per allocation, not from the numbers.
struct ReceiverCodes
{
    QStringList customers;
    QStringList users;
};
ReceiverCodes receiverCodes(TDataSet &q);
