/*
 * Provides the common shell of small partition dialogs: a copy of the cached records, a fixed
 * arrangement of header, body and buttons, and the checks and error box around a queue call. A
 * derived dialog calls buildFrame() once in its constructor, then connects the buttons it needs.
 * On OK it asks mayQueue(), reads record(), makes its queue call and reports a refusal through
 * showFailure().
 */
#include "CPropertyDialogFrame.h"

#include "CCommFunction.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"
#include "PendingLimit.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

CPropertyDialogFrame::CPropertyDialogFrame(int diskIndex, int partIndex, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
    , m_diskIndex(diskIndex)
    , m_partIndex(partIndex)
{
    // Positions are checked against this copy, not the live cache, so hasRecord() and record()
    // give the same answer for as long as the dialog lives.
    if (G_PVL)
        m_diskPartList = G_PVL->getDiskPartList();
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
}

CPropertyDialogFrame::~CPropertyDialogFrame() = default;

bool CPropertyDialogFrame::hasRecord() const
{
    // The order matters: the disk position must be proven valid before at() uses it to reach the
    // partition list. With 3 records on the disk, partition positions 0 to 2 pass.
    return m_diskIndex >= 0 && m_diskIndex < m_diskPartList.size() && m_partIndex >= 0
        && m_partIndex < m_diskPartList.at(m_diskIndex).size();
}

PartitionInfo CPropertyDialogFrame::record() const
{
    if (!hasRecord())
        return PartitionInfo{};
    return m_diskPartList.at(m_diskIndex).at(m_partIndex);
}

bool CPropertyDialogFrame::pendingLimitReached()
{
    return PendingLimitReached(G_PVL, this);
}

bool CPropertyDialogFrame::mayQueue()
{
    // The full-queue question comes first, so a full queue ends the attempt without the warning
    // below being logged.
    if (pendingLimitReached())
        return false;
    // A record the positions do not name would send the engine numbers of some other
    // partition (or zeros); queue nothing instead.
    if (!G_PVL || !hasRecord()) {
        // metaObject() is virtual, so the log names the derived dialog rather than this frame.
        G_LogInfo.warn(QStringLiteral("%1::slotSure() no record at [%2][%3]")
                           .arg(QString::fromLatin1(metaObject()->className()))
                           .arg(m_diskIndex)
                           .arg(m_partIndex));
        return false;
    }
    return true;
}

void CPropertyDialogFrame::showFailure(int rc, const QString &message, const QString &detail, const QString &reason)
{
    // The reason replaces %1 in detail. "Close" is looked up in the derived dialog's translation
    // context, because this class has no Q_OBJECT and so no context of its own.
    CErrorDialog box(GetErrorIcon(rc), windowTitle(), message, detail.arg(reason.isEmpty() ? GetErrorText(rc) : reason),
                     QCoreApplication::translate(metaObject()->className(), "Close"));
    box.exec();
}

void CPropertyDialogFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        event->ignore();
}

void CPropertyDialogFrame::buildFrame(const QString &heading, QLayout *body, const QString &okText,
                                      const QString &helpText, const QString &cancelText)
{
    // The dialogs have fixed sizes laid out for a 12-pixel font, the heading's size; a larger
    // desktop default would cut the wrapped body texts.
    QFont small = font();
    small.setPixelSize(12);
    // Set before the child widgets are created, so that they take the small font from the dialog.
    setFont(small);

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(9, 6, 9, 6);
    mainLayout->setSpacing(4);

    auto *headerRow = new QHBoxLayout;
    m_iconLabel = new QLabel(this);
    // Drawn at 48 pixels; the header row of these small fixed-size dialogs has room for 32.
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/images/icon_Smallbox.png"))
                               .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_headingLabel = new QLabel(heading, this);
    m_headingLabel->setObjectName(QStringLiteral("headingLabel"));
    QFont bold = m_headingLabel->font();
    bold.setPixelSize(12);
    bold.setWeight(75);
    m_headingLabel->setFont(bold);
    headerRow->addWidget(m_iconLabel);
    headerRow->addWidget(m_headingLabel);
    headerRow->addStretch();
    mainLayout->addLayout(headerRow);

    // A dialog without a body may pass null; otherwise the main layout takes ownership of the body
    // layout.
    if (body)
        mainLayout->addLayout(body);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    mainLayout->addWidget(line);

    auto *buttonRow = new QHBoxLayout;
    m_helpButton = new QPushButton(helpText, this);
    m_okButton = new QPushButton(okText, this);
    m_cancelButton = new QPushButton(cancelText, this);
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttonRow->addWidget(m_helpButton);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);
    mainLayout->addLayout(buttonRow);

    // QDialog's close handling rejects a visible dialog, so Cancel gives the same result as
    // reject(). OK and Help are left for the derived class to connect.
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    if (G_WinPEMode != 0)
        m_helpButton->hide();
}
