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
    if (!data->active() || data->isEmpty())
        return {};
    const int column = data->fieldIndex(field);
    return column < 0 ? QString() : data->value(0, column).toString();
}

} // namespace

QString receiptRefusal(int selectedRows, int comboBox3Index, bool comboBox1Last, bool comboBox2Last)
{
    if (selectedRows < 2)
        return {};
    switch (comboBox3Index) {
    case 0:
    case 3:
        return comboBox1Last ? QString::fromUtf16(kChooseHolderFilter) : QString();
    case 1:
    case 2:
        return comboBox2Last ? QString::fromUtf16(kChooseAgencyFilter) : QString();
    default:
        return QString::fromUtf16(kChooseKindFilter);
    }
}

QList<qint32> ReceiptRequest::artidsToPrint() const
{
    if (selectedArtids.size() >= 2)
        return selectedArtids;
    return {curid};
}

TReceiptPrint::TReceiptPrint(TDataMod *dataModule, QObject *parent)
    : QObject(parent), DataSet2(new TDataSet(dataModule->MainConnection, this)),
      m_dataModule(dataModule)
{}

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

void TReceiptPrint::savetemptable(qint32 id)
{
    m_dataModule->CommandTmp->execute(
        u"insert into #Tickserialdb(Tkind,Tickercode,custcode,Tickfnum,Ticklnum,Tnumin,Tnumsend,"
        "Tnumback,Tnumout) select Tkind,Tickercode,custcode,Tickfnum,Ticklnum,Tnumin,Tnumsend,"
        "Tnumback,Tnumout from Tickserialdb where artid=:artid"_s,
        {{u"artid"_s, id}});
}

QString TReceiptPrint::sumvalue(const QString &fld)
{
    // Only a counter column is ever spliced into the statement.
    const auto &kinds = movementKinds();
    if (std::none_of(kinds.begin(), kinds.end(), [&fld](const MovementKindInfo &k) {
            return k.counter.compare(fld, Qt::CaseInsensitive) == 0;
        }))
        return {};
    TDataSet *query = m_dataModule->query;
    query->close();
    query->setSQL(u"select sum("_s + fld + u")as sf from #Tickserialdb"_s);
    query->open();
    const QVariant sf = query->isEmpty() ? QVariant() : query->fieldByName(u"sf"_s);
    query->close();
    return sf.isNull() ? QString() : QString::number(sf.toLongLong());
}

void TReceiptPrint::DataSet2CalcFields()
{
    m_kindnames.clear();
    if (!DataSet2->active())
        return;
    const int column = DataSet2->fieldIndex(u"Tkind"_s);
    QHash<QString, QString> names; // one look-up per kind, not per row
    for (int row = 0; row < DataSet2->recordCount(); ++row) {
        const QString kind = column < 0 ? QString() : DataSet2->value(row, column).toString();
        auto it = names.find(kind);
        if (it == names.end())
            it = names.insert(kind, custcodename(kind));
        m_kindnames.append(*it);
    }
}

TReport *TReceiptPrint::prepare(const QList<qint32> &artids, int artkind, const QString &hdate)
{
    createTempTickserialdb(*m_dataModule->CommandTmp);
    m_tableOpen = true;
    for (qint32 id : artids)
        savetemptable(id);

    DataSet2->close();
    DataSet2->setSQL(u"select *from #Tickserialdb"_s);
    DataSet2->open();
    DataSet2CalcFields();

    TReport *report = m_dataModule->AgencyReports;
    report->LoadFromFile(templateFile(cur.apppath));
    for (const QString &memo : kReceiptMemos)
        report->object(memo); // throws naming the missing object

    report->addDataset(kReceiptDataset, DataSet2);
    report->addCalcField(kReceiptDataset, u"kindname"_s, [this](int row) -> QVariant {
        return row >= 0 && row < m_kindnames.size() ? m_kindnames.at(row) : QString();
    });
    report->addCalcField(kReceiptDataset, u"Tnumstr"_s, [](int) { return QVariant(); });

    const QString tickercode = firstRowText(DataSet2, u"Tickercode"_s);
    const QString custcode = firstRowText(DataSet2, u"custcode"_s);
    QString counter;
    QString receiver;
    QString receiverAgain;
    QString giver;
    const MovementKindInfo *kind = movementKind(artkind);
    if (kind)
        counter = kind->counter;
    switch (artkind) {
    case mkEntry:
        receiver = receiverAgain = cur.companyname;
        giver = custcodename(tickercode);
        break;
    case mkSending:
        receiver = receiverAgain = custcodename(custcode);
        giver = cur.companyname;
        break;
    case mkReturn:
        receiver = receiverAgain = cur.companyname;
        giver = custcodename(custcode);
        break;
    case mkDelivery:
        receiver = custcodename(tickercode);
        receiverAgain = tickercode; // the holder's code itself
        giver = cur.companyname;
        break;
    default:
        break;
    }
    if (!counter.isEmpty()) {
        report->object(u"summemo"_s).setText(sumvalue(counter));
        report->object(u"agnamememo"_s).setText(receiver);
        report->object(u"agmemo"_s).setText(receiverAgain);
        report->object(u"Tickermemo"_s).setText(giver);
        report->object(u"Tnummemo"_s).setDataField(counter);
    }
    report->object(u"companymemo"_s).setText(cur.companyname);
    report->object(u"datememo"_s).setText(hdate);

    // A saved receipt is named for what it is: the kind of movement, the other party (the
    // holder or the agency, never the company itself) and the day.
    const QString party = artkind == mkEntry || artkind == mkReturn ? giver : receiver;
    QStringList name{kind ? u"رسید "_s + kind->formItem : u"رسید"_s};
    if (!party.trimmed().isEmpty())
        name << party.trimmed();
    if (!hdate.trimmed().isEmpty())
        name << QString(hdate.trimmed()).replace(u'/', u'-');
    report->setSuggestedFileName(name.join(u" - "_s));

    // The arms are decoration: a missing or unreadable picture is left out without a word.
    ReportObject arm = report->FindObject(u"arm"_s);
    if (!arm.isNull())
        arm.loadPicture(pictureFile(cur.apppath));
    return report;
}

void TReceiptPrint::finish()
{
    if (m_dataModule->AgencyReports &&
        m_dataModule->AgencyReports->dataset(kReceiptDataset) == DataSet2)
        m_dataModule->AgencyReports->removeDataset(kReceiptDataset);
    DataSet2->close();
    if (m_tableOpen) {
        m_tableOpen = false;
        deleteTempTickserialdb(*m_dataModule->CommandTmp);
    }
}

bool printReceipt(const ReceiptRequest &request, UserPrompt &prompt,
                  const std::function<void(TReport &)> &preview)
{
    const QString refusal =
        receiptRefusal(int(request.selectedArtids.size()), request.comboBox3Index,
                       request.comboBox1Last, request.comboBox2Last);
    if (!refusal.isEmpty()) {
        prompt.notice(refusal);
        return false;
    }
    TReceiptPrint print(DataMod);
    TReport *report = print.prepare(request.artidsToPrint(), request.artkind, request.hdate);
    preview(*report);
    print.finish();
    return true;
}
