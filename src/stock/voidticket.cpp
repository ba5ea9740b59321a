#include "stock/voidticket.h"

#include "base/userprompt.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/pageddataset.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString msgChangedMeanwhile =
    u"وضعيت ابطال اين بليت در اين فاصله در ايستگاه ديگري تغيير کرده است؛ وضعيت ذخيره شده نمايش داده شد"_s;
const QString msgGoneMeanwhile = u"اين بليت در اين فاصله فروخته يا حذف شده است؛ ابطال آن ثبت نشد"_s;

} // namespace

void setVoidListSource(TPagedDataSet &list)
{
    list.setSource({{u"Ticknum"_s, {}, TListColumn::Serial},
                    {u"Tkind"_s, {}},
                    {u"void"_s, {}},
                    {u"custcode"_s, u"Ticketdb.custcode"_s}},
                   u"Ticketdb"_s);
    list.setFilter(u"waysold=0"_s);
    list.setOrder(
        {TOrderKey(u"Ticknum"_s, false, {}, true), TOrderKey(u"Tkind"_s, false, {}, true)});
    // The list opens on its first ticket: the first pages are counted, the rest as it is read,
    // so a stock of a million unsold tickets opens as fast as a small one.
    list.setCountOnDemand(true);
}

bool voidFlag(const QVariant &stored)
{
    return !stored.isNull() && stored.toBool();
}

VoidToggleResult toggleVoid(TConnection *connection, UserPrompt &prompt, const VoidTicket &shown,
                            const std::function<void()> &showStored)
{
    VoidToggleResult result = VoidToggleResult::Failed;
    std::optional<QStringList> failure;
    try {
        // The mark is only written over the one the user saw, on a ticket still unsold; a
        // mark with no value is read as not voided, so such a ticket can be voided too.
        const int written =
            TCommand(connection)
                .execute(u"update Ticketdb set void=:new where Ticknum=:n and Tkind=:k "
                         "and isnull(void,0)=:shown and waysold=0"_s,
                         {{u"new"_s, !shown.voided},
                          {u"n"_s, shown.ticknum},
                          {u"k"_s, shown.tkind},
                          {u"shown"_s, shown.voided}});
        if (written > 0) {
            result = VoidToggleResult::Toggled;
        } else {
            TDataSet stored(connection);
            stored.setSQL(u"select waysold from Ticketdb where Ticknum=:n and Tkind=:k"_s);
            stored.setParam(u"n"_s, shown.ticknum);
            stored.setParam(u"k"_s, shown.tkind);
            stored.open();
            const bool unsold =
                !stored.isEmpty() && !stored.field(0).isNull() && stored.field(0).toInt() == 0;
            result = unsold ? VoidToggleResult::ChangedMeanwhile : VoidToggleResult::Gone;
        }
    } catch (const DbError &e) {
        failure = e.providerErrors();
    }
    try {
        if (showStored)
            showStored();
    } catch (const DbError &e) {
        // The first failure is the one the user needs to read.
        if (!failure)
            failure = e.providerErrors();
    }
    if (failure)
        prompt.databaseError(*failure);
    if (result == VoidToggleResult::ChangedMeanwhile)
        prompt.error(msgChangedMeanwhile);
    else if (result == VoidToggleResult::Gone)
        prompt.error(msgGoneMeanwhile);
    return result;
}
