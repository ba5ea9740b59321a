#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class TConnection;
class TPagedDataSet;
class UserPrompt;

// Voiding blank tickets: the list of every unsold ticket and the toggle of one ticket's void
// mark, written at once.

// Makes `list` the void list: Ticknum, Tkind, void and the holder-now custcode of every ticket
// not sold (waysold 0), wherever it is, ordered by serial then kind (the pair tells tickets
// apart). The list is read a page at a time on the index of unsold tickets.
void setVoidListSource(TPagedDataSet &list);

// A void mark as stored: a mark with no value counts as not voided.
bool voidFlag(const QVariant &stored);

// One ticket as the void list shows it.
struct VoidTicket
{
    qint64 ticknum = 0;
    QString tkind;
    bool voided = false; // the mark shown
};

enum class VoidToggleResult
{
    Toggled,          // the mark now stored is the opposite of the one shown
    ChangedMeanwhile, // another station changed the mark since it was shown; nothing written
    Gone,             // the ticket was sold or removed since it was shown; nothing written
    Failed            // the database refused; the stored mark is as it was
};

// Toggles the mark of one ticket: a single statement that only writes when the ticket still
// bears the mark shown and is still unsold, so a list read before another station's change
// never overwrites it. Whatever the outcome, `showStored` is called once the stored state is
// known, before any message, so the user reads the message beside what is stored. A database
// error (of the write, the re-read or `showStored`) is shown through prompt.databaseError; a
// ticket changed or gone meanwhile through prompt.error.
VoidToggleResult toggleVoid(TConnection *connection, UserPrompt &prompt, const VoidTicket &shown,
                            const std::function<void()> &showStored = {});
