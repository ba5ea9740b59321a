/*
 * Holds the global session record and the small helpers around it: window captions, a search for a
 * running process, key and text checks, and the working folder. existsfile compares names in upper
 * case, over a process snapshot on Windows and over /proc elsewhere. It answers false when the
 * process list cannot be read, so a caller cannot tell that from a process that is not there.
 */
#include "base/datau.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#include <tlhelp32.h>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

current cur;

QString formcaption(const current &session, const QString &formtitle)
{
    static const QString blanks = u"  "_s;
    return formtitle + u"("_s + blanks + session.companykind + blanks + session.companyname +
           blanks + u"\u0643\u0627\u0631\u0628\u0631 :"_s + blanks + session.activeuser + u" )"_s;
}

QString formcaption(const QString &formtitle)
{
    return formcaption(cur, formtitle);
}

namespace {

// The name after the last path separator; Windows paths may reach us through argv[0] too.
QString fileNamePart(const QString &path)
{
    // Without a separator both searches give -1, so the whole text is returned. For "C:\a\b.exe"
    // the cut is at 4 and "b.exe" remains.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

#ifndef Q_OS_WIN
// What /proc says of one process: its executable's path and the names it was started under.
bool processMatches(const QString &procDir, const QString &wanted)
{
    // wanted must already be upper-cased. The link may be unreadable for another user's process
    // and is then empty, so the names in cmdline and comm are tried next.
    const QString exe = QFile::symLinkTarget(procDir + u"/exe"_s);
    if (!exe.isEmpty() && fileNamePart(exe).toUpper() == wanted)
        return true;

    QFile cmdline(procDir + u"/cmdline"_s);
    if (cmdline.open(QIODevice::ReadOnly)) {
        // The arguments are separated by NUL bytes, so the text before the first one is argv[0].
        const QByteArray args = cmdline.read(4096);
        const QString argv0 = QString::fromLocal8Bit(args.left(args.indexOf('\0')));
        if (!argv0.isEmpty() && argv0.toUpper() == wanted)
            return true;
    }

    // comm ends in a newline, hence the trimming. The kernel cuts it to 15 characters, so a longer
    // name can only match through the checks above.
    QFile comm(procDir + u"/comm"_s);
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        if (!name.isEmpty() && name.toUpper() == wanted)
            return true;
    }
    return false;
}
#endif

} // namespace

bool existsfile(const QString &ExeFileName)
{
    const QString wanted = ExeFileName.toUpper();
#ifdef Q_OS_WIN
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry;
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        const QString exe = QString::fromWCharArray(entry.szExeFile);
        found = fileNamePart(exe).toUpper() == wanted || exe.toUpper() == wanted;
    }
    // The loop ends through its condition and not by a return, so the handle is closed after a
    // match too.
    CloseHandle(snapshot);
    return found;
#else
    const QDir proc(u"/proc"_s);
    if (!proc.isReadable())
        return false;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Processes are the entries with a number for a name; others, such as "sys", are passed
        // over.
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (numeric && processMatches(proc.filePath(entry), wanted))
            return true;
    }
    return false;
#endif
}

bool trueint(QChar key)
{
    // Persian and Arabic-Indic digits have codes above 255 and are refused; only ASCII digits
    // pass.
    const char16_t code = key.unicode();
    if (code > 255)
        return false;
    return (code >= u'0' && code <= u'9') || code == 8 || code == 9 || code == 13 || code == 27;
}

bool FindString(const QString &St1, const QString &St2)
{
    // Every start position of St2 is tried against St1, so an empty St1 matches as soon as
    // St2 has one position, and an empty St2 has none.
    if (St2.isEmpty())
        return false;
    return St2.contains(St1, Qt::CaseSensitive);
}

QString workingFolderPath()
{
    // This is the current directory at the time of the call, not the executable's folder, so it
    // changes when the process changes directory.
    return QDir::toNativeSeparators(QDir::currentPath()) + QDir::separator();
}
