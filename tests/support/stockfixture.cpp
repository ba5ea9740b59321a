/*
 * Builds ticket movements for tests, reads the stored rows back and sets up a station that watches
 * its own recorder. parseStep() turns short texts into forms by way of movementForm(), while
 * pickedForm(), ticketRow() and the dump functions read what the database holds afterwards.
 * Station::create() opens the database, sets the global session and connects the prompt and the
 * progress sink to counters in the Station, which tests examine later. transactionOpen() serves
 * the prompt's counter.
 */
#include "support/stockfixture.h"

#include "base/datau.h"
#include "data/connection.h"
#include "data/dataset.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace stocktest {

MovementForm movementForm(int artkind, qint64 first, qint64 last, const QString &agency)
{
    MovementForm f;
    f.date = u"1403/01/05"_s;
    f.pickedDate = f.date; // as the list shows the movement once it is stored
    f.ticketKind = u"K1"_s;
    f.kindName = u"بليت نوع يک"_s;
    f.firstSerial = QString::number(first);
    f.lastSerial = QString::number(last);
    // Both ends belong to the range: 1000 to 1009 is 10 tickets.
    f.count = QString::number(last - first + 1);
    f.holder = u"H1"_s;
    f.holderName = u"صاحب امتياز يک"_s;
    // For an entry or a delivery the `agency` argument is ignored, so the session's company code
    // must be set before the form is made.
    f.agency = (artkind == mkEntry || artkind == mkDelivery) ? cur.companycode : agency;
    f.agencyName = u"آژانس"_s;
    f.holderEditable = artkind == mkEntry;
    f.artkind = artkind;
    return f;
}

bool parseStep(const QString &step, MovementForm &form)
{
    // "S1000-1009:AG1" is captured as S, 1000, 1009 and AG1. The agency is optional for every
    // letter and is empty when left out. The order of the two numbers is not checked: "E9-5" is
    // accepted and gets a count of -3.
    static const QRegularExpression re(u"^([ESRD])(\\d+)-(\\d+)(?::(\\w+))?$"_s);
    const QRegularExpressionMatch m = re.match(step);
    if (!m.hasMatch())
        return false;
    const QChar letter = m.captured(1).at(0);
    // The expression lets through just these four letters, so the last branch can only be D.
    // `form` is not touched when the text does not match.
    const int kind = letter == u'E'   ? mkEntry
                     : letter == u'S' ? mkSending
                     : letter == u'R' ? mkReturn
                                      : mkDelivery;
    form =
        movementForm(kind, m.captured(2).toLongLong(), m.captured(3).toLongLong(), m.captured(4));
    return true;
}

MovementForm pickedForm(TConnection *connection, qint32 artid)
{
    TDataSet q(connection);
    q.setSQL(u"select * from Tickserialdb where artid=:id"_s);
    q.setParam(u"id"_s, artid);
    q.open();
    q.first();
    // listedMovement() reads the row the data set stands on, so first() has to come before it. The
    // count is worked out again here from the two serials.
    MovementForm f = listedMovement(q);
    f.count = QString::number(f.lastSerial.toLongLong() - f.firstSerial.toLongLong() + 1);
    return f;
}

QProcessEnvironment stationEnvironment(const ConnectionSettings &settings)
{
    // Sets the same variables as stationtest::stationEnvironment() except for the mode, so a child
    // started with this environment gets an empty stationMode() unless the parent's own
    // environment has one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUILLON_TEST_STATION_BACKEND"_s, Dialect::backendName(settings.backend));
    env.insert(u"QUILLON_TEST_STATION_SERVER"_s, settings.server);
    env.insert(u"QUILLON_TEST_STATION_DATABASE"_s, settings.database);
    env.insert(u"QUILLON_TEST_STATION_USER"_s, settings.user);
    env.insert(u"QUILLON_TEST_STATION_PASSWORD"_s, settings.password);
    env.insert(u"QUILLON_TEST_STATION_PORT"_s, QString::number(settings.port));
    env.insert(u"QUILLON_TEST_STATION_APPPATH"_s, settings.apppath);
    return env;
}

ConnectionSettings stationSettings()
{
    ConnectionSettings settings;
    settings.backend = Dialect::parseBackend(qEnvironmentVariable("QUILLON_TEST_STATION_BACKEND"));
    settings.server = qEnvironmentVariable("QUILLON_TEST_STATION_SERVER");
    settings.database = qEnvironmentVariable("QUILLON_TEST_STATION_DATABASE");
    settings.user = qEnvironmentVariable("QUILLON_TEST_STATION_USER");
    settings.password = qEnvironmentVariable("QUILLON_TEST_STATION_PASSWORD");
    // An unset or non-numeric port becomes 0.
    settings.port = qEnvironmentVariable("QUILLON_TEST_STATION_PORT").toInt();
    settings.apppath = qEnvironmentVariable("QUILLON_TEST_STATION_APPPATH");
    return settings;
}

TicketRow ticketRow(TConnection *connection, qint64 num, const QString &kind)
{
    TDataSet q(connection);
    q.setSQL(
        u"select Tickercode,custcode,serialid,act,waysold from Ticketdb where Ticknum=:n and Tkind=:k"_s);
    q.setParam(u"n"_s, QVariant::fromValue<qint64>(num));
    q.setParam(u"k"_s, kind);
    q.open();
    TicketRow row;
    // With no matching row the defaults stay and `found` is false; with several, the first is
    // taken.
    if (q.recordCount() > 0) {
        q.first();
        row.found = true;
        row.holder = q.fieldByName(u"Tickercode"_s).toString();
        row.custcode = q.fieldByName(u"custcode"_s).toString();
        row.serialid = q.fieldByName(u"serialid"_s).toInt();
        // Kept as a QVariant so that a test can tell a null from a value; the other columns are
        // converted, which turns a null into 0 or an empty string.
        row.act = q.fieldByName(u"act"_s);
        row.waysold = q.fieldByName(u"waysold"_s).toInt();
    }
    return row;
}

QStringList tableDump(TConnection *connection, const QStringList &queries)
{
    QStringList lines;
    TDataSet q(connection);
    for (const QString &sql : queries) {
        q.setSQL(sql);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            QStringList fields;
            // Values are compared as text, so a null field looks the same as an empty one.
            for (int i = 0; i < q.fieldCount(); ++i)
                fields << q.field(i).toString();
            lines << fields.join(u'|');
        }
        q.close();
    }
    return lines;
}

QStringList stockDump(TConnection *connection, bool withHistory)
{
    // The fixed order makes two dumps comparable line by line; without it the database could
    // return unchanged rows in another order.
    QStringList tables{u"select * from Tickserialdb order by artid"_s,
                       u"select * from Ticketdb order by Tkind, Ticknum"_s};
    if (withHistory)
        tables << u"select * from Tickhistorydb order by histid"_s;
    return tableDump(connection, tables);
}

bool transactionOpen(TConnection *connection)
{
    // Runs on the underlying database handle, so the probe does not pass through the connection's
    // own statement handling.
    QSqlQuery q(connection->database());
    if (connection->dialect().backend() == Backend::Postgres) {
        // The stock's write lock is only ever held inside a transaction.
        q.exec(
            u"select count(*) from pg_locks where pid = pg_backend_pid() and locktype = 'relation' "
            u"and mode = 'ShareRowExclusiveLock'"_s);
        // A transaction that has not taken this lock is reported as not open, and so is a query
        // that fails.
        return q.next() && q.value(0).toInt() > 0;
    }
    // SQLite refuses a BEGIN inside a transaction.
    if (!q.exec(u"BEGIN"_s))
        return true;
    // The BEGIN succeeded, so the probe itself has just opened a transaction and must end it
    // before returning, or the next caller would find one open.
    q.exec(u"ROLLBACK"_s);
    return false;
}

bool Station::create(const QString &backend)
{
    // Comes first because everything below needs the connection; on failure the session and the
    // recorder are left as they were.
    if (!db.create(backend, dbtest::TestDatabase::Schema))
        return false;
    cur.companycode = u"CO"_s;
    cur.useradmin = true;
    cur.userid = 7;
    // Counts messages shown while a transaction is open; VERIFY_SOUND requires the count to be 0.
    // This callback and those of the sink hold `this`, so the Station must stay at its address
    // once created.
    prompt.onMessage = [this](const ScriptedPrompt::Message &) {
        if (transactionOpen(db.connection()))
            ++messagesInTransaction;
    };
    // The sink draws nothing: it notes each maximum, each position in order and the number of
    // times the bar was hidden. progressLast stays -1 until a first position arrives.
    ProgressSink sink;
    sink.show = [this](int maximum) { progressShown << maximum; };
    sink.position = [this](int position) {
        progressLast = position;
        progressPositions << position;
    };
    sink.hide = [this]() { ++progressHidden; };
    // Made last, when the connection, the session and the sink's callbacks are ready. As a member
    // declared after `db` and `prompt`, the recorder is also destroyed before them.
    recorder = std::make_unique<MovementRecorder>(db.connection(), cur, prompt, sink);
    return true;
}

} // namespace stocktest
