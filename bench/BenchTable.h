// The comics table over a filter chain, as the library window shows it, for
// the benchmarks that time list switches, sorts and painting.
#pragma once

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSize>
#include <memory>

#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/StatusColumnLayout.h"
#include "librarywindow/views/TSRAppWindowTableView.h"

namespace vlm::bench {

inline double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The chain, and once showTable() ran, the model and the table over it.
struct ShownComics {
    ComicFilterChain chain;
    std::unique_ptr<ComicsTableModel> model;
    std::unique_ptr<TSRAppWindowTableView> view;

    explicit ShownComics(ManagedObjectContext& context) : chain(context) {}
    ~ShownComics() {
        view.reset();
        model.reset();
    }
    ArrayController& comics() { return chain.oComicsController(); }
    void showTable(QSize size = QSize(1280, 800)) {
        model = std::make_unique<ComicsTableModel>(chain);
        view = std::make_unique<TSRAppWindowTableView>();
        view->setComicsModel(model.get(), &chain);
        for (const ComicTableColumn& c : comicTableColumns()) view->showTableColumn(c.identifier);
        view->resize(size);
        view->show();
        settle();
    }
    // The end of the turn, as the event loop would run it.
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        comics().arrangedObjects();
        if (view) view->viewport()->repaint();
    }
    // Milliseconds for a switch to `list` (null: the library) until it is
    // arranged, and painted when the table is shown.
    double apply(Group* list) {
        QElapsedTimer t;
        t.start();
        chain.userSelectedGroup(list);
        comics().arrangedObjects();
        if (view) {
            view->setStatusColumnLayout(StatusColumnLayout::forGroup(list));
            view->viewport()->repaint();
        }
        return ms(t);
    }
};

struct ScrollPaint {
    double longest = 0;
    double mean = 0;
    int longestFrame = 0;
};

// Scrolls `view` from top to bottom in `frames` steps, painting each.
inline ScrollPaint scrollPaint(QAbstractScrollArea& view, int frames = 120) {
    QScrollBar* bar = view.verticalScrollBar();
    ScrollPaint result;
    double total = 0;
    for (int f = 0; f <= frames; ++f) {
        bar->setValue(int(qint64(bar->maximum()) * f / frames));
        QElapsedTimer t;
        t.start();
        view.viewport()->repaint();
        const double paint = ms(t);
        total += paint;
        if (paint > result.longest) {
            result.longest = paint;
            result.longestFrame = f;
        }
    }
    result.mean = total / (frames + 1);
    return result;
}

}  // namespace vlm::bench
