/*
 * Lays out the check page as one column of heading, read-only text and two captioned progress
 * bars; it starts no check itself, and its public pointers let other code fill the widgets.
 */
#include "checkDiskPageWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>

checkDiskPageWizard::checkDiskPageWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    m_label = new QLabel(tr("Checking Partition..."));
    QFont font = m_label->font();
    font.setWeight(75);
    font.setPixelSize(12);
    m_label->setFont(font);
    m_text = new QTextEdit;
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_totalBar = new QProgressBar;
    m_currentBar = new QProgressBar;
    // Adding the widgets to this layout makes the page their parent, so they are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_text);
    layout->addWidget(new QLabel(tr("Total progress:")));
    layout->addWidget(m_totalBar);
    layout->addWidget(new QLabel(tr("Current progress:")));
    layout->addWidget(m_currentBar);
}
