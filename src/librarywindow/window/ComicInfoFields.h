// The fields both info editors show, built once and bound to the object an
// editor edits: a comic record (the comic info editor) or the detached
// template (the multi-comic info editor). Both answer the same key paths
// ("title", "series.name", "credits", ...), so the fields read either; what
// an edit does is the editor's, through the actions it hands in.
//
// Fields: title, series (completing from the Series records), publisher and
// genre (completing, each with its chooser), language and country (chosen
// from their records), rating, comments; the credits page (a table of person
// and role, both completing, with add and remove and the primary writer and
// artist) and the tags page (a table of names, with add and remove; names
// are edited in place).
//
// A text field's edit reaches the object when it ends (Return, leaving the
// field) and only when the text was changed, so looking through the fields
// changes nothing; commitEditing() ends the edit in progress, as the editors
// do before OK, a step or a close.
//
// The rating is the five-star RatingTableView, whose content is the edited
// object (it stores the rating there itself). The credits and tags tables
// show ComicInfoListModel, over the array controllers of the "credits" and
// "tags" keys (oCreditsArrayController, oTagsArrayController), which also
// hold what is selected in them.
//
// The edited object must outlive its showing: refresh with none before it
// goes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace vlm {

class ArrayController;
class ComicInfoListModel;
class KeyValueCoding;
class ManagedObjectContext;
class RatingTableView;
class ZEPHAutoCompletingItemDelegate;
class ZEPHAutoCompletingTextView;
class ZEPHDoubleArrowPopUpButton;

class ComicInfoFields : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& text)> setTitle;
        std::function<void(const QString& key, const QVariant& value)> setValue;
        // A reference record by name: the key ("series", "publisher", "genre",
        // "language", "country"), its entity and the name.
        std::function<void(const QString& key, const QString& entity, const QString& name)> setReferenceName;
        std::function<KeyValueCoding*()> addCredit;
        std::function<void(const QList<KeyValueCoding*>&)> removeCredits;
        std::function<void(KeyValueCoding*, const QString&)> setCreditPerson;
        std::function<void(KeyValueCoding*, const QString&)> setCreditRole;
        std::function<void(KeyValueCoding*)> setPrimaryWriter;
        std::function<void(KeyValueCoding*)> setPrimaryArtist;
        std::function<KeyValueCoding*()> addTag;
        std::function<void(const QList<KeyValueCoding*>&)> removeTags;
        std::function<void(KeyValueCoding*, const QString&)> renameTag;
    };

    // `persons` answers the persons word list for the credits' completion.
    ComicInfoFields(Actions actions, std::function<QStringList()> persons, QObject* parent = nullptr);
    ~ComicInfoFields() override;

    // Builds the widgets (once), parented to `parent`.
    void build(QWidget* parent);
    // Shows `subject`'s values; the choosers and completions read the
    // records of `context`.
    void refresh(KeyValueCoding* subject, ManagedObjectContext* context);
    void commitEditing();

    // The names of an entity's records, in the library's numeric order.
    static QStringList recordNames(ManagedObjectContext* context, const QString& entity);

    QLineEdit* title = nullptr;
    ZEPHAutoCompletingTextView* series = nullptr;
    ZEPHAutoCompletingTextView* publisher = nullptr;
    ZEPHDoubleArrowPopUpButton* publisherChooser = nullptr;
    ZEPHAutoCompletingTextView* genre = nullptr;
    ZEPHDoubleArrowPopUpButton* genreChooser = nullptr;
    QComboBox* language = nullptr;
    QComboBox* country = nullptr;
    RatingTableView* rating = nullptr;
    QPlainTextEdit* comments = nullptr;
    QWidget* creditsPage = nullptr;
    QTableView* creditsTable = nullptr;
    QPushButton* addCreditButton = nullptr;
    QPushButton* removeCreditsButton = nullptr;
    QComboBox* primaryWriter = nullptr;
    QComboBox* primaryArtist = nullptr;
    QWidget* tagsPage = nullptr;
    QTableView* tagsTable = nullptr;
    QPushButton* addTagButton = nullptr;
    QPushButton* removeTagsButton = nullptr;
    ComicInfoListModel* creditsModel = nullptr;
    ComicInfoListModel* tagsModel = nullptr;
    // The credits in the role "Writer" and in the role "Artist", in the
    // credits' order: what the primaries are chosen from.
    ArrayController* oWritersArrayController = nullptr;
    ArrayController* oArtistsArrayController = nullptr;

signals:
    // An edit reached the object.
    void edited();

private:
    void bindText(QLineEdit* field, std::function<void(const QString&)> write);
    void refreshReferenceCombo(QComboBox* combo, const QString& entity, const QString& current);
    void refreshPrimaries();
    void commitComments();
    void editNewRow(QTableView* table, ComicInfoListModel* model, KeyValueCoding* element);
    // A list's page: its table over `model` (named `name`), add and remove
    // buttons; answers the row of buttons, for more.
    QHBoxLayout* buildListPage(QWidget* page, ComicInfoListModel* model, const QString& name, QTableView*& view,
                               ZEPHAutoCompletingItemDelegate*& delegate, QPushButton*& add, QPushButton*& remove,
                               const std::function<KeyValueCoding*()>& addElement,
                               const std::function<void(const QList<KeyValueCoding*>&)>& removeElements);

    Actions actions_;
    std::function<QStringList()> persons_;
    std::weak_ptr<KeyValueCoding> subject_;
    ManagedObjectContext* context_ = nullptr;
    ZEPHAutoCompletingItemDelegate* creditsDelegate_ = nullptr;
    ZEPHAutoCompletingItemDelegate* tagsDelegate_ = nullptr;
    QList<std::pair<QPointer<QLineEdit>, std::function<void()>>> textCommits_;
    bool refreshing_ = false;
};

}  // namespace vlm
