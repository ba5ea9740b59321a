/*
 * Gathers what the program needs at start-up from two places: the [Last] section of Config.ini and
 * the paramdb table. checkHandoff judges whether the start may go on, readLogin fills the session
 * it is given, and setcur fills the global cur through DataMod's query. The two login converters
 * return nothing for a text they cannot read, so readLogin can stop instead of going on with a
 * default.
 */
#include "app/startdoneu.h"

#include "base/datau.h"
#include "base/inifile.h"
#include "data/datamodu.h"
#include "data/dataset.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString configFile(const QString &apppath)
{
    // Plain concatenation: apppath must already end in a separator, as workingFolderPath returns
    // it, or the file name would run into the folder's name.
    return apppath + u"Config.ini"_s;
}

} // namespace

bool setcur(QString &v)
{
    // Any result this query held before is lost, and the new one is still open when the function
    // returns.
    TDataSet *q = DataMod->query;
    q->close();
    q->setSQL(u"select *from paramdb"_s);
    q->clearParams();
    q->open();
    if (q->isEmpty())
        return false;
    q->first();
    cur.companycode = q->fieldByName(u"companycode"_s).toString();
    cur.companyname = q->fieldByName(u"companyname"_s).toString();
    cur.companykind = q->fieldByName(u"companykind"_s).toString();
    v = q->fieldByName(u"appver"_s).toString();
    return true;
}

HandoffRefusal checkHandoff(const QString &apppath, const std::function<bool()> &hostRunning)
{
    const TIniFile ini(configFile(apppath));
    // A missing key reads as an empty text. For "path" that is a mismatch with a non-empty
    // apppath, but for "log" it does not count as logged out.
    const QString log = ini.ReadString(u"Last"_s, u"log"_s, QString());
    const QString path = ini.ReadString(u"Last"_s, u"path"_s, QString());
    // The host writes the folder exactly as this program computes it; anything else (another
    // letter case, no trailing separator) means the hand-off was meant for another installation.
    if (path != apppath)
        return HandoffRefusal::PathMismatch;
    if (log == u"no"_s)
        return HandoffRefusal::LoggedOut;
    // An empty function object counts as a host that is not running; calling it would throw.
    if (!hostRunning || !hostRunning())
        return HandoffRefusal::HostNotRunning;
    return HandoffRefusal::None;
}

std::optional<qint32> handoffInteger(const QString &text)
{
    // toInt also clears ok for a value outside 32 bits, so "2147483648" gives nothing, not a
    // wrapped number.
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<bool> handoffBoolean(const QString &text)
{
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    static const QRegularExpression number(
        u"^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?\\s*$"_s);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value != 0.0;
}

bool readLogin(const QString &apppath, current &session)
{
    const TIniFile ini(configFile(apppath));
    session.server = ini.ReadString(u"Last"_s, u"Server"_s, QString());
    const auto userid = handoffInteger(ini.ReadString(u"Last"_s, u"userID"_s, QString()));
    if (!userid)
        return false;
    session.userid = *userid;
    const auto admin = handoffBoolean(ini.ReadString(u"Last"_s, u"useradmin"_s, QString()));
    if (!admin)
        return false;
    session.useradmin = *admin;
    session.activeuser = ini.ReadString(u"Last"_s, u"Activeuser"_s, QString());
    return true;
}
