/*
 * Lays out a choice between quick and complete search as two radio buttons and keeps a pointer to
 * each.
 */
#include "CSearchModePage.h"

#include "CDiskFindPartition.h"
#include "CTwoChoiceLayout.h"
#include "CWizardFrame.h"

#include <QCoreApplication>
#include <QRadioButton>

CSearchModePage::CSearchModePage(CDiskFindPartition *wizard, const char *context)
    : QWizardPage(wizard)
{
    // tr() would look the texts up under this class's name; the context passed in selects the
    // caller's translations instead.
    const auto text = [context](const char *source) { return QCoreApplication::translate(context, source); };
    CWizardFrame::setWatermark(this);
    // Both pages share their title and first text with the offer of a complete search.
    setTitle(text("Switch to Complete Search Mode"));
    // The source strings are the lookup keys, so changing even their leading spaces loses the
    // existing translation.
    const CTwoChoiceLayout::Choices choices = CTwoChoiceLayout::build(
        this, {text("Fail to find deleted partitions and switch to Complete Search Mode to perform deep search."),
               text("Quick Search"),
               text("  Under Quick Search Mode,the wizard will perform a quick search for deleted partitions."),
               text("Complete Search"),
               text("  Under Complete Search Mode,the wizard will perform a deep search and scan every sector of "
                    "free space to get back deleted partitions."),
               text("Click Next to continue, or click Cancel to exit.")},
        "quickRadio", "completeRadio");
    // The pair follows the order of the texts above, quick before complete.
    m_quickRadio = choices.first;
    m_completeRadio = choices.second;
}

CSearchModePage::~CSearchModePage() = default;
