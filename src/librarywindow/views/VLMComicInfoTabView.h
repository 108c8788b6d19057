// The info editors' tabs, switched from the keyboard: Ctrl+] selects the next
// tab and Ctrl+[ the previous one, each wrapping around at the ends. Other
// keys are left to the widgets around it.
//
// A page may name the widget that takes the focus when its tab is selected
// (its focus proxy).
#pragma once

#include <QTabWidget>

namespace vlm {

class VLMComicInfoTabView : public QTabWidget {
    Q_OBJECT
public:
    explicit VLMComicInfoTabView(QWidget* parent = nullptr);

    void selectNextTab();
    void selectPreviousTab();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vlm
