#ifndef MERGEPARTITIONPAGE1_H
#define MERGEPARTITIONPAGE1_H

#include <QWidget>

// One page of a merge or split dialog; no meta-object of its own, so its texts are
// translated in the context QWidget.
class MergePartitionPage1 : public QWidget
{
public:
    explicit MergePartitionPage1(QWidget *parent = nullptr);
};

#endif // MERGEPARTITIONPAGE1_H
