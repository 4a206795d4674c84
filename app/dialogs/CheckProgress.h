#ifndef CHECKPROGRESS_H
#define CHECKPROGRESS_H

#include <QString>

class NotifySink;
class QProgressBar;
class QTextEdit;
class QWidget;

// What a file-system check reports, shown on a page with a total bar, a current bar and a
// text area: the copy-disk wizard's check page and the copy-partition dialog's both use it.
class CheckProgress
{
public:
    void attach(QWidget *page, QProgressBar *total, QProgressBar *current, QTextEdit *text);

    // The sink's begin, end, init and progress notices.
    void begin();
    void end();
    void init(long steps);
    void add(long steps);

    // Shows the next of the sink's lines, if there is one: they are taken from its list in
    // order, since it thins them out when there are many.
    void takeLine(const NotifySink *sink);
    void appendLine(const QString &line);

private:
    void show(int percent);

    QWidget *m_page = nullptr;
    QProgressBar *m_total = nullptr;
    QProgressBar *m_current = nullptr;
    QTextEdit *m_text = nullptr;
    int m_steps = 0;
    double m_done = 0.0;
    int m_lines = 0;
};

#endif // CHECKPROGRESS_H
