// The void window and the ticket search on the generated stocks (10k, 100k and 1M tickets with a
// tenth as many movements), each driven as its user drives it (the real windows on the offscreen
// platform, on the data module's connection), against a floor read raw by the engine in the
// same iteration: opening the void window against one screen of its rows; the count opening
// makes; finding a serial against the screen of rows at that serial; a toggle against the bare
// update; the ticket search against its bare query.
#include "benchsupport.h"
#include "windowbench.h"

#include "base/datau.h"
#include "base/errorreport.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "stock/Ticksearchu.h"
#include "stock/voidTicketu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 20;
constexpr int screenRows = 25; // what the void window's grid shows at once
constexpr int spread = 31;     // serials sought, spread over the whole list

long residentKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The windows work on the data module's connection: opened on the stock's copy.
void useStock(TConnection *stock)
{
    TConnection *c = DataMod->MainConnection;
    c->close();
    if (!c->open(stock->settings())) {
        std::fprintf(stderr, "%s\n", qPrintable(c->errors().join(u' ')));
        std::exit(1);
    }
}

QSqlQuery prepared(TConnection *c, const QString &sql)
{
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::abort();
    }
    return q;
}

void readAll(QSqlQuery &q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    while (q.next())
        benchmark::DoNotOptimize(q.value(0));
    q.finish();
}

// The void list's order as the backend reads it from the index (PostgreSQL is told that nulls
// come first, as every paged list orders).
QString listOrder(TConnection *c)
{
    const Dialect &d = c->dialect();
    return u" order by "_s + d.orderTerm(u"Ticknum"_s, false) + u","_s +
           d.orderTerm(u"Tkind"_s, false);
}

QString screenSql(TConnection *c, const QString &condition)
{
    return u"select Ticknum,Tkind,void,Ticketdb.custcode from Ticketdb where waysold=0"_s +
           condition + listOrder(c) + u" limit %1"_s.arg(screenRows);
}

// Unsold tickets spread over the whole list, as (serial, kind).
QList<QPair<qint64, QString>> spreadTickets(TConnection *c)
{
    const qint64 unsold = mustScalar(c, u"select count(*) from Ticketdb where waysold=0"_s);
    QList<QPair<qint64, QString>> out;
    QSqlQuery q = prepared(c, u"select Ticknum,Tkind from Ticketdb where waysold=0"_s +
                                  listOrder(c) + u" limit 1 offset ?"_s);
    for (int i = 0; i < spread; ++i) {
        q.bindValue(0, QVariant::fromValue(unsold * (2 * i + 1) / (2 * spread)));
        if (!q.exec() || !q.next())
            std::abort();
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
        q.finish();
    }
    return out;
}

void paint(QTableView *grid)
{
    grid->viewport()->repaint();
}

// Activates a window so that the focus moves between its controls as a user's would.
void activate(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

// --- the void window ---------------------------------------------------------------------------

Run openVoidWindow(TConnection *c)
{
    useStock(c);
    auto floor = std::make_shared<QSqlQuery>(prepared(c, screenSql(c, {})));
    auto held = std::make_shared<int>(0);
    const long before = residentKb();
    Run run;
    run.iteration = [floor, held] {
        Timing t;
        t.floorSeconds = timed([&] { readAll(*floor); });
        t.seconds = timed([&] {
            TvoidTicketform form(windowContext());
            form.show();
            paint(form.ticketGrid);
            *held = form.tickets->cachedRows();
            form.close();
        });
        return t;
    };
    run.finish = [held, before] {
        std::fprintf(stderr, "  void window: %d rows held after opening, the process grew %ld kB\n",
                     *held, residentKb() - before);
    };
    return run;
}

Run countOfTheList(TConnection *c)
{
    auto floor = std::make_shared<QSqlQuery>(prepared(c, screenSql(c, {})));
    auto count = std::make_shared<QSqlQuery>(
        prepared(c, u"select count(*) from Ticketdb where waysold=0"_s));
    Run run;
    run.iteration = [floor, count] {
        Timing t;
        t.floorSeconds = timed([&] { readAll(*floor); });
        t.seconds = timed([&] { readAll(*count); });
        return t;
    };
    return run;
}

Run findSerial(TConnection *c)
{
    useStock(c);
    const auto tickets = spreadTickets(c);
    auto floor = std::make_shared<QSqlQuery>(prepared(c, screenSql(c, u" and Ticknum>=?"_s)));
    auto form = std::make_shared<TvoidTicketform>(windowContext());
    activate(form.get());
    auto next = std::make_shared<int>(0);
    Run run;
    run.iteration = [floor, form, next, tickets] {
        const qint64 serial = tickets.at((*next)++ % tickets.size()).first;
        Timing t;
        floor->bindValue(0, QVariant::fromValue(serial));
        t.floorSeconds = timed([&] { readAll(*floor); });
        form->serialSearchBox->setFocus(Qt::ShortcutFocusReason);
        form->serialSearchBox->setText(QString::number(serial));
        t.seconds = timed([&] {
            form->ticketGrid->setFocus(Qt::TabFocusReason); // leaving the box finds the serial
            paint(form->ticketGrid);
        });
        if (form->tickets->fieldByName(u"Ticknum"_s).toLongLong() != serial)
            std::abort();
        return t;
    };
    run.finish = [form] {
        std::fprintf(stderr, "  void window: %d rows held after the finds\n",
                     form->tickets->cachedRows());
        form->close();
    };
    return run;
}

// Space on a ticket in the middle of the list: the write and the re-read of its row; the floor
// is the bare update of another ticket's mark.
Run toggle(TConnection *c)
{
    useStock(c);
    const auto tickets = spreadTickets(c);
    const auto middle = tickets.at(spread / 2);
    const auto other = tickets.at(spread / 4);
    auto floor = std::make_shared<QSqlQuery>(prepared(
        c, u"update Ticketdb set void=1-void where Ticknum=? and Tkind=? and waysold=0"_s));
    floor->bindValue(0, QVariant::fromValue(other.first));
    floor->bindValue(1, other.second);
    auto form = std::make_shared<TvoidTicketform>(windowContext());
    activate(form.get());
    form->tickets->locateWhere(
        u"Ticknum=:n and Tkind=:k"_s,
        {{u"n"_s, QVariant::fromValue(middle.first)}, {u"k"_s, middle.second}});
    paint(form->ticketGrid);
    Run run;
    run.iteration = [floor, form] {
        Timing t;
        t.floorSeconds = timed([&] {
            if (!floor->exec())
                std::abort();
        });
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        t.seconds = timed([&] {
            QApplication::sendEvent(form->ticketGrid, &space);
            paint(form->ticketGrid);
        });
        form->tickets->prior(); // back on the same ticket for the next toggle
        return t;
    };
    run.finish = [form] { form->close(); };
    return run;
}

// --- the ticket search -------------------------------------------------------------------------

Run searchWindow(TConnection *c)
{
    useStock(c);
    const qint64 movements = mustScalar(c, u"select count(*) from Tickserialdb"_s);
    QList<qint64> serials;
    for (int i = 0; i < spread; ++i)
        serials << mustScalar(
            c, u"select Tickfnum from Tickserialdb order by artid limit 1 offset ?"_s,
            {QVariant::fromValue(movements * (2 * i + 1) / (2 * spread))});
    auto floor = std::make_shared<QSqlQuery>(prepared(
        c, u"select * from Tickserialdb where (Tickfnum<=?)and(Ticklnum>=?) order by artkind"_s));
    auto form = std::make_shared<TTicksearchform>(windowContext());
    activate(form.get());
    auto next = std::make_shared<int>(0);
    Run run;
    run.iteration = [floor, form, next, serials] {
        const qint64 serial = serials.at((*next)++ % serials.size());
        Timing t;
        floor->bindValue(0, QVariant::fromValue(serial));
        floor->bindValue(1, QVariant::fromValue(serial));
        t.floorSeconds = timed([&] { readAll(*floor); });
        form->serialBox->setText(QString::number(serial));
        t.seconds = timed([&] {
            form->search();
            paint(form->movementGrid);
        });
        if (form->movements->isEmpty())
            std::abort();
        return t;
    };
    run.finish = [form] { form->close(); };
    return run;
}

[[noreturn]] void unexpected(const QString &what)
{
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(what));
    std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cur.companycode = StockCache::company();
    cur.useradmin = true;
    cur.userid = 1;
    TDataMod dataMod;
    // A message or an error window would be a fault of the run.
    setDialogAnswerer([](const DialogRequest &r) -> DialogAnswer { unexpected(r.text); });
    setErrorReportHandler([](const ErrorReport &r) { unexpected(r.english.join(u' ')); });
    const std::vector<Operation> operations = {
        {"VoidWindow_Open", openVoidWindow},   {"CountOfTheList", countOfTheList},
        {"VoidWindow_FindSerial", findSerial}, {"VoidWindow_Toggle", toggle},
        {"SearchWindow_Find", searchWindow},
    };
    const int result = runOperations(argc, argv, operations, iterations);
    DataMod->MainConnection->close();
    return result;
}
