#ifndef MERGEPARTITIONPAGE2_H
#define MERGEPARTITIONPAGE2_H

#include <QWidget>

// One page of a merge or split dialog; no meta-object of its own, so its texts are
// translated in the context QWidget.
class MergePartitionPage2 : public QWidget
{
public:
    explicit MergePartitionPage2(QWidget *parent = nullptr);
};

#endif // MERGEPARTITIONPAGE2_H
