// One node of the source list's tree: a section heading, which holds its
// lists' nodes, or a list's node, which stands for its list record. A badge
// value of -1 means no badge.
#pragma once

#include <QImage>
#include <QString>
#include <QVector>
#include <memory>

namespace vlm {

class Group;

class SourceListItem {
public:
    static std::unique_ptr<SourceListItem> itemWithTitle(const QString& title, const QString& identifier,
                                                         const QImage& icon = {});

    const QString& title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    const QString& identifier() const { return identifier_; }
    const QImage& icon() const { return icon_; }
    qint64 badgeValue() const { return badgeValue_; }
    void setBadgeValue(qint64 value) { badgeValue_ = value; }
    // The list, or null once its record is gone.
    Group* representedObject() const { return hold_.expired() ? nullptr : represented_; }
    void setRepresentedObject(Group* group);

    bool hasBadge() const { return badgeValue_ != -1; }
    bool hasChildren() const { return !children_.empty(); }
    bool hasIcon() const { return !icon_.isNull(); }

    int childCount() const { return int(children_.size()); }
    SourceListItem* childAt(int index) const;
    // Takes the child; it names this node as its parent.
    void appendChild(std::unique_ptr<SourceListItem> child);
    SourceListItem* parent() const { return parent_; }
    // The row of this node among its parent's children.
    int row() const { return row_; }

private:
    QString title_;
    QString identifier_;
    QImage icon_;
    qint64 badgeValue_ = -1;
    Group* represented_ = nullptr;
    std::weak_ptr<const void> hold_;
    std::vector<std::unique_ptr<SourceListItem>> children_;
    SourceListItem* parent_ = nullptr;
    int row_ = 0;
};

}  // namespace vlm
