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

    QRadioButton *m_quickRadio;
    QRadioButton *m_completeRadio;

protected:
    // context: the page's class name.
    CSearchModePage(CDiskFindPartition *wizard, const char *context);
};

#endif // CSEARCHMODEPAGE_H
