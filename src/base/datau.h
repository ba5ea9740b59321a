#pragma once

#include <QChar>
#include <QString>

// The session record: the logged-in user and the installation, filled at start-up from the
// host's hand-off ("Config.ini" [Last]) and from paramdb; read by every window.
struct current
{
    QString companycode;
    QString companyname;
    QString companykind;
    QString apppath;
    QString server;
    QString servername; // declared, never set or read
    QString activeuser;
    QString custid; // declared, never set or read
    qint32 userid = 0;
    qint32 logid = 0; // declared, never set or read
    bool useradmin = false;
};

extern current cur;

// Every window's caption: the title, then company kind, company name and the active user.
QString formcaption(const current &session, const QString &formtitle);
// The same for the program's session (cur).
QString formcaption(const QString &formtitle);

// True when a running process has this executable name (compared upper-cased).
bool existsfile(const QString &ExeFileName);

// Keys a number box accepts: digits, Backspace, Tab, Enter, Esc.
bool trueint(QChar key);

// Whether St1 occurs in St2 (exact, case-sensitive; an empty St2 matches nothing).
bool FindString(const QString &St1, const QString &St2);

// The program folder: the working directory with the platform's separator appended.
QString workingFolderPath();
