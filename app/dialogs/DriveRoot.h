#ifndef DRIVEROOT_H
#define DRIVEROOT_H

#include <QObject>
#include <QString>

#include <memory>

namespace velnar {
namespace volumes {
class Volume;
}
}

// Turns a drive letter ("E:") into the file system the explore window and the merge and
// split pages show.
//
// Drive letters are virtual here: the engine keeps them beside each disk image, and the
// partitions are not mounted anywhere. So the partition with that letter is looked up in the
// engine binding's cache, its disk image is taken from the disk's identifier ("img:<path>"),
// and its file system is read where it lies in the image, read-only, one folder at a time as
// the view asks. Nothing is copied out. When a partition cannot be shown, volume() is null and
// errorText() says why.
class DriveRoot : public QObject
{
    Q_OBJECT
public:
    explicit DriveRoot(const QString &driveLetter, QObject *parent = nullptr);
    ~DriveRoot() override;

    bool isValid() const { return m_volume != nullptr; }
    velnar::volumes::Volume *volume() const { return m_volume.get(); }
    QString errorText() const { return m_error; }
    // "E:" for the letter given as "e", "E:" or "E:/"; empty when it names no letter.
    QString letter() const { return m_letter; }
    // A path inside the volume as the drive shows it: "/Games/save.dat" is "E:/Games/save.dat".
    QString displayPath(const QString &volumePath) const;

    // Opens the file system that starts at startSector of the image read-only; the image is
    // opened only when it is a regular file. False with a reason when it cannot be read.
    bool open(const QString &imagePath, quint64 startSector, quint64 lengthSectors, quint32 partitionType,
              QString *error);

private:
    void resolve();

    QString m_letter;
    QString m_error;
    int m_fd = -1;
    std::unique_ptr<velnar::volumes::Volume> m_volume;
};

#endif // DRIVEROOT_H
