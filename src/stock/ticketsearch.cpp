/*
 * Turns typed text into a 64-bit serial and opens a dataset on the stored ranges that contain it.
 * The two functions share no state; the second discards whatever query and parameters the dataset
 * held before.
 */
#include "stock/ticketsearch.h"

#include "base/strtools.h"
#include "data/dataset.h"
#include "stock/movementkinds.h"

#include <limits>

using namespace Qt::StringLiterals;

std::optional<qint64> searchSerial(const QString &typed)
{
    // As the search box converts what is typed or pasted into it.
    const QString text = typedNumber(typed);
    if (text.isEmpty())
        return std::nullopt;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = c.digitValue();
        // The category test is needed because digitValue also gives a value for characters such as
        // superscript two.
        if (c.category() != QChar::Number_DecimalDigit || digit < 0)
            return std::nullopt;
        // Tested before multiplying, so value never overflows: after 922337203685477580 a 7 still
        // fits, an 8 is refused.
        if (value > (largest - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

void openTicketSearch(TDataSet &ds, qint64 serial)
{
    // The kind names come from the program's own table, bound as values.
    QString kindName = u"case artkind"_s;
    for (const MovementKindInfo &k : movementKinds())
        kindName += u" when %1 then :kind%1"_s.arg(int(k.kind));
    kindName += u" else null end"_s;

    ds.close();
    ds.clearParams();
    ds.setSQL(u"select artid,artdate,Tkind,Tickercode,custcode,artkind,Tnumin,Tnumsend as tnumsend,"
              "Tnumback as tnumback,Tnumout as tnumout,"_s +
              kindName +
              u" as kind,Tickfnum,Ticklnum from Tickserialdb "
              "where (Tickfnum<=:serial)and(Ticklnum>=:serial) order by artkind,artid"_s);
    ds.setSerialFields({u"Tickfnum"_s, u"Ticklnum"_s});
    // Must walk the same table as the loop above, so that each :kind placeholder gets its value.
    for (const MovementKindInfo &k : movementKinds())
        ds.setParam(u"kind%1"_s.arg(int(k.kind)), k.searchName);
    ds.setParam(u"serial"_s, serial);
    ds.open();
}
