#include "stock/createtemptables.h"

#include "data/dataset.h"
#include "data/dberror.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace {

// The serials are bigint, as in Tickserialdb itself: real ticket serials pass 2^31.
const QString createTickserial =
    u"create table #Tickserialdb(artid int , artdate varchar(10),Tkind varchar(5),"
    "Tickercode varchar(5),custcode varchar(5) ,Tickfnum bigint,Ticklnum bigint,artkind smallint,"
    "Tnumin int default 0,Tnumsend int default 0,Tnumback int default 0,Tnumout int default 0,"
    "refer varchar(5))"_s;

// A line's positions count any list (a main holder's stock passes 32,767 tickets) and its
// serials hold every 19-digit bigint serial as text.
const QString createTicketback =
    u"create table #Ticketdb(id1 bigint, Ticknum1 varchar(20),alcod1 varchar(5) ,id2 bigint, "
    "Ticknum2 varchar(20),alcod2 varchar(5))"_s;

} // namespace

void createTempTickserialdb(TCommand &command)
{
    try {
        // Created and dropped as plain text: on SQL Server a prepared statement's temporary
        // table would vanish with the statement.
        command.executeDirect(createTickserial);
    } catch (const DbError &) {
        try {
            command.executeDirect(u"delete from #Tickserialdb"_s);
        } catch (const DbError &) {
            // Reported by the first statement that needs the table.
        }
    }
}

void deleteTempTickserialdb(TCommand &command)
{
    try {
        command.executeDirect(u"drop table #Tickserialdb"_s);
    } catch (const DbError &) {
        // Already gone: nothing to drop.
    }
}

void createTickbackdb(TCommand &command)
{
    try {
        command.executeDirect(createTicketback);
    } catch (const DbError &) {
        command.executeDirect(u"delete from #Ticketdb"_s);
    }
}

void deleteTickbackdb(TCommand &command)
{
    try {
        command.executeDirect(u"drop table #Ticketdb"_s);
    } catch (const DbError &) {
        // Already gone: nothing to drop.
    }
}
