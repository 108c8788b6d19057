/*
 * Builds a modal dialog for editing several comics at once and ties its widgets to the editing
 * object, which holds the template comic, the apply toggles and the auto-fill values. User signals
 * write into that object, and refreshWidgets() and refreshToggles() copy its state back to the
 * widgets. A session starts with setComicsBeingEdited(), is shown by showWindow() and ends in
 * okay(), cancel() or windowWillClose(). The flag open_ marks a session not yet ended, so that the
 * dialog's finished signal does not cancel one that OK has just applied.
 */
#include "librarywindow/window/MultiComicInfoWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include "librarywindow/views/RatingTableView.h"
#include "librarywindow/views/VLMComicInfoTabView.h"
#include "librarywindow/views/ZEPHAutoCompletingTextView.h"
#include "librarywindow/views/ZEPHDoubleArrowPopUpButton.h"
#include "librarywindow/window/ComicInfoFields.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"

namespace vlm {

namespace K = MultiComicKeys;

namespace {

// Stands for no date, since a date edit always holds one. It is also the field's minimum, because
// Qt shows the special value text only at the minimum.
const QDate kNoDate(100, 1, 1);

// The date steps, by frequency tag.
const char* const kFrequencies[] = {"Every week",         "Every two weeks",   "Every month", "Every two months",
                                    "Every three months", "Every six months", "Every year"};

// Adapts the editing object to the callbacks the shared fields expect. Each lambda holds it by
// reference, so it must outlive the fields.
ComicInfoFields::Actions actionsOf(MultiComicInfoEditing& e) {
    ComicInfoFields::Actions a;
    a.setTitle = [&e](const QString& text) { e.setTitle(text); };
    a.setValue = [&e](const QString& key, const QVariant& value) { e.setValue(key, value); };
    // The second argument is dropped: here a reference is set by key and name alone.
    a.setReferenceName = [&e](const QString& key, const QString&, const QString& name) { e.setReferenceName(key, name); };
    a.addCredit = [&e] { return e.addCredit(); };
    a.removeCredits = [&e](const QList<KeyValueCoding*>& credits) { e.removeCredits(credits); };
    a.setCreditPerson = [&e](KeyValueCoding* credit, const QString& person) { e.setCreditPerson(credit, person); };
    a.setCreditRole = [&e](KeyValueCoding* credit, const QString& role) { e.setCreditRole(credit, role); };
    a.setPrimaryWriter = [&e](KeyValueCoding* credit) { e.setPrimaryWriter(credit); };
    a.setPrimaryArtist = [&e](KeyValueCoding* credit) { e.setPrimaryArtist(credit); };
    a.addTag = [&e] { return e.addTag(); };
    a.removeTags = [&e](const QList<KeyValueCoding*>& tags) { e.removeTags(tags); };
    a.renameTag = [&e](KeyValueCoding* tag, const QString& name) { e.renameTag(tag, name); };
    return a;
}

}  // namespace

// Owns the dialog; the raw widget pointers belong to Qt's parent tree under it and die with it.
// The fields are declared after the dialog, so they are destroyed before it.
struct MultiComicInfoWindowController::Window {
    // The persons hook is looked up at each call, not copied, because this object is made before
    // the controller's hooks are set and setHooks() can replace them later. Without a hook the
    // list is empty.
    explicit Window(MultiComicInfoWindowController& c)
        : fields(actionsOf(c.editing_), [&c] { return c.hooks_.persons ? c.hooks_.persons() : QStringList(); }) {}

    std::unique_ptr<QDialog> dialog;
    ComicInfoFields fields;
    VLMComicInfoTabView* tabs = nullptr;
    QHash<QString, QCheckBox*> toggles;  // by toggle key
    QLineEdit* volumeStart = nullptr;
    QCheckBox* volumeRunning = nullptr;
    QLineEdit* issueStart = nullptr;
    QCheckBox* issueRunning = nullptr;
    QDateEdit* dateStart = nullptr;
    QCheckBox* dateRunning = nullptr;
    QComboBox* frequency = nullptr;
    QCheckBox* replaceCredits = nullptr;
    QCheckBox* replaceTags = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    // True while refreshWidgets() fills the widgets; the start fields and the date field then
    // ignore their own signals instead of writing the values back.
    bool refreshing = false;

    void build(MultiComicInfoWindowController& c);
    QCheckBox* toggle(MultiComicInfoWindowController& c, const QString& key, QWidget* parent);
};

QCheckBox* MultiComicInfoWindowController::Window::toggle(MultiComicInfoWindowController& c, const QString& key,
                                                         QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QStringLiteral("apply.") + key);
    box->setToolTip(L("Apply this field to every comic"));
    // Uses clicked, which setChecked() does not emit, so refreshToggles() can set the box without
    // writing to the toggles again.
    QObject::connect(box, &QCheckBox::clicked, &c, [&c, key](bool on) { c.editing_.toggles().setValueForKey(key, on); });
    toggles.insert(key, box);
    return box;
}

// Runs once, from the controller's constructor. The shared fields are built first because the rows
// and pages below lay out their widgets.
void MultiComicInfoWindowController::Window::build(MultiComicInfoWindowController& c) {
    dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("MultiComicInfoPanel"));
    dialog->setWindowTitle(L("Edit Comic Info"));
    dialog->setModal(true);
    QDialog* d = dialog.get();
    fields.build(d);

    tabs = new VLMComicInfoTabView(d);
    auto* info = new QWidget(tabs);
    auto* grid = new QGridLayout(info);
    int row = 0;
    // Each row holds the apply box, the label and the editor, in that order. The shared counter
    // moves on, so rows appear in the order of the calls.
    const auto addRow = [&](const QString& key, const QString& label, QLayout* content) {
        grid->addWidget(toggle(c, key, info), row, 0);
        grid->addWidget(new QLabel(label, info), row, 1);
        grid->addLayout(content, row, 2);
        ++row;
    };
    const auto single = [](QWidget* a, QWidget* b = nullptr) {
        auto* layout = new QHBoxLayout;
        layout->setSpacing(2);
        layout->addWidget(a);
        if (b) layout->addWidget(b);
        return layout;
    };
    addRow(K::title, L("Title:"), single(fields.title));
    addRow(K::series, L("Series:"), single(fields.series));
    addRow(K::publisher, L("Publisher:"), single(fields.publisher, fields.publisherChooser));
    addRow(K::genre, L("Genre:"), single(fields.genre, fields.genreChooser));
    addRow(K::language, L("Language:"), single(fields.language));
    addRow(K::country, L("Country:"), single(fields.country));
    addRow(K::rating, L("Rating:"), single(fields.rating));

    // These boxes write to the auto-fill values, not to the apply toggles; the key doubles as the
    // object name.
    const auto autoFillBox = [&](const QString& key, const QString& text) {
        auto* box = new QCheckBox(text, info);
        box->setObjectName(key);
        QObject::connect(box, &QCheckBox::clicked, &c, [&c, key](bool on) { c.editing_.autoFill().setValueForKey(key, on); });
        return box;
    };
    const auto startField = [&](const QString& key) {
        auto* field = new QLineEdit(info);
        field->setObjectName(key);
        field->setMaximumWidth(80);
        QObject::connect(field, &QLineEdit::editingFinished, &c, [&c, this, field, key] {
            // Typing marks the field modified and setText() clears the mark, so a finish signal
            // for an untouched field stores nothing.
            if (refreshing || !field->isModified()) return;
            // Cleared before storing, so that losing the focus and a later commitEditing() do not
            // store the same edit twice.
            field->setModified(false);
            const QString text = field->text().trimmed();
            // Blank text is stored as a null value: " 12 " becomes the text "12", while spaces
            // alone clear the start number.
            c.editing_.autoFill().setValueForKey(key, text.isEmpty() ? QVariant() : QVariant(text));
        });
        return field;
    };
    volumeStart = startField(K::autoFillVolumeStartNumber);
    volumeRunning = autoFillBox(K::autoFillVolumeFlag, L("Number in order"));
    addRow(K::volume, L("Volume:"), single(volumeStart, volumeRunning));
    issueStart = startField(K::autoFillIssueStartNumber);
    issueRunning = autoFillBox(K::autoFillIssueFlag, L("Number in order"));
    addRow(K::issue, L("Issue:"), single(issueStart, issueRunning));
    dateStart = new QDateEdit(info);
    dateStart->setObjectName(K::autoFillPublishDate);
    dateStart->setDisplayFormat(QStringLiteral("MMMM yyyy"));
    dateStart->setMinimumDate(kNoDate);
    dateStart->setSpecialValueText(L("No Date"));
    QObject::connect(dateStart, &QDateEdit::dateChanged, &c, [&c, this](const QDate& chosen) {
        if (refreshing) return;
        // The chosen day is stored as midnight UTC and refreshWidgets() reads it back in UTC, so
        // the local time zone cannot shift it to a neighbouring day. The minimum date is stored as
        // null.
        c.editing_.autoFill().setValueForKey(
            K::autoFillPublishDate,
            chosen == kNoDate ? QVariant() : QVariant(QDateTime(chosen, QTime(0, 0), QTimeZone::utc())));
    });
    dateRunning = autoFillBox(K::autoFillPublishDateFlag, L("Step:"));
    frequency = new QComboBox(info);
    frequency->setObjectName(K::autoFillPublishDateFrequencyTag);
    // Each item carries its tag as data, from 0 for "Every week" to 6 for "Every year"; the tag is
    // what gets stored.
    for (int tag = 0; tag < int(std::size(kFrequencies)); ++tag) frequency->addItem(L(kFrequencies[tag]), tag);
    // The activated signal comes from the user's choice only, so this handler needs no check of
    // the refreshing flag.
    QObject::connect(frequency, &QComboBox::activated, &c, [&c, this](int index) {
        c.editing_.autoFill().setValueForKey(K::autoFillPublishDateFrequencyTag, frequency->itemData(index));
    });
    {
        auto* dates = single(dateStart, dateRunning);
        dates->addWidget(frequency);
        addRow(K::publishDate, L("Published:"), dates);
    }
    grid->setColumnStretch(2, 1);
    // The ten rows above use 0 to 9, so row is 10 here: the empty row after them takes the spare
    // height and keeps the fields together at the top.
    grid->setRowStretch(row, 1);
    tabs->addTab(info, L("Info"));

    // Takes the replace box as a reference to the member pointer, so the box made here is the one
    // refreshWidgets() sets later.
    const auto listPage = [&](QWidget* page, const QString& key, QCheckBox*& replace, const QString& flag,
                              const QString& replaceText, const QString& tab) {
        auto* wrapper = new QWidget(tabs);
        auto* layout = new QVBoxLayout(wrapper);
        auto* options = new QHBoxLayout;
        QCheckBox* apply = toggle(c, key, wrapper);
        apply->setText(L("Apply"));
        options->addWidget(apply);
        replace = new QCheckBox(replaceText, wrapper);
        replace->setObjectName(flag);
        QObject::connect(replace, &QCheckBox::clicked, &c, [&c, flag](bool on) { c.editing_.autoFill().setValueForKey(flag, on); });
        options->addWidget(replace);
        options->addStretch();
        layout->addLayout(options);
        layout->addWidget(page);
        // Focus given to the wrapper passes to the page inside it.
        wrapper->setFocusProxy(page);
        tabs->addTab(wrapper, tab);
    };
    listPage(fields.creditsPage, K::credits, replaceCredits, K::deleteExistingCreditsFlag,
             L("Replace the comics' credits"), L("Credits"));
    listPage(fields.tagsPage, K::tags, replaceTags, K::deleteExistingTagsFlag, L("Replace the comics' tags"), L("Tags"));
    {
        auto* page = new QWidget(tabs);
        auto* layout = new QVBoxLayout(page);
        QCheckBox* apply = toggle(c, K::comments, page);
        apply->setText(L("Apply"));
        layout->addWidget(apply);
        layout->addWidget(fields.comments);
        page->setFocusProxy(fields.comments);
        tabs->addTab(page, L("Comments"));
    }

    ok = new QPushButton(L("OK"), d);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    cancel = new QPushButton(L("Cancel"), d);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(tabs, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged. From here on, leaving a tab stores what was being typed on it.
    QObject::connect(tabs, &QTabWidget::currentChanged, &c, [&c] { c.commitEditing(); });
    QObject::connect(ok, &QPushButton::clicked, &c, [&c] { c.okay(); });
    QObject::connect(cancel, &QPushButton::clicked, &c, &MultiComicInfoWindowController::cancel);
    // The finished signal follows accept() and reject() as well as a plain close;
    // windowWillClose() tells them apart by open_.
    QObject::connect(d, &QDialog::finished, &c, &MultiComicInfoWindowController::windowWillClose);
}

// Made on first use and never deleted, so no widget is destroyed by static cleanup after the
// application object is gone.
MultiComicInfoWindowController& MultiComicInfoWindowController::sharedInstance() {
    static MultiComicInfoWindowController* shared = new MultiComicInfoWindowController;
    return *shared;
}

// window_ has to be set before build() runs, since build() is called through it; the hooks are in
// place by then too.
MultiComicInfoWindowController::MultiComicInfoWindowController(Hooks hooks, QObject* parent)
    : QObject(parent), window_(std::make_unique<Window>(*this)) {
    setHooks(std::move(hooks));
    window_->build(*this);
}

// Defined here because the unique_ptr needs the complete Window type to delete it.
MultiComicInfoWindowController::~MultiComicInfoWindowController() = default;

void MultiComicInfoWindowController::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    // Passes on just the two hooks the editing object uses; persons stays here for the fields.
    editing_.setHooks({hooks_.sortComics, hooks_.progressSession});
}

QDialog* MultiComicInfoWindowController::window() const { return window_->dialog.get(); }

void MultiComicInfoWindowController::setComicsBeingEdited(const QList<ManagedObject*>& comics) {
    window_->fields.refresh(nullptr, nullptr);  // the last template goes now
    editing_.setComicsBeingEdited(comics);
    open_ = true;
    // The check boxes follow the toggles, however they are ticked.
    for (auto it = window_->toggles.cbegin(); it != window_->toggles.cend(); ++it)
        editing_.toggles().addObserver(this, it.key(), [this](const KeyValueChange&) { refreshToggles(); });
    // Has to follow the change of comics, since it reads the new template and auto-fill values.
    refreshWidgets();
    // If another tab was current, this triggers commitEditing(). The refresh just before has
    // cleared the modified marks, so the start fields write nothing into the new session.
    window_->tabs->setCurrentIndex(0);
}

void MultiComicInfoWindowController::refreshWidgets() {
    Window& w = *window_;
    w.refreshing = true;
    // With no comics there is no first one to take a context from, and the fields get a null
    // context.
    ManagedObject* first = editing_.comicsBeingEdited().isEmpty() ? nullptr : editing_.comicsBeingEdited().first();
    w.fields.refresh(&editing_.templateComic(), first ? first->managedObjectContext() : nullptr);
    const KeyValueDictionary& fill = editing_.autoFill();
    w.volumeStart->setText(fill.valueForKey(K::autoFillVolumeStartNumber).toString());
    w.issueStart->setText(fill.valueForKey(K::autoFillIssueStartNumber).toString());
    w.volumeRunning->setChecked(fill.valueForKey(K::autoFillVolumeFlag).toBool());
    w.issueRunning->setChecked(fill.valueForKey(K::autoFillIssueFlag).toBool());
    const QDateTime date = fill.valueForKey(K::autoFillPublishDate).toDateTime();
    w.dateStart->setDate(date.isValid() ? date.toUTC().date() : kNoDate);
    w.dateRunning->setChecked(fill.valueForKey(K::autoFillPublishDateFlag).toBool());
    // findData() gives -1 for an unknown tag, which becomes index 0. A missing value reads as tag
    // 0, so both show "Every week".
    w.frequency->setCurrentIndex(std::max(0, w.frequency->findData(fill.valueForKey(K::autoFillPublishDateFrequencyTag).toInt())));
    w.replaceCredits->setChecked(fill.valueForKey(K::deleteExistingCreditsFlag).toBool());
    w.replaceTags->setChecked(fill.valueForKey(K::deleteExistingTagsFlag).toBool());
    w.dialog->setWindowTitle(L("Edit Comic Info: %1 comics").arg(editing_.comicsBeingEdited().size()));
    w.refreshing = false;
    refreshToggles();
}

// Asks isTicked() for each key instead of reading the toggles' raw values, and updates every box
// whichever one changed.
void MultiComicInfoWindowController::refreshToggles() {
    for (auto it = window_->toggles.cbegin(); it != window_->toggles.cend(); ++it)
        it.value()->setChecked(editing_.isTicked(it.key()));
}

// Does nothing without a session. Otherwise exec() blocks until the dialog is closed, by which
// time the session has ended.
void MultiComicInfoWindowController::showWindow() {
    if (!open_) return;
    window_->dialog->exec();
}

void MultiComicInfoWindowController::commitEditing() {
    window_->fields.commitEditing();
    // The signal is sent by hand because a field that still has the focus has not reported its
    // text yet. The check boxes, the date and the step write as they change and need no commit.
    for (QLineEdit* field : {window_->volumeStart, window_->issueStart}) emit field->editingFinished();
}

// The commit comes first so that text still being typed is applied too. open_ is cleared before
// accept(), whose finished signal would otherwise make windowWillClose() cancel the session.
MultiComicApplyResult MultiComicInfoWindowController::okay() {
    commitEditing();
    open_ = false;
    const MultiComicApplyResult result = editing_.okay();
    window_->dialog->accept();
    return result;
}

// Nothing is committed first, as the edits are given up. Clearing open_ keeps reject() from
// leading to a second cancel through windowWillClose().
void MultiComicInfoWindowController::cancel() {
    open_ = false;
    editing_.cancel();
    window_->dialog->reject();
}

void MultiComicInfoWindowController::windowWillClose() {
    // Closed without OK or Cancel (the window's close button, Escape).
    if (open_) {
        open_ = false;
        editing_.cancel();
    }
}

}  // namespace vlm
