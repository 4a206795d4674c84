#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Answers the modal boxes a test provokes. Queue one answer per expected box, then run the
// code that opens them; every box that appears is recorded (title, label texts, button texts)
// and answered by pressing the button with the queued text ("" rejects the box).
//
//   ModalAnswerer answerer;
//   answerer.answer("Apply");
//   window.close();
//   QCOMPARE(answerer.seen().at(0).texts.at(0), QString("Do you want to apply ...?"));
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Box {
        QString className;
        QString title;
        QStringList texts;    // every visible label's text, in widget order
        QStringList buttons;  // every visible button's text
        QString pressed;
    };

    explicit ModalAnswerer(QObject *parent = nullptr);
    ~ModalAnswerer() override;

    // Queue an answer; an inspector runs with the box before the button is pressed.
    void answer(const QString &buttonText, std::function<void(QWidget *)> inspect = {});
    const QList<Box> &seen() const { return m_seen; }
    int pendingAnswers() const { return m_answers.size(); }

    // Texts of a widget tree, as recorded for a box.
    static QStringList labelTexts(QWidget *root);
    static QStringList buttonTexts(QWidget *root);
    // Presses the visible button with this text (mnemonics ignored); false when none matches.
    static bool pressButton(QWidget *root, const QString &text);
    static bool hasButton(QWidget *root, const QString &text);

private:
    void poll();

    struct Answer {
        QString button;
        std::function<void(QWidget *)> inspect;
    };
    QList<Answer> m_answers;
    QList<Box> m_seen;
    QList<QPointer<QWidget>> m_handled;
    QTimer m_timer;
    // A modal window without the queued button is answered only after this long.
    static constexpr int kGraceMs = 2000;
    QPointer<QWidget> m_waitingOn;
    QElapsedTimer m_waitingSince;
};

#endif // MODALANSWERER_H
