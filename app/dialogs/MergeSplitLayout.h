#ifndef MERGESPLITLAYOUT_H
#define MERGESPLITLAYOUT_H

#include <QString>

class QDialog;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QStackedWidget;
class QTreeView;
class QWidget;

// The pieces the merge and split dialogs and their pages share. Texts come in translated, so
// each stays in the context of the class that shows it.

struct StepDialogButtons {
    QPushButton *help;
    QPushButton *back;
    QPushButton *next;
    QPushButton *cancel;
};

// The stack above a sunken line and a row of help, back, next and cancel; laid out on dialog.
StepDialogButtons layOutStepDialog(QDialog *dialog, QStackedWidget *stack, const QString &help, const QString &back,
                                   const QString &next, const QString &cancel);

QFrame *sunkenLine(QWidget *parent = nullptr);
// A page's title and subtitle beside an empty picture place.
QHBoxLayout *pageHeader(const QString &title, const QString &subtitle);
// The exclamation picture before text.
QHBoxLayout *warningRow(const QString &text);
// The folders of the virtual drive E:, name and size only; the drive lives with owner.
QTreeView *driveEFolderTree(QWidget *owner);
// tree with the fixed folder details beside it; above, when given, stands over the tree.
QGridLayout *folderDetailsGrid(QTreeView *tree, QLayout *above = nullptr);

#endif // MERGESPLITLAYOUT_H
