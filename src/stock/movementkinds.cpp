/*
 * Holds the fixed table of movement kinds and the look-ups into it. Code that has an artkind goes
 * through movementKind, which finds the position and then the entry; window code can use the
 * position directly.
 */
#include "stock/movementkinds.h"

using namespace Qt::StringLiterals;

// Built once and never changed, so pointers into it stay valid between calls.
const QList<MovementKindInfo> &movementKinds()
{
    static const QList<MovementKindInfo> kinds = {
        {mkEntry, u"Tnumin"_s, u"ورود بليت خام"_s, u"ورود "_s, u"دريافت"_s,
         u"بليت ارسالي موجود است"_s, u"%1 بليت خام از صاحب امتياز دريافت شد"_s},
        {mkSending, u"Tnumsend"_s, u"ارسال به آژانس"_s, u"ارسال"_s, u"ارسال"_s,
         u"بليت برگشتي موجود است"_s, u"%1 بليت به آژانس ارسال شد"_s},
        {mkReturn, u"Tnumback"_s, u"برگشت از آژانس"_s, u"برگشت"_s, u"برگشت"_s,
         u"بليت ارسالي يا تحويل شده موجود است"_s, u"%1 بليت از آژانس برگشت داده شد"_s},
        {mkDelivery, u"Tnumout"_s, u"تحويل به صاحب امتياز"_s, u"تحويل"_s, u"تحويل"_s,
         u"بليت ثبت شده مجدد موجود است"_s, u"%1 بليت به صاحب امتياز تحويل شد"_s},
    };
    return kinds;
}

// For example, 31 gives 2, the third entry.
int movementKindIndex(int artkind)
{
    const QList<MovementKindInfo> &kinds = movementKinds();
    for (qsizetype i = 0; i < kinds.size(); ++i)
        if (kinds.at(i).kind == artkind)
            return int(i);
    return -1;
}

// An unknown value becomes index -1, which movementKindAt answers with null, so callers must test
// the result.
const MovementKindInfo *movementKind(int artkind)
{
    return movementKindAt(movementKindIndex(artkind));
}

const MovementKindInfo *movementKindAt(int index)
{
    const QList<MovementKindInfo> &kinds = movementKinds();
    return index >= 0 && index < kinds.size() ? &kinds.at(index) : nullptr;
}
