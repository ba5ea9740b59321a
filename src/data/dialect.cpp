#include "data/dialect.h"

#include "data/collation.h"

#include <QList>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A statement cut into the parts the rewriting may touch (code) and those it must leave as
// they are: string literals, quoted identifiers and comments.
struct Piece
{
    bool code;
    QString text;
};

QList<Piece> split(const QString &sql)
{
    QList<Piece> pieces;
    QString code;
    auto flushCode = [&] {
        if (!code.isEmpty())
            pieces.append({true, code});
        code.clear();
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        qsizetype end = -1;
        if (c == u'\'' || c == u'"' || c == u'[') {
            // A doubled closing quote inside stands for the quote itself.
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    if (j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            end = j < n ? j + 1 : n;
        } else if (c == u'-' && next == u'-') {
            const qsizetype j = sql.indexOf(u'\n', i);
            end = j < 0 ? n : j;
        } else if (c == u'/' && next == u'*') {
            const qsizetype j = sql.indexOf(u"*/"_s, i + 2);
            end = j < 0 ? n : j + 2;
        }
        if (end < 0) {
            code.append(c);
            ++i;
            continue;
        }
        flushCode();
        pieces.append({false, sql.mid(i, end - i)});
        i = end;
    }
    flushCode();
    return pieces;
}

QRegularExpression ci(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

} // namespace

Dialect::Dialect(Backend backend) : m_backend(backend) {}

QString Dialect::translate(const QString &sql) const
{
    if (m_backend == Backend::SqlServer)
        return sql;

    static const QRegularExpression createTemp = ci(u"\\b(create)(\\s+table\\s+)(?=#)"_s);
    static const QRegularExpression hashName(u"#([A-Za-z_][A-Za-z0-9_]*)"_s);
    static const QRegularExpression getdate = ci(u"\\bgetdate\\s*\\(\\s*\\)"_s);
    static const QRegularExpression like = ci(u"\\blike\\b"_s);
    static const QRegularExpression isnull = ci(u"\\bisnull(\\s*\\()"_s);
    static const QRegularExpression len = ci(u"\\blen(\\s*\\()"_s);
    static const QRegularExpression asBit = ci(u"\\bas(\\s+)bit\\b"_s);
    static const QRegularExpression nationalPrefix(u"(^|[^A-Za-z0-9_])[Nn]$"_s);

    QList<Piece> pieces = split(sql);
    QString out;
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        Piece &piece = pieces[p];
        if (!piece.code) {
            out += piece.text;
            continue;
        }
        QString s = piece.text;
        s.replace(createTemp, u"\\1 temp\\2"_s);
        // Replaced back to front so the offsets of earlier matches stay valid.
        QList<QRegularExpressionMatch> names;
        for (auto it = hashName.globalMatch(s); it.hasNext();)
            names.prepend(it.next());
        for (const QRegularExpressionMatch &m : names)
            s.replace(m.capturedStart(), m.capturedLength(), tempTableName(m.captured(0)));
        s.replace(isnull, u"coalesce\\1"_s);
        s.replace(len, u"length\\1"_s);
        if (m_backend == Backend::Sqlite) {
            // A local date-time text that QDateTime reads back ("yyyy-MM-dd HH:mm:ss").
            s.replace(getdate, u"datetime('now', 'localtime')"_s);
            s.replace(asBit, u"as\\1integer"_s);
            // SQLite has no national string literals; N'text' is plain 'text' there.
            if (p + 1 < pieces.size() && pieces[p + 1].text.startsWith(u'\''))
                s.replace(nationalPrefix, u"\\1"_s);
        } else {
            s.replace(getdate, u"localtimestamp(0)"_s);
            s.replace(asBit, u"as\\1smallint"_s);
            // SQL Server compares text without regard to case; PostgreSQL's LIKE does not.
            s.replace(like, u"ilike"_s);
        }
        out += s;
    }
    return out;
}

QString Dialect::tempTableName(const QString &hashName) const
{
    if (m_backend == Backend::SqlServer)
        return hashName;
    // Quoted, so the "#" stays part of the name and can never meet a permanent table;
    // lower case, so every spelling of the name in the statements meets the same table.
    QString name = hashName.startsWith(u'#') ? hashName : u"#"_s + hashName;
    return u"\""_s + name.toLower() + u"\""_s;
}

QStringList Dialect::beginReadSnapshotStatements() const
{
    switch (m_backend) {
    case Backend::Sqlite:
        return {u"BEGIN"_s};
    case Backend::Postgres:
        return {u"START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"_s};
    case Backend::SqlServer:
        break;
    }
    return {};
}

QString Dialect::exportSnapshotStatement() const
{
    return m_backend == Backend::Postgres ? u"select pg_export_snapshot()"_s : QString();
}

QStringList Dialect::joinSnapshotStatements(const QString &snapshot) const
{
    if (m_backend != Backend::Postgres)
        return {};
    return {u"START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"_s,
            u"SET TRANSACTION SNAPSHOT '"_s + snapshot + u"'"_s};
}

QStringList Dialect::wholeTableReadStatements() const
{
    // The planner prices handing rows between parallel workers above reading them alone,
    // which holds for small results; a pass over every ticket gains by its workers.
    if (m_backend == Backend::Postgres)
        return {u"SET LOCAL parallel_setup_cost = 0"_s, u"SET LOCAL parallel_tuple_cost = 0"_s,
                u"SET LOCAL jit = off"_s};
    return {};
}

QStringList Dialect::uncompiledStatements() const
{
    if (m_backend == Backend::Postgres)
        return {u"SET LOCAL jit = off"_s};
    return {};
}

QStringList Dialect::beginWriteTransactionStatements(int waitMs) const
{
    switch (m_backend) {
    case Backend::Sqlite:
        // A plain BEGIN would take the write lock only at the first write and could then fail
        // at once with "database is locked"; IMMEDIATE waits for it up front (busy time-out).
        if (waitMs > 0)
            return {u"PRAGMA busy_timeout = %1"_s.arg(waitMs), u"BEGIN IMMEDIATE"_s};
        return {u"BEGIN IMMEDIATE"_s};
    case Backend::Postgres:
        // Serialises the stations that record movements; readers are not blocked.
        if (waitMs > 0)
            return {u"BEGIN"_s, u"SET LOCAL lock_timeout = %1"_s.arg(waitMs),
                    u"LOCK TABLE Tickserialdb IN SHARE ROW EXCLUSIVE MODE"_s};
        return {u"BEGIN"_s, u"LOCK TABLE Tickserialdb IN SHARE ROW EXCLUSIVE MODE"_s};
    case Backend::SqlServer:
        // sp_getapplock reports a refused lock by a negative result, read back by the caller.
        return {u"BEGIN TRANSACTION"_s,
                u"SET NOCOUNT ON; DECLARE @lock int; "
                "EXEC @lock = sp_getapplock @Resource = N'Quillon.Tickserialdb', "
                "@LockMode = N'Exclusive', @LockOwner = N'Transaction', @LockTimeout = %1; "
                "SELECT @lock"_s.arg(waitMs > 0 ? waitMs : 60000)};
    }
    return {};
}

QStringList Dialect::afterWriteLockStatements(int waitMs) const
{
    if (waitMs <= 0)
        return {};
    if (m_backend == Backend::Postgres)
        return {u"SET LOCAL lock_timeout = DEFAULT"_s};
    return {};
}

bool Dialect::lockStillHeld(const QString &databaseText, const QString &nativeCode) const
{
    switch (m_backend) {
    case Backend::Sqlite:
        // SQLITE_BUSY, and its extended codes (the low byte is the primary code).
        return (nativeCode.toInt() & 0xff) == 5 ||
               databaseText.contains(u"database is locked"_s, Qt::CaseInsensitive);
    case Backend::Postgres:
        return nativeCode == u"55P03"_s ||
               databaseText.contains(u"lock timeout"_s, Qt::CaseInsensitive);
    case Backend::SqlServer:
        return false; // a refused application lock answers -1, read by the caller
    }
    return false;
}

QString Dialect::commitTransaction() const
{
    return m_backend == Backend::SqlServer ? u"COMMIT TRANSACTION"_s : u"COMMIT"_s;
}

QString Dialect::rollbackTransaction() const
{
    return m_backend == Backend::SqlServer ? u"IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"_s
                                           : u"ROLLBACK"_s;
}

QString Dialect::snapshotAvailableQuery() const
{
    if (m_backend == Backend::SqlServer)
        return u"select snapshot_isolation_state from sys.databases where name = db_name()"_s;
    return {};
}

QStringList Dialect::beginSnapshotStatements() const
{
    switch (m_backend) {
    case Backend::Sqlite:
        // Deferred: the snapshot is taken by the first read and kept to the end.
        return {u"BEGIN"_s};
    case Backend::Postgres:
        return {u"BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"_s};
    case Backend::SqlServer:
        return {u"SET TRANSACTION ISOLATION LEVEL SNAPSHOT"_s, u"BEGIN TRANSACTION"_s};
    }
    return {};
}

QStringList Dialect::endSnapshotStatements() const
{
    switch (m_backend) {
    case Backend::Sqlite:
    case Backend::Postgres:
        return {u"COMMIT"_s};
    case Backend::SqlServer:
        // The isolation level stays with the session: the connection's own comes back.
        return {u"IF @@TRANCOUNT > 0 COMMIT TRANSACTION"_s,
                u"SET TRANSACTION ISOLATION LEVEL READ COMMITTED"_s};
    }
    return {};
}

QString Dialect::declareCursor(const QString &name, const QString &select) const
{
    if (m_backend != Backend::Postgres)
        return {};
    return u"DECLARE "_s + name + u" NO SCROLL CURSOR FOR "_s + select;
}

QString Dialect::fetchCursor(const QString &name, int rows) const
{
    return u"FETCH FORWARD %1 FROM %2"_s.arg(rows).arg(name);
}

QString Dialect::closeCursor(const QString &name) const
{
    return u"CLOSE "_s + name;
}

QString Dialect::driverName() const
{
    switch (m_backend) {
    case Backend::Sqlite:
        return u"QSQLITE"_s;
    case Backend::Postgres:
        return u"QPSQL"_s;
    case Backend::SqlServer:
        return u"QODBC"_s;
    }
    return {};
}

QString Dialect::orderTerm(const QString &expression, bool descending) const
{
    return descending ? expression + u" desc"_s : expression;
}

bool Dialect::nullsSortFirst() const
{
    return m_backend != Backend::Postgres;
}

QString Dialect::limitClause(int rows, qint64 offset) const
{
    if (m_backend == Backend::SqlServer)
        return u" offset %1 rows fetch next %2 rows only"_s.arg(offset).arg(rows);
    if (offset > 0)
        return u" limit %1 offset %2"_s.arg(rows).arg(offset);
    return u" limit %1"_s.arg(rows);
}

QString Dialect::deleteOneRow(const QString &table, const QString &condition) const
{
    switch (m_backend) {
    case Backend::SqlServer:
        return u"delete top (1) from "_s + table + u" where "_s + condition;
    case Backend::Postgres:
        // The row is locked as it is chosen: another station's change of it meanwhile (a sale,
        // a delete) is waited for, and the row is then chosen again by the condition.
        return u"delete from "_s + table + u" where ctid = (select ctid from "_s + table +
               u" where "_s + condition + u" limit 1 for update)"_s;
    case Backend::Sqlite:
        break;
    }
    return u"delete from "_s + table + u" where rowid = (select rowid from "_s + table +
           u" where "_s + condition + u" limit 1)"_s;
}

QString Dialect::uniqueKeyColumns(const QString &table) const
{
    switch (m_backend) {
    case Backend::Postgres:
        // The index's own columns are its key's, then any included ones.
        return u"select c.relname, a.attname from pg_index i join pg_class c on c.oid = "
               u"i.indexrelid join pg_attribute a on a.attrelid = i.indexrelid where i.indrelid = "
               u"to_regclass('"_s +
               table.toLower() + u"') and i.indisunique and a.attnum <= i.indnkeyatts"_s;
    case Backend::SqlServer:
        return u"select i.name, c.name from sys.indexes i join sys.index_columns ic on "
               u"ic.object_id = i.object_id and ic.index_id = i.index_id and "
               u"ic.is_included_column = 0 join sys.columns c on c.object_id = ic.object_id and "
               u"c.column_id = ic.column_id where i.object_id = OBJECT_ID(N'"_s +
               table + u"') and i.is_unique = 1"_s;
    case Backend::Sqlite:
        break;
    }
    return u"select l.name, c.name from pragma_index_list('"_s + table +
           u"') l join pragma_index_info(l.name) c where l.\"unique\" = 1"_s;
}

QString Dialect::textOf(const QString &expression) const
{
    if (m_backend == Backend::SqlServer)
        return u"cast("_s + expression + u" as varchar(40))"_s;
    return u"cast("_s + expression + u" as text)"_s;
}

namespace {

QString escapedForLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

QString Dialect::prefixPattern(const QString &text)
{
    return escapedForLike(text) + u'%';
}

QString Dialect::containsPattern(const QString &text)
{
    return u'%' + escapedForLike(text) + u'%';
}

QString Dialect::likeEscape()
{
    return u" escape '\\'"_s;
}

QString Dialect::distinctValues(const QString &table, const QString &column) const
{
    if (m_backend == Backend::SqlServer)
        return u"select distinct %2 from %1 where %2 is not null order by %2"_s.arg(table, column);
    // From the smallest value, each next one is the smallest above it: a seek per value.
    return u"with recursive v(x) as (select min(%2) from %1 union all "
           "select (select min(%2) from %1 where %2>v.x) from v where v.x is not null) "
           "select x from v where x is not null order by x"_s.arg(table, column);
}

QStringList Dialect::placeholders(const QString &sql)
{
    static const QRegularExpression placeholder(u"(?<![:A-Za-z0-9_]):([A-Za-z_][A-Za-z0-9_]*)"_s);
    QStringList names;
    for (const Piece &piece : split(sql)) {
        if (!piece.code)
            continue;
        for (auto it = placeholder.globalMatch(piece.text); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names;
}

Backend Dialect::parseBackend(const QString &text, bool *ok)
{
    const QString t = text.trimmed().toLower();
    if (ok)
        *ok = true;
    if (t.isEmpty() || t == u"sqlite")
        return Backend::Sqlite;
    if (t == u"postgres" || t == u"postgresql")
        return Backend::Postgres;
    if (t == u"sqlserver" || t == u"mssql")
        return Backend::SqlServer;
    if (ok)
        *ok = false;
    return Backend::Sqlite;
}

QString Dialect::backendName(Backend backend)
{
    switch (backend) {
    case Backend::Sqlite:
        return u"sqlite"_s;
    case Backend::Postgres:
        return u"postgres"_s;
    case Backend::SqlServer:
        return u"sqlserver"_s;
    }
    return {};
}

// ----- Movement writes -----

QString Dialect::insertTicketRangeStatement() const
{
    // Every parameter is cast: PostgreSQL would otherwise take those of the select list as
    // text and refuse them for the integer columns.
    static const QString columns =
        u"INSERT INTO Ticketdb (Ticknum,Tkind,Tickercode,custcode,serialid) "_s;
    static const QString values = u"CAST(:Tkind AS varchar(5)),CAST(:Tickercode AS varchar(5)),"
                                  u"CAST(:custcode AS varchar(5)),CAST(:serialid AS integer)"_s;
    switch (m_backend) {
    case Backend::Postgres:
        return columns + u"SELECT n,"_s + values +
               u" FROM generate_series(CAST(:first AS bigint),CAST(:last AS bigint)) AS s(n)"_s;
    case Backend::Sqlite:
        // The next serial is formed only while the last one is not reached.
        return u"WITH RECURSIVE s(n) AS (SELECT CAST(:first AS integer) UNION ALL "
               u"SELECT n+1 FROM s WHERE n<CAST(:last AS integer)) "_s +
               columns + u"SELECT n,"_s + values + u" FROM s"_s;
    case Backend::SqlServer:
        return u"WITH s(n) AS (SELECT CAST(:first AS bigint) UNION ALL "
               u"SELECT n+1 FROM s WHERE n<CAST(:last AS bigint)) "_s +
               columns + u"SELECT n,"_s + QString(values).replace(u"varchar"_s, u"nvarchar"_s) +
               u" FROM s OPTION (MAXRECURSION 0)"_s;
    }
    return {};
}

int Dialect::ticketInsertBatchSize() const
{
    // Small enough that the progress bar moves during a 500-ticket entry, large enough that
    // the round trips do not count.
    return 100;
}

QString Dialect::rangeSpanExpression() const
{
    // SQL Server indexes a computed column; the others index the expression itself.
    return m_backend == Backend::SqlServer ? u"Tickspan"_s : u"(Ticklnum-Tickfnum)"_s;
}
// ---- Order of names -------------------------------------------------------------------------

QString Dialect::nameCollation() const
{
    switch (m_backend) {
    case Backend::Sqlite:
        return u" collate "_s + QString::fromUtf16(kSqliteNameCollation);
    case Backend::Postgres:
        // Imported from ICU by initdb; a database made with the C locale sorts by code point.
        return u" collate \"fa-x-icu\""_s;
    case Backend::SqlServer:
        return u" collate Persian_100_CI_AI"_s;
    }
    return {};
}

// ----- E-ticket allocation -----

QString Dialect::eticketNumbersInsert() const
{
    // Every value is cast: a prepared statement leaves a parameter in a select list untyped.
    switch (m_backend) {
    case Backend::Sqlite:
        return u"with recursive n(x) as (select cast(:fnum as integer) union all "
               "select x+1 from n where x<cast(:lnum as integer)) "
               "insert into Eticketdb(Ticknum,custcode,agency) "
               "select x,cast(:custcode as text),cast(:agency as integer) from n"_s;
    case Backend::Postgres:
        return u"insert into Eticketdb(Ticknum,custcode,agency) "
               "select g,cast(:custcode as varchar(5)),cast(:agency as smallint) "
               "from generate_series(cast(:fnum as integer),cast(:lnum as integer)) as g"_s;
    case Backend::SqlServer:
        return u"with n(x) as (select cast(:fnum as int) union all "
               "select x+1 from n where x<cast(:lnum as int)) "
               "insert into Eticketdb(Ticknum,custcode,agency) "
               "select x,cast(:custcode as nvarchar(5)),cast(:agency as bit) from n "
               "option (maxrecursion 0)"_s;
    }
    return {};
}
