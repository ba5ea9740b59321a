/*
 * Turns SQL that ran on one backend into the text SQL Server would get for it, and keeps the
 * distinct results in a file per process. recordFromEnvironment() installs an observer that passes
 * each reported statement through forSqlServer() and hands a non-empty result to the Recorder.
 * forSqlServer() knows no backend's wording itself: it has the running dialect write its text
 * around marker characters, makes a regular expression of that, and asks the SQL Server dialect
 * for the same thing with the captured names. Living Unrecorded objects suspend the recording
 * through a shared counter.
 */
#include "support/sqlserverstatements.h"

#include "data/statementtrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace sqlserverstatements {

namespace {

const Dialect &sqlServer()
{
    static const Dialect dialect(Backend::SqlServer);
    return dialect;
}

// A regular expression matching what a dialect writes for two names: "\x01" of the text
// stands for the first (captured as "a"), "\x02" for the second ("b"), each the same name
// wherever it recurs.
QRegularExpression patternOf(const QString &written)
{
    // Escaping comes first so that parentheses and other special characters in the dialect's text
    // match literally; the groups put in afterwards must stay unescaped.
    QString pattern = QRegularExpression::escape(written);
    for (const auto &[marker, group] :
         {std::pair{u"\x01"_s, u"a"_s}, std::pair{u"\x02"_s, u"b"_s}}) {
        // escape() also puts a backslash before a control character, so the marker has to be
        // looked for in its escaped form.
        const QString escaped = QRegularExpression::escape(marker);
        const qsizetype first = pattern.indexOf(escaped);
        if (first < 0)
            continue;
        // The first occurrence becomes the capturing group and the later ones back-references to
        // it. For "f(\x01, \x01)" the result matches "f(x, x)" but not "f(x, y)".
        pattern.replace(first, escaped.size(), u"(?<"_s + group + u">[A-Za-z_][A-Za-z0-9_.]*)"_s);
        pattern.replace(escaped, u"\\k<"_s + group + u'>');
    }
    // Not anchored, unlike statementOf(), because the text is searched for inside a larger
    // statement.
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// The same for a whole statement a dialect writes for a name ("\x01", captured as "a") and a
// condition of the program's ("\x02", any text, captured as "b").
QRegularExpression statementOf(const QString &written)
{
    QString pattern = QRegularExpression::escape(written);
    const QString name = QRegularExpression::escape(u"\x01"_s);
    const qsizetype first = pattern.indexOf(name);
    if (first >= 0) {
        pattern.replace(first, name.size(), u"(?<a>[A-Za-z_][A-Za-z0-9_.]*)"_s);
        pattern.replace(name, u"\\k<a>"_s);
    }
    // Every "\x02" becomes a group named "b", and a group name may occur once in a pattern, so the
    // written text may hold this marker at most once.
    pattern.replace(QRegularExpression::escape(u"\x02"_s), u"(?<b>.*)"_s);
    return QRegularExpression(u'^' + pattern + u'$',
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

class Recorder
{
public:
    explicit Recorder(const QString &folder)
    {
        QDir().mkpath(folder);
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
        m_file.setFileName(
            QDir(folder).filePath(u"%1-%2.jsonl"_s.arg(program.isEmpty() ? u"test"_s : program)
                                      .arg(QCoreApplication::applicationPid())));
        // Append keeps the lines of an earlier process that had the same program name and process
        // id. If the file cannot be opened, write() returns without doing anything.
        m_file.open(QIODevice::WriteOnly | QIODevice::Append);
        for (const QString &statement : dialectStatements())
            write(statement);
    }

    void write(const QString &statement)
    {
        // The lock covers both the lookup in m_seen and the write, so two threads can neither
        // record one statement twice nor mix their lines.
        const QMutexLocker lock(&m_mutex);
        if (!m_file.isOpen() || m_seen.contains(statement))
            return;
        m_seen.insert(statement);
        // Compact JSON escapes line breaks inside the statement, so a statement of several lines
        // still takes one line of the file, as in ["select 1"].
        m_file.write(QJsonDocument(QJsonArray{statement}).toJson(QJsonDocument::Compact) + '\n');
        // Flushed after each line because the recorder is not destroyed at exit, so no destructor
        // would write out what is still buffered.
        m_file.flush();
    }

private:
    QMutex m_mutex;
    QFile m_file;
    QSet<QString> m_seen;
};

// A count rather than a flag, so that when two Unrecorded objects overlap, recording resumes after
// the last one is gone.
std::atomic<int> unrecorded{0};

} // namespace

Unrecorded::Unrecorded()
{
    ++unrecorded;
}

Unrecorded::~Unrecorded()
{
    --unrecorded;
}

QStringList dialectStatements()
{
    const Dialect &d = sqlServer();
    QStringList statements = d.beginWriteTransactionStatements(0);
    statements << d.beginWriteTransactionStatements(500) << d.afterWriteLockStatements(500)
               << d.commitTransaction() << d.rollbackTransaction() << d.insertTicketRangeStatement()
               << d.eticketNumbersInsert() << d.snapshotAvailableQuery()
               << d.beginSnapshotStatements() << d.endSnapshotStatements();
    // The two calls of beginWriteTransactionStatements() may give some of the same statements; the
    // first of each is kept, in order.
    statements.removeDuplicates();
    return statements;
}

QString forSqlServer(const Dialect &running, const QString &sql)
{
    if (running.backend() == Backend::SqlServer)
        return sql;
    // Whole statements the running dialect wrote.
    if (sql == running.insertTicketRangeStatement())
        return sqlServer().insertTicketRangeStatement();
    if (sql == running.eticketNumbersInsert())
        return sqlServer().eticketNumbersInsert();
    // Whole statements the running dialect made of the program's names and conditions.
    if (const auto m = statementOf(running.deleteOneRow(u"\x01"_s, u"\x02"_s)).match(sql);
        m.hasMatch())
        return sqlServer().translate(
            sqlServer().deleteOneRow(m.captured(u"a"_s), m.captured(u"b"_s)));
    // This text is made with the name marker alone, so group "a" is all there is to carry over.
    if (const auto m = statementOf(running.uniqueKeyColumns(u"\x01"_s)).match(sql); m.hasMatch())
        return sqlServer().uniqueKeyColumns(m.captured(u"a"_s));
    // A list read whole through the running backend's cursor: SQL Server reads the same
    // statement by key instead, and fetches nothing from a cursor.
    const QString declared = running.declareCursor(u"\x01"_s, u"\x02"_s);
    // An empty text means that the running dialect declares no cursors, and then there is no fetch
    // to recognise either.
    if (!declared.isEmpty()) {
        const QString name = u"[A-Za-z_][A-Za-z0-9_]*"_s;
        QString declare = QRegularExpression::escape(declared);
        // The name pattern has no group of its own, which makes the inner statement capture 1.
        // That statement goes through forSqlServer() again, so the pieces inside it are replaced
        // too.
        declare.replace(QRegularExpression::escape(u"\x01"_s), name)
            .replace(QRegularExpression::escape(u"\x02"_s), u"(.*)"_s);
        const QRegularExpression cursor(u"^"_s + declare + u"$"_s,
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
        if (const auto m = cursor.match(sql); m.hasMatch())
            return forSqlServer(running, m.captured(1));
        QString fetch = QRegularExpression::escape(running.fetchCursor(u"\x01"_s, 7));
        // The 7 passed to fetchCursor() is a sample count that becomes "\d+", so a fetch of 500
        // rows matches as well. This relies on the dialect's text having no other 7 that must stay
        // literal.
        fetch.replace(QRegularExpression::escape(u"\x01"_s), name).replace(u"7"_s, u"\\d+"_s);
        if (QRegularExpression(u"^"_s + fetch + u"$"_s, QRegularExpression::CaseInsensitiveOption)
                .match(sql)
                .hasMatch())
            return {};
    }
    QString text = sql;
    const QRegularExpression distinct = patternOf(running.distinctValues(u"\x01"_s, u"\x02"_s));
    // Each search starts again at the beginning of the changed text, so the loop ends only if SQL
    // Server's form does not match the running dialect's pattern.
    for (auto m = distinct.match(text); m.hasMatch(); m = distinct.match(text))
        text.replace(m.capturedStart(), m.capturedLength(),
                     sqlServer().distinctValues(m.captured(u"a"_s), m.captured(u"b"_s)));
    // The pieces it put into a statement of the program.
    text.replace(running.nameCollation(), sqlServer().nameCollation(), Qt::CaseInsensitive);
    // Takes what follows the operand: if textOf() writes "cast(x as text)", this is " as text)".
    // Only this ending is exchanged, so both dialects have to write the same text before the
    // operand.
    const QString runningCast = running.textOf(u"\x01"_s).section(u'\x01', 1);
    const QString serverCast = sqlServer().textOf(u"\x01"_s).section(u'\x01', 1);
    text.replace(runningCast, serverCast, Qt::CaseInsensitive);
    static const QRegularExpression limit(u"\\s+limit\\s+(\\d+)(?:\\s+offset\\s+(\\d+))?"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    // Without an offset, capture 2 is empty and converts to 0: " limit 10 offset 20" gives
    // limitClause(10, 20) and " limit 10" gives limitClause(10, 0). The next search starts one
    // character further on, so a replacement is not matched again at the same place. A limit given
    // as a parameter is left alone, since the pattern wants digits.
    for (auto m = limit.match(text); m.hasMatch(); m = limit.match(text, m.capturedStart() + 1))
        text.replace(m.capturedStart(), m.capturedLength(),
                     sqlServer().limitClause(m.captured(1).toInt(), m.captured(2).toLongLong()));
    return sqlServer().translate(text);
}

void recordFromEnvironment()
{
    static bool started = false;
    if (started)
        return;
    // Set before the variable is read, so a process whose first call finds it unset stays without
    // recording.
    started = true;
    const QString folder = qEnvironmentVariable("QUILLON_SQLSERVER_STATEMENTS");
    if (folder.isEmpty())
        return;
    // Lives as long as the process: statements may run until its last moment.
    static auto *recorder = new Recorder(folder);
    // The counter is read when a statement is reported, so an Unrecorded made after this call
    // still takes effect. An empty translation, such as that of a cursor fetch, is dropped.
    setStatementObserver([](const Dialect &dialect, const QString &sql) {
        if (unrecorded.load() == 0)
            if (const QString statement = forSqlServer(dialect, sql); !statement.isEmpty())
                recorder->write(statement);
    });
}

} // namespace sqlserverstatements
