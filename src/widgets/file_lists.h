#pragma once
// The file panel's three lists: drives (the root folder and the mounted
// volumes), folders (the path from the root down to the current folder, then
// its subfolders) and files (matching a pattern, sorted). GUI thread only.
#include <QComboBox>
#include <QListWidget>
#include <QString>

namespace corvala::media {

class DriveList : public QComboBox {
    Q_OBJECT
  public:
    explicit DriveList(QWidget* parent = nullptr);
    QString drive() const { return currentData().toString(); }
    // Shows the volume that holds path, without raising change.
    void showDriveOf(const QString& path);
  signals:
    void change();
};

class DirList : public QListWidget {
    Q_OBJECT
  public:
    explicit DirList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Enters folder and raises change. An unreadable folder leaves the list
    // where it was, logs one line and returns false.
    bool setPath(const QString& folder);
    // Lists the current folder's subfolders again, without raising change.
    void refresh();
  signals:
    void change();

  private:
    QString path_;
};

class FileList : public QListWidget {
    Q_OBJECT
  public:
    explicit FileList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    void setPath(const QString& folder);
    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);
    // The selected file's name without folder, or empty.
    QString fileName() const;
    void refresh();
  signals:
    void click();

  private:
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};

} // namespace corvala::media
