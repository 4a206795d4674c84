#ifndef STANDINIMAGE_H
#define STANDINIMAGE_H

#include <QByteArray>
#include <QString>

// Disk images for the wizards' runs on the engine stand-in, built and checked with Debian's own
// tools (sfdisk, mkfs.fat, mtools, blkid, fsck.fat), so the result is judged by code we did not
// write. Positions are 512-byte sectors.
class StandInImage
{
public:
    explicit StandInImage(const QString &path) : m_path(path) {}

    const QString &path() const { return m_path; }

    // A sparse file of that size with the table sfdisk makes from the script.
    bool create(int sizeMiB, const QByteArray &sfdiskScript) const;
    bool makeFat16(quint64 start, quint64 sectors, const QString &label) const;
    bool makeFat32(quint64 start, quint64 sectors, const QString &label) const;
    // mkntfs on the partition's bytes, with a file of random bytes put in by ntfscp; the
    // file's sha256 (empty on failure).
    QByteArray makeNtfsWithFile(quint64 start, quint64 sectors, const QString &label, const QString &name,
                                int bytes) const;
    // Copies a file of random bytes into the FAT at start; its sha256 (empty on failure).
    QByteArray putRandomFile(quint64 start, const QString &name, int bytes) const;
    QByteArray fileSum(quint64 start, const QString &name) const;
    QString blkidValue(quint64 start, const QString &tag) const;
    // fsck.fat -n on the partition's bytes: true when the checker finds nothing.
    bool fatIsClean(quint64 start, quint64 sectors) const;
    // ntfscat's bytes of a file in the NTFS at start, as a sha256 (empty on failure).
    QByteArray ntfsFileSum(quint64 start, quint64 sectors, const QString &name) const;
    // ntfsfix -n on the partition's bytes: true when it finds nothing to mend.
    bool ntfsIsClean(quint64 start, quint64 sectors) const;
    QString sfdiskDump() const;

    // Runs a shell command line; its output, or a null array when it fails.
    static QByteArray shell(const QString &command);

private:
    QString at(quint64 start) const;
    // The shell words that copy a partition's bytes into a file of their own.
    QString extract(quint64 start, quint64 sectors, const QString &file) const;

    QString m_path;
};

#endif // STANDINIMAGE_H
