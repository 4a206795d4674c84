/*
 * Turns a check's step counts into a percentage on two bars and copies the sink's lines into a
 * text area; attach must come first, since the widget pointers are used untested.
 */
#include "CheckProgress.h"

#include "NotifySink.h"

#include <QProgressBar>
#include <QTextEdit>
#include <QVector>
#include <QWidget>

void CheckProgress::attach(QWidget *page, QProgressBar *total, QProgressBar *current, QTextEdit *text)
{
    m_page = page;
    m_total = total;
    m_current = current;
    m_text = text;
}

void CheckProgress::show(int percent)
{
    m_total->setValue(percent);
    m_current->setValue(percent);
}

void CheckProgress::begin()
{
    show(0);
}

void CheckProgress::end()
{
    show(100);
    m_done = 0.0;
    m_steps = 0;
}

void CheckProgress::init(long steps)
{
    m_steps = int(steps);
}

void CheckProgress::add(long steps)
{
    // Steps count even before the total is known: 30 added before init(200) and 20 after it show
    // 25 percent.
    m_done += double(steps);
    if (m_steps == 0)
        return;
    show(qMin(100, int(m_done * 100.0 / m_steps)));
}

void CheckProgress::takeLine(const NotifySink *sink)
{
    const QVector<QString> lines = sink->getTextList();
    // Takes at most one line per call; m_lines remembers the position between calls.
    if (m_lines < lines.size())
        appendLine(lines.at(m_lines++));
}

void CheckProgress::appendLine(const QString &line)
{
    m_text->append(line);
    m_page->repaint();
}
