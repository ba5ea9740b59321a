// A station whose PostgreSQL server restarts or goes away under it, on a server of the test's
// own: the next action opens the connection again with the same settings, says so and goes on;
// an action cut by the loss writes nothing and says that it was not done; a server still away
// is named in the Persian message. Lists read on the new connection.
#include "base/datau.h"
#include "base/errorreport.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/pageddataset.h"
#include "data/transaction.h"
#include "support/privatepostgres.h"
#include "support/stockfixture.h"

#include <QScopeGuard>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// The station's server as the messages name it, left to right inside the Persian text.
QString shownServer(const TConnection *connection)
{
    return u"«\u200E"_s + connection->serverName() + u"\u200E»"_s;
}

// The Persian lines the error window shows for these provider errors.
QStringList persianLines(const QStringList &errors)
{
    return buildErrorReport(errors, QStringLiteral(QUILLON_INSTALL_DIR)).persian;
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

    dbtest::PrivatePostgres m_server;

    // A station on a fresh database of the private server.
    bool createStation(Station &s)
    {
        s.db.useServer(m_server.maintenance());
        if (!s.create(u"postgres"_s)) {
            qWarning("%s", qPrintable(s.db.errorText()));
            return false;
        }
        return true;
    }
    bool restart() { return m_server.stop(true) && m_server.start(); }

private slots:
    void initTestCase()
    {
        if (!dbtest::PrivatePostgres::available())
            QSKIP("PostgreSQL's programs (initdb, pg_ctl) are not installed");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    }
    void init()
    {
        if (!m_server.running())
            QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    }

    void nextActionReopensAfterARestart();
    void actionCutByTheLossWritesNothing();
    void serverStillAwayIsNamedInPersian();
    void readInOneStateIsNotCarriedOnAfterALoss();
};

// Stopped hard and started again under a running station: the next movement reopens the
// connection once, is told in the status line (the reopen handler) and is stored; a list that
// failed to read while the server was away reads again on the new connection.
void TestReconnect::nextActionReopensAfterARestart()
{
    Station s;
    QVERIFY(createStation(s));
    TConnection *connection = s.connection();
    QStringList told;
    connection->setReopenHandler([&told](const QString &message) { told << message; });
    QList<ErrorReport> shown;
    setErrorReportHandler([&shown](const ErrorReport &r) { shown << r; });
    const auto uninstall = qScopeGuard([connection] {
        connection->setReopenHandler({});
        setErrorReportHandler({});
    });

    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    TPagedDataSet list(connection);
    list.setSource({{u"artid"_s, {}}, {u"Tkind"_s, {}}}, u"Tickserialdb"_s);
    list.setOrder({TOrderKey(u"artid"_s)});
    QVERIFY_SQL(list.open());
    QCOMPARE(list.recordCount(), 1);

    QVERIFY2(restart(), qPrintable(m_server.errorText()));
    s.prompt.clear();
    MovementOutcome out;
    QVERIFY_SQL(out = s.recorder->save(movementForm(mkEntry, 2000, 2009)));
    QVERIFY2(out.written, qPrintable(describe(s.prompt)));
    QVERIFY2(s.prompt.isSilent(), qPrintable(describe(s.prompt)));
    QCOMPARE(told,
             QStringList{u"ارتباط با سرور پايگاه داده %1 قطع شده بود و دوباره برقرار شد"_s.arg(
                 shownServer(connection))});
    // The list reads on the new connection once the action is over.
    QCoreApplication::processEvents();
    QCOMPARE(list.recordCount(), 2);

    // Away again: a list read while it is away fails (once, shown), and reads again when the
    // next action has opened the connection anew.
    // (Ordered anew, the list holds none of its rows: reading one needs the server.)
    QVERIFY_SQL(list.setOrder({TOrderKey(u"artid"_s)}));
    QVERIFY(m_server.stop(true));
    QVERIFY(list.value(1, 0).isNull());
    QCOMPARE(shown.size(), 1);
    QVERIFY(m_server.start());
    QCoreApplication::processEvents(); // the next action: a new try
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 3000, 3009)).written));
    QCOMPARE(told.size(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(list.recordCount(), 3);
    QCOMPARE(list.value(2, 0).toInt(), 3);
    VERIFY_SOUND(s);
}

// The server goes away in the middle of a movement's transaction: the movement is reported as
// not done, with the server named, and nothing of it is in the stock once the server is back;
// the next movement reopens the connection and is stored.
void TestReconnect::actionCutByTheLossWritesNothing()
{
    Station s;
    QVERIFY(createStation(s));
    s.prompt.setDefaultAnswer(false);
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    const QStringList before = stockDump(s.connection());

    bool cut = false;
    ProgressSink sink;
    sink.position = [&](int) {
        if (!cut)
            cut = m_server.stop(true); // the tickets are being written
    };
    MovementRecorder recorder(s.connection(), cur, s.prompt, sink);
    s.prompt.clear();
    MovementOutcome out;
    QVERIFY_SQL(out = recorder.save(movementForm(mkEntry, 5000, 5499)));
    QVERIFY(cut);
    QVERIFY(!out.written);
    const QList<ScriptedPrompt::Message> &told = s.prompt.messages();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().kind, ScriptedPrompt::DatabaseError);
    const QStringList errors = told.first().providerErrors;
    QVERIFY2(errors.last().startsWith(u"Lost the connection to the database server \"%1\""_s.arg(
                 s.connection()->serverName())),
             qPrintable(errors.join(u'\n')));
    QVERIFY2(
        persianLines(errors).last().endsWith(
            u"ارتباط با سرور پايگاه داده %1 قطع شد؛ کار در دست انجام نشد و چيزي از آن ثبت نشد"_s
                .arg(shownServer(s.connection()))),
        qPrintable(persianLines(errors).join(u'\n')));

    QVERIFY(m_server.start());
    QCoreApplication::processEvents();
    QVERIFY_SQL(QCOMPARE(stockDump(s.connection()), before));
    s.prompt.clear();
    QVERIFY_SQL(out = s.recorder->save(movementForm(mkSending, 1000, 1004, u"AG1"_s)));
    QVERIFY2(out.written, qPrintable(describe(s.prompt)));
    VERIFY_SOUND(s);
}

// The server does not come back: the action is refused with the provider's words and a line
// that names the server, in Persian too; nothing is written. Once it is back the next action
// goes on.
void TestReconnect::serverStillAwayIsNamedInPersian()
{
    Station s;
    QVERIFY(createStation(s));
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    QVERIFY(m_server.stop(true));

    s.prompt.clear();
    MovementOutcome out;
    QVERIFY_SQL(out = s.recorder->save(movementForm(mkEntry, 2000, 2009)));
    QVERIFY(!out.written);
    const QStringList errors = s.prompt.messages().value(0).providerErrors;
    QCOMPARE(s.prompt.texts(ScriptedPrompt::DatabaseError).size(), 1);
    QVERIFY2(errors.size() >= 2, qPrintable(errors.join(u'\n')));
    QCOMPARE(errors.last(),
             u"The connection to the database server \"%1\" (database %2) was lost and could not "
             "be opened again: nothing was done."_s.arg(s.connection()->serverName(),
                                                        s.db.settings().database));
    QCOMPARE(persianLines(errors).last(),
             u"%1 - ارتباط با سرور پايگاه داده %2 قطع شد و دوباره برقرار نشد؛ کاري انجام نشد"_s
                 .arg(errors.size())
                 .arg(shownServer(s.connection())));

    QVERIFY(m_server.start());
    QCoreApplication::processEvents();
    s.prompt.clear();
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 2000, 2009)).written));
    VERIFY_SOUND(s);
}

// A read of one state of the stock in several statements (the audit's) that loses its server:
// the statement that finds it lost fails and is not run again on a new connection, which would
// read another state; once the read is over the next action opens the connection again.
void TestReconnect::readInOneStateIsNotCarriedOnAfterALoss()
{
    Station s;
    QVERIFY(createStation(s));
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    TConnection *connection = s.connection();
    const auto count = [connection] {
        TDataSet q(connection);
        q.setSQL(u"select count(*) from Tickserialdb"_s);
        q.open();
        return q.value(0, 0).toInt();
    };
    {
        std::optional<ReadSnapshot> snapshot;
        QVERIFY_SQL(snapshot.emplace(connection));
        QVERIFY_SQL(QCOMPARE(count(), 1));
        QVERIFY2(restart(), qPrintable(m_server.errorText()));
        QVERIFY_THROWS_EXCEPTION(DbError, count());
        QVERIFY_THROWS_EXCEPTION(DbError, count());
    }
    QCoreApplication::processEvents(); // the next action: a new try
    QVERIFY_SQL(QCOMPARE(count(), 1));
    VERIFY_SOUND(s);
}

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
