#ifndef CSEARCHMODEPAGE_H
#define CSEARCHMODEPAGE_H

#include <QWizardPage>

class CDiskFindPartition;
class QRadioButton;

// What the two choices of a search mode share: the quick and the complete search, each with
// its explanation. Each page keeps its own class and translation context and sets which
// choice it offers; the texts here are translated in the context it names.
class CSearchModePage : public QWizardPage
{
    Q_OBJECT
public:
    ~CSearchModePage() override;

    // Read by the wizard: the automatic search is a quick one too.
    QRadioButton *m_quickRadio;

protected:
    // context: the page's class name.
    CSearchModePage(CDiskFindPartition *wizard, const char *context);

    QRadioButton *m_completeRadio;
};

#endif // CSEARCHMODEPAGE_H
