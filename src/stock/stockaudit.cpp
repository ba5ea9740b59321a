/*
 * Condenses the stock check's violations into audit lines and words those lines twice, in English
 * for the command line and in Persian for the audit window's list. A call to auditStock runs the
 * check and folds its result at once, and the caller hands the lines on to auditLineText or
 * auditRows. Both pick their wording or their filled columns by asking the line whether it is a
 * ticket fault, a party fault or neither, which rests on the order of the fault kinds. No state is
 * kept between calls.
 */
#include "stock/stockaudit.h"

using namespace Qt::StringLiterals;

QList<AuditLine> groupViolations(const QList<StockViolation> &violations)
{
    QList<AuditLine> lines;
    for (const StockViolation &v : violations) {
        // Only the last line can grow, so merging relies on the order of the violations. Serials
        // 1000, 1001, 1002 and 1004 with equal faults give two lines, 1000 to 1002 and 1004 alone.
        // The text is compared too, so a run ends where, say, the holder named in it changes.
        if (v.ticket() && !lines.isEmpty()) {
            AuditLine &run = lines.last();
            // The check lists a kind's tickets by serial; a fault that goes on is one line.
            if (run.ticket() && run.kind == v.kind && run.tkind == v.tkind &&
                run.artid == v.artid && run.latest == v.latest && run.detail == v.text &&
                run.last < v.serial && run.last + 1 == v.serial) {
                run.last = v.serial;
                continue;
            }
        }
        AuditLine line;
        line.kind = v.kind;
        line.tkind = v.tkind;
        line.first = line.last = v.serial;
        line.artid = v.artid;
        line.latest = v.latest;
        line.party = v.party;
        line.detail = v.text;
        line.persian = v.persian;
        lines << line;
    }
    return lines;
}

QList<AuditLine> auditStock(TConnection *connection, const QString &companycode)
{
    return groupViolations(findStockViolations(connection, companycode));
}

QString auditFaultName(StockViolation::Kind kind)
{
    // With no default label, a compiler that checks switches over enums can point out a fault kind
    // added without a name here.
    switch (kind) {
    case StockViolation::ArtidStoredTwice:
        return u"شماره حرکت تکراري"_s;
    case StockViolation::BadRange:
        return u"رديف نادرست حرکت"_s;
    case StockViolation::UnknownKind:
        return u"نوع عمليات نامعلوم"_s;
    case StockViolation::WrongCounter:
        return u"تعداد حرکت با رديف آن نمي خواند"_s;
    case StockViolation::WrongTicketCount:
        return u"تعداد حرکت با بليتهاي آن نمي خواند"_s;
    case StockViolation::SerialStoredTwice:
        return u"بليت تکراري"_s;
    case StockViolation::MissingMovement:
        return u"حرکت بليت موجود نيست"_s;
    case StockViolation::NotLatest:
        return u"آخرين حرکت بليت نيست"_s;
    case StockViolation::Uncovered:
        return u"بليت بدون حرکت"_s;
    case StockViolation::WrongHolder:
        return u"دارنده بليت با حرکت آن نمي خواند"_s;
    case StockViolation::WrongOrigin:
        return u"صاحب امتياز بليت با حرکت آن نمي خواند"_s;
    case StockViolation::WrongAct:
        return u"نوع عمليات بليت با حرکت آن نمي خواند"_s;
    case StockViolation::WrongSums:
        return u"جمع هاي گزارش با حرکتها نمي خواند"_s;
    case StockViolation::WrongPartySums:
        return u"جمع کل طرف حساب با حرکتها نمي خواند"_s;
    case StockViolation::SumsNotTickets:
        return u"مانده گزارش با بليتها نمي خواند"_s;
    case StockViolation::WrongAgeingCounts:
        return u"شمار سن بليت با بليتها نمي خواند"_s;
    }
    return {};
}

QString auditLineText(const AuditLine &line)
{
    // Tested before partyFault(), whose wording prints a kind: sums over all kinds carry an empty
    // one.
    if (line.kind == StockViolation::WrongPartySums)
        return u"party %1 (all kinds): %2"_s.arg(line.party, line.detail);
    if (line.kind == StockViolation::WrongAgeingCounts)
        return u"party %1: %2"_s.arg(line.party, line.detail);
    if (line.partyFault())
        return u"party %1 kind %2: %3"_s.arg(line.party, line.tkind, line.detail);
    if (!line.ticket())
        return u"movement %1: %2"_s.arg(line.artid).arg(line.detail);
    const QString serials = line.first == line.last ? QString::number(line.first)
                                                    : u"%1-%2"_s.arg(line.first).arg(line.last);
    // The detail goes in last because a percent sign followed by a digit in inserted text would be
    // taken as a placeholder by a later arg call.
    return u"ticket %1 %2 (%3): %4"_s.arg(line.tkind, serials).arg(line.tickets()).arg(line.detail);
}

QStringList auditFieldNames()
{
    // Names and values are matched by position, so a change of order here needs the same change in
    // auditRows.
    return {u"fault"_s,    u"faultname"_s, u"party"_s, u"Tkind"_s,  u"Tickfnum"_s,
            u"Ticklnum"_s, u"tickets"_s,   u"artid"_s, u"latest"_s, u"detail"_s};
}

QList<QVariantList> auditRows(const QList<AuditLine> &lines)
{
    QList<QVariantList> rows;
    rows.reserve(lines.size());
    for (const AuditLine &l : lines) {
        // Columns that don't apply stay null instead of showing 0: a movement's fault fills only
        // the fault, its name, artid and the detail.
        const QVariant none;
        rows << QVariantList{int(l.kind),
                             auditFaultName(l.kind),
                             l.partyFault() ? QVariant(l.party) : none,
                             l.ticket() || l.partyFault() ? QVariant(l.tkind) : none,
                             l.ticket() ? QVariant::fromValue(l.first) : none,
                             l.ticket() ? QVariant::fromValue(l.last) : none,
                             l.ticket() ? QVariant::fromValue(l.tickets()) : none,
                             l.partyFault() ? none : QVariant(l.artid),
                             l.ticket() ? QVariant(l.latest) : none,
                             l.persian};
    }
    return rows;
}
