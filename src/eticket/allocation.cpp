#include "eticket/allocation.h"

#include "base/datetoolsu.h"
#include "base/strtools.h"
#include "base/userprompt.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/transaction.h"

#include <QVariant>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString msgBadData = u"اطلاعات صحیح نیست"_s;
const QString msgDuplicate = u"شماره تکراری موجود است"_s;
const QString msgBadRange = u"شماره سريال صحيح نيست"_s;
const QString msgOutOfRange = u"شماره باید عددی از 0 تا 2147483647 باشد"_s;
const QString msgTooManyNumbers = u"تعداد شماره ها از 2147483647 بیشتر است"_s;
const QString msgBadDate = u"تاريخ صحيح نيست"_s;
const QString msgConfirmSize = u"تعداد %1 شماره تخصیص داده می شود، آیا ادامه داده شود ؟"_s;
const QString msgUsed = u"شماره استفاده شده وجود دارد"_s;
const QString msgConfirmDelete = u"آیا رکورد حذف شود ؟"_s;
const QString msgChanged =
    u"این تخصیص در این فاصله تغییر کرده یا حذف شده است؛ فهرست دوباره خوانده می شود"_s;

// A refused save or delete: what to tell the user once the transaction is gone.
struct Refusal
{
    QString message;
    AllocationFocus focus = AllocationFocus::None;
    bool reload = false; // what the list shows is out of date: read it again, clear the form
};

AllocationOutcome refused(UserPrompt &prompt, const Refusal &why)
{
    prompt.error(why.message);
    AllocationOutcome out;
    out.focus = why.focus;
    out.reloadList = why.reload;
    out.clearForm = why.reload;
    return out;
}

// A number box's text as a voucher number: digits only, within the columns' 32-bit range.
std::optional<qint64> voucherNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > maxVoucherNumber)
        return std::nullopt;
    return value;
}

QVariant number(qint64 value)
{
    // Only values within the 32-bit columns get this far.
    return QVariant(qint32(value));
}

bool exists(TDataSet &q, const QString &condition, const QVariantMap &params)
{
    q.close();
    q.clearParams();
    q.setSQL(u"select case when exists(select 1 from "_s + condition +
             u") then 1 else 0 end as found"_s);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    const bool found = q.recordCount() > 0 && q.fieldByName(u"found"_s).toInt() != 0;
    q.close();
    return found;
}

QVariantMap rangeParams(qint64 fnum, qint64 lnum)
{
    return {{u"fnum"_s, number(fnum)}, {u"lnum"_s, number(lnum)}};
}

// Runs `body` in one write transaction under the stock's write lock. A refusal from the body
// rolls back and is returned; a database error rolls back and is shown once the transaction
// is gone (nullopt with `failed` set).
template <typename Body>
std::optional<Refusal> inWriteTransaction(TConnection *connection, UserPrompt &prompt, bool &failed,
                                          Body body)
{
    failed = false;
    try {
        WriteTransaction tx(connection);
        std::optional<Refusal> refusal = body();
        if (refusal) {
            tx.rollback();
            return refusal;
        }
        tx.commit();
    } catch (const DbError &e) {
        prompt.databaseError(e.providerErrors());
        failed = true;
    }
    return std::nullopt;
}

// The allocation a refused range meets: its first number that is taken, and the allocation that
// holds it, so the user sees which range to keep clear of.
QString metAllocation(TDataSet &q, qint64 fnum, qint64 lnum)
{
    q.close();
    q.clearParams();
    q.setSQL(u"select min(Ticknum) as n from Eticketdb where Ticknum between :fnum and :lnum"_s);
    q.setParam(u"fnum"_s, number(fnum));
    q.setParam(u"lnum"_s, number(lnum));
    q.open();
    const QVariant taken = q.recordCount() > 0 ? q.field(0) : QVariant();
    q.close();
    if (taken.isNull())
        return {};
    QString text = u"شماره %1 قبلا تخصيص داده شده است"_s.arg(taken.toLongLong());
    q.clearParams();
    q.setSQL(u"select id,artdate,custcode,Efnum,Elnum from Etickserialdb "
             "where (Efnum<=:n)and(Elnum>=:n) order by id"_s);
    q.setParam(u"n"_s, number(taken.toLongLong()));
    q.open();
    if (q.recordCount() > 0) {
        q.first();
        text += u": تخصيص %1، از %2 تا %3 به «%4» در تاريخ %5"_s.arg(
            q.fieldByName(u"id"_s).toString(), q.fieldByName(u"Efnum"_s).toString(),
            q.fieldByName(u"Elnum"_s).toString(), q.fieldByName(u"custcode"_s).toString().trimmed(),
            q.fieldByName(u"artdate"_s).toString().trimmed());
    }
    q.close();
    return text;
}

Refusal duplicate(TDataSet &q, qint64 fnum, qint64 lnum)
{
    const QString detail = metAllocation(q, fnum, lnum);
    return {detail.isEmpty() ? msgDuplicate : msgDuplicate + u'\n' + detail};
}

} // namespace

AllocationRecorder::AllocationRecorder(TConnection *connection, UserPrompt &prompt,
                                       ProgressSink progress, int numberBatch)
    : m_connection(connection), m_prompt(prompt), m_progress(std::move(progress)),
      m_batch(std::max(1, numberBatch))
{}

AllocationOutcome AllocationRecorder::save(const AllocationForm &form)
{
    if (form.firstNumber.trimmed().isEmpty() || form.lastNumber.trimmed().isEmpty())
        return refused(m_prompt, {msgBadData, AllocationFocus::FirstNumber});
    const std::optional<qint64> first = voucherNumber(form.firstNumber);
    if (!first)
        return refused(m_prompt, {msgOutOfRange, AllocationFocus::FirstNumber});
    const std::optional<qint64> last = voucherNumber(form.lastNumber);
    if (!last)
        return refused(m_prompt, {msgOutOfRange, AllocationFocus::LastNumber});
    // A reversed range would store an allocation with a count below one and no numbers.
    if (*last < *first)
        return refused(m_prompt, {msgBadRange, AllocationFocus::LastNumber});
    const qint64 count = *last - *first + 1; // 64-bit: 0..2147483647 holds 2^31 numbers
    if (count > maxVoucherNumber)
        return refused(m_prompt, {msgTooManyNumbers, AllocationFocus::LastNumber});

    TDataSet q(m_connection);
    try {
        // Asked before the name and the size, so no question is put about a range that is
        // taken; asked again under the lock.
        if (findEnum(q, *first, *last))
            return refused(m_prompt, duplicate(q, *first, *last));
    } catch (const DbError &e) {
        m_prompt.databaseError(e.providerErrors());
        return {};
    }
    if (form.receiverName.isEmpty())
        return refused(m_prompt, {msgBadData, AllocationFocus::FirstNumber});
    // Stored as every date is: ASCII digits, a day of the Persian calendar.
    const QString date = asciiDigits(form.date);
    if (!isValidHdate(date))
        return refused(m_prompt, {msgBadDate, AllocationFocus::Date});
    if (count > confirmAbove && !m_prompt.ask(msgConfirmSize.arg(countText(count))))
        return {};

    const int agency = form.receiverKind == rkUser ? 0 : 1;
    TCommand cmd(m_connection);
    bool failed = false;
    const std::optional<Refusal> refusal =
        inWriteTransaction(m_connection, m_prompt, failed, [&]() -> std::optional<Refusal> {
            if (findEnum(q, *first, *last))
                return duplicate(q, *first, *last);
            cmd.execute(
                u"insert into Etickserialdb(artdate,custcode,Efnum,Elnum)values (:artdate,:custcode,:Efnum,:Elnum)"_s,
                {{u"artdate"_s, date},
                 {u"custcode"_s, form.receiver},
                 {u"Efnum"_s, number(*first)},
                 {u"Elnum"_s, number(*last)}});
            // The numbers in batches, each one set-based statement; any failure ends the
            // transaction, so no number row is ever left without its allocation.
            const QString insert = m_connection->dialect().eticketNumbersInsert();
            ProgressScope progress(m_progress, int(count));
            for (qint64 from = *first; from <= *last; from += m_batch) {
                const qint64 to = std::min(*last, from + m_batch - 1);
                QVariantMap p = rangeParams(from, to);
                p.insert(u"custcode"_s, form.receiver);
                p.insert(u"agency"_s, agency);
                cmd.execute(insert, p);
                progress.position(int(to - *first + 1));
            }
            return std::nullopt;
        });
    if (refusal)
        return refused(m_prompt, *refusal);

    // Stored or failed (and rolled back), the window shows the lists as they stand.
    AllocationOutcome out;
    out.written = !failed;
    out.rebuildFilters = true;
    out.reloadList = true;
    out.clearForm = true;
    out.focus = AllocationFocus::FirstNumber;
    return out;
}

AllocationOutcome AllocationRecorder::remove(const SelectedAllocation &allocation)
{
    if (allocation.id == 0)
        return {};
    TDataSet q(m_connection);
    try {
        if (eticketused(q, allocation.first, allocation.last))
            return refused(m_prompt, {msgUsed});
    } catch (const DbError &e) {
        m_prompt.databaseError(e.providerErrors());
        return {};
    }
    if (!m_prompt.ask(msgConfirmDelete))
        return {};

    TCommand cmd(m_connection);
    bool failed = false;
    const std::optional<Refusal> refusal =
        inWriteTransaction(m_connection, m_prompt, failed, [&]() -> std::optional<Refusal> {
            // Only the row the list showed, with the range it showed: after another station
            // deleted it and allocated the numbers again, nothing of the new owner goes.
            const int rows = cmd.execute(
                u"delete from Etickserialdb where (id=:id)and(Efnum=:fnum)and(Elnum=:lnum)"_s,
                {{u"id"_s, allocation.id},
                 {u"fnum"_s, number(allocation.first)},
                 {u"lnum"_s, number(allocation.last)}});
            if (rows != 1)
                return Refusal{msgChanged, AllocationFocus::List, true};
            if (eticketused(q, allocation.first, allocation.last))
                return Refusal{msgUsed};
            cmd.execute(u"delete from Eticketdb where Ticknum between :fnum and :lnum"_s,
                        rangeParams(allocation.first, allocation.last));
            return std::nullopt;
        });
    if (refusal)
        return refused(m_prompt, *refusal);
    AllocationOutcome out;
    out.written = !failed;
    out.reloadList = true;
    out.focus = AllocationFocus::List;
    return out;
}

bool findEnum(TDataSet &q, qint64 fnum, qint64 lnum)
{
    return exists(q, u"Eticketdb where (Ticknum between :fnum and :lnum)"_s,
                  rangeParams(fnum, lnum));
}

bool eticketused(TDataSet &q, qint64 fnum, qint64 lnum)
{
    QVariantMap p = rangeParams(fnum, lnum);
    p.insert(u"tkind"_s, u"0"_s);
    return exists(q, u"seldb where (ticknum between :fnum and :lnum)and(tkind=:tkind)"_s, p);
}

bool custisagency(TDataSet &q, qint64 efnum)
{
    q.close();
    q.clearParams();
    q.setSQL(u"select agency from Eticketdb where Ticknum=:Ticknum"_s);
    q.setParam(u"Ticknum"_s, number(efnum));
    q.open();
    const bool agency = q.recordCount() < 1 || q.fieldByName(u"agency"_s).toInt() != 0;
    q.close();
    return agency;
}

ReceiverCodes receiverCodes(TDataSet &q)
{
    // One pass over the allocations (thousands), each kind read at its first number by the
    // unique index; never a pass over the numbers (millions). A scalar subquery, so that no
    // server turns it into a join that scans the numbers.
    q.close();
    q.clearParams();
    q.setSQL(
        u"select distinct s.custcode, (select e.agency from Eticketdb e where e.Ticknum=s.Efnum) as agency from Etickserialdb s where s.custcode is not null order by s.custcode"_s);
    q.open();
    ReceiverCodes codes;
    for (q.first(); !q.eof(); q.next()) {
        const QVariant agency = q.field(1);
        if (agency.isNull())
            continue; // no number row at the first number: neither filter shows it
        (agency.toInt() != 0 ? codes.customers : codes.users).append(q.field(0).toString());
    }
    q.close();
    return codes;
}
