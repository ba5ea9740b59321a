// Storage that refuses to be written: a read-only SQLite file, and a disk that fills up in the
// middle of a movement.
#include "base/datau.h"
#include "base/errorreport.h"
#include "data/connection.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/transaction.h"
#include "support/stockfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace stocktest;

namespace {

// Root reads and writes every file whatever its mode: while a file is opened, the test takes
// the rights of an ordinary user ("nobody"), as a clerk's station has them.
class OrdinaryUser
{
public:
    OrdinaryUser()
    {
        if (geteuid() == 0)
            m_switched = seteuid(65534) == 0;
    }
    ~OrdinaryUser()
    {
        if (m_switched && seteuid(0) != 0)
            qFatal("cannot take the test's own rights back");
    }
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

private:
    bool m_switched = false;
};

qint64 scalar(TConnection *connection, const QString &sql)
{
    TDataSet q(connection);
    q.setSQL(sql);
    q.open();
    return q.field(0).toLongLong();
}

constexpr QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther | QFileDevice::ReadUser;
constexpr QFileDevice::Permissions traversable = readOnly | QFileDevice::ExeOwner |
                                                 QFileDevice::ExeGroup | QFileDevice::ExeOther |
                                                 QFileDevice::ExeUser;
constexpr QFileDevice::Permissions everyone = traversable | QFileDevice::WriteOwner |
                                              QFileDevice::WriteGroup | QFileDevice::WriteOther |
                                              QFileDevice::WriteUser;

} // namespace

class TestStorageFaults : public QObject
{
    Q_OBJECT

private slots:
    void readOnlyFileIsReadNotWritten_data();
    void readOnlyFileIsReadNotWritten();
    void diskFullRollsBackOnce();
};

void TestStorageFaults::readOnlyFileIsReadNotWritten_data()
{
    QTest::addColumn<bool>("folderWritable");
    // The folder lets SQLite keep its shared-memory file beside the database.
    QTest::newRow("read-only file") << true;
    // A read-only medium: no file can be made beside the database.
    QTest::newRow("read-only file and folder") << false;
}

void TestStorageFaults::readOnlyFileIsReadNotWritten()
{
    QFETCH(bool, folderWritable);
    Station s;
    CREATE_STATION(s, u"sqlite"_s);
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1009)).written));
    const QStringList before = stockDump(s.connection());
    s.connection()->close();

    const QString file = s.db.settings().apppath + s.db.settings().database + u".db"_s;
    QVERIFY(QFile::setPermissions(file, readOnly));
    QVERIFY(QFile::setPermissions(s.db.folder(), folderWritable ? everyone : traversable));
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(s.db.folder(), everyone);
        QFile::setPermissions(file, everyone);
    });

    QList<ErrorReport> shown;
    setErrorReportHandler([&shown](const ErrorReport &report) { shown << report; });
    auto handler = qScopeGuard([] { setErrorReportHandler({}); });
    bool opened = false;
    {
        OrdinaryUser clerk;
        opened = openConnection();
    }
    // It opens, says it is read-only, and reads the stock as it stands.
    QVERIFY2(opened, qPrintable(MainCon->errors().join(u'\n')));
    QVERIFY(MainCon->readOnly());
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().english.join(u' ').contains(u"read-only"_s),
             qPrintable(shown.first().english.join(u' ')));
    QVERIFY_SQL(QCOMPARE(stockDump(MainCon), before));

    // Writes are refused with that message, and nothing is written.
    QVERIFY_EXCEPTION_THROWN(WriteTransaction tx(MainCon), DbError);
    s.prompt.clear();
    const MovementOutcome out = s.recorder->save(movementForm(mkEntry, 2000, 2009));
    QVERIFY(!out.written);
    const QStringList failures = s.prompt.texts(ScriptedPrompt::DatabaseError);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(u"read-only"_s), qPrintable(failures.first()));
    QVERIFY_SQL(QCOMPARE(stockDump(MainCon), before));
}

// SQLite ends the transaction itself when the disk fills up; the movement is refused once,
// with the provider's error and no second, confusing one about the rollback, and the next
// movement works once there is room again. (A full disk cannot be made on the PostgreSQL
// test server; its failed statements leave the transaction for the rollback to end.)
void TestStorageFaults::diskFullRollsBackOnce()
{
    Station s;
    CREATE_STATION(s, u"sqlite"_s);
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1, 10)).written));
    const QStringList before = stockDump(s.connection());
    QSqlQuery q(s.connection()->database());
    QVERIFY(q.exec(u"PRAGMA page_count"_s) && q.next());
    const int pages = q.value(0).toInt();
    q.finish();
    // The file may grow by a few pages only: 500 tickets do not fit.
    QVERIFY(q.exec(u"PRAGMA max_page_count = %1"_s.arg(pages + 3)));
    q.finish();

    QTest::failOnWarning(QRegularExpression(u".*"_s));
    s.prompt.clear();
    QVERIFY(!s.recorder->save(movementForm(mkEntry, 1000, 1499)).written);
    QCOMPARE(s.prompt.texts(ScriptedPrompt::DatabaseError).size(), 1);
    QVERIFY2(s.prompt.texts(ScriptedPrompt::DatabaseError).first().contains(u"full"_s),
             qPrintable(describe(s.prompt)));
    // The provider's words say no file: a line of the program's names it, in Persian too.
    const QStringList errors = s.prompt.messages().constLast().providerErrors;
    const QString file = QDir::toNativeSeparators(s.connection()->settings().sqliteFile());
    QCOMPARE(errors.last(),
             u"The database file \"%1\" could not be written: the disk is full."_s.arg(file));
    QCOMPARE(
        buildErrorReport(errors, QStringLiteral(QUILLON_INSTALL_DIR)).persian.last(),
        u"%1 - فايل پايگاه داده «\u200E%2\u200E» نوشته نشد: فضاي ديسک پر است"_s.arg(errors.size())
            .arg(file));
    QVERIFY(!transactionOpen(s.connection()));
    QVERIFY_SQL(QCOMPARE(stockDump(s.connection()), before));

    QVERIFY(q.exec(u"PRAGMA max_page_count = 1073741823"_s));
    q.finish();
    QVERIFY_SQL(QVERIFY(s.recorder->save(movementForm(mkEntry, 1000, 1499)).written));
    QVERIFY_SQL(QCOMPARE(scalar(s.connection(), u"select count(*) from Ticketdb"_s), 510));
    VERIFY_SOUND(s);
}

QTEST_GUILESS_MAIN(TestStorageFaults)
#include "tst_storagefaults.moc"
