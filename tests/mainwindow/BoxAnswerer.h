#ifndef BOXANSWERER_H
#define BOXANSWERER_H

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers the message boxes and lists the main window opens, one queued button text per box,
// and records what each box said. Unlike the shared answerer it leaves the Apply Operations
// progress dialog and the refresh splash alone: the main window runs the progress dialog
// with exec, so it is the active modal window whenever no box is up, and must not take an
// answer meant for the result box that follows.
class BoxAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Box {
        QString className;
        QString title;
        QStringList texts;
        QStringList buttons;
    };

    // By mouse: a button is answered with a press and release of the left button on it, as a
    // person clicks it, rather than by its click().
    explicit BoxAnswerer(bool byMouse = false);
    ~BoxAnswerer() override;

    // "" rejects the box (Escape); kTitleBarClose closes it as its title bar's button would.
    void answer(const QString &buttonText) { m_answers << buttonText; }
    static constexpr const char *kTitleBarClose = "<title bar close>";
    const QList<Box> &seen() const { return m_seen; }
    int pendingAnswers() const { return m_answers.size(); }
    // Every title seen, in order; handy in failure messages.
    QString titles() const;

private:
    void poll();

    QStringList m_answers;
    QList<Box> m_seen;
    QList<QPointer<QWidget>> m_handled;
    QTimer m_timer;
    bool m_byMouse;
};

#endif // BOXANSWERER_H
