// The operations window on a PostgreSQL server of the test's own that restarts and goes away
// under it: the next save reopens the connection and is stored, the status line says both, the
// list shows the movements on the new connection; while the server is away the error window
// names it in Persian and nothing is written.
#include "base/datau.h"
#include "base/errorreport.h"
#include "data/datamodu.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "lookup/custlistu.h"
#include "stock/Tickdoneu.h"
#include "support/dbfixture.h"
#include "support/privatepostgres.h"
#include "support/windowtest.h"
#include "widgets/statustext.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestReconnectWindow : public QObject
{
    Q_OBJECT

private slots:
    void stationSurvivesARestart();
};

void TestReconnectWindow::stationSurvivesARestart()
{
    if (!dbtest::PrivatePostgres::available())
        QSKIP("PostgreSQL's programs (initdb, pg_ctl) are not installed");
    dbtest::PrivatePostgres server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    dbtest::TestDatabase db;
    db.useServer(server.maintenance());
    QVERIFY2(db.create(u"postgres"_s, dbtest::TestDatabase::Demo), qPrintable(db.errorText()));
    cur.useradmin = true;

    TConnection *connection = DataMod->MainConnection;
    installReopenNotice(connection);
    QList<ErrorReport> errorWindows;
    setErrorReportHandler([&errorWindows](const ErrorReport &r) { errorWindows << r; });
    QStringList messages;
    setDialogAnswerer([&messages](const DialogRequest &r) {
        messages << r.text;
        return DialogAnswer{r.buttons.contains(mbYes) ? 7 : 1, {}};
    });
    const auto uninstall = qScopeGuard([connection] {
        connection->setReopenHandler({});
        setErrorReportHandler({});
        setDialogAnswerer({});
    });

    TestWindows windows;
    auto form = std::make_unique<TTickdoneform>(windows.context());
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const auto saveEntry = [&form](const QString &first) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        form->addButton->click();
        form->ticketKindBox->setText(u"T1"_s);
        form->firstSerialBox->setText(first);
        form->countBox->setText(u"10"_s);
        form->lastSerialBox->setText(QString::number(first.toLongLong() + 9));
        form->holderBox->setText(u"AIR1"_s);
        form->agencyBox->setText(cur.companycode); // as leaving the kind of movement fills it
        form->saveButton->click();
    };
    const auto stored = [&db] {
        return dbtest::scalar(db.connection(), u"select count(*) from Tickserialdb"_s).toInt();
    };
    const int demo = stored();
    const auto listed = [&form] { return form->movementGrid->model()->rowCount(); };

    saveEntry(u"2000"_s);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
    QCOMPARE(stored(), demo + 1);
    QCOMPARE(listed(), demo + 1);

    // Restarted hard under the open window: the next save goes on on a new connection.
    QVERIFY(server.stop(true));
    QVERIFY(server.start());
    saveEntry(u"3000"_s);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
    QVERIFY(errorWindows.isEmpty());
    QCOMPARE(statusText(form.get()), u"10 بليت خام از صاحب امتياز دريافت شد"_s);
    QCOMPARE(reopenNotice(form.get()),
             u"ارتباط با سرور پايگاه داده «\u200E%1\u200E» قطع شده بود و دوباره برقرار شد"_s.arg(
                 connection->serverName()));
    QCoreApplication::processEvents();
    QCOMPARE(stored(), demo + 2);
    QCOMPARE(listed(), demo + 2);

    // Away: the save is refused in the error window, the server named in Persian.
    QVERIFY(server.stop(true));
    saveEntry(u"4000"_s);
    // Each action while it is away (the names looked up as the boxes fill, the save) says so.
    QVERIFY(!errorWindows.isEmpty());
    for (const ErrorReport &shown : std::as_const(errorWindows))
        QVERIFY2(
            shown.persian.last().contains(
                u"ارتباط با سرور پايگاه داده «\u200E%1\u200E» قطع شد و دوباره برقرار نشد"_s.arg(
                    connection->serverName())),
            qPrintable(shown.persian.join(u'\n')));
    errorWindows.clear();
    QVERIFY(server.start());
    QCoreApplication::processEvents();
    QCOMPARE(stored(), demo + 2);
    // Back: the refresh of the filters reads on a new connection, and the list with it.
    QTest::mouseClick(form->refreshFiltersButton, Qt::LeftButton);
    QCOMPARE(listed(), demo + 2);
    QVERIFY(errorWindows.isEmpty());
    form.reset();
}

QTEST_MAIN(TestReconnectWindow)
#include "tst_reconnectwindow.moc"
