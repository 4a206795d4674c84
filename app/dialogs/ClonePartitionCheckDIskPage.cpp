/*
 * Lays out a heading with a picture, a read-only text area and two progress bars from top to
 * bottom; the page does no checking itself, and its owner fills it through the getters.
 */
#include "ClonePartitionCheckDIskPage.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>

ClonePartitionCheckDIskPage::ClonePartitionCheckDIskPage(QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *layout = new QVBoxLayout(this);

    QHBoxLayout *header = new QHBoxLayout;
    QLabel *title = new QLabel(tr("Checking Partition..."), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    header->addWidget(title);
    header->addStretch();
    QLabel *picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/Mapguide.png")));
    header->addWidget(picture);
    layout->addLayout(header);

    // Handed out by textEdit(); being read-only stops the user's typing but not text appended by
    // code.
    m_text = new QTextEdit(this);
    m_text->setReadOnly(true);
    layout->addWidget(m_text);

    layout->addWidget(new QLabel(tr("Total Progress:"), this));
    m_totalBar = new QProgressBar(this);
    // Both bars run from 0 to 100, so whoever drives them passes whole percentages.
    m_totalBar->setRange(0, 100);
    m_totalBar->setValue(0);
    layout->addWidget(m_totalBar);
    layout->addWidget(new QLabel(tr("Current Progress:"), this));
    m_currentBar = new QProgressBar(this);
    m_currentBar->setRange(0, 100);
    m_currentBar->setValue(0);
    layout->addWidget(m_currentBar);
}
