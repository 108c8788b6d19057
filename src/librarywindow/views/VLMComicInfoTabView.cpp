/*
 * Steps through the tabs by wrapping the current index, and passes the focus to the new page's
 * proxy whenever that index changes, whether by key, click or call.
 */
#include "librarywindow/views/VLMComicInfoTabView.h"

#include <QKeyEvent>

namespace vlm {

VLMComicInfoTabView::VLMComicInfoTabView(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = widget(index); page && page->focusProxy()) page->focusProxy()->setFocus(Qt::TabFocusReason);
    });
}

void VLMComicInfoTabView::selectNextTab() {
    if (count() > 0) setCurrentIndex((currentIndex() + 1) % count());
}

void VLMComicInfoTabView::selectPreviousTab() {
    // Adding count() keeps the remainder from going negative: with 3 tabs, 0 steps back to (0 - 1
    // + 3) % 3 = 2.
    if (count() > 0) setCurrentIndex((currentIndex() - 1 + count()) % count());
}

void VLMComicInfoTabView::keyPressEvent(QKeyEvent* event) {
    const bool control = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (control && event->key() == Qt::Key_BracketRight) {
        selectNextTab();
        event->accept();
    } else if (control && event->key() == Qt::Key_BracketLeft) {
        selectPreviousTab();
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace vlm
