#ifndef DRIVEROOT_H
#define DRIVEROOT_H

#include <QObject>
#include <QString>
#include <QTemporaryDir>

// Turns a drive letter ("E:") into a folder that the file-system model can show.
//
// Drive letters are virtual here: the engine keeps them beside each disk image, and the
// partitions are not mounted anywhere. So the partition with that letter is looked up in the
// engine binding's cache, its disk image is taken from the disk's identifier ("img:<path>"),
// and its files are copied read-only into a private temporary folder with Debian's tools
// (mtools for FAT, debugfs for ext2/3/4, ntfs-3g's ntfsls/ntfscat for NTFS). The copy lives
// as long as this object. When a partition cannot be shown, path() is an empty folder and
// errorText() says why.
class DriveRoot : public QObject
{
    Q_OBJECT
public:
    explicit DriveRoot(const QString &driveLetter, QObject *parent = nullptr);
    ~DriveRoot() override;

    bool isValid() const { return m_valid; }
    QString path() const { return m_root; }
    QString errorText() const { return m_error; }
    // "E:" for the letter given as "e", "E:" or "E:/"; empty when it names no letter.
    QString letter() const { return m_letter; }
    // A path inside path() as the drive shows it: "E:/Games/save.dat".
    QString displayPath(const QString &localPath) const;

    // Copies the files of the file system that starts at startSector of the image into
    // folder (which must exist). False with a reason when the file system cannot be read.
    static bool extract(const QString &imagePath, quint64 startSector, quint64 lengthSectors, quint32 partitionType,
                        const QString &folder, QString *error);

private:
    void resolve();

    QTemporaryDir m_dir;
    QString m_letter;
    QString m_root;
    QString m_error;
    bool m_valid = false;
};

#endif // DRIVEROOT_H
