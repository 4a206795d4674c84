#ifndef VOLUMETREEMODEL_H
#define VOLUMETREEMODEL_H

#include "Volume.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFileIconProvider>

#include <memory>
#include <vector>

// The folders and files of a volume for a tree view, read one folder at a time: a folder is
// listed when the view first shows its contents (fetchMore), never before, so opening a large
// volume costs one folder's listing and memory grows only with what was opened.
class VolumeTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // volume may be null (an empty tree); it must outlive the model.
    explicit VolumeTreeModel(velnar::volumes::Volume *volume, bool foldersOnly = false, QObject *parent = nullptr);
    ~VolumeTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The item's path in the volume ("/Games/save.dat") and what the file system keeps of it.
    QString path(const QModelIndex &index) const;
    const velnar::volumes::Entry *entry(const QModelIndex &index) const;
    bool isFolder(const QModelIndex &index) const;
    // "Folder", "txt File", "File", as the details pane names them.
    QString typeText(const QModelIndex &index) const;
    QIcon icon(const QModelIndex &index) const;

    static QDateTime timeOf(int64_t seconds);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;

    velnar::volumes::Volume *m_volume;
    bool m_foldersOnly;
    std::unique_ptr<Node> m_root;
    QFileIconProvider m_icons;
};

#endif // VOLUMETREEMODEL_H
