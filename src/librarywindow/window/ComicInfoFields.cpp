/*
 * Builds the widgets that edit one comic record, fills them from it and passes each change on as a
 * call to one of the supplied actions, followed by edited(). build() must run before refresh(),
 * which sets the subject and the context that the completion lists and combos read. While values
 * are loaded, refreshing_ keeps the widgets' signals from being taken for edits. Text is written
 * when a field is finished, choices at once, and commitEditing() flushes what is still being
 * typed. The combos for the primary writer and artist are derived from the credits list and
 * refilled whenever it changes.
 */
#include "librarywindow/window/ComicInfoFields.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "library/ComicAppDelegate.h"
#include "librarywindow/logic/ComicInfoListModel.h"
#include "librarywindow/logic/ComicTableValues.h"
#include "librarywindow/views/RatingTableView.h"
#include "librarywindow/views/ZEPHAutoCompletingItemDelegate.h"
#include "librarywindow/views/ZEPHAutoCompletingTextView.h"
#include "librarywindow/views/ZEPHDoubleArrowPopUpButton.h"
#include "platform/ArrayController.h"
#include "platform/FetchRequest.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StringCompare.h"

namespace vlm {

namespace {

// Runs `commit` when the watched widget loses the focus.
class FocusOutWatcher : public QObject {
public:
    FocusOutWatcher(QObject* parent, std::function<void()> commit) : QObject(parent), commit_(std::move(commit)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) commit_();
        // The event is only observed: returning true would keep the focus change from the widget
        // itself.
        return false;
    }

private:
    std::function<void()> commit_;
};

// A null subject gives an empty string, so the same calls also clear the fields when nothing is
// being edited.
QString textAt(const KeyValueCoding* subject, const QString& keyPath) {
    return subject ? subject->valueForKeyPath(keyPath).toString() : QString();
}

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 16);
    return button;
}

QTableView* table(QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

}  // namespace

ComicInfoFields::ComicInfoFields(Actions actions, std::function<QStringList()> persons, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), persons_(std::move(persons)) {}

ComicInfoFields::~ComicInfoFields() = default;

// Reads the store on each call, so a name added a moment ago is offered at once. No context, or a
// fetch that fails, gives an empty list.
QStringList ComicInfoFields::recordNames(ManagedObjectContext* context, const QString& entity) {
    QStringList names;
    if (!context) return names;
    const auto records = context->executeFetchRequest(FetchRequest(entity));
    if (!records) return names;
    for (ManagedObject* record : *records) {
        const QString name = record->valueForKey(QStringLiteral("name")).toString();
        if (!name.isEmpty()) names << name;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return compareNumerically(a, b) < 0; });
    // removeDuplicates() keeps the first of equal strings and leaves the rest in place, so the
    // sorted order survives.
    names.removeDuplicates();
    return names;
}

// Makes one commit function and uses it twice: for editingFinished and, through textCommits_, for
// commitEditing(). It relies on QLineEdit's modified flag, which typing sets and setText() clears,
// so text loaded by refresh() is never written back.
void ComicInfoFields::bindText(QLineEdit* field, std::function<void(const QString&)> write) {
    const auto commit = [this, field, write = std::move(write)] {
        if (refreshing_ || !field->isModified()) return;
        // Cleared before writing, so that a second editingFinished, such as Return followed by the
        // loss of focus, or one raised during the write, finds nothing left to do.
        field->setModified(false);
        write(field->text());
        emit edited();
    };
    connect(field, &QLineEdit::editingFinished, this, commit);
    textCommits_.append({field, commit});
}

void ComicInfoFields::build(QWidget* parent) {
    // The title field doubles as the mark that the widgets exist; a second call would replace them
    // all and connect their signals again.
    if (title) return;
    title = new QLineEdit(parent);
    title->setObjectName(QStringLiteral("title"));
    bindText(title, [this](const QString& text) {
        actions_.setTitle(text);
        // The stored title (an emptied field stores "Unknown Title").
        if (auto subject = subject_.lock()) title->setText(MyTitleStringFormatter::stringForObjectValue(subject->valueForKey(QStringLiteral("title"))).value_or(QString()));
    });

    series = new ZEPHAutoCompletingTextView(parent);
    series->setObjectName(QStringLiteral("series"));
    // The lambda reads context_ when completion is asked for, so it follows each refresh() to
    // another context.
    series->setCompletionSource([this] { return recordNames(context_, QStringLiteral("Series")); });
    bindText(series, [this](const QString& text) { actions_.setReferenceName(QStringLiteral("series"), QStringLiteral("Series"), text); });

    // Creates a text field with its chooser button and stores both in the members passed by
    // reference. The key names the property and the widgets: "publisher" gives a field "publisher"
    // and a button "publisherChooser".
    const auto chooser = [this, parent](ZEPHAutoCompletingTextView*& field, ZEPHDoubleArrowPopUpButton*& button,
                                        const QString& key, const QString& entity) {
        field = new ZEPHAutoCompletingTextView(parent);
        field->setObjectName(key);
        field->setCompletionSource([this, entity] { return recordNames(context_, entity); });
        button = new ZEPHDoubleArrowPopUpButton(field, parent);
        button->setObjectName(key + QStringLiteral("Chooser"));
        button->setNamesSource([this, entity] { return recordNames(context_, entity); });
        const auto set = [this, key, entity](const QString& name) {
            if (refreshing_) return;
            actions_.setReferenceName(key, entity, name);
            emit edited();
        };
        connect(button, &ZEPHDoubleArrowPopUpButton::valueChosen, this, set);
        connect(button, &ZEPHDoubleArrowPopUpButton::valueEntered, this, set);
        // This field has no bindText() commit. Emitting its editingFinished makes commitEditing()
        // look to its listeners like the user leaving the field.
        textCommits_.append({field, [field] { emit field->editingFinished(); }});
    };
    chooser(publisher, publisherChooser, QStringLiteral("publisher"), QStringLiteral("Publisher"));
    chooser(genre, genreChooser, QStringLiteral("genre"), QStringLiteral("Genre"));

    const auto referenceCombo = [this, parent](const QString& key, const QString& entity) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(key);
        // activated comes from a choice by the user and not from setCurrentIndex(), so filling the
        // combo writes nothing. Choosing the blank first row passes an empty name.
        connect(combo, &QComboBox::activated, this, [this, combo, key, entity](int) {
            if (refreshing_) return;
            actions_.setReferenceName(key, entity, combo->currentText());
            emit edited();
        });
        return combo;
    };
    language = referenceCombo(QStringLiteral("language"), QStringLiteral("Language"));
    country = referenceCombo(QStringLiteral("country"), QStringLiteral("Country"));

    // The stars store the rating in the edited object themselves.
    rating = new RatingTableView(parent);
    rating->setObjectName(QStringLiteral("rating"));
    rating->setFixedSize(110, 22);
    connect(rating, &RatingTableView::ratingChosen, this, [this] { emit edited(); });

    comments = new QPlainTextEdit(parent);
    comments->setObjectName(QStringLiteral("comments"));
    // QPlainTextEdit has no editingFinished signal, so losing the focus stands in for it. The
    // watcher is a child of the editor and goes with it.
    comments->installEventFilter(new FocusOutWatcher(comments, [this] { commitComments(); }));

    // Credits: person and role, both completing, and the primaries.
    creditsPage = new QWidget(parent);
    creditsModel = new ComicInfoListModel(
        {{L("Person"), QStringLiteral("person"),
          [this](KeyValueCoding* credit, const QString& text) {
              actions_.setCreditPerson(credit, text);
              emit edited();
          }},
         {L("Role"), QStringLiteral("role.name"),
          [this](KeyValueCoding* credit, const QString& text) {
              actions_.setCreditRole(credit, text);
              emit edited();
          }}},
        this);
    // Must come before the completion sources are set, since this call creates creditsDelegate_
    // and the two buttons.
    QHBoxLayout* creditButtons =
        buildListPage(creditsPage, creditsModel, QStringLiteral("credits"), creditsTable, creditsDelegate_,
                      addCreditButton, removeCreditsButton, actions_.addCredit, actions_.removeCredits);
    addCreditButton->setToolTip(L("Add a credit"));
    removeCreditsButton->setToolTip(L("Remove the selected credits"));
    // Column 0 is the person and column 1 the role, in the order of the model's columns above.
    creditsDelegate_->setCompletionSource(0, [this] { return persons_ ? persons_() : QStringList(); });
    creditsDelegate_->setCompletionSource(1, [this] { return recordNames(context_, QStringLiteral("Role")); });
    primaryWriter = new QComboBox(creditsPage);
    primaryWriter->setObjectName(QStringLiteral("primaryWriter"));
    primaryArtist = new QComboBox(creditsPage);
    primaryArtist->setObjectName(QStringLiteral("primaryArtist"));
    const auto primaryChosen = [this](QComboBox* combo, const std::function<void(KeyValueCoding*)>& set) {
        connect(combo, &QComboBox::activated, this, [this, combo, set](int index) {
            if (refreshing_) return;
            set(objectFromValue(combo->itemData(index)));
            emit edited();
        });
    };
    primaryChosen(primaryWriter, actions_.setPrimaryWriter);
    primaryChosen(primaryArtist, actions_.setPrimaryArtist);
    // The writers and the artists among the credits, for the primaries.
    const auto creditsOfRole = [this](PredicatePtr filter) {
        auto* list = new ArrayController(this);
        list->setContentController(&creditsModel->controller());
        list->setFilterPredicate(std::move(filter));
        return list;
    };
    oWritersArrayController = creditsOfRole(ComicAppDelegate::predicateWriters());
    oArtistsArrayController = creditsOfRole(ComicAppDelegate::predicateArtists());
    // Adding, removing or retyping a credit can change who may be chosen as a primary, so both
    // kinds of model change refill the combos.
    connect(creditsModel, &QAbstractItemModel::modelReset, this, &ComicInfoFields::refreshPrimaries);
    connect(creditsModel, &QAbstractItemModel::dataChanged, this, &ComicInfoFields::refreshPrimaries);
    // An edit may repair the primaries after the list has changed.
    connect(this, &ComicInfoFields::edited, this, &ComicInfoFields::refreshPrimaries);
    creditButtons->addWidget(new QLabel(L("Primary writer:"), creditsPage));
    creditButtons->addWidget(primaryWriter);
    creditButtons->addWidget(new QLabel(L("Primary artist:"), creditsPage));
    creditButtons->addWidget(primaryArtist);

    // Tags: names edited in place.
    tagsPage = new QWidget(parent);
    tagsModel = new ComicInfoListModel({{L("Tag"), QStringLiteral("name"),
                                         [this](KeyValueCoding* tag, const QString& text) {
                                             actions_.renameTag(tag, text);
                                             emit edited();
                                         }}},
                                       this);
    buildListPage(tagsPage, tagsModel, QStringLiteral("tags"), tagsTable, tagsDelegate_, addTagButton,
                  removeTagsButton, actions_.addTag, actions_.removeTags);
    addTagButton->setToolTip(L("Add a tag"));
    removeTagsButton->setToolTip(L("Remove the selected tags"));
}

// Lays out a table with its add and remove buttons and answers the button row, so that the caller
// can append widgets to it. The button slots hold addElement and removeElements by reference: pass
// functions that live as long as the buttons, as the members of actions_ do, and not temporaries.
QHBoxLayout* ComicInfoFields::buildListPage(QWidget* page, ComicInfoListModel* model, const QString& name,
                                            QTableView*& view, ZEPHAutoCompletingItemDelegate*& delegate,
                                            QPushButton*& add, QPushButton*& remove,
                                            const std::function<KeyValueCoding*()>& addElement,
                                            const std::function<void(const QList<KeyValueCoding*>&)>& removeElements) {
    view = table(page);
    view->setObjectName(name);
    view->setModel(model);
    // The list's controller holds the selection the buttons act on.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, model, [view, model] {
        QList<int> rows;
        for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows << index.row();
        model->setSelectedRows(rows);
    });
    delegate = new ZEPHAutoCompletingItemDelegate(view);
    view->setItemDelegate(delegate);
    QString key = name;
    // Turns the list's name into the buttons' names: "credits" becomes "Credits", giving
    // "addCredit" (last letter dropped) and "removeCredits". The name must therefore not be empty
    // and should be a plural in s.
    key[0] = key[0].toUpper();
    add = smallButton(QStringLiteral("+"), page);
    add->setObjectName(QStringLiteral("add") + key.chopped(1));
    remove = smallButton(QStringLiteral("\u2212"), page);
    remove->setObjectName(QStringLiteral("remove") + key);
    connect(add, &QPushButton::clicked, this, [this, view, model, &addElement] {
        if (KeyValueCoding* element = addElement()) editNewRow(view, model, element);
        emit edited();
    });
    connect(remove, &QPushButton::clicked, this, [this, model, &removeElements] {
        const QList<KeyValueCoding*> selected = model->selectedElements();
        if (selected.isEmpty()) return;
        removeElements(selected);
        emit edited();
    });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(view);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Focus given to the page goes on to its table.
    page->setFocusProxy(view);
    return buttons;
}

// Loads every widget from the subject, or clears them when it is null. Text typed but not yet
// committed is overwritten, so call commitEditing() first where it has to be kept.
void ComicInfoFields::refresh(KeyValueCoding* subject, ManagedObjectContext* context) {
    refreshing_ = true;
    // Held weakly, so the fields don't keep a record alive. weak_from_this() yields a usable
    // pointer only for an object owned by a shared_ptr; for another one, lock() later answers
    // null.
    subject_ = subject ? subject->weak_from_this() : std::weak_ptr<KeyValueCoding>();
    // Set before the combos are filled, because refreshReferenceCombo() reads the names from this
    // context.
    context_ = context;
    title->setText(subject ? MyTitleStringFormatter::stringForObjectValue(subject->valueForKey(QStringLiteral("title")))
                                 .value_or(QString())
                           : QString());
    series->setText(textAt(subject, QStringLiteral("series.name")));
    publisherChooser->synchronizeTitle(textAt(subject, QStringLiteral("publisher.name")));
    genreChooser->synchronizeTitle(textAt(subject, QStringLiteral("genre.name")));
    refreshReferenceCombo(language, QStringLiteral("Language"), textAt(subject, QStringLiteral("language.name")));
    refreshReferenceCombo(country, QStringLiteral("Country"), textAt(subject, QStringLiteral("country.name")));
    rating->setContent(subject);
    comments->setPlainText(textAt(subject, QStringLiteral("comments")));
    // Text just loaded must not count as an edit, or the next loss of focus would write it back.
    comments->document()->setModified(false);
    creditsModel->setContent(subject, QStringLiteral("credits"));
    tagsModel->setContent(subject, QStringLiteral("tags"));
    refreshing_ = false;
    refreshPrimaries();
}

// Row 0 is blank and means no value. With English and French on record and French current, the
// rows are blank, English, French and row 2 is selected. A current name that the records lack is
// put in row 1, so the combo still shows what the comic holds.
void ComicInfoFields::refreshReferenceCombo(QComboBox* combo, const QString& entity, const QString& current) {
    combo->clear();
    combo->addItem(QString());  // none
    QStringList names = recordNames(context_, entity);
    if (!current.isEmpty() && !names.contains(current)) names.prepend(current);
    combo->addItems(names);
    combo->setCurrentIndex(std::max(0, combo->findText(current)));
}

// Refills both combos from the filtered credits and selects the subject's primaries. It also runs
// from within refresh(), when the credits model resets, so it restores the former refreshing_
// instead of clearing it; otherwise the rest of that refresh would pass for user edits.
void ComicInfoFields::refreshPrimaries() {
    const bool was = refreshing_;
    refreshing_ = true;
    const std::shared_ptr<KeyValueCoding> subject = subject_.lock();
    const auto fill = [&](QComboBox* combo, const QList<KeyValueCoding*>& credits, const QString& key) {
        combo->clear();
        combo->addItem(QString());
        for (KeyValueCoding* credit : credits)
            combo->addItem(credit->valueForKey(QStringLiteral("person")).toString(), objectValue(credit));
        KeyValueCoding* primary = subject ? objectFromValue(subject->valueForKey(key)) : nullptr;
        // The blank row shifts the credits by one: the credit at index 2 is row 3. A primary that
        // is null or not among the credits gives indexOf -1 and so row 0, the blank one.
        combo->setCurrentIndex(std::max(0, int(credits.indexOf(primary)) + 1));
    };
    // The lists' filters read the roles again (a role may have changed in place).
    const auto credits = [](ArrayController* list) {
        list->rearrangeObjects();
        QList<KeyValueCoding*> out;
        for (const QVariant& value : list->arrangedObjects())
            if (KeyValueCoding* credit = objectFromValue(value)) out << credit;
        return out;
    };
    fill(primaryWriter, credits(oWritersArrayController), QStringLiteral("primaryWriter"));
    fill(primaryArtist, credits(oArtistsArrayController), QStringLiteral("primaryArtist"));
    refreshing_ = was;
}

// Writes the comments only if the user changed them. The modified flag is cleared before the
// write, so a loss of focus in the meantime doesn't write a second time.
void ComicInfoFields::commitComments() {
    if (refreshing_ || !comments->document()->isModified()) return;
    comments->document()->setModified(false);
    const QString text = comments->toPlainText();
    // An emptied field is passed on as an invalid QVariant, meaning no value, and not as an empty
    // string.
    actions_.setValue(QStringLiteral("comments"), text.isEmpty() ? QVariant() : QVariant(text));
    emit edited();
}

// Flushes everything still being typed: an open cell editor in either table, the text fields, then
// the comments. Combos and stars need no step here because they report each choice at once. The
// stored commits use plain field pointers, so each one runs only if its field is not null.
void ComicInfoFields::commitEditing() {
    creditsDelegate_->commitCurrentEditor();
    tagsDelegate_->commitCurrentEditor();
    for (const auto& [field, commit] : textCommits_)
        if (field) commit();
    commitComments();
}

// Opens the first cell of a newly added row, the person or the tag name, for typing. An element
// the model doesn't list, for which rowOf() is negative, is left alone.
void ComicInfoFields::editNewRow(QTableView* view, ComicInfoListModel* model, KeyValueCoding* element) {
    const int row = model->rowOf(element);
    if (row < 0) return;
    const QModelIndex index = model->index(row, 0);
    // Making the row current also selects it, so the remove button then acts on the new row.
    view->setCurrentIndex(index);
    view->edit(index);
}

}  // namespace vlm
