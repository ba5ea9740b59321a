// The check of the statements as SQL Server would receive them: each backend's own pieces of a
// statement become the SQL Server dialect's, every statement a test runs is recorded, and the
// T-SQL grammar step (tools/tsqlcheck) refuses a statement SQL Server would refuse.
#include "data/dataset.h"
#include "data/dialect.h"
#include "data/pageddataset.h"
#include "support/dbfixture.h"
#include "support/sqlserverstatements.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// What one run of the checker gave back. The exit codes the tests expect are 0 and 1; negative
// codes are set here and do not come from the tool.
struct CheckRun
{
    // The value every early return of runCheck leaves in place, so a check that was not started
    // cannot pass for an exit code of 0.
    int code = -1;
    QString out;
};

// Runs tools/tsqlcheck on recorded statements; code -1 when node is missing.
CheckRun runCheck(const QStringList &statements, const QStringList &extra = {})
{
    const QString tool = QStringLiteral(QUILLON_TSQLCHECK_DIR);
    CheckRun run;
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    if (node.isEmpty())
        return run;
    QTemporaryDir dir;
    QFile file(dir.filePath(u"planted.jsonl"_s));
    if (!file.open(QIODevice::WriteOnly))
        return run;
    // One compact JSON array per line, holding the statement as its only element: select 1 is
    // written as ["select 1"]. JSON escapes a line break inside a statement, so a statement stays
    // on one line.
    for (const QString &s : statements)
        file.write(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact) + '\n');
    // Closed before the process starts, because buffered text may not be on disk yet and node
    // opens the file by its name.
    file.close();
    QProcess p;
    // The extra arguments go before the file name, so an option and its value, such as --schema
    // and a path, stay together and the statements come last.
    p.start(node, QStringList{tool + u"/check.js"_s} << extra << file.fileName());
    p.waitForFinished(60000);
    // The exit code means nothing after a crash, so a crash becomes -2, which matches neither the
    // 0 nor the 1 a test asks for.
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Both streams are joined, so a test finds the text it looks for in either one, and a failed
    // test prints everything the tool said.
    run.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return run;
}

// A macro and not a function, because QFAIL returns from the function it stands in: here it has to
// end the test itself. The loop that runs once makes it a single statement.
#define REQUIRE_CHECKER(run)                                                                       \
    do {                                                                                           \
        if ((run).code == -1)                                                                      \
            QFAIL("node is missing: tools/install-deps.sh installs nodejs");                       \
    } while (false)

} // namespace

class TestTsqlCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This process records into a folder of its own, read by recordsWhatTheListsRun.
        QVERIFY(m_recorded.isValid());
        qputenv("QUILLON_SQLSERVER_STATEMENTS", m_recorded.path().toUtf8());
        sqlserverstatements::recordFromEnvironment();
    }
    void piecesBecomeSqlServers_data();
    void piecesBecomeSqlServers();
    void plantedStatementsFail_data();
    void plantedStatementsFail();
    void soundStatementsPass();
    void recordsWhatTheListsRun_data() { dbtest::addBackendColumn(); }
    void recordsWhatTheListsRun();

private:
    // A member, so the folder outlives the single tests and is removed with the test object.
    QTemporaryDir m_recorded;
};

// Both columns are built from the same arguments, one by the backend's dialect and one by SQL
// Server's, so a change to a dialect's wording moves the expected text along with it.
void TestTsqlCheck::piecesBecomeSqlServers_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("sqlServer");
    const Dialect server(Backend::SqlServer);
    for (Backend b : {Backend::Sqlite, Backend::Postgres}) {
        const Dialect d(b);
        // Kept in a variable because addRow takes a plain char pointer, which must stay valid for
        // each row of this pass.
        const QByteArray name = Dialect::backendName(b).toLatin1();
        QTest::addRow("%s: first page", name.constData())
            << int(b) << u"select a from t order by a"_s + d.limitClause(40)
            << u"select a from t order by a"_s + server.limitClause(40);
        QTest::addRow("%s: later page", name.constData())
            << int(b) << u"select a from t order by a"_s + d.limitClause(40, 80)
            << u"select a from t order by a"_s + server.limitClause(40, 80);
        QTest::addRow("%s: names in order", name.constData())
            << int(b) << u"select custname from custdb order by custname"_s + d.nameCollation()
            << u"select custname from custdb order by custname"_s + server.nameCollation();
        QTest::addRow("%s: serial as text", name.constData())
            << int(b) << u"select a from t where "_s + d.textOf(u"Ticknum"_s) + u" like :p"_s
            << u"select a from t where "_s + server.textOf(u"Ticknum"_s) + u" like :p"_s;
        QTest::addRow("%s: ticket insert", name.constData())
            << int(b) << d.insertTicketRangeStatement() << server.insertTicketRangeStatement();
        QTest::addRow("%s: voucher insert", name.constData())
            << int(b) << d.eticketNumbersInsert() << server.eticketNumbersInsert();
        QTest::addRow("%s: distinct values", name.constData())
            << int(b) << d.distinctValues(u"Ticketdb"_s, u"Tkind"_s)
            << server.distinctValues(u"Ticketdb"_s, u"Tkind"_s);
        // Holds no dialect piece and is already T-SQL, so the same text is expected back: the
        // translation may not touch what it does not know.
        QTest::addRow("%s: the program's own text", name.constData())
            << int(b) << u"select isnull(refer,'') from Tickserialdb where artid=:id"_s
            << u"select isnull(refer,'') from Tickserialdb where artid=:id"_s;
    }
    // A list read whole through PostgreSQL's cursor: SQL Server reads the statement itself (by
    // key), and nothing is fetched from a cursor.
    const Dialect pg(Backend::Postgres);
    const QString select = u"select a from t where b=1 order by a"_s;
    QTest::addRow("postgres: a cursor declared")
        << int(Backend::Postgres) << pg.declareCursor(u"quillon_whole_3"_s, select) << select;
    // A fetch has no counterpart, so nothing is expected. QString compares null and empty as
    // equal, so either answer passes.
    QTest::addRow("postgres: a cursor fetched")
        << int(Backend::Postgres) << pg.fetchCursor(u"quillon_whole_3"_s, 20000) << QString();
}

void TestTsqlCheck::piecesBecomeSqlServers()
{
    QFETCH(int, backend);
    QFETCH(QString, statement);
    QFETCH(QString, sqlServer);
    // The backend travels as an int in the test table and is cast back to the enum here.
    QCOMPARE(sqlserverstatements::forSqlServer(Dialect(Backend(backend)), statement), sqlServer);
}

void TestTsqlCheck::plantedStatementsFail_data()
{
    QTest::addColumn<QString>("statement");
    // Text the checker has to print, matched with its case. The statements write limit and length
    // in small letters, so LIMIT or LENGTH cannot come from a mere echo of the statement.
    QTest::addColumn<QString>("why");
    // LIMIT as the SQL Server dialect would send it, had its page clause been the others'.
    QTest::newRow("LIMIT")
        << u"select Ticknum,Tkind from Ticketdb where custcode=:code order by Ticknum,Tkind "
           "limit 40"_s
        << u"LIMIT"_s;
    QTest::newRow("LIMIT OFFSET")
        << u"select artid from Tickserialdb order by artid limit 40 offset 80"_s << u"LIMIT"_s;
    // The outer select is sound; only the nested one is wrong, so the check has to reach into
    // subqueries.
    QTest::newRow("LIMIT in a subquery")
        << u"select * from custdb where custcode in (select custcode from Ticketdb limit 1)"_s
        << u"LIMIT"_s;
    QTest::newRow("another backend's function")
        << u"select length(custname) from custdb"_s << u"LENGTH"_s;
    QTest::newRow("PostgreSQL's cast") << u"select Ticknum::text from Ticketdb"_s << u"::"_s;
    QTest::newRow("no statement at all")
        << u"selec custcode form custdb"_s << u"unknown first word"_s;
}

void TestTsqlCheck::plantedStatementsFail()
{
    QFETCH(QString, statement);
    QFETCH(QString, why);
    // Beside a sound statement, which alone passes.
    const CheckRun run =
        runCheck({u"select custcode from custdb where custcode=:code"_s, statement});
    REQUIRE_CHECKER(run);
    // Exactly 1, the tool's refusal; a crash would give -2 and must not count as one.
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.contains(why), qPrintable(run.out));
    // The counts show that the sound statement was accepted and only the planted one refused. Had
    // both been refused, the first number would be 0.
    QVERIFY2(run.out.contains(u"1 parse as T-SQL, 1 do not"_s), qPrintable(run.out));
}

void TestTsqlCheck::soundStatementsPass()
{
    // The SQL Server dialect's own pieces and statements, and the schema script.
    const Dialect server(Backend::SqlServer);
    // The dialect's whole statements come first; the lines below add its clauses set into queries,
    // a temporary table and a plain function call.
    QStringList statements = sqlserverstatements::dialectStatements();
    statements << u"select artid from Tickserialdb order by artid"_s + server.limitClause(40, 80)
               << u"select custname from custdb where custname like :n escape '\\' order by "
                  "custname"_s +
                      server.nameCollation()
               << server.distinctValues(u"Ticketdb"_s, u"Tkind"_s)
               << u"create table #Ticketdb (Ticknum bigint, Tkind nvarchar(5))"_s
               << u"select getdate()"_s;
    const CheckRun run = runCheck(
        statements, {u"--schema"_s, QStringLiteral(QUILLON_SCHEMA_DIR) + u"/sqlserver.sql"_s});
    REQUIRE_CHECKER(run);
    QVERIFY2(run.code == 0, qPrintable(run.out));
    // The comma and space belong to the match: ", 10 do not" contains "0 do not" but not ", 0 do
    // not". It also fails when the tool printed no summary.
    QVERIFY2(run.out.contains(u", 0 do not"_s), qPrintable(run.out));
}

void TestTsqlCheck::recordsWhatTheListsRun()
{
    QFETCH(QString, backend);
    const QDir folder(m_recorded.path());
    dbtest::TestDatabase db;
    QUILLON_CREATE_TEST_DB(db, backend, dbtest::TestDatabase::Schema);
    // A page of a paged list: on every backend recorded with SQL Server's page clause.
    QVERIFY_SQL(
        TCommand(db.connection())
            .execute(u"insert into custdb(custcode,custname,custkind) values('A1','a',0)"_s));
    TPagedDataSet list(db.connection());
    list.setSource({{u"custcode"_s, {}}, {u"custname"_s, {}}}, u"custdb"_s);
    list.setOrder({TOrderKey(u"custcode"_s)});
    QVERIFY_SQL(list.open());
    QVERIFY_SQL(list.first());
    QVERIFY_SQL(QCOMPARE(list.fieldByName(u"custcode"_s).toString(), u"A1"_s));
    QStringList recorded;
    for (const QString &name : folder.entryList({u"*.jsonl"_s})) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads back the format runCheck writes, the statement being element 0 of each line's
        // array. The newline that ends a file leaves an empty last piece, which is skipped.
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                recorded << QJsonDocument::fromJson(line).array().at(0).toString();
    }
    // The commit is looked for in SQL Server's wording, whichever backend ran.
    QVERIFY(recorded.contains(Dialect(Backend::SqlServer).commitTransaction()));
    // One and the same statement must name custdb and carry the page clause; two statements with
    // one half each do not count. On failure the recorded statements on custdb are printed.
    QVERIFY2(std::any_of(recorded.cbegin(), recorded.cend(),
                         [](const QString &s) {
                             return s.contains(u"from custdb"_s) && s.contains(u"fetch next"_s);
                         }),
             qPrintable(recorded.filter(u"custdb"_s).join(u'\n')));
    // Covers everything recorded, not just the list's page. The spaces around the word keep names
    // that merely contain it from matching.
    QVERIFY(std::none_of(recorded.cbegin(), recorded.cend(), [](const QString &s) {
        return s.contains(u" limit "_s, Qt::CaseInsensitive);
    }));
}

// A QCoreApplication is enough here: the test starts processes and opens databases but shows no
// window.
QTEST_GUILESS_MAIN(TestTsqlCheck)
#include "tst_tsqlcheck.moc"
