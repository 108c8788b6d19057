// An image button that opens its menu as a pull-down below itself: the
// bookmarks button of the pages drawer's placard and of the toolbar.
#pragma once

#include <QToolButton>

namespace vlm {

class ZEPHPullDownImageButton : public QToolButton {
    Q_OBJECT
public:
    explicit ZEPHPullDownImageButton(QWidget* parent = nullptr);

    // The bookmark ribbon the bookmarks buttons show, `side` pixels square.
    static QIcon bookmarkIcon(int side = 16);
};

}  // namespace vlm
