/*
 * Serves a volume's folders and files to a view from a tree of nodes that grows as folders are
 * opened. Each index carries a pointer to its node, and nodeOf() turns it back, with the invalid
 * index standing for the root. The view asks hasChildren() and canFetchMore(), then fetchMore()
 * lists that one folder, filters and sorts the entries and inserts them as child nodes. Nodes are
 * not removed or reordered afterwards, so the stored rows and pointers hold for the model's life.
 */
#include "VolumeTreeModel.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

struct VolumeTreeModel::Node {
    velnar::volumes::Entry entry;
    QString path;
    Node *parent = nullptr;
    int row = 0;
    bool fetched = false;
    // Held by pointer so that a node keeps its address when the vector changes; indexes and the
    // children's parent fields refer to it.
    std::vector<std::unique_ptr<Node>> children;
};

VolumeTreeModel::VolumeTreeModel(velnar::volumes::Volume *volume, bool foldersOnly, QObject *parent)
    : QAbstractItemModel(parent), m_volume(volume), m_foldersOnly(foldersOnly), m_root(std::make_unique<Node>())
{
    m_root->entry.folder = true;
    m_root->path = QStringLiteral("/");
    // Without a volume the root counts as listed, so no fetch is offered and the tree stays empty.
    m_root->fetched = volume == nullptr;
}

VolumeTreeModel::~VolumeTreeModel() = default;

VolumeTreeModel::Node *VolumeTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex VolumeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    Node *node = nodeOf(parent);
    if (row < 0 || column < 0 || column > 1 || size_t(row) >= node->children.size())
        return QModelIndex();
    // Both columns of a row carry the same node.
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex VolumeTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    Node *up = nodeOf(child)->parent;
    // Top-level items report an invalid parent, because the root itself is never given an index.
    if (!up || up == m_root.get())
        return QModelIndex();
    return createIndex(up->row, 0, up);
}

int VolumeTreeModel::rowCount(const QModelIndex &parent) const
{
    // Children hang on column 0 alone, as Qt's views expect.
    return parent.column() > 0 ? 0 : int(nodeOf(parent)->children.size());
}

int VolumeTreeModel::columnCount(const QModelIndex &) const
{
    return 2; // name and size
}

bool VolumeTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    // A folder not yet listed claims to have children, so it can be expanded without being read
    // first.
    return node->entry.folder && (!node->fetched || !node->children.empty());
}

bool VolumeTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    return node->entry.folder && !node->fetched;
}

void VolumeTreeModel::fetchMore(const QModelIndex &parent)
{
    Node *node = nodeOf(parent);
    if (!node->entry.folder || node->fetched)
        return;
    // Set before the listing, so a folder that fails to list stays empty and is not asked for
    // again.
    node->fetched = true;
    std::vector<velnar::volumes::Entry> entries;
    if (!m_volume || !m_volume->list(node->path.toStdString(), entries))
        return;
    if (m_foldersOnly)
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto &e) { return !e.folder; }),
                      entries.end());
    // Folders first, then by name without regard to case, as file views sort.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        if (a.folder != b.folder)
            return a.folder;
        return QString::fromStdString(a.name).compare(QString::fromStdString(b.name), Qt::CaseInsensitive) < 0;
    });
    if (entries.empty()) {
        // There are no rows to announce, but hasChildren() has just turned false for this folder,
        // so the view is told to refresh it.
        emit dataChanged(parent, parent);
        return;
    }
    beginInsertRows(parent, 0, int(entries.size()) - 1);
    node->children.reserve(entries.size());
    for (auto &e : entries) {
        auto child = std::make_unique<Node>();
        // The root's path already ends in a slash: "/" gives "/Games", and that gives
        // "/Games/save.dat". The path is built before the entry, name included, is moved away
        // below.
        child->path = (node->path.endsWith(QLatin1Char('/')) ? node->path : node->path + QLatin1Char('/'))
                      + QString::fromStdString(e.name);
        child->entry = std::move(e);
        child->parent = node;
        // The count before the push is the child's own position, which parent() later needs.
        child->row = int(node->children.size());
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

QVariant VolumeTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node *node = nodeOf(index);
    if (index.column() == 1) {
        if (role == Qt::DisplayRole && !node->entry.folder)
            return QLocale().formattedDataSize(qint64(node->entry.size));
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(node->entry.name);
    case Qt::DecorationRole:
        return icon(index);
    default:
        return QVariant();
    }
}

QVariant VolumeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? tr("Name") : section == 1 ? tr("Size") : QVariant();
    return QVariant();
}

QString VolumeTreeModel::path(const QModelIndex &index) const
{
    return nodeOf(index)->path;
}

const velnar::volumes::Entry *VolumeTreeModel::entry(const QModelIndex &index) const
{
    // The pointer refers into the model's node. An invalid index gives null here, whereas path()
    // answers "/" and isFolder() answers true for it.
    return index.isValid() ? &nodeOf(index)->entry : nullptr;
}

bool VolumeTreeModel::isFolder(const QModelIndex &index) const
{
    return nodeOf(index)->entry.folder;
}

QString VolumeTreeModel::typeText(const QModelIndex &index) const
{
    if (isFolder(index))
        return tr("Folder");
    // The part after the last dot counts: "a.tar.gz" is a "gz File".
    const QString suffix = QFileInfo(QString::fromStdString(nodeOf(index)->entry.name)).suffix();
    return suffix.isEmpty() ? tr("File") : tr("%1 File").arg(suffix);
}

QIcon VolumeTreeModel::icon(const QModelIndex &index) const
{
    return m_icons.icon(isFolder(index) ? QFileIconProvider::Folder : QFileIconProvider::File);
}

QDateTime VolumeTreeModel::timeOf(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::LocalTime);
}
