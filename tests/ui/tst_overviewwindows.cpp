// The stock overview, ticket ageing and low-stock windows on real stocks: what their charts and
// lists show against the stock reports' sums, the charts saved as pictures and printed, the
// ageing list's detail and prints, thresholds set and the launcher's count; each window opened
// from the operations window's reports menu.
#include "app/mainu.h"
#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/dataset.h"
#include "data/filingDatau.h"
#include "data/pageddataset.h"
#include "data/schemaloader.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "printing/reportpreview.h"
#include "reports/Tickageingu.h"
#include "reports/Ticklowstocku.h"
#include "reports/Tickoverviewu.h"
#include "reports/stockreports.h"
#include "stock/Tickdoneu.h"
#include "stockgen.h"
#include "support/dbfixture.h"
#include "support/pdftext.h"
#include "support/stockfixture.h"
#include "support/windowtest.h"
#include "widgets/statustext.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The values of a chart's one bar series, in drawing order, and its category names.
QList<qint64> barValues(QChartView *view, int set = 0)
{
    // Empty when the chart has no series or its first one is not a bar series. The caller must
    // pass a set that exists, since the index is not checked.
    QList<qint64> values;
    const auto series = view->chart()->series();
    if (series.isEmpty())
        return values;
    const auto *bars = qobject_cast<QAbstractBarSeries *>(series.first());
    for (int i = 0; bars && i < bars->barSets().at(set)->count(); ++i)
        values << qint64(bars->barSets().at(set)->at(i));
    return values;
}

// The names of the first category axis found, in the same order as the values of barValues, or an
// empty list for a chart without such an axis.
QStringList categories(QChartView *view)
{
    for (QAbstractAxis *axis : view->chart()->axes())
        if (auto *c = qobject_cast<QBarCategoryAxis *>(axis))
            return c->categories();
    return {};
}

// One number per row of the party report, zero and negative ones included; callers filter them
// where the chart does. The figures come from openPartySums and not from the window, which makes
// them an independent measure.
QList<qint64> remainders(TConnection *c, StockParty party)
{
    TDataSet sums(c);
    openPartySums(sums, party);
    QList<qint64> left;
    for (int row = 0; row < sums.recordCount(); ++row)
        left << sums.value(row, sums.fieldIndex(u"sl"_s)).toLongLong();
    return left;
}

// A generated stock of a random seed, with the templates of the prints in its program folder.
struct Generated
{
    // The stock, the reports and the files written by the tests share this database's folder.
    dbtest::TestDatabase db;
    QStringList previews; // the templates previewed
    QStringList pdfs;     // each preview exported to a file of its own

    // False only when the database could not be made; CREATE_GENERATED then shows the error text
    // of db.
    bool create(const QString &backend)
    {
        if (!db.create(backend, dbtest::TestDatabase::Schema))
            return false;
        // Between 1 and 100000, so 0 is not used as a seed. It is logged because the stock differs
        // from run to run: a failure can be repeated by putting the logged number here.
        const quint32 seed = QRandomGenerator::global()->generate() % 100000 + 1;
        qInfo("stock seed %u", seed);
        StockSize size;
        size.tickets = 6000;
        size.movements = 700;
        size.agencies = 30;
        size.holders = 3;
        size.kinds = 5;
        size.seed = seed;
        generateStock(db.connection(), size, u"CO"_s);
        // cur is shared by the whole program and cleanup() does not restore it, so tests set the
        // user and the rights they depend on themselves.
        cur.companycode = u"CO"_s;
        cur.companyname = u"شرکت آزمون"_s;
        cur.useradmin = true;
        cur.userid = 1;
        // The folder has to exist before the copies, as QFile::copy does not create one.
        QDir().mkpath(db.folder() + u"Reports"_s);
        for (const QString &t :
             {u"frchartrep.html"_s, u"frageingrep.html"_s, u"frTickagbackrep.html"_s})
            QFile::copy(QStringLiteral(QUILLON_INSTALL_DIR) + u"/Reports/"_s + t,
                        db.folder() + u"Reports/"_s + t);
        // Installed before any window opens, so that no dialog can stop the test to wait for a
        // user.
        answer();
        return true;
    }

    // Every preview exported to a PDF of its own, a picture saved as chart.png.
    void answer()
    {
        // Refers to this object, so it has to outlive every dialog opened in the test.
        setDialogAnswerer([this](const DialogRequest &r) {
            // The class is checked by name first, which is what makes the cast below valid.
            if (r.dialog && r.dialog->inherits("TReportPreview")) {
                previews << QFileInfo(r.text).fileName();
                // Numbered by the files made so far: print0.pdf, then print1.pdf. Entry n of
                // previews and entry n of pdfs thus belong to the same print.
                const QString pdf = db.folder() + u"print%1.pdf"_s.arg(pdfs.size());
                static_cast<TReportPreview *>(r.dialog)->exportPdfTo(pdf);
                pdfs << pdf;
                return DialogAnswer{1, {}};
            }
            // Every saved picture gets the same path, so a test that saves several must remove the
            // file in between.
            if (r.kind == DialogRequest::SaveFile)
                return DialogAnswer{1, db.folder() + u"chart.png"_s};
            return DialogAnswer{1, {}};
        });
    }
};

// A macro and not a function, because QSKIP and QVERIFY return from the function they stand in,
// and that has to be the test itself. The do-while makes it a single statement.
#define CREATE_GENERATED(g, backend)                                                               \
    do {                                                                                           \
        if ((backend) == QLatin1String("postgres") && !dbtest::postgresConfigured())               \
            QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");     \
        QVERIFY_SQL(QVERIFY2((g).create(backend), qPrintable((g).db.errorText())));                \
    } while (false)

} // namespace

// Compares the windows with figures worked out apart from them: sums from the party report for
// generated stocks, and known ticket counts for the demo stock. The generated tests go through
// Generated, which also answers the dialogs. Modal windows are closed by a timer queued before
// they open.
class TestOverviewWindows : public QObject
{
    Q_OBJECT

private slots:
    // Callbacks set by the tests refer to their local variables, so none may remain after the test
    // ends, however it ends.
    void cleanup() { setDialogAnswerer({}); }
    void overviewShowsTheReports_data() { dbtest::addBackendColumn(); }
    void overviewShowsTheReports();
    void chartsSaveAndPrint();
    void ageingListAndDetail_data() { dbtest::addBackendColumn(); }
    void ageingListAndDetail();
    void thresholdsAndLauncher_data() { dbtest::addBackendColumn(); }
    void thresholdsAndLauncher();
    void thresholdsNeedTheSendingRight();
    void openedFromTheOperationsWindow();
};

// Works out each chart's figures from the party reports and compares them with the bars, then
// checks that the charts agree among themselves on the size of the stock.
void TestOverviewWindows::overviewShowsTheReports()
{
    QFETCH(QString, backend);
    Generated g;
    CREATE_GENERATED(g, backend);
    TTickoverviewform form(testWindows().context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.layoutDirection(), Qt::RightToLeft);

    // Agencies: the ten largest remainders of the agency report and the sum of the rest, the
    // largest at the top (horizontal bars are drawn from the bottom).
    QList<qint64> agencies = remainders(g.db.connection(), StockParty::Agency);
    // Agencies with nothing left have no bar and must not count among the rest either.
    agencies.removeIf([](qint64 n) { return n <= 0; });
    std::sort(agencies.begin(), agencies.end(), std::greater<>());
    // With 30 agencies holding tickets this takes the ten largest, and the other 20 become one
    // more number, giving 11 bars. With ten or fewer there is no bar for the rest.
    QList<qint64> want = agencies.mid(0, 10);
    if (agencies.size() > 10) {
        qint64 rest = 0;
        for (qint64 n : agencies.mid(10))
            rest += n;
        want << rest;
    }
    QList<qint64> shown = barValues(form.chartView(TTickoverviewform::ciAgencies));
    // The chart's first value is its lowest bar. Turned round, the largest comes first and the
    // rest last, as in want.
    std::reverse(shown.begin(), shown.end());
    QCOMPARE(shown, want);
    const QStringList names = categories(form.chartView(TTickoverviewform::ciAgencies));
    QCOMPARE(names.size(), want.size());
    // The names were not turned round, so the rest, the lowest bar, is the first name here. For 30
    // agencies it tells of 20.
    if (agencies.size() > 10)
        QCOMPARE(names.first(), u"ساير (%1 آژانس)"_s.arg(persianNumber(agencies.size() - 10)));

    // Holders: the holder report's remainders; kinds and ageing add up to the same stock.
    QList<qint64> holders = remainders(g.db.connection(), StockParty::Holder);
    QList<qint64> holderBars = barValues(form.chartView(TTickoverviewform::ciHolders));
    // Both lists are sorted because the order of the holders' bars is not what is tested.
    // Remainders of zero are not filtered out here, so such a holder is expected to have a bar.
    std::sort(holders.begin(), holders.end());
    std::sort(holderBars.begin(), holderBars.end());
    QCOMPARE(holderBars, holders);
    qint64 held = 0;
    for (qint64 n : holders)
        held += n;
    qint64 kinds = 0;
    for (qint64 n : barValues(form.chartView(TTickoverviewform::ciKinds)))
        kinds += n;
    // The kinds divide the same tickets in another way, so their total must equal that of the
    // holders.
    QCOMPARE(kinds, held);
    qint64 aged = 0;
    for (qint64 n : barValues(form.chartView(TTickoverviewform::ciAgeing)))
        aged += n;
    qint64 atAgencies = 0;
    for (qint64 n : agencies)
        atAgencies += n;
    // Ageing covers only tickets that are with agencies, so it is measured against their
    // remainders and not against the holders' total.
    QCOMPARE(aged, atAgencies);
    // Twelve months of four movement kinds.
    QCOMPARE(categories(form.chartView(TTickoverviewform::ciMonths)).size(), 12);
    // The legend has one marker for each set of bars, so this counts the movement kinds drawn.
    QCOMPARE(form.chartView(TTickoverviewform::ciMonths)->chart()->legend()->markers().size(), 4);

    // Persian digits: the chart's numbers and the window's totals.
    for (int i = 0; i < TTickoverviewform::ciCount; ++i) {
        QChart *chart = form.chartView(i)->chart();
        QVERIFY(chart->localizeNumbers());
        QCOMPARE(chart->locale().language(), QLocale::Persian);
    }
    QVERIFY2(statusText(&form).contains(persianNumber(held)), qPrintable(statusText(&form)));
    // Together with the line before: the total is there in Persian digits and not a second time in
    // Latin ones.
    QVERIFY(!statusText(&form).contains(QString::number(held)));
}

void TestOverviewWindows::chartsSaveAndPrint()
{
    Generated g;
    CREATE_GENERATED(g, u"sqlite"_s);
    TTickoverviewform form(testWindows().context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int i = 0; i < TTickoverviewform::ciCount; ++i) {
        // The answerer gives the same name for every chart, so without this a save that wrote
        // nothing would pass on the picture of the chart before.
        QFile::remove(g.db.folder() + u"chart.png"_s);
        // The actions count from 1 and the charts from 0: saveChart1 belongs to chart 0.
        form.findChild<QAction *>(u"saveChart%1"_s.arg(i + 1))->trigger();
        QImage picture(g.db.folder() + u"chart.png"_s);
        QVERIFY2(!picture.isNull(), "no PNG written");
        // The picture is in device pixels. A view of 400 by 300 on a screen with ratio 2 gives 800
        // by 600.
        QCOMPARE(picture.size(), form.chartView(i)->size() * form.devicePixelRatio());
    }
    // A file that cannot be written is said so, and nothing is left behind.
    QStringList errors;
    // Replaces the answers of Generated. The folder named does not exist, so the write must fail,
    // and whatever is asked apart from the file name is taken as an error message.
    setDialogAnswerer([&](const DialogRequest &r) {
        if (r.kind == DialogRequest::SaveFile)
            return DialogAnswer{1, g.db.folder() + u"no such folder/chart.png"_s};
        errors << r.text;
        return DialogAnswer{1, {}};
    });
    form.saveChartAs(TTickoverviewform::ciMonths);
    QCOMPARE(errors.size(), 1);
    QVERIFY(!QFile::exists(g.db.folder() + u"no such folder/chart.png"_s));

    // The callback above exports no previews, so the usual answers have to be back before
    // printing.
    g.answer();
    form.findChild<QAction *>(u"printChart4"_s)->trigger();
    QCOMPARE(g.previews, QStringList{u"frchartrep.html"_s});
    // The tools that read a PDF may be missing on a machine. The text is then not checked, but the
    // size of the file still is.
    if (pdftest::pdfToolsFound()) {
        QCOMPARE(pdftest::pdfPages(g.pdfs.first()), 1);
        const QString text = pdftest::pdfText(g.pdfs.first());
        QVERIFY2(text.contains(u"بليت هاي جابجا شده در دوازده ماه گذشته"_s), qPrintable(text));
    }
    // The picture is in the print: much larger than the page's text alone.
    QVERIFY(QFileInfo(g.pdfs.first()).size() > 20000);
}

void TestOverviewWindows::ageingListAndDetail()
{
    QFETCH(QString, backend);
    Generated g;
    CREATE_GENERATED(g, backend);
    TTickageingform form(testWindows().context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Every agency holding tickets, its bands adding up to its remainder in the agency report.
    TDataSet sums(g.db.connection());
    openPartySums(sums, StockParty::Agency);
    QHash<QString, qint64> report;
    // Only agencies with tickets left are expected, so the list must leave out those whose
    // remainder is zero or less.
    for (int row = 0; row < sums.recordCount(); ++row)
        if (sums.value(row, sums.fieldIndex(u"sl"_s)).toLongLong() > 0)
            report.insert(sums.value(row, 0).toString(),
                          sums.value(row, sums.fieldIndex(u"sl"_s)).toLongLong());
    TDataSet *list = form.agencies;
    // The equal count and the lookup by code below work together: an agency that is missing, or
    // one too many, shows in one or the other.
    QCOMPARE(list->recordCount(), report.size());
    for (int row = 0; row < list->recordCount(); ++row) {
        qint64 bands = 0;
        // The bands start at column 2, after the code and the name.
        for (int b = 0; b < abBandCount; ++b)
            bands += list->value(row, 2 + b).toLongLong();
        const QString code = list->value(row, 0).toString();
        QCOMPARE(list->value(row, list->fieldIndex(u"total"_s)).toLongLong(), report.value(code));
        QCOMPARE(bands, report.value(code));
    }

    // A band's cell lists that band's tickets; the name's cell every ticket of the agency.
    const int row = int(list->recordCount() / 2);
    // The name's column comes last on purpose: the list of tickets then holds the agency's whole
    // stock for the checks after the loop.
    for (int column : {2, 3, 4, 5, 1}) {
        form.ageingGrid->setCurrentIndex(form.ageingGrid->model()->index(row, column));
        const qint64 want = column == 1
                                ? list->value(row, list->fieldIndex(u"total"_s)).toLongLong()
                                : list->value(row, column).toLongLong();
        QCOMPARE(qint64(form.tickets->recordCount()), want);
        // Column 4, for example, is band 2. The name's cell belongs to no band and gives -1.
        QCOMPARE(form.pickedBand(), column == 1 ? -1 : column - 2);
    }
    if (form.tickets->recordCount() > 0) {
        form.tickets->first();
        QCOMPARE(form.tickets->fieldByName(u"custcode"_s).toString(),
                 list->value(row, 0).toString());
        QVERIFY(isValidHdate(form.tickets->fieldByName(u"artdate"_s).toString()));
    }

    // Both lists print: the ageing list through its template, the tickets as the report's.
    form.printAgeingAction->trigger();
    // Printed second, so that the first PDF, whose text is read below, is the ageing list.
    form.printTicketsAction->trigger();
    QCOMPARE(g.previews, (QStringList{u"frageingrep.html"_s, u"frTickagbackrep.html"_s}));
    if (pdftest::pdfToolsFound()) {
        const QString text = pdftest::pdfText(g.pdfs.first());
        QVERIFY2(text.contains(list->value(0, 0).toString()), qPrintable(text));
        QVERIFY(text.contains(u"سن بليت هاي نزد آژانس ها"_s));
    }
}

// Sets thresholds in the low-stock window against known stocks and follows who is warned, first in
// that window and then in the launcher's count.
void TestOverviewWindows::thresholdsAndLauncher()
{
    QFETCH(QString, backend);
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    cur.userid = 1;
    QVERIFY_SQL(loadDemoStock(db.connection())); // AG1 holds 5 tickets, AG2 15, AG3 8
    setDialogAnswerer([](const DialogRequest &) { return DialogAnswer{1, {}}; });
    TestWindows windows;
    TmainForm main(windows.context());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // No threshold has been set yet, so no agency counts as low.
    QCOMPARE(main.lowStockCount(), 0);
    QCOMPARE(main.launcher->item(2)->text(), u"هشدار کمبود موجودي\n(0 آژانس)"_s);

    {
        // Lives in a block of its own, so it is gone before the launcher opens its own window of
        // this kind.
        TTicklowstockform form(testWindows().context(), nullptr, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.agencies->recordCount(), 3);
        // The default, typed and saved with Enter, then one agency's own.
        form.defaultThresholdBox->setFocus();
        // Typed on a Persian keyboard: the digit as every number box takes it.
        QTest::sendKeyEvent(QTest::Click, form.defaultThresholdBox, Qt::Key_unknown, u"۸"_s, {});
        QCOMPARE(form.defaultThresholdBox->text(), u"8"_s);
        // Saves a default of 8. AG1 with 5 and AG3 with 8 are then low, and AG2 with 15 is not.
        QTest::keyClick(form.defaultThresholdBox, Qt::Key_Return);
        QVERIFY(form.agencies->locate(u"custcode"_s, u"AG3"_s));
        // AG3 holds exactly 8, so a stock equal to the threshold is already warned of.
        QCOMPARE(form.agencies->fieldByName(u"warned"_s).toString(), u"*"_s);
        // The box follows the current row of the list, which locate has just moved to AG3.
        QCOMPARE(form.agencyCodeBox->text(), u"AG3"_s);
        form.agencyCodeBox->setText(u"AG2"_s);
        // A threshold of its own, 15, comes before the default of 8: AG2's 15 tickets are now at
        // the limit.
        form.agencyThresholdBox->setText(u"15"_s);
        QTest::mouseClick(form.saveThresholdButton, Qt::LeftButton);
        QVERIFY(statusText(&form).startsWith(u"3 "_s));
        form.warnedOnlyBox->setChecked(true);
        // All three remain with only the warned ones shown: AG1 and AG3 by the default and AG2 by
        // its own threshold.
        QCOMPARE(form.agencies->recordCount(), 3);
        form.agencyCodeBox->setText(u"AG2"_s);
        form.agencyThresholdBox->setText(u"14"_s);
        QTest::mouseClick(form.saveThresholdButton, Qt::LeftButton);
        QCOMPARE(form.agencies->recordCount(), 2); // AG2's 15 are above its 14
    }
    // The launcher counts afresh once the window it opened closes.
    QTimer::singleShot(0, [] {
        // Runs inside the event loop of the modal window, the only place from which it can be
        // closed while openLowStock is waiting.
        if (QWidget *lowStock = QApplication::activeModalWidget())
            lowStock->close();
    });
    // Returns only after the window has closed, so the timer had to be queued before this call.
    main.openLowStock();
    // AG1 and AG3 under the default of 8, as left by the window above; this window changed nothing
    // itself.
    QCOMPARE(main.lowStockCount(), 2);
    QCOMPARE(main.launcher->item(2)->text(), u"هشدار کمبود موجودي\n(2 آژانس)"_s);
}

void TestOverviewWindows::thresholdsNeedTheSendingRight()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    QVERIFY_SQL(loadDemoStock(db.connection()));
    // A user who may open the operations window but not add a movement.
    cur.useradmin = false;
    cur.userid = 77;
    QVERIFY_SQL(
        TCommand(db.connection()).execute(u"insert into userrolsdb values(77,'Tick',0,1,1,1)"_s));
    TTicklowstockform form(testWindows().context(), nullptr, false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.agencies->recordCount(), 3); // the list is open to read
    // The list's type is spelled out because boxes and buttons are of different classes and share
    // only the base QWidget.
    for (QWidget *w : std::initializer_list<QWidget *>{
             form.defaultThresholdBox, form.saveDefaultButton, form.agencyCodeBox,
             form.agencyThresholdBox, form.saveThresholdButton})
        QVERIFY(!w->isEnabled());
    // Even called directly, nothing is written.
    QStringList errors;
    setDialogAnswerer([&](const DialogRequest &r) {
        errors << r.text;
        return DialogAnswer{1, {}};
    });
    // Undoes the window's own lock, so that what is tested is the check in saveDefault and not the
    // disabled box.
    form.defaultThresholdBox->setEnabled(true);
    form.defaultThresholdBox->setText(u"50"_s);
    form.saveDefault();
    QCOMPARE(errors.size(), 1);
    // One message was shown and the table is still empty: the refusal came before any row was
    // written.
    QCOMPARE(dbtest::scalar(db.connection(), u"select count(*) from Ticklowstockdb"_s).toInt(), 0);
}

void TestOverviewWindows::openedFromTheOperationsWindow()
{
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, u"sqlite"_s, dbtest::TestDatabase::Demo);
    cur.useradmin = true;
    setDialogAnswerer([](const DialogRequest &) { return DialogAnswer{1, {}}; });
    TestWindows windows;
    TTickdoneform ops(windows.context());
    ops.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ops));
    QStringList opened;
    // trigger() does not return until the window it opens is closed, so a timer is queued afresh
    // before every entry.
    for (QAction *entry : {ops.overviewAction, ops.ageingAction, ops.lowStockAction}) {
        QTimer::singleShot(0, [&opened] {
            // If no modal window came up, nothing is noted and the comparison at the end fails for
            // the missing entry.
            if (QWidget *w = QApplication::activeModalWidget()) {
                // Keeps the title up to the first bracket, so anything added in brackets does not
                // matter.
                opened << w->objectName() + u':' + w->windowTitle().section(u'(', 0, 0);
                w->close();
            }
        });
        entry->trigger();
    }
    QCOMPARE(opened, (QStringList{u"Tickoverviewform:نمای کلی موجودی"_s,
                                  u"Tickageingform:سن بليت هاي نزد آژانس ها"_s,
                                  u"Ticklowstockform:هشدار کمبود موجودي آژانس ها"_s}));
}

QTEST_MAIN(TestOverviewWindows)
#include "tst_overviewwindows.moc"
