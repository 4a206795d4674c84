#ifndef CINSTANCELOCK_H
#define CINSTANCELOCK_H

#include <QString>

// A named lock between processes of this user's temporary folder, held as a lock on the file
// "<temp>/<name>.lock" (the system's temporary folder when TMPDIR names none that can be used). Start-up takes two of them: "RPXPqn", which serialises the check, and
// "SystemObject", which the running program holds until main returns.
//
// They stand where System V objects stood. Those are found by a key made from 16 bits of a key
// file's inode, so a key file made anew could meet a segment another process left behind (a
// killed copy leaves its segment; a new file may even get the dead copy's inode), and the
// program then refused to start though no copy ran. A file lock belongs to the open file: the
// kernel drops it when the process ends, by exit or by kill, and no key is derived from
// anything. The file itself stays; removing it would let two processes lock two different
// files of the same name.
class CInstanceLock
{
public:
    explicit CInstanceLock(const QString &name);
    ~CInstanceLock();

    CInstanceLock(const CInstanceLock &) = delete;
    CInstanceLock &operator=(const CInstanceLock &) = delete;

    bool acquire();     // waits while another process holds it
    bool tryAcquire();  // false at once when another process holds it
    void release();
    QString errorString() const { return m_error; }

private:
    bool lock(bool wait);
    // Opens (creates) the lock file in folder; -1 with m_error set when it cannot.
    int openIn(const QString &folder);

    QString m_name;
    QString m_path;
    int m_fd = -1;
    QString m_error;
};

#endif // CINSTANCELOCK_H
