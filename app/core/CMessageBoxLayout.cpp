#include "CMessageBoxLayout.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kIndentUnderIcon = 38;
constexpr int kRowSpacing = 10;
constexpr int kFirstTextPixelSize = 13;
constexpr int kMargin = 9;
constexpr int kIconSpacing = 6;
// Constant-initialised, so a log set while other files' statics are made is never undone.
CMessageBoxLayout::BoxLog s_boxLog = nullptr;
} // namespace

void CMessageBoxLayout::applyWindowFlags(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

CMessageBoxLayout::Widgets CMessageBoxLayout::build(QDialog *dialog, const Metrics &metrics, const QString &iconPath,
                                                    const QString &title, const QString &first, const QString &second,
                                                    const QList<QPushButton *> &buttons)
{
    const bool withIcon = !iconPath.isEmpty();
    Widgets w;
    w.icon = new QLabel(dialog);
    w.icon->setPixmap(QPixmap(iconPath));

    w.first = new QLabel(dialog);
    // The widths asked for the texts can exceed what the fixed window leaves beside the
    // picture; a text wider than its room would run past the window's edge, so it wraps there.
    const int iconWidth = withIcon ? w.icon->sizeHint().width() + kIconSpacing : 0;
    const int room = metrics.windowWidth - 2 * kMargin;
    w.first->setMinimumWidth(qMin(withIcon ? metrics.firstWithIcon : metrics.firstWithoutIcon, room - iconWidth));
    QFont font = w.first->font();
    font.setPixelSize(kFirstTextPixelSize);
    w.first->setFont(font);
    w.first->setText(first);
    w.first->setWordWrap(true);

    w.second = new QLabel(dialog);
    w.second->setMinimumWidth(qMin(withIcon ? metrics.secondWithIcon : metrics.secondWithoutIcon,
                                   room - (withIcon ? kIndentUnderIcon : 0)));
    w.second->setText(second);
    w.second->setWordWrap(true);

    auto *line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);

    auto *topRow = new QHBoxLayout;
    topRow->setSpacing(kIconSpacing);
    if (withIcon)
        topRow->addWidget(w.icon);
    else
        w.icon->hide();
    topRow->addWidget(w.first);
    topRow->addStretch();

    auto *secondRow = new QHBoxLayout;
    if (withIcon)
        secondRow->addSpacing(kIndentUnderIcon);
    secondRow->addWidget(w.second);

    auto *textColumn = new QVBoxLayout;
    textColumn->addLayout(topRow);
    textColumn->addSpacing(kRowSpacing);
    textColumn->addLayout(secondRow);
    textColumn->addStretch();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (QPushButton *button : buttons)
        buttonRow->addWidget(button, 0, Qt::AlignRight);

    auto *main = new QVBoxLayout;
    main->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    main->addLayout(textColumn);
    main->addSpacing(metrics.separatorSpacing);
    main->addWidget(line);
    main->addLayout(buttonRow);
    dialog->setLayout(main);

    dialog->setWindowTitle(title);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    dialog->setFixedWidth(metrics.windowWidth);
    // A window takes its first height from its size hint's width, not the fixed one; the
    // wrapped texts need the height they have at the fixed width.
    dialog->setMinimumHeight(main->totalHeightForWidth(metrics.windowWidth));
    return w;
}

void CMessageBoxLayout::setBoxLog(BoxLog log)
{
    s_boxLog = log;
}

bool CMessageBoxLayout::boxLogEnabled()
{
    return s_boxLog != nullptr;
}

void CMessageBoxLayout::logBox(const QDialog *dialog, const Widgets &widgets, const QList<QPushButton *> &buttons,
                               const QPushButton *answer)
{
    if (s_boxLog)
        s_boxLog(dialog, widgets, buttons, answer);
}
