/*
 * Asks whether the files on a partition should be shredded, then hands the removal of that
 * partition to the engine. The constructor builds the form, takes one copy of the disk and
 * partition list and wires the buttons; the two radio buttons show or hide the shred options
 * through updateUi(). accept() turns the two positions it was given into engine numbers by way of
 * that copy, fills m_param from the form and makes the engine call. Whether the call succeeds or
 * fails the dialog closes, and the caller sees the difference in the accepted or rejected result.
 */
#include "CDeletePartitionDlg.h"

#include "CCommFunction.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"
#include "PendingLimit.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The form's own texts are translated in the form's context, the dialog's in its class's.
QString formText(const char *text)
{
    // The context string has to match the one in the translation catalogue; when no entry is
    // found, Qt returns the source text unchanged.
    return QCoreApplication::translate("DeleteStackedWidget", text);
}

// The parent owns the returned label, so callers may drop the pointer. The object name is set for
// lookup and style sheets and is not shown to the user.
QLabel *namedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// The page has to be built first, because buildPage() sets the widget pointers and fills the shred
// group used further down. diskIndex and partIndex are stored unchecked, since accept() tests them
// against the list before use. The binding is used again in accept() and so must stay valid until
// then.
CDeletePartitionDlg::CDeletePartitionDlg(CGetDiskInfo *binding, int diskIndex, int partIndex, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
    , m_binding(binding)
    , m_diskIndex(diskIndex)
    , m_partIndex(partIndex)
{
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("DeleteStackedWidget"));
    m_stack->setGeometry(0, 0, 632, 445);
    m_stack->addWidget(buildPage());
    auto *emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("page1"));
    m_stack->addWidget(emptyPage);
    m_stack->setCurrentIndex(0);
    setFixedSize(632, 445);

    // Read once, so the positions are later resolved against the list as it was when the dialog
    // opened. A null binding leaves the list empty, and accept() then refuses every position.
    if (m_binding)
        m_diskPartList = m_binding->getDiskPartList();

    m_infoPicture->hide();
    // Matches the preselected "Do not shred files". The radio buttons report only user clicks, so
    // nothing else would hide the group before the first click.
    setShredGroupVisible(false);
    m_warningPicture->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));

    // Both buttons are local to buildPage() and are found again by object name, so the names here
    // and there must stay the same. The search works because the page already belongs to the
    // dialog through the stack.
    auto *ok = findChild<QPushButton *>(QStringLiteral("pushButtonOk"));
    auto *cancel = findChild<QPushButton *>(QStringLiteral("pushButtonCancel"));
    connect(m_noShred, &QRadioButton::clicked, this, &CDeletePartitionDlg::updateUi);
    connect(m_shred, &QRadioButton::clicked, this, &CDeletePartitionDlg::updateUi);
    // Return on a shred choice deletes; left to Qt, the first button, Help, would be the
    // default. Set once the page is in the dialog: a button outside one has no dialog to tell.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDeletePartitionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_helpButton, &QPushButton::clicked, this, &CDeletePartitionDlg::slotHelp);

    if (G_WinPEMode != 0)
        m_helpButton->hide();
    setWindowTitle(tr("Delete Partition"));
}

CDeletePartitionDlg::~CDeletePartitionDlg() = default;

// Builds the widgets and layouts but connects no signals. The page has no parent when it is
// returned; adding it to the stack gives it an owner.
QWidget *CDeletePartitionDlg::buildPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 9);

    auto *header = new QFrame(page);
    header->setObjectName(QStringLiteral("frame"));
    header->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    auto *headerLayout = new QVBoxLayout(header);
    QLabel *title = namedLabel("label_2", formText("Delete Partition"), header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QLabel *intro = namedLabel(
        "label_3",
        formText("Here you can delete an existing partition from the hard disk, and shred files in it (optional)."),
        header);
    intro->setWordWrap(true);
    headerLayout->addWidget(title);
    headerLayout->addWidget(intro);
    layout->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 10, 20, 0);
    m_infoPicture = namedLabel("label", QString(), page);
    m_infoPicture->setPixmap(QPixmap(QStringLiteral(":/images/information.png")));
    body->addWidget(m_infoPicture);
    body->addWidget(namedLabel("label_13", formText("Please select whether to shred files"), page));

    // Both radio buttons have the page as parent, even the one placed in a nested row layout, and
    // that shared parent makes them exclude each other.
    m_noShred = new QRadioButton(formText("Do not shred files"), page);
    m_noShred->setObjectName(QStringLiteral("radioButtonUnSmash"));
    m_noShred->setChecked(true);
    body->addWidget(m_noShred);

    auto *shredRow = new QHBoxLayout;
    m_shred = new QRadioButton(formText("Shred files"), page);
    m_shred->setObjectName(QStringLiteral("radioButtonSmash"));
    shredRow->addWidget(m_shred);
    shredRow->addWidget(namedLabel("label_7", formText("Reboot is required."), page));
    shredRow->addStretch();
    body->addLayout(shredRow);

    // Slider on the left, one row per level beside it: its top end is the strongest level.
    auto *levels = new QHBoxLayout;
    levels->addSpacing(20);
    m_level = new QSlider(Qt::Vertical, page);
    m_level->setObjectName(QStringLiteral("verticalSliderSmashLevel"));
    // Three positions, one per row: the bottom is 0 beside "Primary", the top is 2 beside
    // "Advanced". accept() uses the value directly as the shred level.
    m_level->setRange(0, 2);
    // Qt's default page step of 10 would jump from one end of this short range to the other and
    // skip the middle level.
    m_level->setPageStep(1);
    m_level->setTickPosition(QSlider::TicksBothSides);
    m_level->setValue(0);
    levels->addWidget(m_level);
    auto *rows = new QGridLayout;
    // The rows run from strongest to weakest, the reverse of the slider values, because a vertical
    // slider has its maximum at the top. Row 0 therefore belongs to value 2. The macros only mark
    // the texts for extraction; formText() translates them when the labels are created.
    static const struct {
        const char *labelName;
        const char *label;
        const char *descriptionName;
        const char *description;
    } kLevels[] = {
        {"label_4", QT_TRANSLATE_NOOP("DeleteStackedWidget", "Advanced"), "label_8",
         QT_TRANSLATE_NOOP("DeleteStackedWidget", "This will shred your files for 35 times and takes the longest time.")},
        {"label_5", QT_TRANSLATE_NOOP("DeleteStackedWidget", "Medium"), "label_9",
         QT_TRANSLATE_NOOP("DeleteStackedWidget",
                           "This will shred your files for 7 times and takes longer time than primary mode.")},
        {"label_6", QT_TRANSLATE_NOOP("DeleteStackedWidget", "Primary"), "label_10",
         QT_TRANSLATE_NOOP("DeleteStackedWidget", "This will shred your files for 3 times and takes tens of minutes.")},
    };
    // Whatever is added to this group appears and disappears with the shred choice. The reboot
    // note beside the radio button is left out and stays visible.
    m_shredGroup << m_level;
    for (int row = 0; row < 3; ++row) {
        QLabel *name = namedLabel(kLevels[row].labelName, formText(kLevels[row].label), page);
        QLabel *description = namedLabel(kLevels[row].descriptionName, formText(kLevels[row].description), page);
        description->setWordWrap(true);
        rows->addWidget(name, row, 0);
        rows->addWidget(description, row, 1);
        m_shredGroup << name << description;
    }
    levels->addLayout(rows, 1);
    body->addLayout(levels);

    auto *warningRow = new QHBoxLayout;
    m_warningPicture = namedLabel("label_11", QString(), page);
    QLabel *warning = namedLabel("label_12", formText("Please note that files can not be recovered after shredded."), page);
    warningRow->addWidget(m_warningPicture);
    warningRow->addWidget(warning, 1);
    body->addLayout(warningRow);
    m_shredGroup << m_warningPicture << warning;
    body->addStretch();
    layout->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(9, 0, 9, 0);
    m_helpButton = new QPushButton(formText("Help"), page);
    m_helpButton->setObjectName(QStringLiteral("pushButtonHelp"));
    auto *ok = new QPushButton(formText("Delete"), page);
    ok->setObjectName(QStringLiteral("pushButtonOk"));
    auto *cancel = new QPushButton(formText("Cancel"), page);
    cancel->setObjectName(QStringLiteral("pushButtonCancel"));
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    return page;
}

// Hidden widgets give up their space in the layout. The slider keeps its value while hidden, so
// going back to shredding restores the level chosen before.
void CDeletePartitionDlg::setShredGroupVisible(bool visible)
{
    for (QWidget *w : qAsConst(m_shredGroup))
        w->setVisible(visible);
}

void CDeletePartitionDlg::updateUi()
{
    setShredGroupVisible(m_shred->isChecked());
}

void CDeletePartitionDlg::accept()
{
    // Checked before anything else, so a reached limit closes the dialog without a call to the
    // engine.
    if (PendingLimitReached(m_binding, this)) {
        reject();
        return;
    }
    // Positions that name no record would hand the engine some other partition's numbers.
    if (!m_binding || m_diskIndex < 0 || m_diskIndex >= m_diskPartList.size() || m_partIndex < 0
        || m_partIndex >= m_diskPartList.at(m_diskIndex).size()) {
        G_LogInfo.warn(QStringLiteral("CDeletePartitionDlg::accept() no record at [%1][%2]")
                           .arg(m_diskIndex)
                           .arg(m_partIndex));
        reject();
        return;
    }
    // The positions index the copied list, while the engine is addressed by the disk_num and
    // part_num stored in the record; the two need not be equal.
    const PartitionInfo record = m_diskPartList.at(m_diskIndex).at(m_partIndex);

    // Indexed by the level, so the order must stay low, middle, high: slider value 1 is logged as
    // L_MID.
    static const char *const kLevelText[] = {QT_TR_NOOP("L_LOW"), QT_TR_NOOP("L_MID"), QT_TR_NOOP("L_HIGH")};
    const bool shred = m_shred->isChecked();
    m_param.DestroyData = shred ? 1 : 0;
    // The slider counts only when shredding is chosen. With the slider at 2 and "Shred files"
    // selected, DestroyData is 1 and the level 2; with the same slider but no shredding, they are
    // 0 and L_LOW.
    m_param.DectoryLevel = shred ? quint32(qBound(0, m_level->value(), 2)) : quint32(L_LOW);

    const quint32 diskNum = record.disk_num;
    const quint32 partNum = record.part_num;
    G_LogInfo.debug(QStringLiteral("CDeletePartitionDlg accept() [disk_num]") + QString::number(diskNum));
    G_LogInfo.debug(QStringLiteral("CDeletePartitionDlg accept() [part_num]") + QString::number(partNum));
    G_LogInfo.debug(QStringLiteral("CDeletePartitionDlg accept() [DestroyData]") + (shred ? tr("true") : tr("false")));
    G_LogInfo.debug(QStringLiteral("CDeletePartitionDlg accept() [DectoryLevel]") + tr(kLevelText[m_param.DectoryLevel]));

    // Zero means success; any other value is passed on to pick the icon and text of the error box.
    const int rc = m_binding->OpAddRemove(int(diskNum), int(partNum), &m_param);
    if (rc == 0) {
        // The qualified call reaches the base class, which closes the dialog; a plain accept()
        // would enter this method again.
        QDialog::accept();
        return;
    }
    CErrorDialog box(GetErrorIcon(rc), tr("Delete Partition"), tr("Failed to delete selected partition!"),
                     tr("Failed to delete selected partition %1. Please click Close to exit.").arg(GetErrorText(rc)),
                     tr("Close"));
    // Blocks until the user closes the error box. The delete dialog is then rejected as well, so
    // another attempt starts from a newly opened dialog and a newly read list.
    box.exec();
    G_LogInfo.warn(QStringLiteral("CDeletePartitionDlg::accept() Failed to OpAddRemove!"));
    reject();
}

void CDeletePartitionDlg::slotHelp()
{
    OpenLinkUrl(0);
}
