/*
 * Runs a throwaway PostgreSQL cluster through initdb and pg_ctl. The first start creates the
 * cluster and picks a port; later starts reuse both, so data and settings survive a stop. Both
 * programs go through run(), which changes to the server's user when the test runs as root and
 * keeps a failed program's output as the error text. The running flag changes only after pg_ctl
 * succeeds, and it decides whether starting, stopping and the destructor have anything to do.
 */
#include "support/privatepostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace dbtest {

namespace {

// The newest installed PostgreSQL's programs.
QString postgresBin()
{
    const QDir lib(u"/usr/lib/postgresql"_s);
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, because as text "9" would sort after "16". Names that are not whole
    // numbers count as 0 and are tried last.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = lib.filePath(*it + u"/bin"_s);
        // A version folder without both programs is passed over for the next older one.
        if (QFile::exists(bin + u"/pg_ctl"_s) && QFile::exists(bin + u"/initdb"_s))
            return bin;
    }
    return {};
}

// A port of the loopback that nothing listens on now.
int freePort()
{
    // Binding to port 0 lets the system choose a free port, which getsockname then reads. The
    // socket is closed again so that the server can bind the port; 0 means that no port was found.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// The server does not run as root: as root, it runs as the user "postgres".
const passwd *serverUser()
{
    // Null means no change of user: run() then starts the program directly.
    return geteuid() == 0 ? getpwnam("postgres") : nullptr;
}

// Quotes a word for the shell: a single quote inside closes the quoted part, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'.
QString quoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', u"'\\''"_s) + u'\'';
}

} // namespace

PrivatePostgres::PrivatePostgres() : m_bin(postgresBin()) {}

// The server is stopped here, before the members are destroyed, because the temporary folder
// removes its files with them.
PrivatePostgres::~PrivatePostgres()
{
    if (m_running)
        stop(false);
}

bool PrivatePostgres::available()
{
    return !postgresBin().isEmpty() && (geteuid() != 0 || getpwnam("postgres"));
}

bool PrivatePostgres::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Error output is merged in, so that m_error holds the program's own explanation.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (const passwd *user = serverUser()) {
        // su takes the command as one string for the shell, so each word is quoted to keep paths
        // with spaces whole.
        QStringList words{quoted(m_bin + u'/' + program)};
        for (const QString &a : arguments)
            words << quoted(a);
        process.start(u"su"_s, {QString::fromLocal8Bit(user->pw_name), u"-s"_s, u"/bin/sh"_s,
                                u"-c"_s, words.join(u' ')});
    } else {
        process.start(m_bin + u'/' + program, arguments);
    }
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        m_error = program + u" failed: "_s + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool PrivatePostgres::start()
{
    if (m_running)
        return true;
    if (m_bin.isEmpty()) {
        m_error = u"PostgreSQL is not installed (no initdb and pg_ctl under /usr/lib/postgresql)"_s;
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = u"No temporary folder: "_s + m_dir.errorString();
        return false;
    }
    // m_data is set only after initdb succeeds, so a failed first start tries again, and a later
    // start leaves the existing cluster alone.
    if (m_data.isEmpty()) {
        // The server's user reaches its folder through the temporary one.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup);
        // The cluster gets a subfolder because ownership of it passes to the server's user, while
        // the temporary folder itself stays with the test's user.
        const QString data = m_dir.filePath(u"data"_s);
        if (!QDir().mkpath(data)) {
            m_error = u"Cannot make "_s + data;
            return false;
        }
        if (const passwd *user = serverUser())
            if (::chown(QFile::encodeName(data).constData(), user->pw_uid, user->pw_gid) != 0) {
                m_error = u"Cannot give "_s + data + u" to the user postgres"_s;
                return false;
            }
        if (!run(u"initdb"_s, {u"-D"_s, data, u"-A"_s, u"trust"_s, u"-U"_s, u"postgres"_s, u"-E"_s,
                               u"UTF8"_s, u"--locale=C.UTF-8"_s}))
            return false;
        m_data = data;
    }
    // The same port at every start: the stations' settings name it.
    if (m_port <= 0)
        m_port = freePort();
    if (m_port <= 0) {
        m_error = u"No free port on the loopback"_s;
        return false;
    }
    // The Unix socket goes into the cluster's own folder, apart from those of other servers.
    // Without fsync the tests run faster, and writes already handed to the system still survive a
    // killed server process.
    const QString options =
        u"-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off"_s.arg(m_port).arg(m_data);
    // With -w, pg_ctl returns only once the server is ready or the start has failed, so a caller
    // can connect at once.
    if (!run(u"pg_ctl"_s, {u"-D"_s, m_data, u"-l"_s, m_data + u"/server.log"_s, u"-w"_s, u"-o"_s,
                           options, u"start"_s}))
        return false;
    m_running = true;
    return true;
}

bool PrivatePostgres::stop(bool immediate)
{
    if (!m_running)
        return true;
    // On failure the server still counts as running, so a later stop or the destructor tries
    // again.
    if (!run(u"pg_ctl"_s, {u"-D"_s, m_data, u"-m"_s, immediate ? u"immediate"_s : u"fast"_s,
                           u"-w"_s, u"stop"_s}))
        return false;
    m_running = false;
    return true;
}

// The port is known only after a first start. No password is set, since the cluster was made with
// trust authentication.
ConnectionSettings PrivatePostgres::maintenance() const
{
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    s.server = u"127.0.0.1"_s;
    s.port = m_port;
    s.user = u"postgres"_s;
    s.database = u"postgres"_s;
    return s;
}

} // namespace dbtest
