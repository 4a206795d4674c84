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
    // the figures are translated in the calling page's context. The tree shows the folders
    // of drive E: as the merge and split dialogs do (the partition's own files, copied for
    // the page, which owns the copy), and nothing when there is no such partition.
    static void addFolderChooser(QWidget *page, QGridLayout *grid, const char *context);
};

#endif // SETSPACESPLITWIZARD_H
