/*
 * Prints a receipt by copying movements into the temporary table #Tickserialdb, opening a dataset
 * on that copy and filling the report template from it and from the session. printReceipt checks
 * the request, then runs prepare, the preview callback and finish in that order on one local
 * object. The report, the query and the command belong to the data module and are shared, so
 * whatever is put into the report must be taken out before the object that owns it dies. finish
 * does this, and the destructor repeats it when an exception skips the normal call.
 */
#include "stock/receipt.h"

#include "stock/movementkinds.h"

#include "base/datau.h"
#include "base/userprompt.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "printing/report.h"
#include "stock/createtemptables.h"

#include <algorithm>

#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// The report dataset name under which the receipt template reads the movements.
const QString kReceiptDataset = u"frTickrepds"_s;

// The text objects every receipt template must carry.
const QStringList kReceiptMemos = {u"summemo"_s,  u"agnamememo"_s,  u"agmemo"_s,  u"Tickermemo"_s,
                                   u"Tnummemo"_s, u"companymemo"_s, u"datememo"_s};

// The counter columns, the only names ever put into the total's SQL text.

QString firstRowText(TDataSet *data, const QString &field)
{
    // A closed or empty dataset, like an unknown column, gives an empty text instead of an error,
    // so a receipt without rows still gets through prepare. With several movements the first row
    // speaks for all of them.
    if (!data->active() || data->isEmpty())
        return {};
    const int column = data->fieldIndex(field);
    return column < 0 ? QString() : data->value(0, column).toString();
}

} // namespace

QString receiptRefusal(int selectedRows, int kindFilterIndex, bool noHolderFilter,
                       bool noAgencyFilter)
{
    if (selectedRows < 2)
        return {};
    // Entry and delivery (0, 3) are dealings with the holder, sending and return (1, 2) with the
    // agency, so each pair asks for its own party filter. Three rows under index 1 without an
    // agency filter give the agency notice; one row in the same state is let through above.
    switch (kindFilterIndex) {
    case 0:
    case 3:
        return noHolderFilter ? QString::fromUtf16(kChooseHolderFilter) : QString();
    case 1:
    case 2:
        return noAgencyFilter ? QString::fromUtf16(kChooseAgencyFilter) : QString();
    default:
        return QString::fromUtf16(kChooseKindFilter);
    }
}

// A single selected row does not count: with 17 selected and 42 picked, 42 is printed.
QList<qint32> ReceiptRequest::artidsToPrint() const
{
    if (selectedArtids.size() >= 2)
        return selectedArtids;
    return {pickedArtid};
}

// The data module and session are kept as references and must outlive this object. The dataset is
// its child and is deleted with it.
TReceiptPrint::TReceiptPrint(TDataMod &dataModule, const current &session, QObject *parent)
    : QObject(parent), movements(new TDataSet(dataModule.MainConnection, this)),
      m_dataModule(dataModule), m_session(session)
{}

// Child objects are deleted only after this body, so the dataset is still alive for finish. After
// a normal finish the second call finds the table flag cleared and drops nothing.
TReceiptPrint::~TReceiptPrint()
{
    finish();
}

QString TReceiptPrint::templateFile(const QString &apppath)
{
    return apppath + u"Reports/frTickrecrep.html"_s;
}

QString TReceiptPrint::pictureFile(const QString &apppath)
{
    return apppath + u"arms/arm1.jpg"_s;
}

// The temporary table must already exist. An artid without a row adds nothing, and one passed
// twice is listed and totalled twice.
void TReceiptPrint::copyMovement(qint32 id)
{
    m_dataModule.CommandTmp->execute(
        u"insert into #Tickserialdb(Tkind,Tickercode,custcode,Tickfnum,Ticklnum,Tnumin,Tnumsend,"
        "Tnumback,Tnumout) select Tkind,Tickercode,custcode,Tickfnum,Ticklnum,Tnumin,Tnumsend,"
        "Tnumback,Tnumout from Tickserialdb where artid=:artid"_s,
        {{u"artid"_s, id}});
}

QString TReceiptPrint::counterTotal(const QString &field)
{
    // Only a counter column is ever spliced into the statement.
    const auto &kinds = movementKinds();
    // A column name cannot be a bound parameter, so it is checked against the counters of the
    // known kinds, ignoring case. Any other name gives an empty text and runs no statement.
    if (std::none_of(kinds.begin(), kinds.end(), [&field](const MovementKindInfo &k) {
            return k.counter.compare(field, Qt::CaseInsensitive) == 0;
        }))
        return {};
    // This is the data module's shared query: rows another routine still has open in it are lost
    // here.
    TDataSet *query = m_dataModule.query;
    query->close();
    query->setSQL(u"select sum("_s + field + u")as sf from #Tickserialdb"_s);
    query->open();
    // SQL's sum skips nulls and is itself null when there is nothing to add: 3, null and 4 give
    // "7", while no rows or only nulls give an empty text, not "0".
    const QVariant sf = query->isEmpty() ? QVariant() : query->fieldByName(u"sf"_s);
    query->close();
    return sf.isNull() ? QString() : QString::number(sf.toLongLong());
}

// The list is indexed by row number, so this must run again whenever the dataset is reopened. Rows
// of kinds A, B, A cost two look-ups and give three names.
void TReceiptPrint::fillKindNames()
{
    m_kindnames.clear();
    if (!movements->active())
        return;
    const int column = movements->fieldIndex(u"Tkind"_s);
    QHash<QString, QString> names; // one look-up per kind, not per row
    for (int row = 0; row < movements->recordCount(); ++row) {
        const QString kind = column < 0 ? QString() : movements->value(row, column).toString();
        auto it = names.find(kind);
        if (it == names.end())
            it = names.insert(kind, custcodename(*m_dataModule.query, kind));
        m_kindnames.append(*it);
    }
}

// The returned report is the data module's own, not the caller's to delete, and its rows last only
// until finish.
TReport *TReceiptPrint::prepare(const QList<qint32> &artids, int artkind, const QString &date)
{
    createTempTickserialdb(*m_dataModule.CommandTmp);
    // Set only once the table has been created: a failed creation leaves nothing to drop, while a
    // failure in any later step is cleaned up by the destructor.
    m_tableOpen = true;
    for (qint32 id : artids)
        copyMovement(id);

    movements->close();
    movements->setSQL(u"select *from #Tickserialdb"_s);
    movements->open();
    fillKindNames();

    TReport *report = m_dataModule.AgencyReports;
    report->LoadFromFile(templateFile(m_session.apppath));
    // All the names are tried before any text is set, so an incomplete template fails for every
    // kind of movement, even one that would not fill the missing object.
    for (const QString &memo : kReceiptMemos)
        report->object(memo); // throws naming the missing object

    report->addDataset(kReceiptDataset, movements);
    // The function holds this object's address and reads its name list, so the report must not ask
    // for it after the object is gone. A row outside the list gives an empty text.
    report->addCalcField(kReceiptDataset, u"kindname"_s, [this](int row) -> QVariant {
        return row >= 0 && row < m_kindnames.size() ? m_kindnames.at(row) : QString();
    });
    report->addCalcField(kReceiptDataset, u"Tnumstr"_s, [](int) { return QVariant(); });

    const QString tickercode = firstRowText(movements, u"Tickercode"_s);
    const QString custcode = firstRowText(movements, u"custcode"_s);
    TDataSet &names = *m_dataModule.query;
    const QString company = m_session.companyname;
    QString counter;
    QString receiver;
    QString receiverAgain;
    QString giver;
    const MovementKindInfo *kind = movementKind(artkind);
    if (kind)
        counter = kind->counter;
    // The giver and receiver follow the direction of the movement: entry is holder to company,
    // sending company to agency, return agency to company, delivery company to holder. The names
    // are fetched as plain strings first because counterTotal below closes and reuses the same
    // query.
    switch (artkind) {
    case mkEntry:
        receiver = receiverAgain = company;
        giver = custcodename(names, tickercode);
        break;
    case mkSending:
        receiver = receiverAgain = custcodename(names, custcode);
        giver = company;
        break;
    case mkReturn:
        receiver = receiverAgain = company;
        giver = custcodename(names, custcode);
        break;
    case mkDelivery:
        receiver = custcodename(names, tickercode);
        receiverAgain = tickercode; // the holder's code itself
        giver = company;
        break;
    default:
        break;
    }
    // An unknown kind has no counter, so these five objects stay as the template has them and only
    // company and date are filled in. The total covers all copied rows, while the data field shows
    // the same counter row by row.
    if (!counter.isEmpty()) {
        report->object(u"summemo"_s).setText(counterTotal(counter));
        report->object(u"agnamememo"_s).setText(receiver);
        report->object(u"agmemo"_s).setText(receiverAgain);
        report->object(u"Tickermemo"_s).setText(giver);
        report->object(u"Tnummemo"_s).setDataField(counter);
    }
    report->object(u"companymemo"_s).setText(company);
    report->object(u"datememo"_s).setText(date);

    // A saved receipt is named for what it is: the kind of movement, the other party (the
    // holder or the agency, never the company itself) and the day.
    const QString party = artkind == mkEntry || artkind == mkReturn ? giver : receiver;
    QStringList name{kind ? u"رسید "_s + kind->formItem : u"رسید"_s};
    if (!party.trimmed().isEmpty())
        name << party.trimmed();
    // A slash cannot stand in a file name: 1402/05/17 becomes 1402-05-17. Blank parts are left
    // out, so no doubled separators appear.
    if (!date.trimmed().isEmpty())
        name << QString(date.trimmed()).replace(u'/', u'-');
    report->setSuggestedFileName(name.join(u" - "_s));

    // The arms are decoration: a missing or unreadable picture is left out without a word.
    ReportObject arm = report->FindObject(u"arm"_s);
    if (!arm.isNull())
        arm.loadPicture(pictureFile(m_session.apppath));
    return report;
}

void TReceiptPrint::finish()
{
    // The report is shared, so the dataset is removed only if the one registered under this name
    // is ours. It is closed before the table it reads is dropped.
    if (m_dataModule.AgencyReports &&
        m_dataModule.AgencyReports->dataset(kReceiptDataset) == movements)
        m_dataModule.AgencyReports->removeDataset(kReceiptDataset);
    movements->close();
    if (m_tableOpen) {
        // Cleared before the drop, so a drop that throws is not tried again by the destructor.
        m_tableOpen = false;
        deleteTempTickserialdb(*m_dataModule.CommandTmp);
    }
}

bool printReceipt(TDataMod &dataModule, const current &session, const ReceiptRequest &request,
                  UserPrompt &prompt, const std::function<void(TReport &)> &preview)
{
    // The check counts the selected rows, not the artids that will be printed, so a lone picked
    // movement is never refused.
    const QString refusal =
        receiptRefusal(int(request.selectedArtids.size()), request.kindFilterIndex,
                       request.noHolderFilter, request.noAgencyFilter);
    if (!refusal.isEmpty()) {
        prompt.notice(refusal);
        return false;
    }
    TReceiptPrint print(dataModule, session);
    TReport *report = print.prepare(request.artidsToPrint(), request.artkind, request.date);
    // The preview must be done with the report when it returns, because its rows go next. finish
    // is called openly so that an error in it can still reach the caller, which it could not from
    // a destructor. True means the preview was run, not that paper was printed.
    preview(*report);
    print.finish();
    return true;
}
