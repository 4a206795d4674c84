#include "NotifySink.h"

#include "CLogInfo.h"

#include <QMutexLocker>

#include <cstring>

namespace {

// Of a found partition the engine's record is trusted only up to the label's end; the tail
// after it is the engine's own.
constexpr size_t kFoundRecordBytes = offsetof(PartitionInfo, Reserved4);
static_assert(kFoundRecordBytes == 319, "found records are taken up to the label's end");

} // namespace

NotifySink::NotifySink() = default;

NotifySink::~NotifySink() = default;

int NotifySink::OnStateChanged(int state, long a, long b, void *c)
{
    Q_UNUSED(b);
    switch (state) {
    case Nt_OpBegin:
        emit OpBegin(a);
        return 0;
    case Nt_OpInitProgress:
        emit OpInitProgress(a);
        return 0;
    case Nt_OpProgress:
        emit OpProgress(a);
        return m_cancel.load() ? -1 : 0;
    case Nt_OpEnd:
        emit OpEnd();
        return 0;
    case Nt_TextInfo:
        addTextInfo(static_cast<const char *>(c));
        return 0;
    case Nt_Restart2Native:
        emit sendOpRestart2Native();
        G_LogInfo.info(QStringLiteral("NotifySink::OnStateChanged send Nt_Restart2Native"));
        return 0;
    case Nt_FindParInfo:
        addFoundPartition(c);
        return 0;
    case Nt_UpdateSystemInfo:
        emit sendUpdateSystemInfo(a);
        return 0;
    default:
        return 0;
    }
}

void NotifySink::addTextInfo(const char *text)
{
    ++m_textCounter;
    const QByteArray copy(text ? text : "");
    // A long check reports thousands of lines; beyond the first 300 keep every 100th.
    if (m_textCounter > 300 && m_textCounter % 100 != 0)
        return;
    {
        QMutexLocker lock(&m_listMutex);
        m_textList.append(QString::fromLocal8Bit(copy).trimmed());
    }
    emit sendTextInfo(copy);
}

void NotifySink::addFoundPartition(const void *record)
{
    if (!record)
        return;
    bool kept = false;
    {
        QMutexLocker lock(&m_listMutex);
        std::memcpy(&m_foundRecord, record, kFoundRecordBytes);
        std::memset(reinterpret_cast<char *>(&m_foundRecord) + kFoundRecordBytes, 0, sizeof(PartitionInfo) - kFoundRecordBytes);
        // The drive-letter text is used as a string: make sure it ends inside its field.
        m_foundRecord.DriveLetter[sizeof m_foundRecord.DriveLetter - 1] = 0;
        if (int64_t(m_foundRecord.PartitionLength) > 0) {
            m_foundList.append(m_foundRecord);
            ++m_foundCount;
            kept = true;
        }
    }
    if (kept)
        emit sendHasFindParInfo();
}

QVector<QString> NotifySink::getTextList() const
{
    QMutexLocker lock(&m_listMutex);
    return m_textList;
}

QVector<PartitionInfo> NotifySink::getFoundPartitions() const
{
    QMutexLocker lock(&m_listMutex);
    return m_foundList;
}

void NotifySink::clearFoundPartitions()
{
    QMutexLocker lock(&m_listMutex);
    m_foundList.clear();
}
