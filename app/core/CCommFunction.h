#ifndef CCOMMFUNCTION_H
#define CCOMMFUNCTION_H

#include "EngineInterface.h"

#include <QObject>
#include <QString>
#include <QVector>

// Small pieces of state that travel between windows, plus the settings read at start-up.
// Created on the first call of instance() (after the engine cache is loaded: it copies the
// cache) and never deleted. GUI thread only, except the two check numbers, which the copy
// wizard's check thread stores before it reports.
class CCommFunction : public QObject
{
public:
    // Values of the message-box result: the action button last pressed in a CConfirmDialog.
    enum MsgBoxResult { MsgNone = 0, MsgCheck = 1, MsgApply = 2, MsgRestart = 3, MsgStop = 4 };

    static CCommFunction *instance();

    void ReadIniFile();                       // QtStartUp.ini beside the program
    void ReadIniFile(const QString &iniPath);
    int getCheckUpdateFlag() const { return m_checkUpdate; }
    QString getVersion() const { return m_version; }
    QString getBootDiskUrl() const { return m_bootDiskUrl; }

    void updateAvailableDriveLetters();
    QVector<QString> getAvailableDriveLetters() const { return m_freeDriveLetters; }
    QVector<QString> getSupportPartitionClassList(int disk, int record);

    int getMsgBoxResult() const { return m_msgBoxResult; }
    void setMsgBoxResult(int result) { m_msgBoxResult = result; }
    bool getRestartFlag() const { return m_closeWithoutAsking; }
    void setRestartFlag(bool flag) { m_closeWithoutAsking = flag; }
    int getCheckDiskNum() const { return m_checkDiskNum; }
    void setCheckDiskNum(int disk) { m_checkDiskNum = disk; }
    int getCheckPartNum() const { return m_checkPartNum; }
    void setCheckPartNum(int part) { m_checkPartNum = part; }
    int getLayoutWidth() const { return m_layoutWidth; }
    void setLayoutWidth(int width) { m_layoutWidth = width; }
    int getWindowHeight() const { return m_windowHeight; }
    void setWindowHeight(int height) { m_windowHeight = height; }

private:
    CCommFunction();

    int m_checkUpdate = 0;
    QVector<QString> m_freeDriveLetters;
    QVector<QString> m_partitionClassList;
    QString m_bootDiskUrl;
    QString m_version;
    bool m_closeWithoutAsking = false;
    int m_msgBoxResult = MsgNone;
    int m_checkDiskNum = 0;
    int m_checkPartNum = 0;
    int m_layoutWidth = 0;
    int m_windowHeight = 0;
    QVector<QVector<PartitionInfo>> m_diskPartList;
};

// Opens link 0 (help), 3 (support centre) or 4 (customer service) in the desktop's browser;
// any other number opens nothing.
void OpenLinkUrl(int link);

// Names of a PartitionType (system id); the three tables name 218 and 219 differently on purpose.
QString GetFileSystemName(int systemId);
QString GetPartitionTypeName(int systemId);
void GetHiddenFileSystemName(int systemId, QString &out);
QString GetPartitionClassName(unsigned partitionClass);
unsigned PartitionClassFromName(const QString &name);
unsigned FileSystemFlagFromName(const QString &name);
unsigned PartitionTypeToFlag(int systemId);
QString GetClusterSizeText(int sectorsPerCluster);
QString GetPartitionAttributeText(unsigned attributes);
// value in MB or GB, the unit chosen by reference (both in bytes), two decimals.
QString FormatDiskSize(qint64 value, qint64 reference);

// Reason phrase of an engine result, by magnitude; it fills the %1 of a failure sentence.
void GetErrorText(int rc, QString &out);
QString GetErrorText(int rc);
// Picture of the error box for that result (none for an invalid argument).
void GetErrorIcon(int rc, QString &out);
QString GetErrorIcon(int rc);

// Appends one multi-line description per queued engine operation, in queue order.
void GetPendingOpDescriptions(QVector<QString> &out);

// The record's volume label (UTF-16 up to the first 0, never past the record's end).
QString GetVolumeLabelText(const PartitionInfo &record);

#endif // CCOMMFUNCTION_H
