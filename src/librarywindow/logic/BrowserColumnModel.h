// One column of the library window's browser as a list model over the
// filter chain: the "Undefined" and "All" rows, then the column's records.
// The model is reset whenever the chain's columns change; the view's
// selection is the chain's choice, set by the window.
#pragma once

#include <QAbstractListModel>

namespace vlm {

class ComicFilterChain;

class BrowserColumnModel : public QAbstractListModel {
    Q_OBJECT
public:
    BrowserColumnModel(ComicFilterChain& chain, int column, QObject* parent = nullptr);

    int column() const { return column_; }
    // The rows the chain now answers (reset when they changed).
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    ComicFilterChain& chain_;
    int column_;
    QStringList titles_;
};

}  // namespace vlm
