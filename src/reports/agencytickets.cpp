#include "reports/agencytickets.h"

#include "base/strtools.h"
#include "base/userprompt.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString msgHasOperations = u"رکورد مورد نظر داراي عمليات مي باشد "_s;
const QString msgConfirmDelete = u"آیا رکورد حذف شود ؟"_s;

const QString serialField = u"Ticknum"_s;
const QString kindField = u"Tkind"_s;

struct SerialRange
{
    qint64 first;
    qint64 last;
};

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The serials whose decimal text begins with `digits`: the number itself, then every run of
// numbers one digit longer (120-129, 1200-1299, ...) as far as 64 bits reach. Nothing begins
// with "0" but 0 itself.
QList<SerialRange> serialsBeginningWith(const QString &digits)
{
    if (digits == u"0"_s)
        return {{0, 0}};
    if (digits.startsWith(u'0'))
        return {};
    bool ok = false;
    qint64 first = digits.toLongLong(&ok);
    if (!ok)
        return {}; // more than 64 bits: no serial is that long
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    QList<SerialRange> ranges;
    for (qint64 width = 1;; width *= 10) {
        ranges.append({first, first > max - (width - 1) ? max : first + width - 1});
        if (first > max / 10)
            break;
        first *= 10;
    }
    return ranges;
}

// The typed text as ranges of serials whose decimal text begins with it ("-" and a negative
// number as well); empty when no serial can.
QList<SerialRange> prefixRanges(const QString &text)
{
    if (allDigits(text))
        return serialsBeginningWith(text);
    if (!text.startsWith(u'-'))
        return {};
    if (text.size() == 1)
        return {{std::numeric_limits<qint64>::min(), -1}};
    if (!allDigits(QStringView(text).mid(1)) || text.at(1) == u'0')
        return {};
    QList<SerialRange> ranges;
    for (const SerialRange &r : serialsBeginningWith(text.mid(1)))
        ranges.append({-r.last, -r.first});
    return ranges;
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

const QStringList &agencyTicketFields()
{
    static const QStringList fields = {serialField, kindField, u"Tickercode"_s, u"custcode"_s,
                                       u"waysold"_s};
    return fields;
}

void setUpAgencyTicketList(TPagedDataSet &list)
{
    QList<TListColumn> columns;
    for (const QString &field : agencyTicketFields())
        columns.append(
            {field, {}, field == serialField ? TListColumn::Serial : TListColumn::Plain});
    list.setSource(columns, u"Ticketagdb"_s);
    list.setKeysUnique(false);
    // The host's table may hold hundreds of thousands of rows: the list opens at its first row
    // and counts them as far as it is read.
    list.setCountOnDemand(true);
}

bool openAgencyTicketList(TPagedDataSet &list, const QString &orderField)
{
    const QStringList &fields = agencyTicketFields();
    const auto chosen = std::find_if(fields.cbegin(), fields.cend(), [&](const QString &f) {
        return f.compare(orderField, Qt::CaseInsensitive) == 0;
    });
    if (chosen == fields.cend())
        return false;
    // The clicked field, then serial and kind, then the rest: every column is a key.
    QStringList keys{*chosen};
    for (const QString &field : QStringList{serialField, kindField} + fields)
        if (!keys.contains(field))
            keys.append(field);
    QList<TOrderKey> order;
    for (const QString &key : keys)
        order.append(TOrderKey(key));
    list.close();
    list.setOrder(order);
    list.open();
    list.first();
    return true;
}

bool locateAgencyTicket(TPagedDataSet &list, const QString &typed)
{
    if (!list.active() || list.recordCount() == 0)
        return false;
    // Persian digits, direction marks and blanks as the search box converts them.
    const QString text = typedNumber(typed);
    if (text.isEmpty())
        return false;
    bool isNumber = false;
    const qint64 serial = text.toLongLong(&isNumber);
    if (isNumber && list.locate(serialField, serial))
        return true;
    // The serial's decimal text beginning with the typed text, as ranges of serials the index
    // finds, so no row's serial is turned into text.
    const QList<SerialRange> ranges = prefixRanges(text);
    if (ranges.isEmpty())
        return false;
    QStringList parts;
    QVariantMap params;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const QString first = u"sf%1"_s.arg(i);
        const QString last = u"sl%1"_s.arg(i);
        parts.append(u"(Ticknum between :"_s + first + u" and :"_s + last + u')');
        params.insert(first, ranges.at(i).first);
        params.insert(last, ranges.at(i).last);
    }
    return list.locateWhere(parts.join(u" or "_s), params);
}

std::optional<AgencyTicket> currentAgencyTicket(const TPagedDataSet &list)
{
    if (!list.active() || list.recNo() < 1)
        return std::nullopt;
    AgencyTicket t;
    t.ticknum = list.fieldByName(serialField);
    t.tkind = list.fieldByName(kindField);
    t.custcode = list.fieldByName(u"custcode"_s);
    t.tickercode = list.fieldByName(u"Tickercode"_s);
    t.waysold = list.fieldByName(u"waysold"_s);
    return t;
}

AgencyTicketDeletion deleteAgencyTicket(TConnection *connection, const current &session,
                                        UserPrompt &prompt,
                                        const std::optional<AgencyTicket> &ticket)
{
    AgencyTicketDeletion outcome;
    {
        TDataSet rights(connection);
        if (!hasRight(rights, session, u"Tick"_s, 4))
            return outcome;
    }
    outcome.granted = true;
    if (!ticket)
        return outcome;
    if (ticket->waysold.toInt() != 0) {
        prompt.error(msgHasOperations);
        return outcome;
    }
    if (!prompt.ask(msgConfirmDelete))
        return outcome;

    // Only the row shown, and only while it has no operations: a twin of the same serial and
    // kind for another agency or holder, a second registration alike in every column, or this
    // row once the host sold it, stays.
    QStringList where;
    QVariantMap params;
    const auto match = [&](const QString &column, const QVariant &value) {
        if (isNull(value)) {
            where.append(u'(' + column + u" is null)"_s);
        } else {
            where.append(u'(' + column + u"=:"_s + column + u')');
            params.insert(column, value);
        }
    };
    match(serialField, ticket->ticknum);
    match(kindField, ticket->tkind);
    match(u"custcode"_s, ticket->custcode);
    match(u"Tickercode"_s, ticket->tickercode);
    where.append(u"(coalesce(waysold,0)=0)"_s);

    int deleted = 0;
    try {
        // One row, even of twins alike in every column: the host's table has no key.
        deleted =
            TCommand(connection)
                .execute(connection->dialect().deleteOneRow(u"Ticketagdb"_s, where.join(u"and"_s)),
                         params);
    } catch (const DbError &e) {
        prompt.databaseError(e.providerErrors());
        return outcome;
    }
    if (deleted == 0) {
        prompt.error(msgHasOperations);
        outcome.reload = true;
        return outcome;
    }
    outcome.deleted = true;
    return outcome;
}
