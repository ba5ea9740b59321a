#include "base/datau.h"
#include "base/errorreport.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "printing/report.h"
#include "reports/TickTickerbacku.h"
#include "reports/TickTickerrepu.h"
#include "reports/Tickagbacku.h"
#include "reports/Tickagrepu.h"
#include "stock/Tickdoneu.h"
#include "stock/movements.h"
#include "stock/stockcheck.h"
#include "support/dbfixture.h"
#include "support/pdftext.h"
#include "support/scriptedprompt.h"
#include "support/sqlserverstatements.h"
#include "support/stockfixture.h"
#include "support/windowtest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kAgency1 = u"آژانس پرواز آبی"_s;            // AG1 of the demo installation
const QString kAgency2 = u"آژانس سفرهای ستاره"_s;         // AG2
const QString kHolder1 = u"شرکت هواپیمایی آسمان نمونه"_s; // AIR1, the holder of T1
const QString kKindT1 = u"بلیت داخلی"_s;                  // T1
const QString kKindT2 = u"بلیت خارجی"_s;                  // T2

const QStringList kTemplates = {u"frTickagbackrep.html"_s, u"frzipTickagbackrep.html"_s,
                                u"frcustTickrevrep.html"_s, u"frTickerrevrep.html"_s};

QString holderOf(const QString &kind)
{
    return kind == u"T2"_s ? u"AIR2"_s : u"AIR1"_s;
}

// A demo installation with the report templates, a recorder that records movements as the
// operations window's user would, and every dialog, error window and preview answered and
// kept: a preview is exported to a PDF file of its own.
class Fixture
{
public:
    dbtest::TestDatabase db;
    ScriptedPrompt prompt;
    std::unique_ptr<MovementRecorder> recorder;
    QList<QStringList> errorWindows; // provider errors shown in the error window
    QStringList errors;              // error messages (mtError)
    QStringList previews;            // the templates previewed, by file name
    QStringList pdfs;                // each preview exported

    bool create(const QString &backend)
    {
        if (!db.create(backend, dbtest::TestDatabase::Demo))
            return false;
        cur.useradmin = true;
        cur.userid = 1;
        QDir().mkpath(db.folder() + u"Reports"_s);
        for (const QString &file : kTemplates)
            QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports/"_s + file,
                        db.folder() + u"Reports/"_s + file);
        recorder = std::make_unique<MovementRecorder>(db.connection(), cur, prompt);
        setErrorReportHandler([this](const ErrorReport &r) { errorWindows << r.english; });
        setDialogAnswerer([this](const DialogRequest &r) {
            DialogAnswer a;
            a.modalResult = 1;
            if (r.dialog && r.dialog->inherits("TReportPreview")) {
                previews << QFileInfo(r.text).fileName();
                // QUILLON_KEEP_REPORTS names a folder that keeps the prints for a look.
                const QString kept = qEnvironmentVariable("QUILLON_KEEP_REPORTS");
                const QString pdf = (kept.isEmpty() ? db.folder() : kept + u'/') +
                                    QFileInfo(r.text).completeBaseName() +
                                    u"-%1.pdf"_s.arg(pdfs.size());
                DataMod->AgencyReports->exportToPdf(pdf);
                pdfs << pdf;
            } else if (r.kind == DialogRequest::Message && r.type == mtError) {
                errors << r.text;
            }
            return a;
        });
        return true;
    }
    ~Fixture()
    {
        setDialogAnswerer({});
        setErrorReportHandler({});
    }

    // One movement as the operations window records it: "E1000-1009" entry, "S...:AG1"
    // sending, "R...:AG1" return (the party holding the range now), "D..." delivery; T1
    // tickets come from AIR1, T2 from AIR2. True when it was written.
    bool record(const QString &step, const QString &kind = u"T1"_s)
    {
        MovementForm f;
        if (!stocktest::parseStep(step, f))
            return false;
        f.ticketKind = kind;
        f.kindName = custcodename(kind);
        f.holder = holderOf(kind);
        f.holderName = custcodename(f.holder);
        f.agencyName = u"x"_s;
        prompt.clear();
        prompt.setDefaultAnswer(false); // no receipt
        return recorder->save(f).written;
    }
    bool removeMovement(qint32 artid)
    {
        MovementForm f;
        f.pickedArtid = artid;
        prompt.clear();
        prompt.answer(true);
        return recorder->remove(f).written;
    }

    void exec(const QString &sql, const QVariantMap &params = {})
    {
        TCommand(db.connection()).execute(sql, params);
    }
    QMap<QString, int> countsBy(const QString &sql)
    {
        TDataSet q(db.connection());
        q.setSQL(sql);
        q.setParam(u"co"_s, cur.companycode);
        q.open();
        QMap<QString, int> out;
        for (q.first(); !q.eof(); q.next())
            out.insert(q.field(0).toString(), q.field(1).toInt());
        return out;
    }
    void addParty(const QString &code, const QString &name)
    {
        exec(u"insert into custdb(custcode,custname,custkind,kindname) values (:c,:n,0,'x')"_s,
             {{u"c"_s, code}, {u"n"_s, name}});
    }
    QString pdfText(int index = -1, bool layout = false) const
    {
        return pdftest::pdfText(index < 0 ? pdfs.last() : pdfs.at(index), 0, layout);
    }
};

template <typename W> std::unique_ptr<W> openWindow()
{
    auto w = std::make_unique<W>(testWindows().context());
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("the report window was not shown");
    return w;
}

QVariant value(TRowSource *rows, int row, const QString &field)
{
    return rows->value(row, rows->fieldIndex(field));
}

QStringList column(TRowSource *rows, const QString &field)
{
    QStringList out;
    for (int r = 0; r < rows->recordCount(); ++r)
        out << value(rows, r, field).toString();
    return out;
}

// A control of the window itself, not of a window it owns (a report owns its detail window,
// whose controls carry some of the same names).
template <typename T> T *control(QWidget *window, const QString &name)
{
    QList<QObject *> pending(window->children().cbegin(), window->children().cend());
    while (!pending.isEmpty()) {
        QObject *o = pending.takeFirst();
        auto *w = qobject_cast<QWidget *>(o);
        if (w && w->isWindow())
            continue;
        if (auto *found = qobject_cast<T *>(o); found && o->objectName() == name)
            return found;
        pending += o->children();
    }
    qWarning("no control %s", qPrintable(name));
    return nullptr;
}

// A click on a row of a grid, as the user picks it.
void clickRow(QTableView *grid, int row)
{
    const QModelIndex index = grid->model()->index(row, 0);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

void clickTitle(QTableView *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// An entry of a window's own menus (a report's pop-up menus, a detail window's print menu).
QAction *entry(QWidget *window, const char *name)
{
    const QString wanted = QLatin1String(name);
    for (QMenu *menu : window->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        if (QAction *action = menu->findChild<QAction *>(wanted))
            return action;
    if (auto *bar = window->findChild<QMenuBar *>(u"MainMenu1"_s, Qt::FindDirectChildrenOnly))
        if (QAction *action = bar->findChild<QAction *>(wanted))
            return action;
    qWarning("no entry %s", name);
    return nullptr;
}

QSet<QString> setOf(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

// The row of a party in a report's party list; -1 when it is not listed.
int rowOf(TRowSource *rows, const QString &field, const QString &code)
{
    return int(column(rows, field).indexOf(code));
}

#define CREATE_FIXTURE(fx, backend)                                                                \
    Fixture fx;                                                                                    \
    do {                                                                                           \
        if ((backend) == QLatin1String("postgres") && !dbtest::postgresConfigured())               \
            QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");     \
        if (!fx.create(backend))                                                                   \
            QFAIL(qPrintable(fx.db.errorText()));                                                  \
    } while (false)

#define VERIFY_STOCK_SOUND(fx)                                                                     \
    do {                                                                                           \
        QStringList violations_;                                                                   \
        QVERIFY_SQL(violations_ = stockViolations((fx).db.connection(), cur.companycode));         \
        QVERIFY2(violations_.isEmpty(), qPrintable(violations_.join(u'\n')));                      \
    } while (false)

// A stock grown by random movements through the movement rules: entries of both kinds,
// sendings to the three agencies and to the other kind's holder, returns by whoever holds the
// range now (an agency, or the holder after a delivery), deliveries back, deletes; some
// tickets sold. Refused movements
// write nothing and are simply left out.
void growStock(Fixture &fx, quint32 seed, int steps)
{
    QRandomGenerator random(seed);
    struct Kind
    {
        QString code;
        qint64 first;
        qint64 end; // one past the last serial entered
    };
    QList<Kind> kinds{{u"T1"_s, 1000000, 1000000}, {u"T2"_s, 4000000000, 4000000000}};
    QList<qint32> written;
    for (int step = 0; step < steps; ++step) {
        Kind &kind = kinds[random.bounded(2)];
        const int what = random.bounded(12);
        if (what < 2 || kind.end == kind.first) {
            const qint64 gap = random.bounded(3) == 0 ? random.bounded(1, 20) : 0;
            const qint64 n = random.bounded(1, 40);
            const qint64 from = kind.end + gap;
            if (fx.record(u"E%1-%2"_s.arg(from).arg(from + n - 1), kind.code))
                kind.end = from + n;
            continue;
        }
        if (what == 11 && !written.isEmpty()) {
            fx.removeMovement(written.at(random.bounded(int(written.size()))));
            continue;
        }
        const qint64 from = kind.first + random.bounded(int(kind.end - kind.first));
        const qint64 last = qMin(kind.end - 1, from + random.bounded(25));
        const QString range = u"%1-%2"_s.arg(from).arg(last);
        QString step_;
        if (what < 7) {
            // Now and then to the other kind's holder, a holder's code used as an agency's.
            const QString agency = random.bounded(3) == 0
                                       ? holderOf(kind.code == u"T1"_s ? u"T2"_s : u"T1"_s)
                                       : u"AG%1"_s.arg(random.bounded(1, 4));
            step_ = u"S"_s + range + u':' + agency;
        } else if (what < 10) {
            // Now and then the range of a delivery back, which its holder may return.
            QString returned = range;
            qint64 at = last;
            if (what == 9) {
                TDataSet q(fx.db.connection());
                q.setSQL(u"select Tickfnum,Ticklnum from Tickserialdb where artkind=41 and "
                         "Tkind=:k order by artid desc"_s);
                q.setParam(u"k"_s, kind.code);
                q.open();
                if (!q.isEmpty()) {
                    returned = q.field(0).toString() + u'-' + q.field(1).toString();
                    at = q.field(1).toLongLong();
                }
            }
            // The window fills the returning party from the stock: who holds the last ticket.
            const stocktest::TicketRow row =
                stocktest::ticketRow(fx.db.connection(), at, kind.code);
            step_ = u"R"_s + returned + u':' + row.custcode;
        } else {
            step_ = u"D"_s + range;
        }
        if (fx.record(step_, kind.code)) {
            TDataSet q(fx.db.connection());
            q.setSQL(u"select max(artid) from Tickserialdb"_s);
            q.open();
            written << q.field(0).toInt();
        }
    }
    fx.exec(u"update Ticketdb set waysold=1 where Ticknum % 7 = 3"_s);
}

} // namespace

class tst_stockreports : public QObject
{
    Q_OBJECT

    static void backendRows() { dbtest::addBackendColumn(); }

private slots:
    void initTestCase();

    void sumsAgreeWithTheTickets_data();
    void sumsAgreeWithTheTickets();
    void holderReturnCountsForTheHolder_data() { backendRows(); }
    void holderReturnCountsForTheHolder();
    void drillDownsAndHeadings_data() { backendRows(); }
    void drillDownsAndHeadings();
    void holderDrillDowns_data() { backendRows(); }
    void holderDrillDowns();
    void titleClicksSortTheAgencyLists_data() { backendRows(); }
    void titleClicksSortTheAgencyLists();
    void longMovementListOpensUncounted_data() { backendRows(); }
    void longMovementListOpensUncounted();
    void nameSearchIsLiteral_data();
    void nameSearchIsLiteral();
    void manyPartiesListedAcrossPages_data() { backendRows(); }
    void manyPartiesListedAcrossPages();
    void ordersTellRowsApart_data() { backendRows(); }
    void ordersTellRowsApart();
    void failedQueryLeavesTheReportUsable_data() { backendRows(); }
    void failedQueryLeavesTheReportUsable();
    void missingTemplateIsNamed_data();
    void missingTemplateIsNamed();
    void printsReadBack_data() { backendRows(); }
    void printsReadBack();
    void keysAndTheOperationsWindow();
    void rightClickOpensTheListsOwnMenu();
};

void tst_stockreports::initTestCase()
{
    if (!pdftest::pdfToolsFound())
        QFAIL("pdftotext and pdfinfo (poppler-utils) read the prints back");
}

void tst_stockreports::sumsAgreeWithTheTickets_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<quint32>("seed");
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s})
        for (quint32 seed : {13u, 11u})
            QTest::newRow(qPrintable(u"%1/seed %2"_s.arg(backend).arg(seed))) << backend << seed;
}

// For a stock the movement rules allow, every figure of both reports is the count of the
// tickets behind it, and each detail list holds exactly those tickets.
void tst_stockreports::sumsAgreeWithTheTickets()
{
    QFETCH(QString, backend);
    QFETCH(quint32, seed);
    CREATE_FIXTURE(fx, backend);
    growStock(fx, seed, 90);
    VERIFY_STOCK_SOUND(fx);
    // With the stock sound, a ticket's custcode is who holds it: count them as the stock has them.
    const QMap<QString, int> atAgency = fx.countsBy(
        u"select custcode,count(*) from Ticketdb where custcode<>:co and custcode<>Tickercode "
        "group by custcode"_s);
    const QMap<QString, int> notBack = fx.countsBy(
        u"select Tickercode,count(*) from Ticketdb where custcode<>Tickercode group by Tickercode"_s);
    QVERIFY2(!atAgency.isEmpty() && !notBack.isEmpty(), "the stock grew no remainder");
    QVERIFY2(fx.countsBy(u"select artkind,count(*) from Tickserialdb where artkind=31 and "
                         "custcode=Tickercode group by artkind"_s)
                     .value(u"31"_s) > 0,
             "no return by a holder: try another seed");
    QVERIFY2(
        !fx.countsBy(u"select t.custcode,count(*) from Ticketdb t where t.custcode=t.Tickercode "
                     "and exists(select 1 from Tickserialdb m where m.artkind=21 and "
                     "m.custcode=t.custcode) group by t.custcode"_s)
             .isEmpty(),
        "no holder's code used as an agency's beside its delivered tickets: try another seed");

    for (const StockParty party : {StockParty::Agency, StockParty::Holder}) {
        std::unique_ptr<TStockReportForm> w;
        if (party == StockParty::Agency)
            w = openWindow<TTickagrepform>();
        else
            w = openWindow<TTickTickerrepform>();
        const QMap<QString, int> &expected = party == StockParty::Agency ? atAgency : notBack;
        const QString code = partyField(party);
        TRowSource *parties = w->parties;
        auto *grid1 = control<QTableView>(w.get(), u"DBGrid1"_s);
        auto *grid2 = control<QTableView>(w.get(), u"DBGrid2"_s);
        TTicketDetailForm *detail = w->detailForm();
        QVERIFY(parties->recordCount() > 0);
        for (int r = 0; r < parties->recordCount(); ++r) {
            const QString party_ = value(parties, r, code).toString();
            const int sl = value(parties, r, u"sl"_s).toInt();
            int balance = value(parties, r, u"ss"_s).toInt() - value(parties, r, u"sb"_s).toInt();
            if (party == StockParty::Holder)
                balance += value(parties, r, u"sr"_s).toInt();
            QCOMPARE(sl, balance);
            QCOMPARE(sl, expected.value(party_));
            if (party == StockParty::Agency)
                QVERIFY2(party_.startsWith(u"AG"_s) || party_.startsWith(u"AIR"_s),
                         qPrintable(party_ + u" in the agency sums"_s));

            // The detail lists of the party: all, and the unsold and sold ones, which make it up.
            clickRow(grid1, r);
            entry(w.get(), "N1")->trigger();
            QCOMPARE(detail->ticketList->recordCount(), sl);
            QVERIFY(detail->isVisible());
            entry(w.get(), "N2")->trigger();
            const int unsold = detail->ticketList->recordCount();
            entry(w.get(), "N3")->trigger();
            QCOMPARE(unsold + detail->ticketList->recordCount(), sl);

            TRowSource *kinds = w->kinds;
            int kindTotal = 0;
            for (int k = 0; k < kinds->recordCount(); ++k) {
                clickRow(grid2, k);
                QCOMPARE(kinds->recNo(), k + 1);
                const int kindRemainder = value(kinds, k, u"sl"_s).toInt();
                kindTotal += kindRemainder;
                entry(w.get(), "N4")->trigger();
                QCOMPARE(detail->ticketList->recordCount(), kindRemainder);
                const QString kind = value(kinds, k, u"Tkind"_s).toString();
                for (int t = 0; t < detail->ticketList->recordCount(); ++t)
                    QCOMPARE(value(detail->ticketList, t, u"Tkind"_s).toString(), kind);
                // The movements listed make up the kind's remainder.
                TRowSource *moves = w->movements;
                int fromMoves = 0;
                for (int m = 0; m < moves->recordCount(); ++m)
                    fromMoves += party == StockParty::Agency
                                     ? value(moves, m, u"tnumsend"_s).toInt() -
                                           value(moves, m, u"tnumback"_s).toInt()
                                     : value(moves, m, u"tnumin"_s).toInt() -
                                           value(moves, m, u"tnumout"_s).toInt() +
                                           value(moves, m, u"tnumback"_s).toInt();
                QCOMPARE(fromMoves, kindRemainder);
            }
            QCOMPARE(kindTotal, sl);
        }
        // Every party that holds tickets is listed.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(rowOf(parties, code, it.key()) >= 0, qPrintable(it.key()));
    }
}

// A return from the ticket's own holder (after a delivery back) puts the tickets back in the
// company's stock: the holder's figure, not an agency's.
void tst_stockreports::holderReturnCountsForTheHolder()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    for (const QString &step : {u"E1000-1009"_s, u"S1000-1009:AG1"_s, u"R1000-1009:AG1"_s,
                                u"D1000-1009"_s, u"R1000-1009:AIR1"_s})
        QVERIFY2(fx.record(step), qPrintable(step + u": "_s + fx.prompt.texts().join(u'|')));
    VERIFY_STOCK_SOUND(fx);
    // A code custdb holds twice is one party, under its first name.
    fx.addParty(u"AG1"_s, u"ی نام دوم"_s);
    fx.addParty(u"T1"_s, u"ی نام دوم"_s);

    auto agencies = openWindow<TTickagrepform>();
    TRowSource *a = agencies->parties;
    QCOMPARE(column(a, u"custcode"_s), QStringList{u"AG1"_s});
    QCOMPARE(column(a, u"custname"_s), QStringList{kAgency1});
    QCOMPARE(column(agencies->kinds, u"custname"_s), QStringList{kKindT1});
    QCOMPARE(agencies->movements->recordCount(), 2);
    QCOMPARE(value(a, 0, u"ss"_s).toInt(), 10);
    QCOMPARE(value(a, 0, u"sb"_s).toInt(), 10);
    QCOMPARE(value(a, 0, u"sl"_s).toInt(), 0);
    agencies.reset();

    auto holders = openWindow<TTickTickerrepform>();
    TRowSource *h = holders->parties;
    QCOMPARE(column(h, u"Tickercode"_s), QStringList{u"AIR1"_s});
    QCOMPARE(value(h, 0, u"ss"_s).toInt(), 10);
    QCOMPARE(value(h, 0, u"sb"_s).toInt(), 10);
    QCOMPARE(value(h, 0, u"sr"_s).toInt(), 10);
    QCOMPARE(value(h, 0, u"sl"_s).toInt(), 10);
    entry(holders.get(), "N1")->trigger();
    QCOMPARE(holders->detailForm()->ticketList->recordCount(), 10);
    // The holder's movements: the entry, the delivery and the return, by first serial and id.
    QCOMPARE(column(holders->movements, u"artkind"_s), (QStringList{u"11"_s, u"41"_s, u"31"_s}));
}

void tst_stockreports::drillDownsAndHeadings()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    for (const QString &step : {u"E1000-1019"_s, u"S1000-1009:AG1"_s, u"S1010-1014:AG2"_s})
        QVERIFY(fx.record(step));
    QVERIFY(fx.record(u"E5000-5004"_s, u"T2"_s));
    QVERIFY(fx.record(u"S5000-5004:AG1"_s, u"T2"_s));
    fx.exec(u"update Ticketdb set waysold=2 where Ticknum in (1000,1001) and Tkind='T1'"_s);

    auto w = openWindow<TTickagrepform>();
    QCOMPARE(w->windowTitle(), formcaption(u"گزارش بليت هاي ارسالي به آژانس ها"_s));
    auto *grid1 = control<QTableView>(w.get(), u"DBGrid1"_s);
    auto *grid2 = control<QTableView>(w.get(), u"DBGrid2"_s);
    auto *panel = control<TCaptionPanel>(w.get(), u"Panel1"_s);
    TRowSource *agencies = w->parties;
    QCOMPARE(column(agencies, u"custcode"_s), (QStringList{u"AG1"_s, u"AG2"_s}));
    QCOMPARE(column(agencies, u"custname"_s), (QStringList{kAgency1, kAgency2}));
    QCOMPARE(column(agencies, u"ss"_s), (QStringList{u"15"_s, u"5"_s}));
    QCOMPARE(column(agencies, u"sb"_s), (QStringList{u"0"_s, u"0"_s}));
    QCOMPARE(column(agencies, u"sl"_s), (QStringList{u"15"_s, u"5"_s}));
    QCOMPARE(panel->caption(), u"گزارش بليت هاي ارسالي و دريافتي  "_s + kAgency1);
    QCOMPARE(column(w->kinds, u"Tkind"_s), (QStringList{u"T1"_s, u"T2"_s}));
    QCOMPARE(column(w->kinds, u"custname"_s), (QStringList{kKindT1, kKindT2}));
    QCOMPARE(column(w->movements, u"Tickfnum"_s), QStringList{u"1000"_s});

    auto *detail = w->findChild<TTickagbackform *>(u"Tickagbackform"_s, Qt::FindDirectChildrenOnly);
    QVERIFY(detail);
    QVERIFY(!detail->isVisible());
    auto *count = detail->findChild<QLineEdit *>(u"Edit1"_s);
    const QRect room = detail->screen()->availableGeometry();
    struct Case
    {
        const char *entry;
        bool kindRow2; // on the second kind (T2) rather than the first
        QString heading;
        int count;
        int left;
    };
    const QList<Case> cases = {
        {"N1", false, u"صورت ريزمانده بليت نزد  "_s + kAgency1, 15, 10},
        {"N2", false, u"صورت ريزمانده بليت خام نزد  "_s + kAgency1, 13, 10},
        {"N3", false, u"صورت ريز مانده بليت فروش رفته نزد  "_s + kAgency1, 2, 10},
        // The per-kind entries title the list with the agency and the kind.
        {"N4", false, u"صورت ريزمانده بليت نزد  "_s + kAgency1 + u"  -  "_s + kKindT1, 10, 510},
        {"N5", true, u"صورت ريزمانده بليت خام نزد  "_s + kAgency1 + u"  -  "_s + kKindT2, 5, 510},
        {"N6", true, u"صورت ريز مانده بليت فروش رفته نزد  "_s + kAgency1 + u"  -  "_s + kKindT2, 0,
         510},
    };
    for (const Case &c : cases) {
        clickRow(grid2, c.kindRow2 ? 1 : 0);
        entry(w.get(), c.entry)->trigger();
        QVERIFY2(detail->isVisible(), c.entry);
        QCOMPARE(detail->heading(), c.heading);
        QCOMPARE(count->text(), QString::number(c.count));
        QCOMPARE(detail->pos(), room.topLeft() + QPoint(c.left, 15));
        QCOMPARE(detail->width(), 500);
        QCOMPARE(w->detailForm(), detail); // one instance, filled again
    }
    // The blank tickets of AG1, T1 in serial order; sold ones are not among them.
    entry(w.get(), "N5")->trigger();
    QCOMPARE(column(detail->ticketList, u"Ticknum"_s),
             (QStringList{u"5000"_s, u"5001"_s, u"5002"_s, u"5003"_s, u"5004"_s}));
    clickRow(grid2, 0);
    entry(w.get(), "N5")->trigger();
    QCOMPARE(column(detail->ticketList, u"Ticknum"_s).first(), u"1002"_s);
    QCOMPARE(setOf(column(detail->ticketList, u"custcode"_s)), QSet<QString>{u"AG1"_s});

    // Another agency: its kind's list is titled with it, not with the agency before.
    clickRow(grid1, 1);
    QCOMPARE(panel->caption(), u"گزارش بليت هاي ارسالي و دريافتي  "_s + kAgency2);
    QCOMPARE(column(w->kinds, u"Tkind"_s), QStringList{u"T1"_s});
    entry(w.get(), "N4")->trigger();
    QCOMPARE(detail->heading(), u"صورت ريزمانده بليت نزد  "_s + kAgency2 + u"  -  "_s + kKindT1);
    QCOMPARE(count->text(), u"5"_s);

    // Esc hides the detail window and closes its list; the next entry shows it again.
    QTest::keyClick(detail->findChild<QTableView *>(u"DBGrid1"_s), Qt::Key_Escape);
    QVERIFY(!detail->isVisible());
    QVERIFY(!detail->ticketList->active());
    QCOMPARE(count->text(), u"0"_s);
    QVERIFY(w->isVisible());
    entry(w.get(), "N1")->trigger();
    QVERIFY(detail->isVisible());
    QCOMPARE(count->text(), u"5"_s);
    QVERIFY2(fx.errorWindows.isEmpty() && fx.errors.isEmpty(), qPrintable(fx.errors.join(u'|')));
}

void tst_stockreports::holderDrillDowns()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    for (const QString &step : {u"E1000-1019"_s, u"S1000-1004:AG1"_s, u"D1015-1019"_s})
        QVERIFY(fx.record(step));
    QVERIFY(fx.record(u"E2000-2002"_s, u"T2"_s));
    // A holder whose every ticket went back: nothing remains of it.
    QVERIFY(fx.record(u"D2000-2002"_s, u"T2"_s));
    fx.exec(u"update Ticketdb set waysold=1 where Ticknum=1000"_s);

    auto w = openWindow<TTickTickerrepform>();
    QCOMPARE(w->windowTitle(), formcaption(u"گزارش بر اساس صاحبان امتياز"_s));
    TRowSource *holders = w->parties;
    QCOMPARE(column(holders, u"Tickercode"_s), (QStringList{u"AIR1"_s, u"AIR2"_s}));
    QCOMPARE(column(holders, u"ss"_s), (QStringList{u"20"_s, u"3"_s}));
    QCOMPARE(column(holders, u"sb"_s), (QStringList{u"5"_s, u"3"_s}));
    QCOMPARE(column(holders, u"sl"_s), (QStringList{u"15"_s, u"0"_s}));
    QCOMPARE(control<TCaptionPanel>(w.get(), u"Panel1"_s)->caption(),
             u"گزارش بليت هاي ارسالي و دريافتي  "_s + kHolder1);
    // The kind's movements: the entry and the delivery.
    QCOMPARE(column(w->movements, u"artkind"_s), (QStringList{u"11"_s, u"41"_s}));

    auto *detail =
        w->findChild<TTickTickerbackform *>(u"TickTickerbackform"_s, Qt::FindDirectChildrenOnly);
    QVERIFY(detail);
    // The tickets at the agency and those in the company's stock, not those delivered back.
    entry(w.get(), "N1")->trigger();
    QCOMPARE(detail->ticketList->recordCount(), 15);
    QCOMPARE(setOf(column(detail->ticketList, u"custcode"_s)),
             (QSet<QString>{u"AG1"_s, cur.companycode}));
    QCOMPARE(detail->heading(), u"صورت ريزمانده بليت دريافتي از  "_s + kHolder1);
    entry(w.get(), "N3")->trigger();
    QCOMPARE(column(detail->ticketList, u"Ticknum"_s), QStringList{u"1000"_s});
    entry(w.get(), "N5")->trigger();
    QCOMPARE(detail->ticketList->recordCount(), 14);
    QCOMPARE(detail->heading(),
             u"صورت ريزمانده بليت خام دريافتي از  "_s + kHolder1 + u"  -  "_s + kKindT1);
    QCOMPARE(detail->pos(), detail->screen()->availableGeometry().topLeft() + QPoint(510, 15));
    // The holder's list shows no agency column.
    auto *grid = detail->findChild<QTableView *>(u"DBGrid1"_s);
    QCOMPARE(grid->model()->columnCount(), 5);
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), u" نوع"_s);

    clickRow(control<QTableView>(w.get(), u"DBGrid1"_s), 1);
    entry(w.get(), "N1")->trigger();
    QCOMPARE(detail->ticketList->recordCount(), 0);

    // The holder's lists keep their order on a title click.
    auto *grid1 = control<QTableView>(w.get(), u"DBGrid1"_s);
    clickTitle(grid1, 5);
    QCOMPARE(column(holders, u"Tickercode"_s), (QStringList{u"AIR1"_s, u"AIR2"_s}));
}

void tst_stockreports::titleClicksSortTheAgencyLists()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    for (const QString &step : {u"E1000-1099"_s, u"S1000-1009:AG1"_s, u"S1010-1012:AG2"_s,
                                u"S1020-1026:AG3"_s, u"S1030-1031:AG1"_s, u"S1040-1044:AG1"_s})
        QVERIFY(fx.record(step));
    auto w = openWindow<TTickagrepform>();
    auto *grid1 = control<QTableView>(w.get(), u"DBGrid1"_s);
    auto *grid3 = control<QTableView>(w.get(), u"DBGrid3"_s);
    TRowSource *agencies = w->parties;
    QCOMPARE(column(agencies, u"sl"_s), (QStringList{u"17"_s, u"3"_s, u"7"_s}));

    clickTitle(grid1, 4); // "مانده"
    QCOMPARE(column(agencies, u"custcode"_s), (QStringList{u"AG2"_s, u"AG3"_s, u"AG1"_s}));
    QCOMPARE(QApplication::focusWidget(), grid1);
    clickTitle(grid1, 4);
    QCOMPARE(column(agencies, u"custcode"_s), (QStringList{u"AG1"_s, u"AG3"_s, u"AG2"_s}));
    clickTitle(grid1, 0); // "کد": the direction flips again, by code
    QCOMPARE(column(agencies, u"custcode"_s), (QStringList{u"AG1"_s, u"AG2"_s, u"AG3"_s}));

    // The movement list orders on the server: AG1's three sendings of T1.
    QCOMPARE(column(w->movements, u"Tickfnum"_s), (QStringList{u"1000"_s, u"1030"_s, u"1040"_s}));
    clickTitle(grid3, 4); // "ارسال" ascending
    QCOMPARE(column(w->movements, u"tnumsend"_s), (QStringList{u"2"_s, u"5"_s, u"10"_s}));
    clickTitle(grid3, 2); // "ازشماره", the other way
    QCOMPARE(column(w->movements, u"Tickfnum"_s), (QStringList{u"1040"_s, u"1030"_s, u"1000"_s}));
}

// A party with a long history of one kind: its movement list opens at once without counting
// them all, and the grid still reaches every movement, in order, the last one last.
void tst_stockreports::longMovementListOpensUncounted()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    QVERIFY(fx.record(u"E1000-1099"_s));
    QVERIFY(fx.record(u"S1000-1000:AG1"_s));
    constexpr int more = 2500;
    {
        // The same sending again and again under new ids: the list reads only the movements.
        const sqlserverstatements::Unrecorded scaffolding;
        fx.exec(u"with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                "insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,"
                "Ticklnum,artkind,Tnumsend) select s.artid+n.i,s.artdate,s.Tkind,s.Tickercode,"
                "s.custcode,s.Tickfnum,s.Ticklnum,s.artkind,s.Tnumsend from Tickserialdb s,n "
                "where s.custcode='AG1'"_s.arg(more));
    }
    const int last = fx.countsBy(u"select 'x',max(artid) from Tickserialdb"_s).value(u"x"_s);
    auto w = openWindow<TTickagrepform>();
    TPagedDataSet *moves = w->movements;
    QCOMPARE(value(moves, 0, u"custcode"_s).toString(), u"AG1"_s);
    QVERIFY(!moves->countKnown());
    QVERIFY(moves->recordCount() < more + 1);

    QAbstractItemModel *model = control<QTableView>(w.get(), u"DBGrid3"_s)->model();
    // As a grid scrolled to its end asks: the rows found are announced once the event loop
    // turns.
    for (int asked = 0; model->canFetchMore({}) && asked < 20; ++asked) {
        model->fetchMore({});
        QCoreApplication::processEvents();
    }
    QCOMPARE(model->rowCount(), more + 1);
    QVERIFY(moves->countKnown());
    QCOMPARE(value(moves, more, u"artid"_s).toInt(), last);
    QCOMPARE(value(moves, more - 1, u"artid"_s).toInt(), last - 1);
    QVERIFY(fx.errorWindows.isEmpty() && fx.errors.isEmpty());
}

void tst_stockreports::nameSearchIsLiteral_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        const auto row = [&backend](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + u'/' + QLatin1String(name)));
        };
        row("percent") << backend << u"%"_s << QStringList{u"AG4"_s};
        row("number and percent") << backend << u"۱۰۰%"_s << QStringList{u"AG4"_s};
        row("underscore") << backend << u"_"_s << QStringList{u"AG5"_s};
        row("quote") << backend << u"O'H"_s << QStringList{u"AG6"_s};
        row("brackets") << backend << u"[ویژه]"_s << QStringList{u"AG7"_s};
        row("blanks around") << backend << u"  ستاره "_s << QStringList{u"AG2"_s};
        // Nothing typed: every agency, by name (as the database orders names).
        row("empty") << backend << u""_s << QStringList();
    }
}

void tst_stockreports::nameSearchIsLiteral()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    CREATE_FIXTURE(fx, backend);
    fx.addParty(u"AG4"_s, u"آژانس ۱۰۰% سفر"_s);
    fx.addParty(u"AG5"_s, u"آژانس_نو"_s);
    fx.addParty(u"AG6"_s, u"آژانس O'Hara"_s);
    fx.addParty(u"AG7"_s, u"آژانس [ویژه]"_s);
    fx.addParty(u"AG8"_s, u"آژانس ۱۰۰ سفر"_s);
    fx.addParty(u"AG9"_s, u"آژانسXنو"_s);
    QVERIFY(fx.record(u"E1000-1099"_s));
    int serial = 1000;
    for (const QString &ag :
         {u"AG1"_s, u"AG2"_s, u"AG4"_s, u"AG5"_s, u"AG6"_s, u"AG7"_s, u"AG8"_s, u"AG9"_s}) {
        QVERIFY(fx.record(u"S%1-%2:%3"_s.arg(serial).arg(serial + 1).arg(ag)));
        serial += 2;
    }
    auto w = openWindow<TTickagrepform>();
    auto *search = control<QLineEdit>(w.get(), u"Edit1"_s);
    auto *grid1 = control<QTableView>(w.get(), u"DBGrid1"_s);
    // F3 goes to the search box, Enter back to the list, which searches on the way out.
    QTest::keyClick(grid1, Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), search);
    search->setText(typed);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), grid1);
    QCOMPARE(search->text(), typed.trimmed());
    QVERIFY2(fx.errorWindows.isEmpty(), qPrintable(fx.errorWindows.value(0).join(u'|')));
    if (found.isEmpty()) {
        TDataSet byName(fx.db.connection());
        byName.setSQL(u"select custcode from custdb where custcode like 'AG%' and custcode<>'AG3' "
                      "order by custname"_s +
                      fx.db.connection()->dialect().nameCollation() + u",custcode"_s);
        byName.open();
        found = column(&byName, u"custcode"_s);
        QCOMPARE(found.size(), 8);
    }
    QCOMPARE(column(w->parties, u"custcode"_s), found);
    // The kinds follow the agency found.
    QCOMPARE(w->kinds->fieldByName(u"custcode"_s).toString(), found.first());
}

// More agencies than the party list reads at once (its pages), named so that name order is not
// code order, nor Persian order the code points' order, and pairs share a name: the window lists
// every one once, with its sums, in code order on opening and in name order (the code after it) on
// a search, as the whole list read in one statement does.
void tst_stockreports::manyPartiesListedAcrossPages()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    constexpr int agencies = 250;
    QVERIFY(fx.record(u"E1000-1099"_s));
    for (int i = 0; i < agencies; ++i) {
        const QString code = u"B%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        // Letters whose Persian order is not their code points' order (پ between ب and ت).
        static const QString letters[] = {u"ب"_s, u"پ"_s, u"ت"_s, u"ک"_s, u"گ"_s, u"ل"_s};
        fx.addParty(code, u"آژانس %1 %2"_s.arg(letters[((i + 1) / 2) % 6])
                              .arg((agencies - i) / 2, 3, 10, QLatin1Char('0')));
        // Movements written as the host writes them: the running sums follow every one.
        fx.exec(u"insert into Tickserialdb(artid,artdate,Tkind,Tickercode,custcode,Tickfnum,"
                "Ticklnum,artkind,Tnumsend,Tnumback) values (:id,'1403/01/01','T1','AIR1',:c,"
                ":f,:f,21,:n,:b)"_s,
                {{u"id"_s, 10'000 + i},
                 {u"c"_s, code},
                 {u"f"_s, 1000 + i % 100},
                 {u"n"_s, 1 + i % 7},
                 {u"b"_s, i % 3 == 0 ? 1 : 0}});
    }
    const auto listed = [](TRowSource *rows) {
        QStringList out;
        for (int r = 0; r < rows->recordCount(); ++r) {
            QStringList cells;
            for (const QString &field : {u"custcode"_s, u"custname"_s, u"ss"_s, u"sb"_s, u"sl"_s})
                cells << value(rows, r, field).toString();
            out << cells.join(u' ');
        }
        return out;
    };
    for (const SumsOrder order : {SumsOrder::ByCode, SumsOrder::ByName}) {
        TDataSet whole(fx.db.connection());
        openPartySums(whole, StockParty::Agency, {}, order);
        QVERIFY(whole.recordCount() >= agencies);
        auto w = openWindow<TTickagrepform>();
        if (order == SumsOrder::ByName) {
            auto *search = control<QLineEdit>(w.get(), u"Edit1"_s);
            auto *grid1 = control<QTableView>(w.get(), u"DBGrid1"_s);
            QTest::keyClick(grid1, Qt::Key_F3);
            QTest::keyClick(search, Qt::Key_Return);
        }
        QCOMPARE(listed(w->parties), listed(&whole));
        if (order == SumsOrder::ByName) {
            // Sorted by code (a title click), then by name: in the search's (Persian) order.
            w->parties->setSort(u"custcode ASC"_s);
            QVERIFY(listed(w->parties) != listed(&whole));
            w->parties->setSort(u"custname ASC"_s);
            QCOMPARE(listed(w->parties), listed(&whole));
        }
        QVERIFY(fx.errorWindows.isEmpty() && fx.errors.isEmpty());
    }
}

// Lists whose order keys tell every row apart: the same serial under two kinds, read across
// page boundaries; a range sent, returned and sent again, in time order.
void tst_stockreports::ordersTellRowsApart()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    for (const QString &kind : {u"T1"_s, u"T2"_s}) {
        for (qint64 from = 1000; from < 1300; from += 300)
            QVERIFY(fx.record(u"E%1-%2"_s.arg(from).arg(from + 299), kind));
        QVERIFY(fx.record(u"S1000-1299:AG1"_s, kind));
    }
    QVERIFY(fx.record(u"R1100-1109:AG1"_s));
    QVERIFY(fx.record(u"S1100-1109:AG1"_s));

    auto w = openWindow<TTickagrepform>();
    entry(w.get(), "N1")->trigger();
    TRowSource *tickets = w->detailForm()->ticketList;
    QCOMPARE(tickets->recordCount(), 600);
    QStringList expected;
    for (qint64 n = 1000; n < 1300; ++n)
        expected << u"%1 T1"_s.arg(n) << u"%1 T2"_s.arg(n);
    QStringList listed;
    for (int r = 0; r < tickets->recordCount(); ++r)
        listed << value(tickets, r, u"Ticknum"_s).toString() + u' ' +
                      value(tickets, r, u"Tkind"_s).toString();
    QCOMPARE(listed, expected);

    // T1's movements at AG1: the sending of the whole range, then the two of 1100 by id.
    QStringList moves;
    TRowSource *list = w->movements;
    for (int r = 0; r < list->recordCount(); ++r)
        moves << value(list, r, u"Tickfnum"_s).toString() + u':' +
                     value(list, r, u"artkind"_s).toString();
    QCOMPARE(moves, (QStringList{u"1000:21"_s, u"1100:31"_s, u"1100:21"_s}));
    const int artids[] = {value(list, 1, u"artid"_s).toInt(), value(list, 2, u"artid"_s).toInt()};
    QVERIFY(artids[0] < artids[1]);
}

// A failed query is shown in the error window; the window, its detail window and every entry
// still work, and a later query that succeeds fills the lists.
void tst_stockreports::failedQueryLeavesTheReportUsable()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    QVERIFY(fx.record(u"E1000-1009"_s));
    QVERIFY(fx.record(u"S1000-1004:AG1"_s));
    fx.exec(u"alter table custdb rename to custdb_away"_s);

    for (int report = 0; report < 2; ++report) {
        fx.errorWindows.clear();
        std::unique_ptr<TStockReportForm> w;
        if (report == 0)
            w = openWindow<TTickagrepform>();
        else
            w = openWindow<TTickTickerrepform>();
        QCOMPARE(fx.errorWindows.size(), 1);
        QVERIFY(w->isVisible());
        QVERIFY(!w->parties->active());
        QVERIFY(w->detailForm());
        for (const char *name : {"N1", "N2", "N3", "N4", "N5", "N6"})
            entry(w.get(), name)->trigger();
        QVERIFY(!w->detailForm()->isVisible());
        QCOMPARE(fx.errorWindows.size(), 1);
        QVERIFY(fx.errors.isEmpty());
    }

    // The agency report's search reads the list again.
    fx.exec(u"alter table custdb_away rename to custdb"_s);
    auto w = openWindow<TTickagrepform>();
    fx.exec(u"alter table custdb rename to custdb_away"_s);
    auto *search = control<QLineEdit>(w.get(), u"Edit1"_s);
    search->setFocus(Qt::ShortcutFocusReason);
    search->setText(u"پرواز"_s);
    fx.errorWindows.clear();
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(fx.errorWindows.size(), 1);
    QVERIFY(w->isVisible());
    fx.exec(u"alter table custdb_away rename to custdb"_s);
    search->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(column(w->parties, u"custcode"_s), QStringList{u"AG1"_s});
    entry(w.get(), "N4")->trigger();
    QVERIFY(w->detailForm()->isVisible());
    QCOMPARE(w->detailForm()->ticketList->recordCount(), 5);
    QCOMPARE(fx.errorWindows.size(), 1);
}

void tst_stockreports::missingTemplateIsNamed_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("action");
    for (const QString &backend : {u"sqlite"_s, u"postgres"_s}) {
        const auto row = [&backend](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(backend + u'/' + QLatin1String(name)));
        };
        row("standard") << backend << u"frTickagbackrep.html"_s << u"detail"_s << u"N2"_s;
        row("compact") << backend << u"frzipTickagbackrep.html"_s << u"detail"_s << u"N3"_s;
        row("agency movements") << backend << u"frcustTickrevrep.html"_s << u"agencies"_s
                                << u"N12"_s;
        row("holder movements") << backend << u"frTickerrevrep.html"_s << u"holders"_s << u"N12"_s;
    }
}

// A print whose template is missing says which file it wants and prints nothing, not even the
// template the shared report component loaded last.
void tst_stockreports::missingTemplateIsNamed()
{
    QFETCH(QString, backend);
    QFETCH(QString, file);
    QFETCH(QString, window);
    QFETCH(QString, action);
    CREATE_FIXTURE(fx, backend);
    QVERIFY(fx.record(u"E1000-1009"_s));
    QVERIFY(fx.record(u"S1000-1004:AG1"_s));
    std::unique_ptr<TStockReportForm> w;
    if (window == u"holders"_s)
        w = openWindow<TTickTickerrepform>();
    else
        w = openWindow<TTickagrepform>();
    QWidget *printer = w.get();
    if (window == u"detail"_s) {
        entry(w.get(), "N1")->trigger();
        printer = w->detailForm();
    }
    entry(printer, qPrintable(action))->trigger(); // loads the template once
    QCOMPARE(fx.previews, QStringList{file});

    QVERIFY(QFile::remove(fx.db.folder() + u"Reports/"_s + file));
    entry(printer, qPrintable(action))->trigger();
    QCOMPARE(fx.previews, QStringList{file});
    QCOMPARE(fx.errors.size(), 1);
    QVERIFY2(fx.errors.first().contains(file), qPrintable(fx.errors.first()));
    QVERIFY(fx.errorWindows.isEmpty());
    QVERIFY(w->isVisible());
}

void tst_stockreports::printsReadBack()
{
    QFETCH(QString, backend);
    CREATE_FIXTURE(fx, backend);
    for (const QString &step : {u"E1000-1019"_s, u"S1000-1011:AG1"_s, u"S1012-1013:AG2"_s})
        QVERIFY(fx.record(step));
    QVERIFY(fx.record(u"E5000-5004"_s, u"T2"_s));
    QVERIFY(fx.record(u"S5000-5004:AG1"_s, u"T2"_s));
    fx.exec(u"update Ticketdb set waysold=1 where Ticknum=1003"_s);
    fx.exec(u"update Ticketdb set void=1 where Ticknum=1005"_s);

    auto w = openWindow<TTickagrepform>();
    TTickagbackform *detail = static_cast<TTickagrepform *>(w.get())->detail();
    entry(w.get(), "N1")->trigger();

    // The standard print: one line per ticket in the list's order, under the list's heading.
    entry(detail, "N2")->trigger();
    QCOMPARE(fx.previews.last(), u"frTickagbackrep.html"_s);
    QString text = fx.pdfText();
    for (const QString &expected : {cur.companyname, curdate(), kAgency1, u"17"_s, u"*"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in "_s + text));
    QVERIFY(text.contains(u"صورت ريزمانده بليت نزد"_s));
    qsizetype at = 0;
    for (const QString &serial : {u"1000"_s, u"1005"_s, u"1011"_s, u"5000"_s, u"5004"_s}) {
        const qsizetype next = text.indexOf(serial, at);
        QVERIFY2(next >= 0, qPrintable(serial + u" after position "_s + QString::number(at)));
        at = next;
    }
    QVERIFY(!text.contains(u"1012"_s)); // AG2's

    // The compact print: two tickets to a line, twice in a row.
    for (int round = 0; round < 2; ++round) {
        entry(detail, "N3")->trigger();
        QCOMPARE(fx.previews.last(), u"frzipTickagbackrep.html"_s);
        text = fx.pdfText(-1, true);
        QVERIFY2(text.contains(kAgency1), qPrintable(text));
        const QStringList lines = text.split(u'\n');
        const auto lineOf = [&lines](const QString &serial) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines.at(i).contains(serial))
                    return int(i);
            return -1;
        };
        QVERIFY(lineOf(u"1000"_s) >= 0);
        QCOMPARE(lineOf(u"1000"_s), lineOf(u"1001"_s));
        QCOMPARE(lineOf(u"1010"_s), lineOf(u"1011"_s));
        QVERIFY(lineOf(u"1002"_s) != lineOf(u"1001"_s));
        QVERIFY(text.contains(u"17"_s));
    }
    QVERIFY(fx.errorWindows.isEmpty() && fx.errors.isEmpty());

    // The movement list of AG1's T2, titled with the agency and the kind.
    clickRow(control<QTableView>(w.get(), u"DBGrid2"_s), 1);
    entry(w.get(), "N12")->trigger();
    QCOMPARE(fx.previews.last(), u"frcustTickrevrep.html"_s);
    text = fx.pdfText();
    for (const QString &expected : {kAgency1, kKindT2, u"5000"_s, u"5004"_s, cur.companyname})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in "_s + text));
    QVERIFY(!text.contains(u"1000"_s));
    w.reset();

    // The holder's movements with the taken-back column.
    auto h = openWindow<TTickTickerrepform>();
    entry(h.get(), "N12")->trigger();
    QCOMPARE(fx.previews.last(), u"frTickerrevrep.html"_s);
    text = fx.pdfText();
    for (const QString &expected :
         {kHolder1, kKindT1, u"1000"_s, u"1019"_s, u"ورود"_s, u"تحويل"_s, u"برگشت"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in "_s + text));
    QVERIFY(fx.errorWindows.isEmpty() && fx.errors.isEmpty());
}

void tst_stockreports::keysAndTheOperationsWindow()
{
    CREATE_FIXTURE(fx, u"sqlite"_s);
    QVERIFY(fx.record(u"E1000-1009"_s));
    QVERIFY(fx.record(u"S1000-1004:AG1"_s));
    TestWindows windows;
    TTickdoneform operations(windows.context());
    operations.show();
    QVERIFY(QTest::qWaitForWindowExposed(&operations));

    // Each report opens modal over the operations window and is gone once closed.
    struct Seen
    {
        QString name;
        bool modal = false;
        QWidget *owner = nullptr;
        int listed = -1;
    };
    for (const char *name : {"N8", "N10"}) {
        Seen seen;
        QTimer::singleShot(0, &operations, [&seen] {
            auto *w = qobject_cast<TStockReportForm *>(QApplication::activeModalWidget());
            if (!w)
                return;
            seen = {w->objectName(), w->isModal(), w->parentWidget(), w->parties->recordCount()};
            // Esc closes the report.
            QTest::keyClick(control<QTableView>(w, u"DBGrid1"_s), Qt::Key_Escape);
        });
        operations.findChild<QAction *>(QLatin1String(name))->trigger();
        QCOMPARE(seen.name, qstrcmp(name, "N8") == 0 ? u"Tickagrepform"_s : u"TickTickerrepform"_s);
        QVERIFY(seen.modal);
        QCOMPARE(seen.owner, &operations);
        QCOMPARE(seen.listed, 1);
        QVERIFY(!operations.findChild<TStockReportForm *>());
    }
    QVERIFY(operations.findChildren<TTickagbackform *>().isEmpty()); // its detail went with it
}

void tst_stockreports::rightClickOpensTheListsOwnMenu()
{
    CREATE_FIXTURE(fx, u"sqlite"_s);
    QVERIFY(fx.record(u"E1000-1009"_s));
    QVERIFY(fx.record(u"S1000-1004:AG1"_s));
    auto w = openWindow<TTickagrepform>();
    // Each menu a right click opens is named and closed as soon as it shows.
    QStringList shown;
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, [&shown] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            shown << menu->objectName();
            menu->close();
        }
    });
    closer.start();
    const struct
    {
        const char *grid;
        QString menu;
        QStringList entries;
    } cases[] = {
        {"DBGrid1",
         u"PopupMenu1"_s,
         {u"ريز مانده"_s, u"ريز مانده خام"_s, u"ريز مانده فروش رفته"_s, u"ذخيره در فايل اکسل"_s,
          u"ذخيره در فايل CSV"_s}},
        {"DBGrid2",
         u"PopupMenu2"_s,
         {u"ريز مانده"_s, u"ريز مانده خام"_s, u"ريز مانده فروش رفته"_s, u"ذخيره در فايل اکسل"_s,
          u"ذخيره در فايل CSV"_s}},
        // A list without a menu of its own offers the export alone.
        {"DBGrid3", u"ExportMenu"_s, {u"ذخيره در فايل اکسل"_s, u"ذخيره در فايل CSV"_s}},
    };
    for (const auto &c : cases) {
        shown.clear();
        auto *grid = control<QTableView>(w.get(), QLatin1String(c.grid));
        emit grid->customContextMenuRequested(QPoint(10, 10));
        QTRY_VERIFY(!shown.isEmpty());
        QTest::qWait(30);
        QCOMPARE(shown, QStringList{c.menu});
        auto *menu = w->findChild<QMenu *>(c.menu);
        if (menu) {
            QStringList entries;
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    entries << a->text();
            QCOMPARE(entries, c.entries);
        }
    }
}

QTEST_MAIN(tst_stockreports)
#include "tst_stockreports.moc"
