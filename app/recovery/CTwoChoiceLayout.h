#ifndef CTWOCHOICELAYOUT_H
#define CTWOCHOICELAYOUT_H

#include <QString>

class QRadioButton;
class QWizardPage;

// The layout of a page that offers two choices: an introduction, each choice with its
// explanation below it, and the line on how to go on. The pages pass their texts translated
// in their own context.
class CTwoChoiceLayout
{
public:
    struct Texts {
        QString intro;
        QString first;
        QString firstExplanation;
        QString second;
        QString secondExplanation;
        QString next;
    };
    struct Choices {
        QRadioButton *first;
        QRadioButton *second;
    };

    // Lays out page with texts; the radio buttons of the two choices, named as given and
    // neither checked.
    static Choices build(QWizardPage *page, const Texts &texts, const char *firstName, const char *secondName);
};

#endif // CTWOCHOICELAYOUT_H
