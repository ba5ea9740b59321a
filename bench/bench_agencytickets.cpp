// The other agencies' tickets window on generated stocks holding 10k, 100k and 500k
// registrations in Ticketagdb (and the sales of the sold ones in selw): opening it until its
// first screen of rows is painted, opening and counting every row, and each search (the serial
// typed whole, a prefix of it, a prefix no serial has) until the row found is painted, each
// against its floor measured in the same iteration: the same screen of rows read raw by the
// engine in one statement, through the serial's index.
#include "benchsupport.h"
#include "windowbench.h"

#include "data/connection.h"
#include "data/pageddataset.h"
#include "reports/Tickagu.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int iterations = 7;

// Reads one screen of registrations raw, in the list's order, from a serial on (or from the
// start).
void rawScreen(TConnection *c, const QString &fromSerial, int rows)
{
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    const QString sql = u"select Ticknum,Tkind,Tickercode,custcode,waysold from Ticketagdb"_s +
                        (fromSerial.isEmpty() ? QString() : u" where Ticknum>="_s + fromSerial) +
                        u" order by Ticknum,Tkind,Tickercode,custcode,waysold"_s +
                        c->dialect().limitClause(rows);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
    while (q.next())
        for (int i = 0; i < 5; ++i)
            q.value(i);
}

// The window on the data module's connection to this run's copy of the stock.
class Window
{
public:
    explicit Window(TConnection *stock) { attachDataModule(stock); }
    // Shown and painted once: what the user sees first (the rest of the count is not in yet).
    void open()
    {
        form = std::make_unique<TTickagForm>(windowContext());
        form->show();
        form->resize(1366, 740);
        paint();
    }
    void paint() const
    {
        form->registrationGrid->viewport()->grab();
        form->salesGrid->viewport()->grab();
    }
    int screenRows() const
    {
        return form->registrationGrid->viewport()->height() /
                   form->registrationGrid->verticalHeader()->defaultSectionSize() +
               1;
    }
    // Enter in the search box, as the user presses it.
    void search(const QString &typed)
    {
        form->serialSearchBox->setText(typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        QApplication::sendEvent(form->serialSearchBox, &enter);
        paint();
    }
    std::unique_ptr<TTickagForm> form;
};

using Step = std::function<Timing(TConnection *, Window &)>;

Timing openWindow(TConnection *c, Window &w)
{
    Timing t;
    w.form.reset();
    t.seconds = timed([&] { w.open(); });
    t.floorSeconds = timed([&] { rawScreen(c, {}, w.screenRows()); });
    return t;
}

// Opening, then the whole count, as Ctrl+End or a deletion (the cursor to the last row) needs.
Timing openWindowCounted(TConnection *c, Window &w)
{
    Timing t;
    w.form.reset();
    t.seconds = timed([&] {
        w.open();
        w.form->registrations->exactCount();
        w.paint();
    });
    t.floorSeconds = timed([&] { rawScreen(c, {}, w.screenRows()); });
    return t;
}

// The serial of the registration in the middle of the list, as text.
QString middleSerial(TConnection *c)
{
    const qint64 count = mustScalar(c, u"select count(*) from Ticketagdb"_s);
    QSqlQuery q(c->database());
    if (!q.exec(u"select Ticknum from Ticketagdb order by Ticknum"_s +
                c->dialect().limitClause(1, count / 2)) ||
        !q.next())
        std::abort();
    return q.value(0).toString();
}

// A search from the first row of the shown window, until the row found is painted.
Step searchStep(int kind)
{
    return [kind](TConnection *c, Window &w) {
        static QString middle;
        static QString database;
        if (database != c->settings().database) {
            database = c->settings().database;
            middle = middleSerial(c);
        }
        // The serial typed whole; less its last two digits (no serial is that short); "8",
        // which no generated serial begins with.
        const QString typed = kind == 0   ? middle
                              : kind == 1 ? middle.left(middle.size() - 2)
                                          : u"8"_s;
        w.form->registrations->first();
        w.form->registrationGrid->setFocus();
        w.paint();
        Timing t;
        t.seconds = timed([&] { w.search(typed); });
        if ((w.form->registrations->recNo() > 1) != (kind != 2))
            std::abort();
        t.floorSeconds = timed([&] { rawScreen(c, middle, w.screenRows()); });
        return t;
    };
}

// Stocks of a small agency (10k tickets) whose host holds many registrations for others.
std::vector<BenchSize> registrationSizes()
{
    std::vector<BenchSize> sizes;
    for (const auto &[name, count] :
         {std::pair{"10k", 10'000}, std::pair{"100k", 100'000}, std::pair{"500k", 500'000}}) {
        if (!sizeChosen(name))
            continue;
        BenchSize s;
        s.name = name;
        s.stock.tickets = 10'000;
        s.stock.movements = 1'000;
        s.stock.agencies = 2000;
        s.stock.holders = 20;
        s.stock.kinds = 50;
        s.stock.otherAgencyTickets = count;
        s.stock.seed = 1;
        sizes.push_back(s);
    }
    return sizes;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepareWindowRun();
    return runOperations(argc, argv,
                         {windowOperation<Window>("OpenWindow", openWindow),
                          windowOperation<Window>("OpenWindowCounted", openWindowCounted),
                          windowOperation<Window>("SearchExact", searchStep(0)),
                          windowOperation<Window>("SearchPrefix", searchStep(1)),
                          windowOperation<Window>("SearchNotFound", searchStep(2))},
                         iterations, registrationSizes());
}
