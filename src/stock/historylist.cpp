/*
 * Supplies the history window with its columns, its filter condition and its query.
 * setHistorySource defines the fields over Tickhistorydb, historyListColumns picks those to show,
 * and historyCondition turns the typed filter into a where text with bound values for the same
 * query. A caller has to look at the condition's refusal before using the rest.
 */
#include "stock/historylist.h"

#include "base/datetoolsu.h"
#include "data/pageddataset.h"
#include "stock/history.h"

using namespace Qt::StringLiterals;

// The field names must match those given in setHistorySource, which also reads histid and
// histaction without showing them. The list is built on the first call and shared afterwards.
const QList<HistoryListColumn> &historyListColumns()
{
    static const QList<HistoryListColumn> columns = {
        {u"histdate"_s, u"تاريخ"_s, 85, true},
        {u"histtime"_s, u"ساعت"_s, 62, true},
        {u"actionname"_s, u"عمليات"_s, 72, true},
        {u"artid"_s, u"شماره حرکت"_s, 72, true},
        // The movement's life: its save's number, the same for its later rows.
        {u"lifeid"_s, u"دوره"_s, 44, true},
        {u"userid"_s, u"کاربر"_s, 44, true},
        {u"username"_s, u"نام کاربر"_s, 116, false},
        {u"station"_s, u"ايستگاه"_s, 110, false},
        {u"oldvalues"_s, u"پيش از عمليات"_s, 420, false},
        {u"newvalues"_s, u"پس از عمليات"_s, 420, false},
    };
    return columns;
}

// The two helpers return true for an empty box, adding nothing, and false only for input that must
// be refused. Typed text reaches the query only as bound values; the field names and operators in
// the where text come from the code.
HistoryCondition historyCondition(const HistoryFilter &filter)
{
    static const QString badDate = u"تاريخ صحيح نيست"_s;
    static const QString badNumber = u"ورودي صحيح نيست"_s;
    HistoryCondition c;
    QStringList parts;
    const auto date = [&](const QString &typed, const QString &name, const QString &op) {
        // A masked date box reads "    /  /  " when empty.
        const QString text = asciiDigits(typed).trimmed();
        // Trimming strips the outer blanks of the empty mask, so what remains to compare with is
        // "/  /".
        if (text.isEmpty() || text == u"/  /"_s)
            return true;
        if (!isValidHdate(text))
            return false;
        parts << u"(histdate"_s + op + u":"_s + name + u")"_s;
        c.params.insert(name, text);
        return true;
    };
    const auto number = [&](const QString &typed, const QString &field) {
        const QString text = asciiDigits(typed).trimmed();
        if (text.isEmpty())
            return true;
        bool ok = false;
        // A number too large for 32 bits, such as 3000000000, fails here like a text that is no
        // number. Zero is a real filter value for these boxes, unlike for lifeid.
        const qint32 value = text.toInt(&ok);
        if (!ok)
            return false;
        parts << u"(Tickhistorydb."_s + field + u"=:"_s + field + u")"_s;
        c.params.insert(field, value);
        return true;
    };
    // A refusal returns before where is filled, though params may already hold the first date.
    if (!date(filter.fromDate, u"fromdate"_s, u">="_s) ||
        !date(filter.toDate, u"todate"_s, u"<="_s)) {
        c.refusal = badDate;
        return c;
    }
    // Compared as text, which follows the calendar because the year comes first and the parts have
    // fixed widths in the mask. Equal dates pass and select a single day.
    if (c.params.contains(u"fromdate"_s) && c.params.contains(u"todate"_s) &&
        c.params.value(u"fromdate"_s).toString() > c.params.value(u"todate"_s).toString()) {
        c.refusal = badDate;
        return c;
    }
    if (!number(filter.userid, u"userid"_s) || !number(filter.artid, u"artid"_s)) {
        c.refusal = badNumber;
        return c;
    }
    if (filter.lifeid > 0) {
        parts << u"(Tickhistorydb.lifeid=:lifeid)"_s;
        c.params.insert(u"lifeid"_s, filter.lifeid);
    }
    // The parentheses around each part let "and" join them without blanks, as in
    // "(histdate>=:fromdate)and(Tickhistorydb.userid=:userid)". With no filter the text is empty.
    c.where = parts.join(u"and"_s);
    return c;
}

void setHistorySource(TPagedDataSet &list)
{
    // The action's name is one of the program's own texts, never typed.
    QString actionName = u"case Tickhistorydb.histaction"_s;
    // Builds one "when" for each action, starting with "when 1 then". There is no else branch, so
    // an action missing from this loop would be listed with a null name, not with the number
    // historyActionName falls back to.
    for (int action : {haSave, haDelete, haReference})
        actionName += u" when %1 then N'%2'"_s.arg(action).arg(historyActionName(action));
    actionName += u" end"_s;
    // The user's name comes from a subquery and not a join, so a history row whose user is not in
    // userdb stays in the list, with a null name.
    list.setSource({{u"histid"_s, u"Tickhistorydb.histid"_s},
                    {u"histdate"_s, u"Tickhistorydb.histdate"_s},
                    {u"histtime"_s, u"Tickhistorydb.histtime"_s},
                    {u"histaction"_s, u"Tickhistorydb.histaction"_s},
                    {u"actionname"_s, actionName},
                    {u"artid"_s, u"Tickhistorydb.artid"_s},
                    {u"lifeid"_s, u"Tickhistorydb.lifeid"_s},
                    {u"userid"_s, u"Tickhistorydb.userid"_s},
                    // A host table without a key: a user listed twice must not list a row twice.
                    {u"username"_s, u"(select max(name) from userdb where "
                                    u"userdb.userid=Tickhistorydb.userid)"_s},
                    {u"station"_s, u"Tickhistorydb.station"_s},
                    {u"oldvalues"_s, u"Tickhistorydb.oldvalues"_s},
                    {u"newvalues"_s, u"Tickhistorydb.newvalues"_s}},
                   u"Tickhistorydb"_s);
    // Date and time are kept only to the second and can tie; histid, which recordHistory leaves to
    // the database, orders such rows.
    list.setOrder({TOrderKey(u"histid"_s)});
}
