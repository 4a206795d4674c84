/*
 * Fills an empty page from top to bottom with two radio buttons and their wrapped labels, then
 * hands the buttons back so that the page can check or disable them.
 */
#include "CTwoChoiceLayout.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

CTwoChoiceLayout::Choices CTwoChoiceLayout::build(QWizardPage *page, const Texts &texts, const char *firstName,
                                                  const char *secondName)
{
    // Each widget gets the page as its parent: the page deletes them, and the two radio buttons,
    // being siblings, exclude each other without a button group.
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(wrapped(texts.intro, page));
    layout->addSpacing(60);
    Choices choices{new QRadioButton(texts.first, page), nullptr};
    choices.first->setObjectName(QLatin1String(firstName));
    layout->addWidget(choices.first);
    layout->addWidget(wrapped(texts.firstExplanation, page));
    layout->addSpacing(40);
    choices.second = new QRadioButton(texts.second, page);
    choices.second->setObjectName(QLatin1String(secondName));
    layout->addWidget(choices.second);
    layout->addWidget(wrapped(texts.secondExplanation, page));
    // Takes up the spare height, which keeps the closing line at the bottom.
    layout->addStretch();
    layout->addWidget(new QLabel(texts.next, page));
    return choices;
}
