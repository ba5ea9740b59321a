// The operations window on generated stocks of 10k, 100k and 1M tickets (1k, 10k and 100k
// movements): opening it until its first screen of rows is painted, two filters, a title click and
// the list's refresh after a save, each against its floor measured in the same iteration: the
// same screen of rows read raw by the engine in one statement. Also the resident memory the
// open window adds, per size, after its list was scrolled from one end to the other.
#include "benchsupport.h"
#include "windowbench.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "stock/Tickdoneu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 7;

// The columns the window lists, read raw: the floor of every list operation is reading one
// screen of them.
const QString listColumns =
    u"Tickserialdb.artid,Tickserialdb.artdate,Tickserialdb.Tkind,Tickserialdb.Tickercode,"
    "Tickserialdb.custcode,Tickserialdb.artkind,Tickserialdb.Tnumin,Tickserialdb.Tnumsend,"
    "Tickserialdb.Tnumback,Tickserialdb.Tnumout,(select min(custdb.custname) from custdb where "
    "custdb.custcode=Tickserialdb.custcode),Tickserialdb.refer,Tickserialdb.Tickfnum,"
    "Tickserialdb.Ticklnum"_s;

// Reads one screen of the list raw: the rows at the end in artid order (as the window opens),
// or the first ones of a condition and order.
void rawScreen(TConnection *c, const QString &where, const QString &order, int rows)
{
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    const QString listed =
        u"exists (select 1 from custdb where custdb.custcode=Tickserialdb.custcode)"_s;
    const QString sql = u"select "_s + listColumns + u" from Tickserialdb where "_s + listed +
                        (where.isEmpty() ? QString() : u" and "_s + where) + u" order by "_s +
                        order + c->dialect().limitClause(rows);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    while (q.next())
        for (int i = 0; i < 14; ++i)
            q.value(i);
}

qint64 residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

// The window on the data module's connection to this run's copy of the stock.
class Window
{
public:
    explicit Window(TConnection *stock) { attachDataModule(stock); }
    TTickdoneform *open()
    {
        form = std::make_unique<TTickdoneform>(windowContext());
        form->resize(1280, 760);
        form->show();
        paint();
        return form.get();
    }
    // The grid paints its screen, reading the rows it shows.
    void paint() const
    {
        QApplication::processEvents();
        form->movementGrid->viewport()->grab();
    }
    int screenRows() const
    {
        return form->movementGrid->viewport()->height() /
                   form->movementGrid->verticalHeader()->defaultSectionSize() +
               1;
    }
    std::unique_ptr<TTickdoneform> form;
};

// One measured step of the window and its floor.
using Step = std::function<Timing(TConnection *, Window &)>;

Timing openWindow(TConnection *c, Window &w)
{
    Timing t;
    w.form.reset();
    t.seconds = timed([&] { w.open(); });
    const int rows = w.screenRows();
    t.floorSeconds = timed([&] { rawScreen(c, {}, u"artid desc"_s, rows); });
    return t;
}

Timing filterSendings(TConnection *c, Window &w)
{
    Timing t;
    QComboBox *kinds = w.form->kindFilterBox;
    t.seconds = timed([&] {
        kinds->setCurrentIndex(1);
        emit kinds->activated(1);
        w.paint();
    });
    t.floorSeconds = timed([&] { rawScreen(c, u"artkind=21"_s, u"artid desc"_s, w.screenRows()); });
    kinds->setCurrentIndex(kinds->count() - 1);
    emit kinds->activated(kinds->count() - 1);
    return t;
}

// The agency filter set to the busiest agency (A0001 in every generated stock), the list
// re-read in movement order and painted; then back to no filter.
Timing agencyFilter(TConnection *c, Window &w)
{
    Timing t;
    QComboBox *agencies = w.form->agencyFilterBox;
    const int busiest = agencies->findText(u"A0001"_s);
    if (busiest < 0)
        std::abort();
    t.seconds = timed([&] {
        agencies->setCurrentIndex(busiest);
        emit agencies->activated(busiest);
        w.paint();
    });
    t.floorSeconds = timed(
        [&] { rawScreen(c, u"Tickserialdb.custcode='A0001'"_s, u"artid desc"_s, w.screenRows()); });
    agencies->setCurrentIndex(agencies->count() - 1);
    emit agencies->activated(agencies->count() - 1);
    return t;
}

Timing holderTitleClick(TConnection *c, Window &w)
{
    Timing t;
    QHeaderView *header = w.form->movementGrid->horizontalHeader();
    t.seconds = timed([&] {
        emit header->sectionClicked(1); // "صاحب امتياز"
        w.paint();
    });
    t.floorSeconds = timed(
        [&] { rawScreen(c, {}, u"Tickercode desc, artkind desc, artid desc"_s, w.screenRows()); });
    emit header->sectionClicked(0);
    return t;
}

// A movement stored meanwhile; the window's list takes in that row alone, as after a save.
Timing refreshAfterSave(TConnection *c, Window &w)
{
    Timing t;
    const qint32 artid = qint32(mustScalar(c, u"select max(artid) from Tickserialdb"_s) + 1);
    mustExec(
        c,
        u"insert into Tickserialdb (artid,artdate,Tkind,Tickercode,custcode,Tickfnum,"
        "Ticklnum,artkind,Tnumin,refer) values (?,'1404/01/05','K0001','H0001',?,1,1,11,1,'')"_s,
        {artid, StockCache::company()});
    TPagedDataSet *list = w.form->movements;
    t.seconds = timed([&] {
        list->rowInserted({{u"artid"_s, artid}});
        list->last();
        w.paint();
    });
    t.floorSeconds = timed([&] { rawScreen(c, {}, u"artid desc"_s, w.screenRows()); });
    list->rowRemoved({{u"artid"_s, artid}});
    mustExec(c, u"delete from Tickserialdb where artid=?"_s, {artid});
    return t;
}

// Painting the screen the grid shows, with every row already read: the part of each step above
// that is the grid's own drawing, for reading the others.
Timing paintOnly(TConnection *c, Window &w)
{
    Timing t;
    t.seconds = timed([&] { w.paint(); });
    t.floorSeconds = timed([&] { rawScreen(c, {}, u"artid desc"_s, w.screenRows()); });
    return t;
}

// What the open window holds in memory once its list was scrolled through from the last row to
// the first: a page cache, whatever the number of movements.
void printMemory()
{
    std::printf("\n| backend | size | movements listed | rows held | resident MiB added |\n"
                "|---|---|---|---|---|\n");
    StockCache cache;
    for (BenchBackend backend : benchBackends()) {
        for (const BenchSize &size : benchSizes()) {
            Window w(cache.connection(backend, size));
            const qint64 before = residentKiB();
            w.open();
            QScrollBar *bar = w.form->movementGrid->verticalScrollBar();
            for (int step = 0; step <= 40; ++step) {
                bar->setValue(bar->maximum() - bar->maximum() * step / 40);
                w.paint();
            }
            std::printf("| %s | %s | %d | %d | %.1f |\n", backendName(backend), size.name.c_str(),
                        w.form->movements->recordCount(), w.form->movements->cachedRows(),
                        double(residentKiB() - before) / 1024.0);
            w.form.reset();
            DataMod->MainConnection->close();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepareWindowRun();
    const int result = runOperations(argc, argv,
                                     {windowOperation<Window>("OpenWindow", openWindow),
                                      windowOperation<Window>("FilterSendings", filterSendings),
                                      windowOperation<Window>("AgencyFilter", agencyFilter),
                                      windowOperation<Window>("HolderTitleClick", holderTitleClick),
                                      windowOperation<Window>("RefreshAfterSave", refreshAfterSave),
                                      windowOperation<Window>("PaintOnly", paintOnly)},
                                     iterations);
    printMemory();
    return result;
}
