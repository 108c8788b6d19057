// The import panel's accessory: the import settings the user may change
// while choosing what to import. Each control shows its setting and stores a
// change at once, as the preferences window does; a setting changed
// elsewhere meanwhile is shown too.
#pragma once

#include <QWidget>

class QCheckBox;

namespace vlm {

class UserDefaultsController;

class ImportAccessoryView : public QWidget {
    Q_OBJECT
public:
    explicit ImportAccessoryView(UserDefaultsController& settings, QWidget* parent = nullptr);
    ~ImportAccessoryView() override;

    // "importFromSubfolders": folders are searched to any depth.
    QCheckBox* importFromSubfoldersBox() const { return subfolders_; }

private:
    UserDefaultsController& settings_;
    QCheckBox* subfolders_;
    quint64 observer_ = 0;
};

}  // namespace vlm
