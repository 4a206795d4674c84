#include "CInstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <paths.h>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::CInstanceLock(const QString &name)
    : m_name(name + QStringLiteral(".lock"))
{
}

CInstanceLock::~CInstanceLock()
{
    release();
}

bool CInstanceLock::acquire()
{
    return lock(true);
}

bool CInstanceLock::tryAcquire()
{
    return lock(false);
}

int CInstanceLock::openIn(const QString &folder)
{
    m_path = folder + QLatin1Char('/') + m_name;
    const QByteArray path = QFile::encodeName(m_path);
    // Close-on-exec: a program this one starts (the updater) must not carry the lock on after
    // this one has ended.
    int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    // A file another user made in a sticky temporary folder may be refused to O_CREAT even
    // though it can be read; reading is all a lock needs.
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        m_error = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    return fd;
}

bool CInstanceLock::lock(bool wait)
{
    if (m_fd >= 0)
        return true;
    // TMPDIR may name a folder that is gone or cannot be used: Qt then gives an empty
    // temporary path, and the lock would land in "/" or fail every start. The system's
    // temporary folder stands in; every copy started alike makes the same choice.
    const QString own = QDir::tempPath();
    int fd = own.isEmpty() ? -1 : openIn(own);
    if (fd < 0)
        fd = openIn(QStringLiteral(_PATH_TMP).chopped(1));
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = errno == EWOULDBLOCK ? QStringLiteral("%1: held by another process").arg(m_path)
                                       : QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_error.clear();
    return true;
}

void CInstanceLock::release()
{
    if (m_fd < 0)
        return;
    // Closing the only descriptor of the open file drops its lock.
    ::close(m_fd);
    m_fd = -1;
}
