#pragma once

#include "stock/movements.h"
#include "stock/stockcheck.h"
#include "support/dbfixture.h"
#include "support/scriptedprompt.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TConnection;

namespace stocktest {

// A movement form as the operations window fills it: kind "K1", holder "H1" (names present),
// the count equal to the range's length, the date "1403/01/05". An entry and a delivery take
// the company's code as agency.
MovementForm movementForm(int artkind, qint64 first, qint64 last, const QString &agency = {});

// A step written as the window's user would do it: "E1000-1009" entry, "S1000-1009:AG1"
// sending to AG1, "R1000-1009:AG1" return from AG1, "D1000-1009" delivery to the holder.
// False when the text is not such a step.
bool parseStep(const QString &step, MovementForm &form);

// The form of a movement picked in the operations list, as the window fills it from the stored
// row (its id, kind, range, date, parties); pickedArtid 0 when there is no such movement.
MovementForm pickedForm(TConnection *connection, qint32 artid);

// One ticket row as stored; `found` false when there is none.
struct TicketRow
{
    bool found = false;
    QString holder;
    QString custcode;
    qint32 serialid = 0;
    QVariant act;
    int waysold = 0;
};
TicketRow ticketRow(TConnection *connection, qint64 num,
                    const QString &kind = QStringLiteral("K1"));

// Every row the queries read, a line of text per row, to show that nothing changed.
QStringList tableDump(TConnection *connection, const QStringList &queries);
// Every row of the movement, ticket and (withHistory) history tables as text, to show that
// nothing changed; without the history, to show that a movement undone left the stock as it was.
QStringList stockDump(TConnection *connection, bool withHistory = true);

// Whether a transaction is open on the connection right now (SQLite or PostgreSQL).
bool transactionOpen(TConnection *connection);

// A process of this test binary run again as another station: the environment that leads it
// to the same database, and the settings it reads back from there.
QProcessEnvironment stationEnvironment(const ConnectionSettings &settings);
ConnectionSettings stationSettings();

// One station's recorder on the test database, with a prompt that notes any message shown
// while a transaction is open.
struct Station
{
    dbtest::TestDatabase db;
    ScriptedPrompt prompt;
    std::unique_ptr<MovementRecorder> recorder;
    int messagesInTransaction = 0;
    QList<int> progressShown;
    int progressLast = -1;
    QList<int> progressPositions; // every position the bar was set to, in order
    int progressHidden = 0;

    // A fresh database with the schema; the company "CO", an administrator as user 7.
    bool create(const QString &backend);
    TConnection *connection() const { return db.connection(); }
};

#define CREATE_STATION(station, backend)                                                           \
    do {                                                                                           \
        if ((backend) == QLatin1String("postgres") && !dbtest::postgresConfigured())               \
            QSKIP("PostgreSQL: set QUILLON_TEST_PG_HOST/PORT/USER (tools/pg-test-server.sh)");     \
        if (!(station).create(backend))                                                            \
            QFAIL(qPrintable((station).db.errorText()));                                           \
    } while (false)

#define VERIFY_SOUND(station)                                                                      \
    do {                                                                                           \
        QStringList violations_;                                                                   \
        QVERIFY_SQL(violations_ = stockViolations((station).connection(), cur.companycode));       \
        QVERIFY2(violations_.isEmpty(), qPrintable(violations_.join(u'\n')));                      \
        QCOMPARE((station).messagesInTransaction, 0);                                              \
    } while (false)

} // namespace stocktest
