/*
 * Runs the modal dialog that edits one comic at a time, writing edits to the comic through a
 * ComicInfoEditing as they are made rather than when the dialog ends. The private Window holds the
 * widgets: it lays out the shared fields beside this editor's own number, issue and date widgets
 * and connects their signals. Values travel out to the widgets in refreshWidgets() and come back
 * through the signal handlers, with the `refreshing` flag keeping the first from setting off the
 * second. Text still being typed must go through commitEditing() before the comic changes or the
 * dialog closes, as stepping, OK and closing do. Hooks supply the neighbouring comics, the sorting
 * and the person names.
 */
#include "librarywindow/window/ComicInfoWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "librarywindow/logic/ComicInfoRules.h"
#include "librarywindow/views/RatingTableView.h"
#include "librarywindow/views/TSRThumbView.h"
#include "librarywindow/views/VLMComicInfoTabView.h"
#include "librarywindow/views/ZEPHAutoCompletingTextView.h"
#include "librarywindow/views/ZEPHDoubleArrowPopUpButton.h"
#include "librarywindow/window/ComicInfoFields.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "reader/window/WindowFrameAutosave.h"

namespace vlm {

namespace {

// The date picker's value standing for "no date" (shown as "No Date").
const QDate kNoDate(100, 1, 1);

// Null comes back both for a null object and for one that is not a ManagedObject, so the editing
// calls fed from this can receive null.
ManagedObject* asRecord(KeyValueCoding* object) { return dynamic_cast<ManagedObject*>(object); }

// Keeps the order given and drops elements that are not records, so the result can be shorter than
// the input.
QList<ManagedObject*> asRecords(const QList<KeyValueCoding*>& objects) {
    QList<ManagedObject*> records;
    for (KeyValueCoding* object : objects)
        if (ManagedObject* record = asRecord(object)) records << record;
    return records;
}

// A whole number or nothing, for a field that may be empty.
QVariant numberOrNone(const QString& text) { return text.trimmed().isEmpty() ? QVariant() : QVariant(text.toInt()); }

// The way back from numberOrNone: null shows as an empty field, while a stored 0 shows as "0",
// which keeps "none" and zero apart.
QString numberText(const QVariant& value) { return isNullValue(value) ? QString() : QString::number(value.toInt()); }

const QString kFrameAutosaveName = QStringLiteral("com.zephwork.vellumine.window.comicinfo");

// The fields' edits, made on the current comic.
ComicInfoFields::Actions actionsOf(ComicInfoEditing& e) {
    // Each action captures `e` by reference, so the ComicInfoEditing has to outlive whatever holds
    // the returned actions.
    ComicInfoFields::Actions a;
    a.setTitle = [&e](const QString& text) { e.setTitle(text); };
    a.setValue = [&e](const QString& key, const QVariant& value) { e.setValue(key, value); };
    a.setReferenceName = [&e](const QString& key, const QString& entity, const QString& name) {
        e.setReferenceName(key, entity, name);
    };
    a.addCredit = [&e]() -> KeyValueCoding* { return e.addCredit(); };
    a.removeCredits = [&e](const QList<KeyValueCoding*>& credits) { e.removeCredits(asRecords(credits)); };
    a.setCreditPerson = [&e](KeyValueCoding* credit, const QString& person) { e.setCreditPerson(asRecord(credit), person); };
    a.setCreditRole = [&e](KeyValueCoding* credit, const QString& role) { e.setCreditRole(asRecord(credit), role); };
    a.setPrimaryWriter = [&e](KeyValueCoding* credit) { e.setPrimaryWriter(asRecord(credit)); };
    a.setPrimaryArtist = [&e](KeyValueCoding* credit) { e.setPrimaryArtist(asRecord(credit)); };
    a.addTag = [&e]() -> KeyValueCoding* { return e.addTag(); };
    a.removeTags = [&e](const QList<KeyValueCoding*>& tags) { e.removeTags(asRecords(tags)); };
    a.renameTag = [&e](KeyValueCoding* tag, const QString& name) { e.renameTag(asRecord(tag), name); };
    return a;
}

}  // namespace

// The widget pointers are plain because Qt parentage owns them: deleting the dialog deletes them.
// `fields` is declared after `dialog` and so is destroyed before it, while the widgets it points
// to still exist.
struct ComicInfoWindowController::Window {
    // The persons hook is looked up on each call, not copied here. That lets the Window be made
    // before the hooks are set, and a later setHooks() takes effect without rebuilding.
    explicit Window(ComicInfoWindowController& c)
        : fields(actionsOf(c.editing_), [&c] { return c.hooks_.persons ? c.hooks_.persons() : QStringList(); }) {}

    std::unique_ptr<QDialog> dialog;
    ComicInfoFields fields;
    VLMComicInfoTabView* tabs = nullptr;
    TSRThumbView* cover = nullptr;  // oCoverThumbView
    QLabel* notEditable = nullptr;
    QLineEdit* volume = nullptr;
    QLineEdit* volumeOf = nullptr;
    QLineEdit* issueLabel = nullptr;
    QLineEdit* issueOf = nullptr;
    QCheckBox* hasDate = nullptr;
    QDateEdit* date = nullptr;
    QPushButton* previous = nullptr;
    QPushButton* next = nullptr;
    QPushButton* ok = nullptr;
    // True while refreshWidgets() fills the widgets; the handlers of this editor's own fields then
    // return without writing.
    bool refreshing = false;

    void build(ComicInfoWindowController& c);
};

// fields.build() has to come first, since the form and tabs below place the widgets it makes. The
// signals are connected last, so setting up the date range and adding the tabs, which can emit
// change signals, reaches no handler.
void ComicInfoWindowController::Window::build(ComicInfoWindowController& c) {
    dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("ComicInfoPanel"));
    dialog->setWindowTitle(L("Comic Info"));
    dialog->setModal(true);
    QDialog* d = dialog.get();
    fields.build(d);

    cover = new TSRThumbView(d);
    cover->setObjectName(QStringLiteral("cover"));
    cover->setFixedSize(180, 260);
    cover->setImageAlignment(TSRThumbView::AlignTop);
    cover->setBackgroundColor(d->palette().color(QPalette::Window));
    notEditable = new QLabel(L("This comic's file cannot be written: changes stay in the library."), d);
    notEditable->setObjectName(QStringLiteral("notEditable"));
    notEditable->setWordWrap(true);

    const auto numberField = [d](const char* name) {
        auto* field = new QLineEdit(d);
        field->setObjectName(QLatin1String(name));
        field->setValidator(new QIntValidator(0, 999999, field));
        field->setMaximumWidth(80);
        return field;
    };
    volume = numberField("volume");
    volumeOf = numberField("volumeOf");
    issueLabel = new QLineEdit(d);
    issueLabel->setObjectName(QStringLiteral("issueLabel"));
    issueLabel->setMaximumWidth(80);
    issueOf = numberField("issueOf");
    hasDate = new QCheckBox(L("Published:"), d);
    hasDate->setObjectName(QStringLiteral("hasDate"));
    date = new QDateEdit(d);
    date->setObjectName(QStringLiteral("datePublished"));
    date->setDisplayFormat(QStringLiteral("MMMM yyyy"));
    // QDateEdit shows its special value text only when the date equals the minimum, so the minimum
    // has to be kNoDate itself for "No Date" to appear.
    date->setMinimumDate(kNoDate);
    date->setSpecialValueText(L("No Date"));

    tabs = new VLMComicInfoTabView(d);
    tabs->setObjectName(QStringLiteral("tabs"));
    auto* info = new QWidget(tabs);
    {
        auto* form = new QFormLayout(info);
        form->addRow(L("Title:"), fields.title);
        form->addRow(L("Series:"), fields.series);
        auto* numbers = new QHBoxLayout;
        numbers->addWidget(new QLabel(L("Volume:"), info));
        numbers->addWidget(volume);
        numbers->addWidget(new QLabel(L("of"), info));
        numbers->addWidget(volumeOf);
        numbers->addSpacing(12);
        numbers->addWidget(new QLabel(L("Issue:"), info));
        numbers->addWidget(issueLabel);
        numbers->addWidget(new QLabel(L("of"), info));
        numbers->addWidget(issueOf);
        numbers->addStretch();
        form->addRow(numbers);
        const auto withChooser = [info](QWidget* field, QWidget* chooser) {
            auto* row = new QHBoxLayout;
            row->setSpacing(2);
            row->addWidget(field);
            row->addWidget(chooser);
            return row;
        };
        form->addRow(L("Publisher:"), withChooser(fields.publisher, fields.publisherChooser));
        form->addRow(L("Genre:"), withChooser(fields.genre, fields.genreChooser));
        form->addRow(L("Language:"), fields.language);
        form->addRow(L("Country:"), fields.country);
        form->addRow(hasDate, date);
        form->addRow(L("Rating:"), fields.rating);
        // Focus given to the page goes on to its title field; the comments page does the same with
        // its editor.
        info->setFocusProxy(fields.title);
    }
    tabs->addTab(info, L("Info"));
    tabs->addTab(fields.creditsPage, L("Credits"));
    tabs->addTab(fields.tagsPage, L("Tags"));
    auto* commentsPage = new QWidget(tabs);
    (new QVBoxLayout(commentsPage))->addWidget(fields.comments);
    commentsPage->setFocusProxy(fields.comments);
    tabs->addTab(commentsPage, L("Comments"));

    previous = new QPushButton(L("Previous"), d);
    previous->setObjectName(QStringLiteral("previous"));
    next = new QPushButton(L("Next"), d);
    next->setObjectName(QStringLiteral("next"));
    ok = new QPushButton(L("OK"), d);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(d);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(cover);
    left->addWidget(notEditable);
    left->addStretch();
    top->addLayout(left);
    top->addWidget(tabs, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous);
    buttons->addWidget(next);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // The fields of this editor alone.
    const auto bindNumber = [&c, this](QLineEdit* field, const char* key, bool numeric) {
        QObject::connect(field, &QLineEdit::editingFinished, &c, [&c, this, field, key, numeric] {
            // isModified() is true only after typing by the user, since setText() clears it.
            // Leaving an untouched field therefore writes nothing.
            if (refreshing || !field->isModified()) return;
            // Cleared before the write so that a second editingFinished, such as Return followed
            // by OK, does not store the same value again.
            field->setModified(false);
            const QString text = field->text().trimmed();
            // With numeric keys " 12 " is stored as the number 12; issueLabel keeps its text, so
            // "12A" survives. An empty field stores a null value in both cases.
            c.editing_.setValue(QLatin1String(key), numeric ? numberOrNone(text)
                                                            : (text.isEmpty() ? QVariant() : QVariant(text)));
        });
    };
    bindNumber(volume, "volume", true);
    bindNumber(volumeOf, "volumeOf", true);
    bindNumber(issueLabel, "issueLabel", false);
    bindNumber(issueOf, "issueOf", true);
    // clicked, unlike toggled, is not emitted by setChecked(), so only the user's action gets
    // here. The refresh then enables or disables the date field and shows the date the comic now
    // has.
    QObject::connect(hasDate, &QCheckBox::clicked, &c, [&c, this](bool on) {
        if (refreshing) return;
        c.editing_.setHasDatePublished(on);
        c.refreshWidgets();
    });
    QObject::connect(date, &QDateEdit::dateChanged, &c, [&c, this](const QDate& chosen) {
        // kNoDate only stands for a missing date and must not be stored as one; removing a date
        // goes through the check box.
        if (refreshing || chosen == kNoDate) return;
        c.editing_.setDatePublished(chosen);
    });
    // Switching tabs ends the edit in progress, so text typed on the page being left reaches the
    // comic.
    QObject::connect(tabs, &QTabWidget::currentChanged, &c, [&c, this] {
        c.commitEditing();
        cover->update();
    });
    QObject::connect(previous, &QPushButton::clicked, &c, &ComicInfoWindowController::doSelectPreviousComicBook);
    QObject::connect(next, &QPushButton::clicked, &c, &ComicInfoWindowController::doSelectNextComicBook);
    QObject::connect(ok, &QPushButton::clicked, &c, &ComicInfoWindowController::okay);
    // finished follows every way of ending the dialog, Escape and the close button as well as OK,
    // so none of them discards the edits.
    QObject::connect(d, &QDialog::finished, &c, &ComicInfoWindowController::windowWillClose);
}

ComicInfoWindowController& ComicInfoWindowController::sharedInstance() {
    // Made once and kept for the whole run.
    static ComicInfoWindowController* shared = new ComicInfoWindowController;
    return *shared;
}

// The Window's constructor only captures references to this object, which is why it can run before
// the hooks are set. The saved frame is restored once the widgets and layout exist.
ComicInfoWindowController::ComicInfoWindowController(Hooks hooks, QObject* parent)
    : QObject(parent), window_(std::make_unique<Window>(*this)) {
    setHooks(std::move(hooks));
    window_->build(*this);
    window_->tabs->setCurrentIndex(0);
    windowframe::restore(window_->dialog.get(), kFrameAutosaveName);
}

// Defined here because destroying the unique_ptr needs the complete Window type, which only this
// source file has.
ComicInfoWindowController::~ComicInfoWindowController() = default;

// The whole set stays here for the person names and the state of the step buttons; the editing
// object gets just the three it navigates and sorts with.
void ComicInfoWindowController::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    editing_.setHooks({hooks_.previousComicBookFor, hooks_.nextComicBookFor, hooks_.sortComics});
}

QDialog* ComicInfoWindowController::window() const { return window_->dialog.get(); }

VLMComicInfoTabView* ComicInfoWindowController::oTabView() const { return window_->tabs; }

// Changes only what is being edited; the widgets follow at the next refresh, which showWindow()
// does.
void ComicInfoWindowController::setComicBook(ManagedObject* comic) { editing_.setComicBook(comic); }

void ComicInfoWindowController::showWindow() {
    QDialog* d = window_->dialog.get();
    refreshWidgets();
    if (d->isVisible()) {
        d->raise();
        d->activateWindow();
        return;
    }
    // Blocks until the dialog is finished. A call made while it is already visible takes the
    // branch above, which only brings it forward and returns at once.
    d->exec();
}

// accept() emits finished, so windowWillClose() runs from here too; its own commit then finds the
// number fields unmodified.
void ComicInfoWindowController::okay() {
    commitEditing();
    window_->dialog->accept();
}

void ComicInfoWindowController::commitEditing() {
    window_->fields.commitEditing();
    // Emitting the signal directly runs the same handlers as leaving the field. It also covers a
    // number field that was emptied: QIntValidator does not accept empty text, so Qt holds back
    // editingFinished there, and this call is what stores the null.
    for (QLineEdit* field : {window_->volume, window_->volumeOf, window_->issueLabel, window_->issueOf})
        emit field->editingFinished();
}

// The commit has to precede close(), or the last text typed would miss the save. The refresh comes
// last and binds the fields to whatever comicBook() answers after closing, none included.
void ComicInfoWindowController::windowWillClose() {
    commitEditing();
    windowframe::save(window_->dialog.get(), kFrameAutosaveName);
    editing_.close();  // the comic left is saved; the library is re-sorted
    refreshWidgets();
}

// Committing first puts the typed text into the comic it was typed for; after the step it would
// land in the neighbour. When there is no comic to step to, the widgets stay as they are.
void ComicInfoWindowController::step(bool forward) {
    commitEditing();
    if (forward ? editing_.selectNextComicBook() : editing_.selectPreviousComicBook()) refreshWidgets();
}

void ComicInfoWindowController::doSelectPreviousComicBook() { step(false); }

void ComicInfoWindowController::doSelectNextComicBook() { step(true); }

// Also works without a comic: texts and cover are emptied, the date shows "No Date" and both step
// buttons are disabled.
void ComicInfoWindowController::refreshWidgets() {
    Window& w = *window_;
    ManagedObject* comic = editing_.comicBook();
    // Needed above all for setDate(), which emits dateChanged and would otherwise write the shown
    // date straight back to the comic.
    w.refreshing = true;
    w.fields.refresh(comic, comic ? comic->managedObjectContext() : nullptr);
    const auto value = [comic](const char* key) { return comic ? comic->valueForKey(QLatin1String(key)) : QVariant(); };
    w.volume->setText(numberText(value("volume")));
    w.volumeOf->setText(numberText(value("volumeOf")));
    w.issueLabel->setText(value("issueLabel").toString());
    w.issueOf->setText(numberText(value("issueOf")));
    const QDateTime published = value("datePublished").toDateTime();
    w.hasDate->setChecked(published.isValid());
    w.date->setEnabled(published.isValid());
    // The day is read in UTC so the month does not shift with the local zone: midnight UTC on 1
    // March is still 28 February five hours to the west, and would show as February.
    w.date->setDate(published.isValid() ? published.toUTC().date() : kNoDate);

    w.cover->setJPEGImageData(comic ? comic->valueForKeyPath(QStringLiteral("coverThumbnail.data")).toByteArray()
                                    : QByteArray());
    w.notEditable->setVisible(comic && !editing_.isComicBookEditable());
    // The hook is asked for a neighbour just to see whether one exists; without the hook the
    // button stays disabled.
    w.previous->setEnabled(comic && hooks_.previousComicBookFor && hooks_.previousComicBookFor(comic));
    w.next->setEnabled(comic && hooks_.nextComicBookFor && hooks_.nextComicBookFor(comic));
    w.dialog->setWindowTitle(comic ? L("Comic Info: %1").arg(value("title").toString()) : L("Comic Info"));
    w.refreshing = false;
}

}  // namespace vlm
