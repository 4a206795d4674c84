#ifndef SPLITPARTITIONPAGE1_H
#define SPLITPARTITIONPAGE1_H

#include <QWidget>

// One page of a merge or split dialog; no meta-object of its own, so its texts are
// translated in the context QWidget.
class SplitPartitionPage1 : public QWidget
{
public:
    explicit SplitPartitionPage1(QWidget *parent = nullptr);
};

#endif // SPLITPARTITIONPAGE1_H
