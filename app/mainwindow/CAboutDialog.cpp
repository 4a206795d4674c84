/*
 * Fills a fixed-size box with a picture, the version, two links and a notice, all arranged in the
 * constructor. The labels are made without a parent and get the dialog as theirs through the
 * layouts, so it deletes them. After that the only code of its own that runs is the key handler.
 */
#include "CAboutDialog.h"

#include "CCommFunction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QString anchor(const QString &address)
{
    // A single arg() call fills both %1 marks, so the address serves as target and as visible
    // text.
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(address);
}

QString supportAddress()
{
    return QStringLiteral("https://support.corvane.example/");
}

QString homePageAddress()
{
    return QStringLiteral("https://www.corvane.example/");
}
}

CAboutDialog::CAboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
    , m_commFunction(CCommFunction::instance())
{
    m_boldFont.setWeight(75);

    m_pictureLabel = new QLabel;
    m_pictureLabel->setPixmap(QPixmap(QStringLiteral(":/images/About.png")));

    m_versionLabel = new QLabel(tr("Version: ") + m_commFunction->getVersion());
    m_versionLabel->setFont(m_boldFont);

    m_supportLabel = new QLabel(tr("Support:"));
    m_homePageLabel = new QLabel(tr("HomePage:"));
    m_supportLink = new QLabel(anchor(supportAddress()));
    m_homePageLink = new QLabel(anchor(homePageAddress()));
    for (QLabel *link : {m_supportLink, m_homePageLink}) {
        link->setTextFormat(Qt::RichText);
        // The label then opens the address itself, so no linkActivated handler is needed.
        link->setOpenExternalLinks(true);
    }
    m_noticeLabel = new QLabel(tr("Copyright (C) Corvane. All rights reserved."));

    m_versionLayout = new QHBoxLayout;
    m_versionLayout->setContentsMargins(0, 0, 0, 0);
    m_versionLayout->addStretch();
    m_versionLayout->addWidget(m_versionLabel);
    m_versionLayout->addSpacing(20);

    m_linkLayout = new QGridLayout;
    m_linkLayout->setContentsMargins(0, 5, 0, 5);
    m_linkLayout->setAlignment(Qt::AlignCenter);
    m_linkLayout->addWidget(m_supportLabel, 0, 0, Qt::AlignRight);
    m_linkLayout->addWidget(m_supportLink, 0, 1, Qt::AlignLeft);
    m_linkLayout->addWidget(m_homePageLabel, 1, 0, Qt::AlignRight);
    m_linkLayout->addWidget(m_homePageLink, 1, 1, Qt::AlignLeft);

    m_noticeLayout = new QHBoxLayout;
    m_noticeLayout->addWidget(m_noticeLabel, 0, Qt::AlignHCenter);

    // Installed on the dialog itself; the row layouts added below pass their labels on to it.
    m_mainLayout = new QVBoxLayout(this);
    // Without margins the picture reaches the box's edges; the rows below bring their own spacing.
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->addWidget(m_pictureLabel);
    m_mainLayout->addLayout(m_versionLayout);
    m_mainLayout->addLayout(m_linkLayout);
    m_mainLayout->addSpacing(2);
    m_mainLayout->addLayout(m_noticeLayout);
    m_mainLayout->addSpacing(5);

    setFixedSize(420, 220);
    setWindowTitle(tr("Corvane Tessary Free"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
}

// No key is passed to QDialog. A key event arrives accepted, so other keys simply end here, while
// Escape is marked as not handled.
void CAboutDialog::keyPressEvent(QKeyEvent *event)
{
    // The base handler would close the box on Escape and press a default button on Enter.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
}
