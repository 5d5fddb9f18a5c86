/*
 * Implements the file panel's drive, folder and file lists over QStorageInfo and QDir. DriveList
 * fixes its entries when it is built and later picks the one that holds a path. DirList moves
 * between folders through setPath and rebuilds itself from path_ in refresh. FileList lists the
 * files of its own path_ filtered by pattern_; the lists keep separate paths, so a caller passes a
 * folder to each.
 */
#include "widgets/file_lists.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "core/guard.h"

namespace corvala::media {

namespace {
bool readableFolder(const QString& folder) {
    const QFileInfo info(folder);
    // Listing a folder and entering it need read and execute permission on it.
    return info.isDir() && info.isReadable() && info.isExecutable();
}
} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        // Each root is added once; "/" is seeded first, so a volume mounted at "/" is not added
        // again.
        if (v.isValid() && v.isReady() && !roots.contains(root) &&
            (root.startsWith(QStringLiteral("/media/")) ||
             root.startsWith(QStringLiteral("/mnt/")) ||
             root.startsWith(QStringLiteral("/run/media/")) || root == QDir::homePath()))
            roots << root;
    }
    for (const QString& r : roots)
        addItem(r, r);
    // activated fires only on a user's choice, so the setCurrentIndex in showDriveOf raises no
    // change.
    connect(this, &QComboBox::activated, this, &DriveList::change);
}

void DriveList::showDriveOf(const QString& path) {
    int best = 0;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        // The appended "/" keeps "/mnt/a" from matching "/mnt/ab". The longest matching root wins,
        // so "/mnt/usb/x" picks "/mnt/usb" over "/"; with no longer match, index 0 ("/") stays.
        const QString prefix = root.endsWith('/') ? root : root + '/';
        if ((path == root || path.startsWith(prefix)) &&
            root.size() > itemData(best).toString().size())
            best = i;
    }
    setCurrentIndex(best);
}

DirList::DirList(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setPath(item->data(Qt::UserRole).toString()); });
}

bool DirList::setPath(const QString& folder) {
    // A relative folder is resolved against the current working directory before cleaning.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!readableFolder(clean)) {
        logLine("cannot open folder " + clean.toStdString() + "; staying in " +
                path_.toStdString());
        return false;
    }
    // path_ changes only after the check passes, so a failed setPath leaves both the path and the
    // list as they were.
    path_ = clean;
    refresh();
    emit change();
    return true;
}

void DirList::refresh() {
    clear();
    // The path from the root down to the current folder, each one step deeper.
    QStringList chain;
    for (QDir d(path_);;) {
        chain.prepend(d.absolutePath());
        // cdUp fails when the parent cannot be entered, which ends the chain early; isRoot stops
        // it at "/".
        if (d.isRoot() || !d.cdUp()) break;
    }
    int depth = 0;
    for (const QString& p : chain) {
        const QString name = p == "/" ? p : QFileInfo(p).fileName();
        // The indent grows by two spaces per level, and subfolders take the next depth: in /home/a
        // the chain has depths 0 to 2 and subfolders get six spaces.
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
        item->setData(Qt::UserRole, p);
        ++depth;
    }
    // The current folder is the chain's last entry.
    setCurrentRow(chain.size() - 1);
    const QDir here(path_);
    for (const QString& sub :
         here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + sub, this);
        item->setData(Qt::UserRole, here.filePath(sub));
    }
}

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemClicked, this, &FileList::click);
}

void FileList::setPath(const QString& folder) {
    path_ = QDir::cleanPath(QDir(folder).absolutePath());
    refresh();
}

void FileList::setPattern(const QString& pattern) {
    pattern_ = pattern;
    refresh();
}

QString FileList::fileName() const {
    const QListWidgetItem* item = currentItem();
    // The item text is the bare name that entryList gave.
    return item ? item->text() : QString();
}

void FileList::refresh() {
    clear();
    // Before any setPath the list stays empty, instead of listing what QDir would take for the
    // working directory.
    if (path_.isEmpty()) return;
    const QDir dir(path_);
    // "*.*" would match only names that contain a dot, so it is widened to "*".
    const QStringList filters = pattern_ == QStringLiteral("*.*") ? QStringList{QStringLiteral("*")}
                                                                  : QStringList{pattern_};
    addItems(dir.entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

} // namespace corvala::media
