#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TDataMod;
class TDataSet;
struct current;
class TReport;
class UserPrompt;

// The notices of a receipt for several movements whose list filter does not narrow it to one
// kind and one party.
inline constexpr char16_t kChooseKindFilter[] = u"لطفا فیلتر نوع عملیات را انتخاب نمایید";
inline constexpr char16_t kChooseHolderFilter[] = u"لطفا فیلتر صاحب امتیاز را انتخاب نمایید";
inline constexpr char16_t kChooseAgencyFilter[] = u"لطفا فیلتر آژانس را انتخاب نمایید";

// Whether a receipt may be printed with this list state; the notice to show when not, empty
// when it may. selectedRows: rows selected in the list; kindFilterIndex: the operation filter
// (0 entry, 1 sending, 2 return, 3 delivery, any other index all kinds); noHolderFilter /
// noAgencyFilter: the holder / agency filter stands on its last item (no filter). One row or
// none prints the picked movement whatever the filters say.
QString receiptRefusal(int selectedRows, int kindFilterIndex, bool noHolderFilter,
                       bool noAgencyFilter);

// What the operations window knows when it prints: the artids of the selected rows in list
// order, the picked movement, the form's kind of movement and the text of the date box.
struct ReceiptRequest
{
    QList<qint32> selectedArtids;
    qint32 pickedArtid = 0;
    int artkind = 0;
    QString date;
    int kindFilterIndex = -1;
    bool noHolderFilter = true;
    bool noAgencyFilter = true;

    // Two or more selected rows print them all; otherwise the picked movement.
    QList<qint32> artidsToPrint() const;
};

// One receipt print: copies the movements into #Tickserialdb, opens `movements` on it, loads
// the receipt template into the data module's report component and fills it with the session's
// company. The temporary table is dropped by finish() or, at the latest, by the destructor,
// errors included.
class TReceiptPrint : public QObject
{
    Q_OBJECT

public:
    TReceiptPrint(TDataMod &dataModule, const current &session, QObject *parent = nullptr);
    ~TReceiptPrint() override;

    // Fills AgencyReports for these movements and returns it ready for the preview. Throws
    // DbError (a failed statement) or ReportError (missing template, or one without a named
    // text object the receipt fills).
    TReport *prepare(const QList<qint32> &artids, int artkind, const QString &date);
    // After the preview: drops the temporary table and takes the dataset off the report.
    void finish();

    // Copies one movement into #Tickserialdb.
    void copyMovement(qint32 id);
    // The total of one counter column of #Tickserialdb as text; empty when there are no numbers.
    QString counterTotal(const QString &field);
    // Fills the calculated kindname of every row of `movements`.
    void fillKindNames();

    TDataSet *movements; // the rows of #Tickserialdb the template lists

    // The receipt template and picture under the program folder.
    static QString templateFile(const QString &apppath);
    static QString pictureFile(const QString &apppath);

private:
    TDataMod &m_dataModule;
    const current &m_session;
    QStringList m_kindnames; // per row of `movements`, in its order
    bool m_tableOpen = false;
};

// Runs a whole receipt print for the operations window on its data module and session: refuses
// an unfiltered multi-row print with its notice through the prompt (false, nothing printed),
// otherwise fills the report, hands it to preview and drops the temporary table when preview
// returns or throws. Errors of the print (DbError, ReportError) are thrown on to the window.
bool printReceipt(TDataMod &dataModule, const current &session, const ReceiptRequest &request,
                  UserPrompt &prompt, const std::function<void(TReport &)> &preview);
