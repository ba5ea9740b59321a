#include "stock/movements.h"

#include "base/datau.h"
#include "base/datetoolsu.h"
#include "base/userprompt.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/filingDatau.h"
#include "data/transaction.h"
#include "stock/ageingcounts.h"
#include "stock/checkinputu.h"
#include "stock/history.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Range = MovementRange;

const QString msgTooMany = u"لطفا حداکثر500 طغري بليت  ثبت شود"_s;
const QString msgIncomplete = u"اطلاعات کامل نيست"_s;
const QString msgOtherAgencies =
    u"بليت ذخيره شده در بليتهاي ذخيره شده ساير آژانس ها وجوددارد آيا ورود بليت انجام شود ؟"_s;
const QString msgRegistered = u"بليت ثبت شده موجود است"_s;
const QString msgBadAgency = u"کد آژانس براي ارسال صحيح نيست"_s;
const QString msgBadSerial = u"سريال بليت صحيح نيست"_s;
const QString msgReturned = u"بليت برگشتي موجود است"_s;
const QString msgReceipt = u"آيا رسيد تحويل صادر گردد ؟"_s;
const QString msgConfirmDelete = u"آیا رکورد حذف شود ؟"_s;
const QString msgBadInput = u"ورودي صحيح نيست"_s;
const QString msgBadRange = u"شماره سريال صحيح نيست"_s;
const QString msgSerialTooLarge = u"شماره سريال حداکثر 19 رقم و تا 9223372036854775807 است"_s;
const QString msgBadDate = u"تاريخ صحيح نيست"_s;
const QString msgChanged = u"اين عمليات در اين فاصله تغيير کرده است؛ فهرست دوباره خوانده مي شود"_s;
const QString msgNoRight = u"کاربر مجاز به اين عمليات نيست؛ چيزي ثبت نشد"_s;

constexpr int maxTickets = 500;
// The most digits a ticket serial has.
constexpr int maxSerialDigits = 19;

// A check that refused the movement: what to tell the user once the transaction is gone.
struct Stop
{
    QString message;
    FocusTarget focus = FocusTarget::None;
    bool notice = false;   // ShowMessage rather than an error box
    bool askAgain = false; // the situation changed since the question was asked: ask again
    bool changed = false;  // the picked movement is no longer the one stored: reload the list
};

// Empty text and "0" fail; compared as strings, as the form's fields always were.
bool sortsAfterZero(const QString &text)
{
    return QString::compare(text, u"0"_s, Qt::CaseSensitive) > 0;
}

// A refusal's text: the message the user knows first, then, on a line of its own, what it is
// about (which ticket, where it is, what to do first).
QString withDetail(const QString &message, const QString &detail)
{
    return detail.isEmpty() ? message : message + u'\n' + detail;
}

// Which box of an incomplete form is at fault, in the order the form is typed.
QString missingField(const MovementForm &form)
{
    const auto unknownCode = [](const QString &caption, const QString &code) {
        return code.trimmed().isEmpty()
                   ? u"«%1» وارد نشده است"_s.arg(caption)
                   : u"کد «%1» در «%2» شناخته نشد"_s.arg(code.trimmed(), caption);
    };
    if (form.kindName.isEmpty())
        return unknownCode(u"نوع"_s, form.ticketKind);
    if (!sortsAfterZero(form.firstSerial))
        return u"«ازشماره» وارد نشده است"_s;
    if (!sortsAfterZero(form.lastSerial))
        return u"«تاشماره» وارد نشده است"_s;
    if (form.holderName.isEmpty())
        return unknownCode(u"صاحب امتياز"_s, form.holder);
    if (form.agencyName.isEmpty())
        return unknownCode(u"آژانس"_s, form.agency);
    return {};
}

// The user lacks the right: nothing is shown but the status line.
MovementOutcome withoutRight()
{
    MovementOutcome out;
    out.status = msgNoRight;
    return out;
}

enum class SerialText
{
    Valid,
    NotANumber,
    TooLarge // more digits than a serial has, or beyond the 64-bit range
};

SerialText readSerial(const QString &text, qint64 &value)
{
    const QString t = text.trimmed();
    bool ok = false;
    value = t.toLongLong(&ok);
    const auto digits =
        std::count_if(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const bool onlyDigits = !t.isEmpty() && digits == t.size();
    if (ok && value >= 0 && digits <= maxSerialDigits)
        return SerialText::Valid;
    if (onlyDigits || (ok && value >= 0))
        return SerialText::TooLarge;
    return SerialText::NotANumber;
}

// The stored movement under the dataset's cursor is the one the user picked: the same kind,
// ticket kind, range, date and parties as the list showed. Texts are compared trimmed, an
// empty text standing for a missing value.
bool isPickedMovement(const TDataSet &stored, const MovementForm &picked)
{
    auto textMatches = [&](const QString &field, const QString &shown) {
        return stored.fieldByName(field).toString().trimmed() == shown.trimmed();
    };
    auto serialMatches = [&](const QString &field, const QString &shown) {
        bool ok = false;
        const qint64 value = shown.trimmed().toLongLong(&ok);
        const QVariant s = stored.fieldByName(field);
        return ok && !s.isNull() && s.toLongLong() == value;
    };
    return stored.fieldByName(u"artkind"_s).toInt() == picked.artkind &&
           textMatches(u"Tkind"_s, picked.ticketKind) &&
           serialMatches(u"Tickfnum"_s, picked.firstSerial) &&
           serialMatches(u"Ticklnum"_s, picked.lastSerial) &&
           textMatches(u"artdate"_s, picked.pickedDate) &&
           textMatches(u"Tickercode"_s, picked.holder) && textMatches(u"custcode"_s, picked.agency);
}

// Opens `q` on the stored movement `artid`; false when there is none.
bool openMovement(TDataSet &q, qint32 artid)
{
    q.close();
    q.clearParams();
    q.setSQL(u"select *from Tickserialdb where artid=:artid"_s);
    q.setParam(u"artid"_s, artid);
    q.open();
    q.first();
    return q.recordCount() > 0;
}

// A provider error on its way to the user: with the connection's password blanked wherever a
// provider echoed it, whichever path raised it.
QStringList shownErrors(TConnection *connection, const DbError &error)
{
    connection->setErrors(error.providerErrors());
    return connection->errors();
}

// The counter column a kind writes (the recorder writes only the four kinds; anything else
// counts as a delivery, as it always did).
QString counterColumn(int artkind)
{
    const MovementKindInfo *info = movementKind(artkind);
    return info ? info->counter : movementKind(mkDelivery)->counter;
}

// The refusal shown when a movement cannot be deleted because a later one touched its tickets.
QString guardMessage(int artkind)
{
    const MovementKindInfo *info = movementKind(artkind);
    return info ? info->deleteRefusal : movementKind(mkDelivery)->deleteRefusal;
}

QVariant serialValue(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}

enum class TxResult
{
    Committed,
    Refused,
    Failed
};

// One movement's work: runs `body` in a write transaction. A Stop from the body rolls back;
// a DbError rolls back and is shown through the prompt once the transaction is gone.
template <typename Body>
TxResult inTransaction(TConnection *connection, UserPrompt &prompt, Stop &stop, Body body)
{
    try {
        WriteTransaction tx(connection);
        std::optional<Stop> refused = body();
        if (refused) {
            tx.rollback();
            stop = *refused;
            return TxResult::Refused;
        }
        tx.commit();
        return TxResult::Committed;
    } catch (const DbError &e) {
        // The transaction has been rolled back by the time we get here.
        prompt.databaseError(shownErrors(connection, e));
        return TxResult::Failed;
    }
}

void tell(UserPrompt &prompt, const Stop &stop, MovementOutcome &out)
{
    if (stop.notice)
        prompt.notice(stop.message);
    else
        prompt.error(stop.message);
    out.focus = stop.focus;
}

MovementOutcome finished(qint32 artid)
{
    MovementOutcome out;
    out.written = true;
    out.clearForm = true;
    out.reloadList = true;
    out.focus = FocusTarget::Date;
    out.artid = artid;
    return out;
}

MovementOutcome refusedOutcome(UserPrompt &prompt, const Stop &stop)
{
    MovementOutcome out;
    tell(prompt, stop, out);
    if (stop.changed) {
        // What the form and the list show is stale: start again from the stock as it stands.
        out.clearForm = true;
        out.reloadList = true;
    }
    return out;
}

// The user picks again from the reloaded list, deliberately: the form is left cleared.
const Stop changedStop{msgChanged, FocusTarget::Date, false, false, true};

// A failed entry or sending: the form is cleared and the list reloaded, as after a save.
MovementOutcome failedAndCleared()
{
    MovementOutcome out;
    out.clearForm = true;
    out.reloadList = true;
    out.focus = FocusTarget::Date;
    return out;
}

// What the window does once a movement's transaction is over; `failed` after a database error
// (already shown by then).
MovementOutcome afterTransaction(TxResult result, UserPrompt &prompt, const Stop &stop,
                                 qint32 artid, const MovementOutcome &failed = {})
{
    switch (result) {
    case TxResult::Refused:
        return refusedOutcome(prompt, stop);
    case TxResult::Failed:
        return failed;
    case TxResult::Committed:
        break;
    }
    return finished(artid);
}

// Writes the article with the next movement id and its history row, and returns that id.
qint32 insertArticle(TDataSet &q, TCommand &cmd, const current &session, const MovementForm &form,
                     const Range &range)
{
    const qint32 sid = newartid(&q);
    QVariantMap p;
    p.insert(u"artid"_s, sid);
    p.insert(u"artdate"_s, form.date);
    p.insert(u"Tickfnum"_s, serialValue(range.first));
    p.insert(u"Ticklnum"_s, serialValue(range.last));
    p.insert(u"counter"_s, range.count);
    p.insert(u"Tkind"_s, form.ticketKind);
    p.insert(u"Tickercode"_s, form.holder);
    p.insert(u"custcode"_s, form.agency);
    p.insert(u"refer"_s, form.reference);
    p.insert(u"artkind"_s, form.artkind);
    cmd.execute(
        u"insert into Tickserialdb(artid,artdate,Tickfnum,Ticklnum,"_s +
            counterColumn(form.artkind) +
            u",Tkind,Tickercode,custcode,refer,artkind)values (:artid,:artdate,:Tickfnum,:Ticklnum,:counter,:Tkind,:Tickercode,:custcode,:refer,:artkind)"_s,
        p);
    MovementValues saved;
    saved.date = form.date;
    saved.artkind = form.artkind;
    saved.ticketKind = form.ticketKind;
    saved.first = range.first;
    saved.last = range.last;
    saved.count = range.count;
    saved.holder = form.holder;
    saved.agency = form.agency;
    saved.reference = form.reference;
    recordHistory(cmd.connection(), session, haSave, sid, {}, saved.text());
    return sid;
}

QVariantMap rangeParams(const QString &kind, const Range &range)
{
    QVariantMap p;
    p.insert(u"Tkind"_s, kind);
    p.insert(u"fnum"_s, serialValue(range.first));
    p.insert(u"lnum"_s, serialValue(range.last));
    return p;
}

const QString rangeCondition = u"(Ticknum between :fnum and :lnum)and(Tkind=:Tkind)"_s;
const QString rangeWhere = u" where "_s + rangeCondition;

// The ageing counts kept across a write of the range's tickets.
AgeingCountUpkeep rangeUpkeep(TCommand &cmd, const QString &kind, const Range &range)
{
    return AgeingCountUpkeep(cmd.connection(), rangeCondition, rangeParams(kind, range));
}

// editTicketdb: the whole range to one holder, movement and kind.
void editTicketdb(TCommand &cmd, const QString &kind, const Range &range, const QString &custcode,
                  qint32 sid, int act)
{
    QVariantMap p = rangeParams(kind, range);
    p.insert(u"custcode"_s, custcode);
    p.insert(u"serialid"_s, sid);
    p.insert(u"act"_s, act);
    AgeingCountUpkeep counts = rangeUpkeep(cmd, kind, range);
    cmd.execute(
        u"update Ticketdb set custcode=:custcode, serialid=:serialid, act=:act"_s + rangeWhere, p);
    counts.writeMoved(custcode, sid);
}

// editbackTicketdb: every ticket of the range back to its own holder.
void editbackTicketdb(TCommand &cmd, const QString &kind, const Range &range, qint32 sid, int act)
{
    QVariantMap p = rangeParams(kind, range);
    p.insert(u"serialid"_s, sid);
    p.insert(u"act"_s, act);
    AgeingCountUpkeep counts = rangeUpkeep(cmd, kind, range);
    cmd.execute(
        u"update Ticketdb set custcode=Tickercode, serialid=:serialid, act=:act"_s + rangeWhere, p);
    counts.writeBackWithHolders(sid);
}

// The ticket rows of a new entry: one prepared set-based insert, run once per batch of
// serials; the bar moves with each batch. No serial beyond the range's last is ever formed.
void insertTickets(TConnection *connection, QSqlQuery &insert, const MovementForm &form,
                   const Range &range, qint32 sid, const ProgressScope &progress)
{
    const Dialect &dialect = connection->dialect();
    const QString statement = dialect.insertTicketRangeStatement();
    if (!insert.prepare(statement))
        throw connection->failure(insert.lastError(), statement);
    insert.bindValue(u":Tkind"_s, form.ticketKind);
    insert.bindValue(u":Tickercode"_s, form.holder);
    insert.bindValue(u":custcode"_s, form.agency);
    insert.bindValue(u":serialid"_s, sid);
    const qint64 batch = std::max(1, dialect.ticketInsertBatchSize());
    for (qint64 from = range.first;;) {
        // range.last - from cannot overflow: from lies within the range.
        const qint64 to = range.last - from < batch ? range.last : from + (batch - 1);
        insert.bindValue(u":first"_s, serialValue(from));
        insert.bindValue(u":last"_s, serialValue(to));
        if (!insert.exec())
            throw connection->failure(insert.lastError(), statement);
        progress.position(int(to - range.first));
        if (to == range.last)
            break;
        from = to + 1;
    }
}

// Copies the use marks of other agencies' tickets of the range onto the new ticket rows.
void copySoldMarks(TDataSet &q, TCommand &cmd, const QString &kind, const Range &range,
                   const ProgressSink &sink)
{
    q.close();
    q.clearParams();
    q.setSQL(
        u"select *from Ticketagdb where (Tkind=:Tkind)and(Ticknum between :Tickfnum and :Ticklnum)"_s);
    q.setParam(u"Tkind"_s, kind);
    q.setParam(u"Tickfnum"_s, serialValue(range.first));
    q.setParam(u"Ticklnum"_s, serialValue(range.last));
    q.open();
    const int rows = q.recordCount();
    ProgressScope progress(sink, rows);
    int left = rows;
    for (q.first(); !q.eof(); q.next()) {
        QVariantMap p;
        p.insert(u"waysold"_s, q.fieldByName(u"waysold"_s).toInt());
        p.insert(u"Tkind"_s, kind);
        p.insert(u"Ticknum"_s, serialValue(q.fieldByName(u"Ticknum"_s).toLongLong()));
        cmd.execute(
            u"update Ticketdb set waysold=:waysold where (Tkind=:Tkind)and(Ticknum =:Ticknum)"_s,
            p);
        progress.position(--left);
    }
    q.close();
}

// A sending, return or delivery refused because a ticket of its range is not where the movement
// needs it ("سريال بليت صحيح نيست"): the first such ticket and where it is now.
Stop misplaced(TDataSet &q, const MovementForm &form, const Range &range, const QString &heldBy,
               int act, const QString &companycode)
{
    return Stop{
        withDetail(msgBadSerial, misplacedTicketText(range.first, range.last, form.ticketKind,
                                                     form.holder, heldBy, act, companycode, &q)),
        FocusTarget::FirstSerial};
}

} // namespace

MovementRecorder::MovementRecorder(TConnection *connection, const current &session,
                                   UserPrompt &prompt, ProgressSink progress)
    : m_connection(connection), m_session(session), m_prompt(prompt),
      m_progress(std::move(progress))
{}

bool MovementRecorder::granted(int fieldindex) const
{
    TDataSet q(m_connection);
    return hasRight(q, m_session, u"Tick"_s, fieldindex);
}

MovementOutcome MovementRecorder::save(const MovementForm &form)
{
    // The count comes first, before any other test.
    bool countOk = false;
    const int count = form.count.trimmed().toInt(&countOk);
    if (!countOk)
        return refusedOutcome(m_prompt, Stop{msgBadInput, FocusTarget::Count});
    if (count > maxTickets)
        return refusedOutcome(m_prompt, Stop{msgTooMany, FocusTarget::Count, true});

    if (form.agencyName.isEmpty() || form.kindName.isEmpty() || form.holderName.isEmpty() ||
        !sortsAfterZero(form.firstSerial) || !sortsAfterZero(form.lastSerial))
        return refusedOutcome(
            m_prompt, Stop{withDetail(msgIncomplete, missingField(form)),
                           form.holderEditable ? FocusTarget::Holder : FocusTarget::Agency});

    if (form.pickedArtid >= 1) {
        // A picked movement is never edited in place; only the right is asked.
        if (!granted(3))
            return withoutRight();
        return {};
    }
    if (!granted(2))
        return withoutRight();

    // Dates are stored in ASCII digits, and only real dates.
    MovementForm checked = form;
    checked.date = asciiDigits(form.date);
    if (!isValidHdate(checked.date))
        return refusedOutcome(m_prompt, Stop{msgBadDate, FocusTarget::Date});

    Range range;
    for (const auto &[text, value] :
         {std::pair{&form.firstSerial, &range.first}, std::pair{&form.lastSerial, &range.last}}) {
        switch (readSerial(*text, *value)) {
        case SerialText::Valid:
            break;
        case SerialText::NotANumber:
            return refusedOutcome(m_prompt, Stop{msgBadInput, FocusTarget::FirstSerial});
        case SerialText::TooLarge:
            return refusedOutcome(m_prompt, Stop{msgSerialTooLarge, FocusTarget::FirstSerial});
        }
    }
    if (range.last < range.first)
        return refusedOutcome(m_prompt, Stop{msgBadRange, FocusTarget::FirstSerial});
    // Both serials are at least 0, so the span cannot overflow; the length (span + 1) is only
    // formed once the span is known to be small.
    const qint64 span = range.last - range.first;
    if (span >= maxTickets)
        return refusedOutcome(m_prompt, Stop{msgTooMany, FocusTarget::Count, true});
    // The counter written must be the range's length, or the stock figures lie.
    if (count != span + 1)
        return refusedOutcome(m_prompt, Stop{msgBadRange, FocusTarget::Count});
    range.count = count;

    switch (checked.artkind) {
    case mkEntry:
        return saveEntry(checked, range);
    case mkSending:
        return saveSending(checked, range);
    case mkReturn:
        return saveReturn(checked, range);
    case mkDelivery:
        return saveDelivery(checked, range);
    default:
        return {};
    }
}

MovementOutcome MovementRecorder::saveEntry(const MovementForm &form, const Range &range)
{
    TDataSet q(m_connection);
    TCommand cmd(m_connection);
    const QString first = form.firstSerial.trimmed();
    const QString last = form.lastSerial.trimmed();

    bool copySold = false;
    // At most twice: other agencies' tickets may appear between the question and the lock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString num;
        try {
            if (!copySold && findserialagTick(num, form.ticketKind, first, last, &q)) {
                if (!m_prompt.ask(msgOtherAgencies))
                    return {};
                copySold = true;
            }
        } catch (const DbError &e) {
            m_prompt.databaseError(shownErrors(m_connection, e));
            return {};
        }

        qint32 sid = 0;
        Stop stop;
        // Lives beyond the transaction: a prepared statement is freed only after the rollback,
        // when the server takes commands again.
        QSqlQuery insert(m_connection->database());
        const TxResult result =
            inTransaction(m_connection, m_prompt, stop, [&]() -> std::optional<Stop> {
                QString seen;
                if (findserialagTick(seen, form.ticketKind, first, last, &q) && !copySold) {
                    Stop again;
                    again.askAgain = true;
                    return again;
                }
                if (findtotalTick(range.first, range.last, form.ticketKind, &q))
                    return Stop{
                        withDetail(msgRegistered, registeredSerialText(range.first, range.last,
                                                                       form.ticketKind, &q)),
                        FocusTarget::FirstSerial};
                sid = insertArticle(q, cmd, m_session, form, range);
                {
                    ProgressScope progress(m_progress, range.count);
                    insertTickets(m_connection, insert, form, range, sid, progress);
                    // Every new ticket is the agency's (a code the form has looked up), of
                    // this movement.
                    addAgeingCount(m_connection, form.agency, sid, range.count,
                                   form.agency == form.holder ? range.count : 0);
                }
                if (copySold)
                    copySoldMarks(q, cmd, form.ticketKind, range, m_progress);
                return std::nullopt;
            });
        switch (result) {
        case TxResult::Committed:
            return finished(sid);
        case TxResult::Failed:
            return failedAndCleared();
        case TxResult::Refused:
            if (!stop.askAgain)
                return refusedOutcome(m_prompt, stop);
            break;
        }
    }
    return {};
}

MovementOutcome MovementRecorder::saveSending(const MovementForm &form, const Range &range)
{
    if (form.agency == m_session.companycode || form.agency == form.holder)
        return refusedOutcome(m_prompt, Stop{msgBadAgency, FocusTarget::Agency});

    TDataSet q(m_connection);
    TCommand cmd(m_connection);
    qint32 sid = 0;
    Stop stop;
    const TxResult result =
        inTransaction(m_connection, m_prompt, stop, [&]() -> std::optional<Stop> {
            if (findact(range.first, range.last, form.ticketKind, mkSending, &q) ||
                !findtotalagTick(range.first, range.last, form.ticketKind, form.holder,
                                 m_session.companycode, &q))
                return misplaced(q, form, range, m_session.companycode, mkSending,
                                 m_session.companycode);
            sid = insertArticle(q, cmd, m_session, form, range);
            editTicketdb(cmd, form.ticketKind, range, form.agency, sid, mkSending);
            return std::nullopt;
        });
    if (result != TxResult::Committed)
        return afterTransaction(result, m_prompt, stop, sid, failedAndCleared());
    MovementOutcome out = finished(sid);
    // Asked only once the sending is stored and the lock released.
    out.printReceipt = m_prompt.ask(msgReceipt);
    return out;
}

MovementOutcome MovementRecorder::saveReturn(const MovementForm &form, const Range &range)
{
    TDataSet q(m_connection);
    TCommand cmd(m_connection);
    qint32 sid = 0;
    Stop stop;
    const TxResult result =
        inTransaction(m_connection, m_prompt, stop, [&]() -> std::optional<Stop> {
            if (findact(range.first, range.last, form.ticketKind, mkReturn, &q))
                return misplaced(q, form, range, form.agency, mkReturn, m_session.companycode);
            if (findbackTick(form.ticketKind, form.firstSerial.trimmed(), form.lastSerial.trimmed(),
                             &q, m_session.companycode))
                return Stop{withDetail(msgReturned,
                                       misplacedTicketText(range.first, range.last, form.ticketKind,
                                                           form.holder, form.agency, mkReturn,
                                                           m_session.companycode, &q)),
                            FocusTarget::FirstSerial};
            if (!findtotalagTick(range.first, range.last, form.ticketKind, form.holder, form.agency,
                                 &q))
                return misplaced(q, form, range, form.agency, mkReturn, m_session.companycode);
            sid = insertArticle(q, cmd, m_session, form, range);
            editTicketdb(cmd, form.ticketKind, range, m_session.companycode, sid, mkReturn);
            return std::nullopt;
        });
    return afterTransaction(result, m_prompt, stop, sid);
}

MovementOutcome MovementRecorder::saveDelivery(const MovementForm &form, const Range &range)
{
    TDataSet q(m_connection);
    TCommand cmd(m_connection);
    qint32 sid = 0;
    Stop stop;
    const TxResult result =
        inTransaction(m_connection, m_prompt, stop, [&]() -> std::optional<Stop> {
            if (findact(range.first, range.last, form.ticketKind, mkDelivery, &q) ||
                !findtotalagTick(range.first, range.last, form.ticketKind, form.holder,
                                 m_session.companycode, &q))
                return misplaced(q, form, range, m_session.companycode, mkDelivery,
                                 m_session.companycode);
            sid = insertArticle(q, cmd, m_session, form, range);
            editbackTicketdb(cmd, form.ticketKind, range, sid, mkDelivery);
            return std::nullopt;
        });
    return afterTransaction(result, m_prompt, stop, sid);
}

MovementOutcome MovementRecorder::remove(const MovementForm &form)
{
    if (!granted(4))
        return withoutRight();
    if (form.pickedArtid == 0)
        return {};
    if (!m_prompt.ask(msgConfirmDelete))
        return {};

    const qint32 id = form.pickedArtid;
    TDataSet q(m_connection);
    TCommand cmd(m_connection);
    Stop stop;
    const TxResult result =
        inTransaction(m_connection, m_prompt, stop, [&]() -> std::optional<Stop> {
            // Ids are handed out again once the last movement is deleted: undo only the movement
            // the user picked, not another station's newer one under the same id.
            if (!openMovement(q, id) || !isPickedMovement(q, form))
                return changedStop;
            const QString before = MovementValues::stored(q).text();
            const int kind = q.fieldByName(u"artkind"_s).toInt();
            const QString tkind = q.fieldByName(u"Tkind"_s).toString();
            Range range;
            range.first = q.fieldByName(u"Tickfnum"_s).toLongLong();
            range.last = q.fieldByName(u"Ticklnum"_s).toLongLong();
            q.close();

            if (!findtotalserialTicket(range.first, range.last, id, tkind, &q))
                return Stop{withDetail(guardMessage(kind),
                                       laterMovementText(range.first, range.last, id, tkind, &q)),
                            FocusTarget::None};

            QVariantMap byId;
            byId.insert(u"artid"_s, id);
            if (kind == mkEntry) {
                QVariantMap bySid;
                bySid.insert(u"serialid"_s, id);
                AgeingCountUpkeep counts(m_connection, u"serialid=:serialid"_s, bySid);
                cmd.execute(u"delete from Ticketdb where serialid=:serialid"_s, bySid);
                counts.write();
            } else {
                restoreTickets(q, cmd, kind, tkind, range, id);
            }
            cmd.execute(u"delete from Tickserialdb where artid=:artid"_s, byId);
            recordHistory(m_connection, m_session, haDelete, id, before, {});
            return std::nullopt;
        });
    MovementOutcome failed;
    failed.reloadList = true; // the form is kept, the list shows the stock as it stands
    return afterTransaction(result, m_prompt, stop, id, failed);
}

void MovementRecorder::restoreTickets(TDataSet &q, TCommand &cmd, int kind, const QString &tkind,
                                      const MovementRange &range, qint32 id)
{
    // Every ticket goes back to the latest earlier movement whose range covers it (0: none).
    // This is worked out per stretch of serials with the same earlier movement, read in one
    // statement; the stretches are then written by one update (a few for a very split range).
    // A covering movement starts at most the kind's longest range before the first serial, so
    // the index on (Tkind, Tickfnum) is read between both ends, however many movements the
    // kind has had. The deleted movement itself is of the kind, so there is a longest range.
    const qint64 longest = longestRange(tkind, &q);
    q.close();
    q.clearParams();
    q.setSQL(u"select artid,Tickfnum,Ticklnum,artkind,custcode from Tickserialdb "
             u"where (Tkind=:Tkind)and(artid<:artid)and(Tickfnum between :low and :lnum)"
             u"and(Ticklnum>=:fnum) order by artid desc"_s);
    q.setParam(u"Tkind"_s, tkind);
    q.setParam(u"artid"_s, id);
    q.setParam(u"low"_s,
               serialValue(earliestCoveringStart(range.first, std::max<qint64>(longest, 0))));
    q.setParam(u"fnum"_s, serialValue(range.first));
    q.setParam(u"lnum"_s, serialValue(range.last));
    q.open();

    struct Stretch
    {
        qint64 first, last;
        qint32 sid;
        int earlierKind;
        QString ag;
    };
    QList<Stretch> open{{range.first, range.last, 0, 0, QString()}}; // not yet covered
    QList<Stretch> done;
    for (q.first(); !q.eof() && !open.isEmpty(); q.next()) {
        const qint64 f = q.fieldByName(u"Tickfnum"_s).toLongLong();
        const qint64 l = q.fieldByName(u"Ticklnum"_s).toLongLong();
        QList<Stretch> left;
        for (const Stretch &u : open) {
            const qint64 a = std::max(u.first, f), b = std::min(u.last, l);
            if (a > b) {
                left << u;
                continue;
            }
            done << Stretch{a, b, q.fieldByName(u"artid"_s).toInt(),
                            q.fieldByName(u"artkind"_s).toInt(),
                            q.fieldByName(u"custcode"_s).toString()};
            if (u.first < a)
                left << Stretch{u.first, a - 1, 0, 0, QString()};
            if (b < u.last)
                left << Stretch{b + 1, u.last, 0, 0, QString()};
        }
        open = left;
    }
    q.close();
    done += open; // no earlier movement: serialid 0

    std::sort(done.begin(), done.end(),
              [](const Stretch &a, const Stretch &b) { return a.first < b.first; });

    // Each stretch binds at most four values; SQL Server takes 2,100 in one statement.
    constexpr qsizetype stretchesPerUpdate = 400;
    AgeingCountUpkeep counts = rangeUpkeep(cmd, tkind, range);
    for (qsizetype from = 0; from < done.size(); from += stretchesPerUpdate) {
        const QList<Stretch> part = done.mid(from, stretchesPerUpdate);
        MovementRange span;
        span.first = part.first().first;
        span.last = part.last().last;
        QVariantMap p = rangeParams(tkind, span);
        QString serialid, custcode, act;
        for (qsizetype i = 0; i < part.size(); ++i) {
            const Stretch &st = part.at(i);
            const QString n = QString::number(i);
            const QString when = u" when Ticknum between :f%1 and :l%1 then "_s.arg(n);
            p.insert(u"f"_s + n, serialValue(st.first));
            p.insert(u"l"_s + n, serialValue(st.last));
            p.insert(u"s"_s + n, st.sid);
            serialid += when + u":s"_s + n;
            if (kind != mkReturn)
                continue;
            if (st.earlierKind == mkDelivery) {
                // A return that registered delivered tickets again: they were at their holder
                // and go back there, still delivered.
                custcode += when + u"Tickercode"_s;
                act += when + QString::number(mkDelivery);
            } else {
                p.insert(u"c"_s + n, st.ag); // back with the agency
                custcode += when + u":c"_s + n;
                act += when + QString::number(mkSending);
            }
        }
        QString sql = u"update Ticketdb set serialid=case"_s + serialid + u" else serialid end"_s;
        if (kind == mkReturn) {
            sql += u", custcode=case"_s + custcode + u" else custcode end, act=case"_s + act +
                   u" else act end"_s;
        } else {
            // In stock again, as entered (a sending undone) or as returned (a delivery undone).
            p.insert(u"custcode"_s, m_session.companycode);
            p.insert(u"act"_s, kind == mkSending ? mkEntry : mkReturn);
            sql += u", custcode=:custcode, act=:act"_s;
        }
        cmd.execute(sql + rangeWhere, p);
    }
    counts.write();
}

MovementOutcome MovementRecorder::correctReference(const MovementForm &picked, const QString &refer)
{
    // Changing a stored movement takes the right to change movements.
    if (!granted(3))
        return withoutRight();
    MovementOutcome out;
    out.reloadList = true;
    out.locateArtid = true;
    out.artid = picked.pickedArtid;
    out.focus = FocusTarget::List;
    if (picked.pickedArtid <= 0)
        return out;

    TDataSet q(m_connection);
    TCommand cmd(m_connection);
    Stop stop;
    const TxResult result =
        inTransaction(m_connection, m_prompt, stop, [&]() -> std::optional<Stop> {
            // Under the write lock, so the movement cannot change between the look and the write.
            if (!openMovement(q, picked.pickedArtid) || !isPickedMovement(q, picked))
                return changedStop;
            MovementValues values = MovementValues::stored(q);
            q.close();
            QVariantMap p;
            p.insert(u"refer"_s, refer);
            p.insert(u"artid"_s, picked.pickedArtid);
            out.written =
                cmd.execute(u"update Tickserialdb set refer = :refer where artid=:artid"_s, p) > 0;
            if (out.written) {
                const QString before = values.text();
                values.reference = refer;
                recordHistory(m_connection, m_session, haReference, picked.pickedArtid, before,
                              values.text());
            }
            return std::nullopt;
        });
    if (result == TxResult::Refused)
        return refusedOutcome(m_prompt, stop);
    if (result == TxResult::Failed)
        out.written = false;
    return out;
}

MovementForm listedMovement(const TRowSource &list)
{
    MovementForm shown;
    if (!list.active() || list.recNo() < 1)
        return shown;
    shown.pickedArtid = list.fieldByName(u"artid"_s).toInt();
    shown.artkind = list.fieldByName(u"artkind"_s).toInt();
    shown.ticketKind = list.fieldByName(u"Tkind"_s).toString();
    shown.firstSerial = list.fieldByName(u"Tickfnum"_s).toString();
    shown.lastSerial = list.fieldByName(u"Ticklnum"_s).toString();
    shown.pickedDate = list.fieldByName(u"artdate"_s).toString();
    shown.holder = list.fieldByName(u"Tickercode"_s).toString();
    shown.agency = list.fieldByName(u"custcode"_s).toString();
    shown.reference = list.fieldByName(u"refer"_s).toString();
    shown.holderEditable = false;
    return shown;
}
