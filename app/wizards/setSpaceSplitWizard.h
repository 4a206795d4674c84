#ifndef SETSPACESPLITWIZARD_H
#define SETSPACESPLITWIZARD_H

#include <QWizardPage>

class QGridLayout;

// "Which files to move": a folder tree and fixed sample figures; nothing reads the tree.
class setSpaceSplitWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit setSpaceSplitWizard(QWidget *parent = nullptr);

    // The folder tree with its sample figures, shared with the merge wizard's folder page;
    // the figures are translated in the calling page's context.
    static void addFolderChooser(QGridLayout *grid, const char *context);
};

#endif // SETSPACESPLITWIZARD_H
