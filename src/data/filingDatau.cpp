/*
 * Answers small questions from the database: whether a user may do something, which name belongs
 * to a code, what time the server has. Each look-up goes through openQuery on the dataset passed
 * in, or on the shared DataMod->query, and replaces whatever that dataset had open. Name and clock
 * look-ups close the dataset once the value is copied out, while the rights check leaves it open.
 * The forms without a dataset only forward, so DataMod must exist before they are called.
 */
#include "data/filingDatau.h"

#include "base/datau.h"
#include "base/datetoolsu.h"
#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/dberror.h"

#include <QDateTime>
#include <QMetaType>

using namespace Qt::StringLiterals;

namespace {

// Reads a dataset afresh with this statement.
TDataSet *openQuery(const QString &sql, const QVariantMap &params, TDataSet *query)
{
    query->close();
    query->setSQL(sql);
    query->clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->setParam(it.key(), it.value());
    query->open();
    return query;
}

// The first text field of the first row, or empty text when there is no row.
QString firstText(TDataSet *query)
{
    QString text;
    if (query->recordCount() > 0) {
        query->first();
        const QVariant value = query->field(0);
        if (!value.isNull())
            text = value.toString();
    }
    query->close();
    return text;
}

QDateTime serverDateTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    // Some drivers hand the server's clock over as text ("2024-03-20 10:15:00.123").
    const QString text = value.toString().trimmed();
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        if (date.isValid())
            parsed = date.startOfDay();
    }
    return parsed;
}

} // namespace

bool rightFlagValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return false;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // Text flags pass through the same steps: "1" stops here as true, "0.5" fails here and is true
    // as a real number, and "yes" fails every step and is false.
    if (ok)
        return number != 0;
    const double real = value.toDouble(&ok);
    if (ok)
        return real != 0.0;
    const QString text = value.toString().trimmed();
    return text.compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

bool trueuser(const QString &act, int fieldindex)
{
    return hasRight(*DataMod->query, cur, act, fieldindex);
}

bool hasRight(TDataSet &query, const current &session, const QString &act, int fieldindex)
{
    // This answer comes before the query is touched, so for an administrator the dataset holds no
    // userrolsdb row to read afterwards.
    if (session.useradmin)
        return true;
    openQuery(u"select *from userrolsdb where (userid=:userid)and(curact=:curact)"_s,
              {{u"userid"_s, session.userid}, {u"curact"_s, act}}, &query);
    if (query.recordCount() <= 0)
        return false;
    query.first();
    // A position past the row's columns names no right.
    if (fieldindex < 0 || fieldindex >= query.fieldCount())
        return false;
    return rightFlagValue(query.field(fieldindex));
}

QString usercodename(const QString &code)
{
    return usercodename(*DataMod->query, code);
}

QString usercodename(TDataSet &query, const QString &code)
{
    if (code.isEmpty())
        return {};
    // The id column is numeric: a code that is no number names no user, and asking the server
    // would only fail on the conversion.
    bool isNumber = false;
    // Text such as "12a", or a number too large for an int, also fails here and gives an empty
    // name.
    code.trimmed().toInt(&isNumber);
    if (!isNumber)
        return {};
    return firstText(openQuery(u"select name from userdb where userid=:userid"_s,
                               {{u"userid"_s, code}}, &query));
}

QString custcodename(const QString &code)
{
    return custcodename(*DataMod->query, code);
}

QString custcodename(TDataSet &query, const QString &code)
{
    if (code.isEmpty())
        return {};
    // Unlike a user id, the code is not checked for being a number.
    return firstText(openQuery(u"select custname from custdb where custcode=:custcode"_s,
                               {{u"custcode"_s, code}}, &query));
}

QDateTime serverNow(TDataSet &query)
{
    openQuery(u"select getdate() as dt"_s, {}, &query);
    QDateTime now;
    if (query.recordCount() > 0) {
        query.first();
        now = serverDateTime(query.fieldByName(u"dt"_s));
    }
    // Closed before the check below, so the dataset is not left open when that throws.
    query.close();
    if (!now.isValid())
        throw DbError(QStringList{u"The database server did not report its date."_s});
    return now;
}

QString curdate(TDataSet &query)
{
    return longhdate(serverNow(query));
}

QString curdate()
{
    return curdate(*DataMod->query);
}
