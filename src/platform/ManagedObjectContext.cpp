// Change tracking, inverse upkeep, delete rules, fetches, saves and undo.
//
// Invariants:
// - registered_ holds exactly one object per record (keyed by hierarchy and
//   primary key, or by temporary number while inserted and unsaved).
// - A slot's previous value is copied into the record's committed values the
//   first time the slot changes after a save; committedValuesForKeys reads
//   those copies for changed slots and the live values for the others.
// - Both ends of a relationship with an inverse change together, inside one
//   public call; only that call registers an undo action (plus one for any
//   third record whose link it broke, registered first so it runs last).
// - Deleted records keep their own values until they are cut loose, so an
//   undo can bring them back; records the delete rules touched are updated.
// - Records cut loose (reset, rollback of an insert, the context's end) lose
//   their values, which breaks the reference cycles between records.
// - While a record waits for the next ObjectsDidChange notice on a context
//   with a turn guard, one end-of-turn timer is pending (endOfTurnPending_).
#include "platform/ManagedObjectContext.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_set>

#include "platform/Localized.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/ValueCompare.h"

namespace vlm {

namespace {

// A property index counts the attributes first and the relationships after them. With 5
// attributes, index 3 is the fourth attribute and index 6 is relationships()[1]. The index is not
// checked here, so callers pass a valid one.
const QString& propertyName(const EntityDescription* e, int index) {
    const int a = int(e->attributes().size());
    return index < a ? e->attributes()[size_t(index)].name : e->relationships()[size_t(index - a)].name;
}

// Gives null for an attribute, for -1 (an unknown key) and for an index past the end, so callers
// can pass the result of propertyIndex unchecked and test the pointer.
const RelationshipDescription* relationshipAt(const EntityDescription* e, int index) {
    const int a = int(e->attributes().size());
    if (index < a || index >= e->propertyCount()) return nullptr;
    return &e->relationships()[size_t(index - a)];
}

// Reads the list in place without copying it and compares by object identity. A slot that holds no
// list, such as one not loaded yet, contains nothing.
bool containsObject(const QVariant& list, const ManagedObject* o) {
    if (typeIdOf(list) != QMetaType::QVariantList) return false;
    for (const QVariant& v : *static_cast<const QVariantList*>(list.constData()))
        if (objectFromValue(v) == o) return true;
    return false;
}

// One public change is one undo step, even when it registers several actions
// (inverse steals, delete rules). Grouping by event does this already.
class UndoStep {
public:
    // Opens a group only when the manager does not group by event and no group is open. A nested
    // step, as when one public change calls another, finds the level above 0, keeps u_ null and
    // leaves closing to the outer step.
    explicit UndoStep(UndoManager* u) : u_(u && !u->groupsByEvent() && u->groupingLevel() == 0 ? u : nullptr) {
        if (u_) u_->beginUndoGrouping();
    }
    ~UndoStep() {
        if (u_) u_->endUndoGrouping();
    }
    // A copy would end the same group twice.
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    UndoManager* u_;
};

// Keeps the order of first arrival and searches linearly, which suits the short index lists it
// mostly serves.
template <typename List, typename T>
void appendUnique(List& v, const T& x) {
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

}  // namespace

// The context belongs to the thread that creates it. The turn guard is made only on the main
// thread with an application object present; without it no end-of-turn timer is set, and notices
// go out when processPendingChanges or save is called.
ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)), thread_(QThread::currentThread()), life_(std::make_shared<char>(0)) {
    if (QCoreApplication::instance() && isMainThread()) turnGuard_ = std::make_unique<QObject>();
}

ManagedObjectContext::~ManagedObjectContext() {
    // Dropped first, so that undo actions still held by a manager that outlives the context find
    // their weak pointer expired and do nothing.
    life_.reset();
    reset();
}

// Temporary numbers get a null root entity, so they cannot clash with primary keys: an unsaved
// record numbered 5 is {null, 5}, while a saved one with key 5 is {its root entity, 5}. Using the
// root entity gives a record the same key whether it is asked for by its own entity or by a parent
// of it.
ManagedObjectContext::Key ManagedObjectContext::keyOf(const ManagedObjectID& id) {
    if (id.isNull()) return {};
    if (id.isTemporaryID()) return {nullptr, qint64(id.temporaryNumber())};
    return {id.entity()->rootEntity(), id.primaryKey()};
}

ManagedObjectContext::Key ManagedObjectContext::keyOf(const ManagedObject* o) {
    // A nonzero primary key decides the form of the key, so a record's map key changes at the
    // moment save assigns one. Any code that sets primaryKey_ has to take the record out of
    // registered_ under the old key first.
    if (o->primaryKey_ != 0) return {o->entity_->rootEntity(), o->primaryKey_};
    return {nullptr, qint64(o->id_.temporaryNumber())};
}

namespace {

// Store identifiers, each kept once for the life of the process, so that a
// record can name its store without a copy of its own and after its context.
const QString* internedStoreIdentifier(const QString& identifier) {
    // Contexts on different threads share the set, hence the lock. The returned address stays
    // valid as the set grows, because std::set does not move its elements.
    static std::mutex mutex;
    static std::set<QString> identifiers;
    std::lock_guard lock(mutex);
    return &*identifiers.insert(identifier).first;
}

}  // namespace

const QString* ManagedObjectContext::storeIdentifier() const {
    // An empty name is not treated as settled: the coordinator is asked again at the next call, so
    // a name it gains later is picked up.
    if (!storeIdentifier_ || storeIdentifier_->isEmpty())
        storeIdentifier_ = internedStoreIdentifier(coordinator_->storeIdentifier());
    return storeIdentifier_;
}

// Works on any record held by a shared_ptr, which every record made here is from the start. The
// returned pointer keeps the record alive after registered_ lets it go, which undo actions and the
// save and rollback loops depend on.
std::shared_ptr<ManagedObject> ManagedObjectContext::strong(const ManagedObject* object) const {
    return std::static_pointer_cast<ManagedObject>(const_cast<ManagedObject*>(object)->shared_from_this());
}

void ManagedObjectContext::scheduleEndOfTurnNotice() {
    // One pending timer serves all changes of a turn. A thread without an event dispatcher could
    // not run the timer, so none is started there.
    if (endOfTurnPending_ || !turnGuard_ || !QAbstractEventDispatcher::instance()) return;
    endOfTurnPending_ = true;
    // The guard is the timer's context object, so destroying it with the context cancels the call
    // and the captured pointer is not used afterwards.
    QTimer::singleShot(0, turnGuard_.get(), [this] {
        // Cleared before the notice goes out, so that a change made by a listener during the
        // notice can start the timer for the next one.
        endOfTurnPending_ = false;
        processPendingChanges();
    });
}

bool ManagedObjectContext::undoEnabled() const { return undo_ && undo_->isUndoRegistrationEnabled(); }

// Wraps the action so that it runs only while this context lives. The actions capture `this` as a
// plain pointer, so every undo registration in this class has to go through here.
void ManagedObjectContext::registerUndo(std::function<void()> action) {
    if (!undoEnabled()) return;
    std::weak_ptr<char> alive = life_;
    undo_->registerUndo([alive, action = std::move(action)] {
        if (alive.lock()) action();
    });
}

// ---------------------------------------------------------------------------
// Registration and faults

ManagedObject* ManagedObjectContext::registerFault(const EntityDescription* entity, qint64 primaryKey) {
    // Looks the record up under its root entity and returns the one already there, whatever state
    // it is in. Otherwise it makes an empty fault without reading the store, so the caller must
    // already know that the entity and key are right.
    const Key key{entity->rootEntity(), primaryKey};
    auto it = registered_.find(key);
    if (it != registered_.end()) return it->second.get();
    // A new fault may lie on a key path that prefetchRecords has noted as fully loaded; the new
    // number makes it walk that path again.
    ++loadState_;
    std::shared_ptr<ManagedObject> o = entity->makeObject();
    o->entity_ = entity;
    o->context_ = this;
    o->primaryKey_ = primaryKey;
    o->storeIdentifier_ = storeIdentifier();
    o->fault_ = true;
    o->state_ = ManagedObject::State::Saved;
    ManagedObject* raw = o.get();
    registered_.emplace(key, std::move(o));
    return raw;
}

void ManagedObjectContext::applyRow(ManagedObject* o, PersistentStoreCoordinator::Row& row) const {
    // A row's to-many slots are null and its to-one slots a key or null.
    o->values_ = std::move(row.values);
    finishFilledRecord(o);
}

// Ends the filling of a record from its row. The slots are brought to the full property count, and
// the to-many flags are cleared so that each list is read on first access. Clearing fault_ comes
// last, since a record that is not a fault is read directly from its slots.
void ManagedObjectContext::finishFilledRecord(ManagedObject* o) const {
    const EntityDescription* e = o->entity_;
    o->values_.resize(size_t(e->propertyCount()));
    o->loaded_.assign(e->relationships().size(), false);
    o->fault_ = false;
}

ManagedObject* ManagedObjectContext::recordForRow(const EntityDescription* entity, qint64 primaryKey,
                                                 const QString* storeIdentifier) {
    // One lookup both finds and reserves the place. A new entry holds a null pointer until the
    // record is made just below, so nothing may look the key up in between.
    auto [it, added] = registered_.try_emplace(Key{entity->rootEntity(), primaryKey});
    if (added) {
        std::shared_ptr<ManagedObject> o = entity->makeObject();
        o->entity_ = entity;
        o->context_ = this;
        o->primaryKey_ = primaryKey;
        o->storeIdentifier_ = storeIdentifier;
        o->fault_ = true;  // until its row has filled it
        o->state_ = ManagedObject::State::Saved;
        it->second = std::move(o);
    }
    return it->second.get();
}

// The rows of a read go into their records as they are read, without a Row
// of their own. A record met for the first time is made from its row and a
// fault is filled from it; a record in memory keeps its values (unsaved
// changes included) and its row is not even read. With `faultsOfEntityOnly`
// only registered faults of the row's entity take a row (fireFaults leaves
// the others to fireFault, which reads such a record as gone). Every record
// a row reached goes to `reached` when one is given. The rows are read under
// the coordinator's lock: nothing here may ask the coordinator anything, and
// the records filled wake (awakeFromFetch) once the read is over.
struct ManagedObjectContext::RowsIntoRecords final : PersistentStoreCoordinator::RowSink {
    // Fetches the store's name now, before any read begins, because asking the coordinator for it
    // while rows are being read is ruled out.
    RowsIntoRecords(ManagedObjectContext& context, bool faultsOfEntityOnly, std::vector<ManagedObject*>* reached)
        : context(context), faultsOfEntityOnly(faultsOfEntityOnly), reached(reached),
          storeIdentifier(context.storeIdentifier()) {}
    // The end of this object's life is what wakes the filled records, so callers choose the moment
    // by its scope. It must end after the read and before the records are used.
    ~RowsIntoRecords() {
        for (ManagedObject* o : filled) o->awakeFromFetch();
    }
    ManagedObjectContext& context;
    const bool faultsOfEntityOnly;
    std::vector<ManagedObject*>* const reached;
    const QString* const storeIdentifier;
    ManagedObject* current = nullptr;
    std::vector<ManagedObject*> filled;

    // Called before a row's values are read, and answers where they should go. A null answer means
    // the row's values are not wanted, either because no record takes them or because the record
    // in memory keeps its own.
    std::vector<QVariant>* slotsForRow(const EntityDescription* entity, qint64 primaryKey) override {
        if (faultsOfEntityOnly) {
            auto it = context.registered_.find(Key{entity->rootEntity(), primaryKey});
            current = it != context.registered_.end() && it->second->fault_ && it->second->entity_ == entity
                          ? it->second.get()
                          : nullptr;
        } else {
            current = context.recordForRow(entity, primaryKey, storeIdentifier);
        }
        // A record is filled only while it is a fault; this is what protects unsaved values from
        // being overwritten by a fetch.
        return current && current->fault_ ? &current->values_ : nullptr;
    }
    void expectRows(size_t count) override {
        // Only ever grow the identity map: reserve() may also shrink and
        // rebuild it, which made every small fetch cost the whole map.
        auto& map = context.registered_;
        // With 1000 buckets, a load factor of 1 and 900 records, 50 more rows make 950 and leave
        // the map alone, while 200 more make 1100 and grow it once instead of step by step.
        const size_t wanted = map.size() + count;
        if (float(wanted) > float(map.bucket_count()) * map.max_load_factor()) map.reserve(wanted);
        if (reached) reached->reserve(reached->size() + count);
    }
    void rowRead() override {
        if (!current) return;
        // A record met as a fault was just given its values and is finished here; one that was
        // already loaded is only reported as reached.
        if (current->fault_) {
            context.finishFilledRecord(current);
            filled.push_back(current);
        }
        if (reached) reached->push_back(current);
    }
};

// The counterpart of RowsIntoRecords for rows already read into memory. A loaded record is
// returned untouched, a fault is filled, and an unknown record is made and registered.
// awakeFromFetch runs after registration, so the hook can use the context and find its own record
// there.
ManagedObject* ManagedObjectContext::objectForRow(PersistentStoreCoordinator::Row& row) {
    const Key key{row.entity->rootEntity(), row.primaryKey};
    auto it = registered_.find(key);
    if (it != registered_.end()) {
        ManagedObject* o = it->second.get();
        if (o->fault_) {
            applyRow(o, row);
            o->awakeFromFetch();
        }
        return o;
    }
    std::shared_ptr<ManagedObject> o = row.entity->makeObject();
    o->entity_ = row.entity;
    o->context_ = this;
    o->primaryKey_ = row.primaryKey;
    o->storeIdentifier_ = storeIdentifier();
    o->state_ = ManagedObject::State::Saved;
    applyRow(o.get(), row);
    ManagedObject* raw = o.get();
    registered_.emplace(key, std::move(o));
    raw->awakeFromFetch();
    return raw;
}

void ManagedObjectContext::fireFault(const ManagedObject* object) const {
    // A loaded record costs one test, so callers run this before every slot access without
    // checking first.
    if (!object->fault_) return;
    auto* o = const_cast<ManagedObject*>(object);
    Error error;
    auto row = coordinator_->fetchRow(o->entity_, o->primaryKey_, &error);
    // A row whose entity is not the record's own is treated like a missing row, since its values
    // would be laid out for other properties.
    if (row && row->entity == o->entity_) {
        applyRow(o, *row);
        o->awakeFromFetch();
    } else {
        // A record gone from the store reads as empty rather than failing every access.
        o->values_.assign(size_t(o->entity_->propertyCount()), QVariant());
        // Marked as loaded, with empty lists, so that later access to a to-many key does not go to
        // the store for a record that has no row.
        o->loaded_.assign(o->entity_->relationships().size(), true);
        for (size_t i = 0; i < o->entity_->relationships().size(); ++i)
            if (o->entity_->relationships()[i].isToMany)
                o->values_[o->entity_->attributes().size() + i] = QVariantList();
        o->fault_ = false;
    }
}

// Turns a key in the slot into a reference and writes it back, so the lookup is paid once. If the
// slot holds 42, the record with key 42 under the destination's root is used when registered, or
// else registered as a fault. The slot becomes null when the store has no such record. No observer
// is told, because the value has not changed, only its form.
QVariant ManagedObjectContext::resolveToOne(const ManagedObject* object, int index) const {
    QVariant& slot = object->values_[size_t(index)];
    if (typeIdOf(slot) != QMetaType::LongLong) return slot;
    const qint64 pk = slot.toLongLong();
    const RelationshipDescription* r = relationshipAt(object->entity_, index);
    const EntityDescription* dest = object->entity_->destinationEntity(*r);
    auto self = const_cast<ManagedObjectContext*>(this);
    ManagedObject* target = nullptr;
    auto it = registered_.find(Key{dest->rootEntity(), pk});
    if (it != registered_.end()) {
        target = it->second.get();
    } else if (const EntityDescription* e = coordinator_->entityOfRecord(dest, pk)) {
        target = self->registerFault(e, pk);
    }
    slot = target ? objectValue(target) : QVariant();
    return slot;
}

void ManagedObjectContext::loadToMany(const ManagedObject* object, int index) const {
    const int a = int(object->entity_->attributes().size());
    const size_t rel = size_t(index - a);
    if (object->loaded_.size() <= rel) object->loaded_.resize(object->entity_->relationships().size(), false);
    if (object->loaded_[rel]) return;
    QVariantList list;
    const RelationshipDescription* r = relationshipAt(object->entity_, index);
    // A record without a row, such as an inserted one, gets an empty list and no query.
    if (object->state_ == ManagedObject::State::Saved && object->context_) {
        Error error;
        auto members = coordinator_->fetchToMany(object->entity_, object->primaryKey_, *r, &error);
        if (members) {
            auto self = const_cast<ManagedObjectContext*>(this);
            const RelationshipDescription* inv = object->entity_->inverseRelationship(*r);
            for (const auto& [entity, pk] : *members) {
                // Members are registered as faults, so opening a large list reads keys only; each
                // member's values follow on first access or through prefetchKeyPaths.
                ManagedObject* m = self->registerFault(entity, pk);
                if (isMemberInMemory(m, inv, object)) list.append(objectValue(m));
            }
        } else {
            qWarning() << "vlm: cannot read a relationship:" << error.message;
        }
    }
    object->values_[size_t(index)] = list;
    object->loaded_.set(rel, true);
}

// Whether a stored member of `object`'s to-many relationship (whose inverse
// is `inverse`) is one in memory too: not deleted, and not moved elsewhere
// by an unsaved change.
bool ManagedObjectContext::isMemberInMemory(const ManagedObject* m, const RelationshipDescription* inverse,
                                            const ManagedObject* object) const {
    if (m->deleted_) return false;
    // A fault has no unsaved changes, so the stored link stands. With no inverse, or with a
    // to-many inverse, there is no single back link to compare.
    if (!inverse || inverse->isToMany || m->fault_) return true;
    const int invIndex = m->entity_->propertyIndex(inverse->name);
    const QVariant& back = m->values_[size_t(invIndex)];
    // The back link may still be a raw key. For an object with key 7, a member whose slot holds 7
    // belongs, and one whose slot was set to another record has moved away in memory although its
    // row still says 7.
    return typeIdOf(back) == QMetaType::LongLong ? back.toLongLong() == object->primaryKey_
                                                : objectFromValue(back) == object;
}

void ManagedObjectContext::ensureLoaded(const ManagedObject* object, int index) const {
    // Comes first because filling a fault replaces all slots and clears the loaded flags; a link
    // resolved before that would be lost.
    fireFault(object);
    const RelationshipDescription* r = relationshipAt(object->entity_, index);
    if (!r) return;
    if (r->isToMany)
        loadToMany(object, index);
    else if (typeIdOf(object->values_[size_t(index)]) == QMetaType::LongLong)  // not resolved yet
        resolveToOne(object, index);
}

QVariant ManagedObjectContext::valueForKey(const ManagedObject* object, int index) const {
    return storedValue(object, index);
}

// Returns a reference into the record's slots. It stays good until the slot is written or the
// record is refreshed or cut loose, so callers that change records take a copy.
const QVariant& ManagedObjectContext::storedValue(const ManagedObject* object, int index) const {
    ensureLoaded(object, index);
    return object->values_[size_t(index)];
}

bool ManagedObjectContext::isRegistered(const ManagedObject* object) const {
    // The context is compared before the key is computed, so a record that was cut loose is turned
    // away early. The final comparison is by address: another object under the same key does not
    // count.
    if (!object || object->context_ != this) return false;
    auto it = registered_.find(keyOf(object));
    return it != registered_.end() && it->second.get() == object;
}

ManagedObject* ManagedObjectContext::objectRegisteredForID(const ManagedObjectID& id) const {
    if (id.isNull()) return nullptr;
    auto it = registered_.find(keyOf(id));
    return it == registered_.end() ? nullptr : it->second.get();
}

// Names the target of a to-one link without making a record for it. An unresolved key is turned
// straight into an identifier, and the slot keeps the key.
ManagedObjectID ManagedObjectContext::objectIDForToOne(const ManagedObject* object, const QString& key) const {
    if (!object || object->context_ != this) return {};
    const int index = object->entity_->propertyIndex(key);
    const int attributes = int(object->entity_->attributes().size());
    // Also catches an unknown key, whose index is -1.
    if (index < attributes) return {};
    const RelationshipDescription& r = object->entity_->relationships()[size_t(index - attributes)];
    if (r.isToMany) return {};
    fireFault(object);
    const QVariant& slot = object->values_[size_t(index)];
    if (slot.typeId() != QMetaType::LongLong) {
        const auto* target = dynamic_cast<const ManagedObject*>(objectFromValue(slot));
        return target ? target->objectID() : ManagedObjectID();
    }
    const EntityDescription* dest = coordinator_->entityOfRecord(object->entity_->destinationEntity(r), slot.toLongLong());
    return dest ? ManagedObjectID::permanent(dest, coordinator_->storeIdentifier(), slot.toLongLong()) : ManagedObjectID();
}

// Reads one attribute without registering a record. A record in memory answers for itself, unsaved
// changes included; otherwise the row is read and dropped again. Relationships and unknown names
// give null.
QVariant ManagedObjectContext::storedValueOfRecord(const ManagedObjectID& id, const QString& attribute) const {
    const EntityDescription* entity = id.entity();
    const int index = entity ? entity->propertyIndex(attribute) : -1;
    if (index < 0 || index >= int(entity->attributes().size())) return {};
    if (const ManagedObject* o = objectRegisteredForID(id)) return o->valueForKey(attribute);
    // A temporary identifier has no row in the store, so there is nothing left to read.
    if (id.isTemporaryID()) return {};
    Error error;
    const auto row = coordinator_->fetchRow(entity, id.primaryKey(), &error);
    return row && size_t(index) < row->values.size() ? row->values[size_t(index)] : QVariant();
}

// Does not check that the record exists in the store: an identifier of this store that is not in
// memory yields a fault. Use existingObjectWithID where existence matters. A temporary identifier
// is found only while its record is registered.
ManagedObject* ManagedObjectContext::objectWithID(const ManagedObjectID& id) {
    if (id.isNull()) return nullptr;
    if (ManagedObject* o = objectRegisteredForID(id)) return o;
    if (id.isTemporaryID() || id.storeIdentifier() != coordinator_->storeIdentifier()) return nullptr;
    const EntityDescription* e = model().entity(id.entityName());
    if (!e || e->isAbstract()) return nullptr;
    return registerFault(e, id.primaryKey());
}

ManagedObject* ManagedObjectContext::existingObjectWithID(const ManagedObjectID& id, Error* error) {
    ManagedObject* o = objectWithID(id);
    if (o && o->fault_) {
        // The row is read here and not through fireFault, which would turn a missing record into
        // an empty one and hide that it is gone.
        auto row = coordinator_->fetchRow(o->entity_, o->primaryKey_, error);
        if (!row) {
            ++loadState_;
            // The context's hold on the fault ends here and the object may be destroyed with it,
            // so `o` is not used after this line.
            registered_.erase(keyOf(o));
            return nullptr;
        }
        applyRow(o, *row);
        o->awakeFromFetch();
    }
    if (!o) setError(error, ManagedObjectModel::errorDomain(), 133000, L("The record does not exist."));
    return o;
}

std::vector<ManagedObject*> ManagedObjectContext::registeredObjects() const {
    std::vector<ManagedObject*> out;
    out.reserve(registered_.size());
    for (const auto& [k, o] : registered_) out.push_back(o.get());
    return out;
}

std::vector<ManagedObject*> ManagedObjectContext::insertedObjects() const {
    std::vector<ManagedObject*> out;
    for (ManagedObject* o : insertedOrder_)
        if (inserted_.contains(o)) out.push_back(o);
    return out;
}

// The order comes from a hash set and can differ from run to run; the same is true of
// deletedObjects.
std::vector<ManagedObject*> ManagedObjectContext::updatedObjects() const {
    std::vector<ManagedObject*> out(updated_.begin(), updated_.end());
    return out;
}

std::vector<ManagedObject*> ManagedObjectContext::deletedObjects() const {
    std::vector<ManagedObject*> out(deleted_.begin(), deleted_.end());
    return out;
}

bool ManagedObjectContext::hasChanges() const {
    return !inserted_.isEmpty() || !updated_.isEmpty() || !deleted_.isEmpty();
}

// ---------------------------------------------------------------------------
// Changes

void ManagedObjectContext::willChange(ManagedObject* o, int index) {
    if (index >= int(o->entity_->attributes().size())) ++loadState_;  // a link may lead to a fault now
    // The index joins changedSinceSave_ only in didChange, so this test sees whether the slot
    // changed earlier. With 3 saved, then 5 and then 8 set, the copy made at the first change
    // stays 3. An inserted record has no saved values and gets no copies.
    if (o->state_ == ManagedObject::State::Saved &&
        std::find(o->changedSinceSave_.begin(), o->changedSinceSave_.end(), index) == o->changedSinceSave_.end()) {
        if (!o->committed_) o->committed_ = std::make_unique<std::vector<QVariant>>(size_t(o->entity_->propertyCount()));
        (*o->committed_)[size_t(index)] = o->values_[size_t(index)];
    }
    // Announced while the slot still holds the old value, so observers can read it. The caller
    // must write the slot after this and then call didChange with the same index.
    o->willChangeValueForKey(propertyName(o->entity_, index));
}

void ManagedObjectContext::didChange(ManagedObject* o, int index) {
    // The record is marked before observers hear of the change, so one that asks hasChanges() or
    // changedValues() gets the new state.
    markUpdated(o, index);
    o->didChangeValueForKey(propertyName(o->entity_, index));
}

void ManagedObjectContext::markUpdated(ManagedObject* o, int index) {
    if (o->state_ == ManagedObject::State::Saved) appendUnique(o->changedSinceSave_, index);
    // Kept separately from changedSinceSave_ because the two lists are cleared at different times:
    // this one by each notice, the other by a save or a refresh.
    appendUnique(o->changedSinceNotice_, index);
    // A deleted record may still have links changed, but it stays out of the updated set, or save
    // would write and delete the same row.
    if (o->state_ == ManagedObject::State::Saved && !o->deleted_ && !o->updated_) {
        o->updated_ = true;
        updated_.insert(o);
    }
    // A record inserted since the last notice is announced as inserted, with
    // whatever values it has by then; once that notice is out, its changes
    // are announced like those of any record, saved or not.
    if (!noticeUpdated_.contains(o) && !noticeInserted_.contains(o)) {
        noticeUpdated_.insert(o);
        noticeOrder_.push_back(o);
        scheduleEndOfTurnNotice();
    }
}

// The lowest level of a change: one slot, its bookkeeping and its announcements. It neither
// touches the inverse nor registers undo; setValue does both.
void ManagedObjectContext::setSlot(ManagedObject* o, int index, QVariant value) {
    if (o->context_ != this) return;  // cut loose: an old undo action may still name it
    willChange(o, index);
    o->values_[size_t(index)] = std::move(value);
    didChange(o, index);
}

void ManagedObjectContext::setToOneSlot(ManagedObject* o, int index, ManagedObject* target) {
    if (o->context_ != this) return;
    fireFault(o);
    // Resolved first so that the comparison below is between objects. Against a raw key, setting
    // the same target again would look like a change.
    resolveToOne(o, index);
    if (objectFromValue(o->values_[size_t(index)]) == target) return;
    setSlot(o, index, target ? objectValue(target) : QVariant());
}

void ManagedObjectContext::listInsert(ManagedObject* o, int index, ManagedObject* member) {
    if (o->context_ != this) return;
    ensureLoaded(o, index);
    // Keeps a member from appearing twice, and makes a repeated insert silent: no bookkeeping and
    // no notice.
    if (containsObject(o->values_[size_t(index)], member)) return;
    willChange(o, index);
    QVariant& slot = o->values_[size_t(index)];
    if (typeIdOf(slot) != QMetaType::QVariantList) slot = QVariantList();
    // data() detaches the slot from the copy willChange put in the committed values, so appending
    // here leaves the saved list as it was.
    static_cast<QVariantList*>(slot.data())->append(objectValue(member));
    didChange(o, index);
}

void ManagedObjectContext::listRemove(ManagedObject* o, int index, ManagedObject* member) {
    if (o->context_ != this) return;
    ensureLoaded(o, index);
    // Removing a record that is not a member changes nothing and is not announced.
    if (!containsObject(o->values_[size_t(index)], member)) return;
    willChange(o, index);
    auto* list = static_cast<QVariantList*>(o->values_[size_t(index)].data());
    list->removeIf([member](const QVariant& v) { return objectFromValue(v) == member; });
    didChange(o, index);
}

// Makes `target`'s inverse of `r` include `object`, breaking (with an undo
// action) whatever link of a third record stood in the way.
void ManagedObjectContext::linkInverse(ManagedObject* object, const RelationshipDescription& r, ManagedObject* target) {
    const RelationshipDescription* inv = object->entity_->inverseRelationship(r);
    if (!inv || !target) return;
    const int invIndex = target->entity_->propertyIndex(inv->name);
    // A to-many inverse simply gains the object; there is no earlier link that has to give way.
    if (inv->isToMany) {
        listInsert(target, invIndex, object);
        return;
    }
    // A to-one inverse can hold one record. If member C belongs to A and is now added to B, C is
    // first taken out of A's list, with an undo action of its own that puts it back, and then C's
    // link is set to B.
    ManagedObject* previous = objectFromValue<ManagedObject>(valueForKey(target, invIndex));
    if (previous && previous != object) {
        const int prevIndex = previous->entity_->propertyIndex(r.name);
        // The other holder is changed under the relationship's name; if its entity has no property
        // of that name, nothing is taken from it.
        if (prevIndex >= 0) {
            if (r.isToMany) {
                listRemove(previous, prevIndex, target);
                // The action holds both records by strong pointers, so they survive until it runs
                // or is discarded.
                auto p = strong(previous), t = strong(target);
                registerUndo([this, p, prevIndex, t] { addToMany(p.get(), prevIndex, t.get(), true); });
            } else {
                setToOneSlot(previous, prevIndex, nullptr);
                auto p = strong(previous), t = strong(target);
                registerUndo([this, p, prevIndex, t] { setValue(p.get(), prevIndex, objectValue(t.get()), true); });
            }
        }
    }
    setToOneSlot(target, invIndex, object);
}

void ManagedObjectContext::unlinkInverse(ManagedObject* object, const RelationshipDescription& r, ManagedObject* target) {
    const RelationshipDescription* inv = object->entity_->inverseRelationship(r);
    if (!inv || !target) return;
    const int invIndex = target->entity_->propertyIndex(inv->name);
    if (inv->isToMany) {
        listRemove(target, invIndex, object);
    } else if (objectFromValue(valueForKey(target, invIndex)) == object) {
        setToOneSlot(target, invIndex, nullptr);
    }
}

// The entry point for every single-key change. It answers false when the value is refused and true
// when the key has the value afterwards, even if nothing had to change. Undo actions call it again
// with undo on, so performing one registers its opposite.
bool ManagedObjectContext::setValue(ManagedObject* o, int index, const QVariant& value, bool withUndo) {
    if (o->context_ != this || index < 0 || index >= o->entity_->propertyCount()) return false;
    UndoStep step(withUndo ? undo_.get() : nullptr);
    fireFault(o);
    const int a = int(o->entity_->attributes().size());
    if (index < a) {
        const AttributeDescription& attr = o->entity_->attributes()[size_t(index)];
        // The attribute's description converts the value to its stored form or rejects it. The
        // comparison below uses the converted value, so setting an equal value in another accepted
        // form is not taken for a change.
        auto normalized = attr.normalized(value);
        if (!normalized) {
            qWarning() << "vlm: refusing a value of the wrong kind for" << o->entity_->name() << attr.name << value;
            return false;
        }
        const QVariant old = o->values_[size_t(index)];
        // The type is compared as well as the value, because QVariant can find values of different
        // types equal. An unchanged value leaves no undo action and no notice.
        if (typeIdOf(old) == normalized->typeId() && old == *normalized) return true;
        if (!old.isValid() && !normalized->isValid()) return true;
        setSlot(o, index, *normalized);
        if (withUndo) {
            auto s = strong(o);
            registerUndo([this, s, index, old] { setValue(s.get(), index, old, true); });
        }
        return true;
    }
    const RelationshipDescription& r = o->entity_->relationships()[size_t(index - a)];
    const EntityDescription* dest = o->entity_->destinationEntity(r);
    if (!r.isToMany) {
        ManagedObject* target = objectFromValue<ManagedObject>(value);
        // A null value clears the link; anything else that is not a record is refused. The next
        // test refuses records of another context and of an unrelated entity.
        if (!isNullValue(value) && !target) return false;
        if (target && (target->context_ != this || !target->entity_->isKindOfEntity(dest))) return false;
        ManagedObject* old = objectFromValue<ManagedObject>(valueForKey(o, index));
        if (old == target) return true;
        std::shared_ptr<ManagedObject> oldStrong = old ? strong(old) : nullptr;
        // The far ends change before the own slot: the old target lets go, the new target takes
        // this record and drops any earlier holder, and then the own slot is set. unlinkInverse
        // and linkInverse do not touch this record's slot.
        if (old) unlinkInverse(o, r, old);
        if (target) linkInverse(o, r, target);
        setToOneSlot(o, index, target);
        if (withUndo) {
            auto s = strong(o);
            registerUndo([this, s, index, oldStrong] { setValue(s.get(), index, objectValue(oldStrong.get()), true); });
        }
        return true;
    }
    // A whole to-many value: members added and removed one by one.
    if (!isNullValue(value) && typeIdOf(value) != QMetaType::QVariantList) return false;
    std::vector<ManagedObject*> wanted;
    // All members are checked before the first change, so a list with one unfit entry is refused
    // whole. Repeated entries count once: A, B, A becomes A, B.
    for (const QVariant& v : value.toList()) {
        auto* m = objectFromValue<ManagedObject>(v);
        if (!m || m->context_ != this || !m->entity_->isKindOfEntity(dest)) return false;
        appendUnique(wanted, m);
    }
    const QVariant oldValue = valueForKey(o, index);
    std::vector<std::shared_ptr<ManagedObject>> keep;  // the old members stay alive for undo
    for (const QVariant& v : oldValue.toList())
        if (auto* m = objectFromValue<ManagedObject>(v)) keep.push_back(strong(m));
    // From A, B to B, C this removes A, finds B already present and adds C. The inner calls
    // register no undo of their own; the single action below restores the entire old list.
    for (const auto& m : keep)
        if (std::find(wanted.begin(), wanted.end(), m.get()) == wanted.end()) removeFromToMany(o, index, m.get(), false);
    for (ManagedObject* m : wanted) addToMany(o, index, m, false);
    if (withUndo) {
        auto s = strong(o);
        // The action captures `keep` although it does not read it, so that the old members stay
        // alive as long as the action does.
        registerUndo([this, s, index, oldValue, keep] { setValue(s.get(), index, oldValue, true); });
    }
    return true;
}

bool ManagedObjectContext::addToMany(ManagedObject* o, int index, ManagedObject* member, bool withUndo) {
    const RelationshipDescription* r = relationshipAt(o->entity_, index);
    if (!r || !r->isToMany || !member || member->context_ != this || o->context_ != this) return false;
    if (!member->entity_->isKindOfEntity(o->entity_->destinationEntity(*r))) return false;
    // Already a member: answered with true before an undo step is opened, so no empty step is left
    // behind.
    if (containsObject(valueForKey(o, index), member)) return true;
    UndoStep step(withUndo ? undo_.get() : nullptr);
    // The inverse goes first, which takes the member out of a previous holder's list before it
    // appears in this one.
    linkInverse(o, *r, member);
    listInsert(o, index, member);
    if (withUndo) {
        auto s = strong(o), m = strong(member);
        registerUndo([this, s, index, m] { removeFromToMany(s.get(), index, m.get(), true); });
    }
    return true;
}

bool ManagedObjectContext::removeFromToMany(ManagedObject* o, int index, ManagedObject* member, bool withUndo) {
    const RelationshipDescription* r = relationshipAt(o->entity_, index);
    if (!r || !r->isToMany || !member || o->context_ != this) return false;
    if (!containsObject(valueForKey(o, index), member)) return true;
    // Held across both removals and then handed to the undo action, which may be the last to name
    // the record.
    auto m = strong(member);
    unlinkInverse(o, *r, member);
    listRemove(o, index, member);
    if (withUndo) {
        auto s = strong(o);
        registerUndo([this, s, index, m] { addToMany(s.get(), index, m.get(), true); });
    }
    return true;
}

// ---------------------------------------------------------------------------
// Insert and delete

ManagedObject* ManagedObjectContext::insertNewObject(const QString& entityName) {
    const EntityDescription* e = model().entity(entityName);
    // An abstract entity has no records of its own, so it is refused in the same way as an unknown
    // name.
    if (!e || e->isAbstract()) {
        qWarning() << "vlm: cannot insert a record of entity" << entityName;
        return nullptr;
    }
    std::shared_ptr<ManagedObject> o = e->makeObject();
    o->entity_ = e;
    o->context_ = this;
    o->id_ = ManagedObjectID::temporary(e);
    o->state_ = ManagedObject::State::Inserted;
    o->values_.resize(size_t(e->propertyCount()));
    // A new record has no row, so its to-many keys count as loaded, with the empty lists set
    // below. Otherwise the first access would try to load them.
    o->loaded_.assign(e->relationships().size(), true);
    // Defaults are written straight into the slots, without change records or observer calls; the
    // record is announced as inserted with whatever values it has when the notice goes out.
    for (size_t i = 0; i < e->attributes().size(); ++i) o->values_[i] = e->attributes()[i].defaultValue;
    for (size_t i = 0; i < e->relationships().size(); ++i)
        if (e->relationships()[i].isToMany) o->values_[e->attributes().size() + i] = QVariantList();
    ManagedObject* raw = o.get();
    UndoStep step(undo_.get());
    registered_.emplace(keyOf(o.get()), o);
    inserted_.insert(raw);
    insertedOrder_.push_back(raw);
    noticeInserted_.insert(raw);
    noticeOrder_.push_back(raw);
    scheduleEndOfTurnNotice();
    // The record is registered and listed as inserted before this hook, so values the hook sets go
    // through the usual change path and belong to the same undo step.
    raw->awakeFromInsert();
    // Registered after anything the hook registered, so an undo deletes the record first.
    registerUndo([this, o] { deleteObject(o.get()); });
    return raw;
}

void ManagedObjectContext::deleteObject(ManagedObject* object) {
    // A record already deleted is skipped, which makes repeated calls harmless and keeps one
    // deletion to one undo step.
    if (!object || object->context_ != this || object->deleted_) return;
    UndoStep step(undo_.get());
    std::vector<ManagedObject*> deleted;
    deleteRecursively(object, deleted);
}

void ManagedObjectContext::deleteRecursively(ManagedObject* o, std::vector<ManagedObject*>& deleted) {
    // Loads the values while the row can still be read; an undo after the save has nothing but
    // memory to restore them from.
    fireFault(o);
    auto s = strong(o);
    // Set before any link is followed. Where A cascades to B and B back to A, the walk finds A
    // already marked and ends.
    o->deleted_ = true;
    deleted_.insert(o);
    if (o->updated_) {
        o->updated_ = false;
        updated_.remove(o);
    }
    const bool wasInserted = o->state_ == ManagedObject::State::Inserted;
    if (wasInserted) inserted_.remove(o);
    if (!noticeDeleted_.contains(o)) {
        noticeDeleted_.insert(o);
        noticeOrder_.push_back(o);
        scheduleEndOfTurnNotice();
    }
    deleted.push_back(o);
    // The first action registered for this record, so it is the last to run in an undo: the links
    // of the surviving records are put back before the record itself returns.
    registerUndo([this, s] { undeleteObject(s); });
    // Runs while the record still has its links and its neighbours still refer to it.
    o->prepareForDeletion();

    const EntityDescription* e = o->entity_;
    const int a = int(e->attributes().size());
    for (size_t i = 0; i < e->relationships().size(); ++i) {
        const RelationshipDescription& r = e->relationships()[i];
        const int index = a + int(i);
        // The targets are copied out before any of them is treated, because the cascades and hooks
        // below may change the lists being read.
        std::vector<ManagedObject*> targets;
        const QVariant v = valueForKey(o, index);
        if (r.isToMany) {
            for (const QVariant& x : v.toList())
                if (auto* t = objectFromValue<ManagedObject>(x)) targets.push_back(t);
        } else if (auto* t = objectFromValue<ManagedObject>(v)) {
            targets.push_back(t);
        }
        for (ManagedObject* t : targets) {
            if (t->deleted_ || t->context_ != this) continue;
            // Cascade deletes the target by the same rules. Nullify clears the target's way back,
            // which needs an inverse. With any other rule, the target is left as it is.
            if (r.deleteRule == DeleteRule::Cascade) {
                deleteRecursively(t, deleted);
            } else if (r.deleteRule == DeleteRule::Nullify && !r.inverseName.isEmpty()) {
                // Only the other side changes: the deleted record keeps its
                // links for an undo.
                const RelationshipDescription* inv = e->inverseRelationship(r);
                const int invIndex = t->entity_->propertyIndex(inv->name);
                auto ts = strong(t);
                if (inv->isToMany) {
                    listRemove(t, invIndex, o);
                    // Restores only the target's side, since the deleted record never lost its
                    // own. addToMany would find the member already in place at one end and stop.
                    registerUndo([this, ts, invIndex, s] { listInsert(ts.get(), invIndex, s.get()); });
                } else if (objectFromValue(valueForKey(t, invIndex)) == o) {
                    setToOneSlot(t, invIndex, nullptr);
                    registerUndo([this, ts, invIndex, s] { setToOneSlot(ts.get(), invIndex, s.get()); });
                }
            }
        }
    }
}

void ManagedObjectContext::undeleteObject(const std::shared_ptr<ManagedObject>& o) {
    if (!o->deleted_) return;
    // Still registered means that the deletion was not saved: the record has its values,
    // identifier and row, and only the marks need to be turned back.
    if (o->context_ == this && isRegistered(o.get())) {
        o->deleted_ = false;
        deleted_.remove(o.get());
        noticeDeleted_.remove(o.get());
        if (o->state_ == ManagedObject::State::Inserted) {
            inserted_.insert(o.get());
            insertedOrder_.push_back(o.get());
            noticeInserted_.insert(o.get());
            noticeOrder_.push_back(o.get());
            scheduleEndOfTurnNotice();
        } else {
            // The deletion took the record out of the updated set. If it had unsaved changes it
            // goes back in, or save would pass over them.
            if (!o->changedSinceSave_.empty()) {
                o->updated_ = true;
                updated_.insert(o.get());
            }
            // Announced as inserted, so that whoever let it go at the
            // deletion (a controller of its entity) takes it again.
            if (!noticeInserted_.contains(o.get())) {
                noticeInserted_.insert(o.get());
                noticeOrder_.push_back(o.get());
            }
            scheduleEndOfTurnNotice();
        }
    } else {
        // The deletion was saved: the record comes back as a new one with
        // the values it had.
        auto it = std::find(retired_.begin(), retired_.end(), o);
        // Only records kept by a save can be revived. After a rollback or reset there is no such
        // entry, and nothing happens.
        if (it == retired_.end()) return;
        retired_.erase(it);
        const EntityDescription* e = o->entity_;
        o->context_ = this;
        o->deleted_ = false;
        o->updated_ = false;
        o->state_ = ManagedObject::State::Inserted;
        // The old row is gone, so the record starts over with no primary key and a new temporary
        // identifier. The next save inserts it and may give it another key than before.
        o->primaryKey_ = 0;
        o->id_ = ManagedObjectID::temporary(e);
        o->committed_.reset();
        o->changedSinceSave_.clear();
        const size_t a = e->attributes().size();
        o->values_.resize(size_t(e->propertyCount()));
        o->loaded_.assign(e->relationships().size(), true);
        for (size_t i = 0; i < e->relationships().size(); ++i) {
            QVariant& slot = o->values_[a + i];
            if (e->relationships()[i].isToMany) {
                if (typeIdOf(slot) != QMetaType::QVariantList) slot = QVariantList();
            } else if (typeIdOf(slot) == QMetaType::LongLong) {
                slot = QVariant();
            }
        }
        registered_.emplace(keyOf(o.get()), o);
        inserted_.insert(o.get());
        insertedOrder_.push_back(o.get());
        noticeInserted_.insert(o.get());
        noticeOrder_.push_back(o.get());
        scheduleEndOfTurnNotice();
    }
    // The opposite of both branches, so that the restored record can be deleted again.
    registerUndo([this, o] { deleteObject(o.get()); });
}

// ---------------------------------------------------------------------------
// Notices, save, rollback, reset

void ManagedObjectContext::processPendingChanges() {
    if (noticeInserted_.isEmpty() && noticeUpdated_.isEmpty() && noticeDeleted_.isEmpty()) return;
    QVariantList inserted, updated, deleted, changedKeys;
    QSet<ManagedObject*> seen;
    for (ManagedObject* o : noticeOrder_) {
        // A record can stand in the order more than once, for instance when it was inserted and
        // then deleted; the first place decides its position.
        if (seen.contains(o)) continue;
        seen.insert(o);
        const bool isInserted = noticeInserted_.contains(o);
        const bool isDeleted = noticeDeleted_.contains(o);
        if (isInserted && isDeleted) {
            // Came and went between two notices.
        } else if (isInserted) {
            // An insertion outweighs updates: a record that was inserted and then changed is
            // reported once, as inserted, without a list of keys.
            inserted << objectValue(o);
        } else if (isDeleted) {
            deleted << objectValue(o);
        } else if (noticeUpdated_.contains(o)) {
            updated << objectValue(o);
            QStringList keys;
            for (int index : o->changedSinceNotice_) keys << propertyName(o->entity_, index);
            // One list of names per updated record, in the same position as the record has in
            // `updated`; listeners pair them by index.
            changedKeys << keys;
        }
        o->changedSinceNotice_.clear();
    }
    // Emptied before posting, so that changes made by listeners gather for the next notice and are
    // not wiped out after it.
    noticeInserted_.clear();
    noticeUpdated_.clear();
    noticeDeleted_.clear();
    noticeOrder_.clear();
    // Happens when every record waiting here both came and went since the last notice.
    if (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty()) return;
    NotificationCenter::defaultCenter().post(ManagedObjectContextObjectsDidChangeNotification, this,
                                             {{InsertedObjectsKey, inserted},
                                              {UpdatedObjectsKey, updated},
                                              {DeletedObjectsKey, deleted},
                                              {ChangedKeysKey, changedKeys}});
}

bool ManagedObjectContext::save(Error* error) {
    // Sends out what is already waiting, so the second call below reports only what the willSave
    // hooks changed.
    processPendingChanges();
    {
        // Hooks may change records; they see every record about to be written.
        std::vector<std::shared_ptr<ManagedObject>> changed;
        // The hooks may insert, delete or change records and so alter these sets. The strong copy
        // gives a stable list to call and keeps its records alive. A record first changed by a
        // hook is written too, but its own willSave is not called.
        for (ManagedObject* o : inserted_) changed.push_back(strong(o));
        for (ManagedObject* o : updated_) changed.push_back(strong(o));
        for (ManagedObject* o : deleted_) changed.push_back(strong(o));
        for (auto& o : changed) o->willSave();
        processPendingChanges();
    }
    PersistentStoreCoordinator::SaveRequest request;
    // Taken after the hooks, so their changes are in the request.
    std::vector<ManagedObject*> inserts = insertedObjects();
    std::unordered_map<const ManagedObject*, int> insertIndex;
    // New records have no keys yet, so links between them are given by position in the request. If
    // S is insert 0 and C links to S, C's link is written as insertIndex 0 and the store fills in
    // the real key.
    for (size_t i = 0; i < inserts.size(); ++i) insertIndex.emplace(inserts[i], int(i));

    auto refTo = [&](const QVariant& v) {
        PersistentStoreCoordinator::Ref ref;
        // An unresolved link is already the key to write, so saving does not force its target into
        // memory.
        if (typeIdOf(v) == QMetaType::LongLong) {
            ref.primaryKey = v.toLongLong();
        } else if (auto* t = objectFromValue<ManagedObject>(v)) {
            if (t->deleted_ || t->context_ != this) return ref;  // a link to a deleted record is cleared
            auto it = insertIndex.find(t);
            if (it != insertIndex.end())
                ref.insertIndex = it->second;
            else
                ref.primaryKey = t->primaryKey_;
        }
        return ref;
    };
    auto describe = [&](ManagedObject* o, bool all) {
        PersistentStoreCoordinator::RecordWrite w;
        w.entity = o->entity_;
        // An insert is sent with key 0 and all properties; an update carries its own key and just
        // the properties changed since the last save.
        w.primaryKey = all ? 0 : o->primaryKey_;
        const int count = o->entity_->propertyCount();
        const int a = int(o->entity_->attributes().size());
        if (all) {
            for (int i = 0; i < count; ++i) w.changed.push_back(i);
        } else {
            w.changed = o->changedSinceSave_;
        }
        // The three arrays are as long as the property list and indexed by property, with entries
        // outside `changed` left blank.
        w.values.resize(size_t(count));
        w.toOne.resize(size_t(count));
        w.toMany.resize(size_t(count));
        for (int i : w.changed) {
            if (i < a) {
                w.values[size_t(i)] = o->values_[size_t(i)];
                continue;
            }
            const RelationshipDescription& r = o->entity_->relationships()[size_t(i - a)];
            if (!r.isToMany) {
                w.toOne[size_t(i)] = refTo(o->values_[size_t(i)]);
            } else if (PersistentStoreCoordinator::usesJoinTable(o->entity_, r)) {
                ensureLoaded(o, i);
                for (const QVariant& m : o->values_[size_t(i)].toList()) {
                    auto ref = refTo(m);
                    if (!ref.isNull()) w.toMany[size_t(i)].push_back(ref);
                }
            }
        }
        return w;
    };
    for (ManagedObject* o : inserts) request.inserts.push_back(describe(o, true));
    std::vector<ManagedObject*> updates = updatedObjects();
    for (ManagedObject* o : updates) request.updates.push_back(describe(o, false));
    std::vector<ManagedObject*> deletes;
    for (ManagedObject* o : deleted_)
        if (o->state_ == ManagedObject::State::Saved) {
            deletes.push_back(o);
            request.deletes.emplace_back(o->entity_, o->primaryKey_);
        }

    // The stored counts stay current when only this save moves their generation.
    std::map<std::pair<const EntityDescription*, int>, qint64> expectedGenerations;
    if (!toManyCounts_.empty()) {
        std::set<const EntityDescription*> written;
        for (const auto& w : request.inserts) written.insert(w.entity->rootEntity());
        for (const auto& w : request.updates) written.insert(w.entity->rootEntity());
        for (const auto& [e, pk] : request.deletes) written.insert(e->rootEntity());
        for (const auto& [key, counts] : toManyCounts_) {
            const RelationshipDescription* r = relationshipAt(key.first, key.second);
            const EntityDescription* dest = key.first->destinationEntity(*r);
            // Each written root entity is expected to move its generation by one. Counts taken at
            // 7 should stand at 8 when the destination is written, and at 9 when a join table
            // makes the source's writes count too. A higher number after the save reveals another
            // writer.
            qint64 expected = counts.generation + qint64(written.count(dest->rootEntity()));
            if (PersistentStoreCoordinator::usesJoinTable(key.first, *r))
                expected += qint64(written.count(key.first->rootEntity()));
            expectedGenerations.emplace(key, expected);
        }
    }

    auto keys = coordinator_->save(request, error);
    // On failure nothing has been touched after the hooks: the inserted, updated and deleted sets
    // remain, and the save can be tried again.
    if (!keys) return false;

    QVariantList insertedValues, updatedValues, deletedValues;
    for (size_t i = 0; i < inserts.size(); ++i) {
        ManagedObject* o = inserts[i];
        // Must come before the new primary key is set, since the key of the map is computed from
        // the record. Moving the node puts the same object under its new key, so pointers to it
        // stay valid.
        auto node = registered_.extract(keyOf(o));
        o->primaryKey_ = (*keys)[i];
        o->storeIdentifier_ = storeIdentifier();
        o->id_ = ManagedObjectID();  // the permanent one is made when asked for
        o->state_ = ManagedObject::State::Saved;
        if (!node.empty()) {
            node.key() = keyOf(o);
            registered_.insert(std::move(node));
        }
        insertedValues << objectValue(o);
    }
    for (ManagedObject* o : updates) {
        o->updated_ = false;
        updatedValues << objectValue(o);
    }
    // Done while the lists in memory are those just written, and after the inserts have their
    // primary keys, under which counts are stored.
    if (!toManyCounts_.empty()) updateCountsAfterSave(inserts, updates, deletes, expectedGenerations);
    // Covers the whole registry: what is in memory is now the saved state, so the next change to
    // any slot takes a fresh copy.
    for (auto& [k, o] : registered_) {
        o->committed_.reset();
        o->changedSinceSave_.clear();
    }
    std::vector<std::shared_ptr<ManagedObject>> gone;
    for (ManagedObject* o : deleted_) {
        // Records that were never stored are left out of the notice's deletions, though they leave
        // the context like the others.
        if (o->state_ == ManagedObject::State::Saved) deletedValues << objectValue(o);
        gone.push_back(strong(o));
        // Keeps the record and its values for an undo after the save; undeleteObject looks for it
        // here. The list is emptied by reset, not by later saves.
        retired_.push_back(strong(o));
        registered_.erase(keyOf(o));
        o->context_ = nullptr;
    }
    inserted_.clear();
    insertedOrder_.clear();
    updated_.clear();
    deleted_.clear();
    std::vector<std::shared_ptr<ManagedObject>> saved;
    for (const QVariant& v : insertedValues + updatedValues)
        saved.push_back(strong(objectFromValue<ManagedObject>(v)));
    // The hooks run after all sets are cleared, so changes made by a hook count as new, unsaved
    // ones.
    for (auto& o : saved) o->didSave();
    for (auto& o : gone) o->didSave();
    NotificationCenter::defaultCenter().post(
        ManagedObjectContextDidSaveNotification, this,
        {{InsertedObjectsKey, insertedValues}, {UpdatedObjectsKey, updatedValues}, {DeletedObjectsKey, deletedValues}});
    return true;
}

// The caller must take the record out of registered_ and the change sets itself. Anyone still
// holding the record finds it without context and values, and setSlot and its relatives ignore it.
void ManagedObjectContext::cutLoose(ManagedObject* o) {
    ++loadState_;
    o->context_ = nullptr;
    o->values_.clear();
    o->loaded_.clear();
    o->committed_.reset();
    o->changedSinceSave_.clear();
    o->changedSinceNotice_.clear();
    o->updated_ = false;
    o->fault_ = false;
}

// With mergeChanges, unsaved changes are kept and the other slots are read afresh. Without it, or
// when there are no changes to keep, the record becomes a fault again and unsaved changes are
// discarded. Unsaved records and faults are left alone.
void ManagedObjectContext::refreshObject(ManagedObject* o, bool mergeChanges) {
    if (!o || o->context_ != this || o->state_ != ManagedObject::State::Saved || o->fault_) return;
    ++loadState_;
    if (mergeChanges && !o->changedSinceSave_.empty()) {
        Error error;
        auto row = coordinator_->fetchRow(o->entity_, o->primaryKey_, &error);
        if (!row) return;
        const int a = int(o->entity_->attributes().size());
        for (int i = 0; i < o->entity_->propertyCount(); ++i) {
            if (std::find(o->changedSinceSave_.begin(), o->changedSinceSave_.end(), i) != o->changedSinceSave_.end())
                continue;
            if (i < a) {
                o->values_[size_t(i)] = row->values[size_t(i)];
            } else if (o->entity_->relationships()[size_t(i - a)].isToMany) {
                // The members are not in the row; clearing the flag makes the list load again on
                // next access.
                o->values_[size_t(i)] = QVariant();
                o->loaded_.set(size_t(i - a), false);
            } else {
                // A null link reads as 0, which is not a valid key, so it is stored as an empty
                // slot and not as a key to resolve.
                const qint64 pk = row->values[size_t(i)].toLongLong();
                o->values_[size_t(i)] = pk ? QVariant(pk) : QVariant();
            }
        }
        return;
    }
    // Observers of the keys that go back to their saved values hear of it;
    // reading them after the change loads the record again.
    QStringList reverted;
    if (o->hasObservers())
        for (int index : o->changedSinceSave_) reverted << propertyName(o->entity_, index);
    // Both announcements frame the whole change: the first while the old values can still be read,
    // the second once the record is a fault that will load the stored ones.
    for (const QString& key : reverted) o->willChangeValueForKey(key);
    o->willTurnIntoFault();
    o->values_.clear();
    o->loaded_.clear();
    o->committed_.reset();
    o->changedSinceSave_.clear();
    o->fault_ = true;
    if (o->updated_) {
        o->updated_ = false;
        updated_.remove(o);
    }
    o->didTurnIntoFault();
    for (const QString& key : reverted) o->didChangeValueForKey(key);
}

// Works in two passes. Two released records that link to each other each have two holders; after
// the first pass has dropped all values, the registry is the only one left, and the second pass
// can erase both. A record someone else still holds stays registered as a fault.
void ManagedObjectContext::releaseSavedObjects(const std::vector<ManagedObject*>& objects) {
    std::vector<Key> keys;
    keys.reserve(objects.size());
    for (ManagedObject* o : objects) {
        // Records with unsaved or unannounced changes keep their values, and so do those with
        // observers, who would otherwise lose what they watch.
        if (!o || o->context_ != this || o->state_ != ManagedObject::State::Saved || o->hasChanges() ||
            !o->changedSinceNotice_.empty() || o->hasObservers())
            continue;
        refreshObject(o, false);
        // Dropping the values breaks the links between the released records;
        // their storage goes too, so that what stays registered is small.
        std::vector<QVariant>().swap(o->values_);
        o->loaded_.clear();
        // Keys are noted instead of pointers, because erasing an entry may destroy its record; a
        // record listed twice is simply not found the second time.
        keys.push_back(keyOf(o));
    }
    for (const Key& key : keys) {
        auto it = registered_.find(key);
        if (it != registered_.end() && it->second.use_count() == 1) registered_.erase(it);
    }
}

void ManagedObjectContext::rollback() {
    // The actions refer to changes that are about to vanish, so running them afterwards would
    // apply to the wrong state.
    if (undo_) undo_->removeAllActions();
    // Both lists are built before anything is undone, as the loops below change the sets they come
    // from. The strong pointers keep dropped records alive once registered_ lets them go.
    std::vector<std::shared_ptr<ManagedObject>> dropped;
    for (ManagedObject* o : insertedOrder_) dropped.push_back(strong(o));
    // A record inserted and then deleted has no row to return to, so it is dropped like any other
    // insert.
    for (ManagedObject* o : deleted_)
        if (o->state_ == ManagedObject::State::Inserted) dropped.push_back(strong(o));
    std::vector<ManagedObject*> refresh;
    for (ManagedObject* o : updated_) refresh.push_back(o);
    for (ManagedObject* o : deleted_)
        if (o->state_ == ManagedObject::State::Saved) refresh.push_back(o);
    for (auto& o : dropped) {
        registered_.erase(keyOf(o.get()));
        inserted_.remove(o.get());
        deleted_.remove(o.get());
        o->deleted_ = false;
        cutLoose(o.get());
    }
    for (ManagedObject* o : refresh) {
        o->deleted_ = false;
        o->updated_ = true;  // so that refreshObject drops it from the updated set
        updated_.insert(o);
        refreshObject(o, false);
    }
    forgetChanges();
}

// The sets hold plain pointers, so they must be emptied before the records they name can be
// destroyed.
void ManagedObjectContext::forgetChanges() {
    inserted_.clear();
    insertedOrder_.clear();
    updated_.clear();
    deleted_.clear();
    noticeInserted_.clear();
    noticeUpdated_.clear();
    noticeDeleted_.clear();
    noticeOrder_.clear();
}

void ManagedObjectContext::reset() {
    if (undo_) undo_->removeAllActions();
    ++loadState_;
    prefetched_.clear();
    // Moved into locals so that every record stays alive until all values are cleared and the
    // change sets are emptied; the records are released when the function returns.
    auto all = std::move(registered_);
    registered_.clear();
    auto retired = std::move(retired_);
    retired_.clear();
    for (auto& [k, o] : all) cutLoose(o.get());
    for (auto& o : retired) cutLoose(o.get());
    forgetChanges();
}

// ---------------------------------------------------------------------------
// Bulk loading
//
// Each step does for a whole set of records what reading one key from each
// would do: fireFault, then loadToMany or resolveToOne. Rows are applied
// through objectForRow, so a record already in memory keeps its values
// (unsaved changes included) exactly as when it is met one at a time.

bool ManagedObjectContext::prefetchKeyPaths(const QVariantList& objects, const QStringList& keyPaths, Error* error) {
    // Values that are not records of this context are passed over, so mixed lists are accepted.
    std::vector<ManagedObject*> records;
    records.reserve(size_t(objects.size()));
    for (const QVariant& v : objects)
        if (auto* o = dynamic_cast<ManagedObject*>(objectFromValue(v)); o && o->context_ == this) records.push_back(o);
    return prefetchRecords(records, keyPaths, error);
}

bool ManagedObjectContext::prefetchKeyPaths(const std::vector<ManagedObject*>& objects, const QStringList& keyPaths,
                                            Error* error) {
    std::vector<ManagedObject*> records;
    records.reserve(objects.size());
    for (ManagedObject* o : objects)
        if (o && o->context_ == this) records.push_back(o);
    return prefetchRecords(records, keyPaths, error);
}

bool ManagedObjectContext::prefetchRecords(const std::vector<ManagedObject*>& records, const QStringList& keyPaths,
                                           Error* error) {
    if (records.empty() || !coordinator_->hasStore()) return true;
    // The same records again (in any order), with nothing unloaded or newly
    // linked since the walk along a path, need no walk: a filter over the
    // same list asks for the same paths at every key press.
    quint64 fingerprint = records.size();
    for (const ManagedObject* o : records) {
        quint64 x = quint64(quintptr(o)) + 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        fingerprint += x ^ (x >> 31);
    }
    QSet<QString> done;
    for (const QString& path : keyPaths) {
        if (path.isEmpty() || done.contains(path)) continue;
        done.insert(path);
        auto walked = prefetched_.constFind(path);
        // Both must match: the same set of records, and no change to loadState_ since. That number
        // moves when a fault is registered, a link changes, or a record is refreshed or cut loose.
        if (walked != prefetched_.constEnd() && walked->first == fingerprint && walked->second == loadState_) continue;
        if (!prefetchPath(records, path.split(u'.'), error)) return false;
        // The number is read after the walk, because the walk itself can raise it by registering
        // faults. A path that failed is not noted and is tried again next time.
        prefetched_.insert(path, {fingerprint, loadState_});
    }
    return true;
}

// Takes the records of one entity at a time; when everything is loaded
// already, a step costs a pass over the records it reaches.
bool ManagedObjectContext::prefetchPath(const std::vector<ManagedObject*>& records, const QStringList& keys,
                                        Error* error) {
    // `current` holds the records reached so far. For "series.name" the first step resolves the
    // series of all records; the second loads the rows of those series and ends, as a name leads
    // to no further records.
    std::vector<ManagedObject*> current = records, next;
    for (const QString& key : keys) {
        if (current.empty()) return true;
        if (key.startsWith(u'@')) {
            // An operator's own path goes on from the same records; a count ends it.
            if (key == QLatin1String("@count")) return true;
            continue;
        }
        // Runs before the key is looked up, so even the last key of a path, normally an attribute,
        // has its records loaded.
        if (!fireFaults(current, error)) return false;
        // Each record once in the next step: marked with this step's number.
        const quint32 mark = ++walkMark_;
        next.clear();
        auto reach = [&](const QVariant& v) {
            if (metaTypeOf(v) != QMetaType::fromType<ObjectRef>()) return;
            // Relationship slots hold records of this context only.
            auto* t = static_cast<ManagedObject*>(static_cast<const ObjectRef*>(v.constData())->get());
            if (t && t->walkMark_ != mark && t->context_ == this) {
                t->walkMark_ = mark;
                next.push_back(t);
            }
        };
        std::vector<std::pair<const EntityDescription*, std::vector<ManagedObject*>>> groups;
        const EntityDescription* first = current.front()->entity_;
        // The usual case of a single entity hands over the list without copying. Mixed records are
        // grouped, since the same key can have a different index in each entity.
        if (std::all_of(current.begin(), current.end(), [&](const ManagedObject* o) { return o->entity_ == first; })) {
            groups.emplace_back(first, std::move(current));
        } else {
            for (ManagedObject* o : current) {
                auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == o->entity_; });
                if (it == groups.end()) it = groups.insert(groups.end(), {o->entity_, {}});
                it->second.push_back(o);
            }
        }
        for (const auto& [entity, group] : groups) {
            const int index = entity->propertyIndex(key);
            const RelationshipDescription* r = relationshipAt(entity, index);
            if (!r) continue;  // an attribute or a derived key: the path ends here for these
            if (r->isToMany) {
                if (!loadToManyOfAll(entity, index, group, error)) return false;
                for (ManagedObject* o : group) {
                    const QVariant& slot = o->values_[size_t(index)];
                    if (typeIdOf(slot) == QMetaType::QVariantList)
                        for (const QVariant& m : *static_cast<const QVariantList*>(slot.constData())) reach(m);
                }
            } else {
                if (!resolveToOneOfAll(entity, index, group, error)) return false;
                for (ManagedObject* o : group) reach(o->values_[size_t(index)]);
            }
        }
        // The list may have been moved from, so it is cleared to a known state before the swap,
        // which also lets both vectors reuse their storage.
        current.clear();
        std::swap(current, next);
    }
    return true;
}

// Reads all faults in one request per entity. A fault whose row is not found stays a fault, and
// fireFault settles it on first access.
bool ManagedObjectContext::fireFaults(const std::vector<ManagedObject*>& objects, Error* error) {
    std::vector<std::pair<const EntityDescription*, std::vector<qint64>>> byEntity;
    for (ManagedObject* o : objects) {
        if (!o->fault_) continue;
        auto it = std::find_if(byEntity.begin(), byEntity.end(), [&](const auto& g) { return g.first == o->entity_; });
        if (it == byEntity.end()) {
            byEntity.push_back({o->entity_, {}});
            it = byEntity.end() - 1;
        }
        it->second.push_back(o->primaryKey_);
    }
    // Its destructor wakes the filled records on the way out, also when a later entity's read
    // fails.
    RowsIntoRecords faults(*this, true, nullptr);
    for (const auto& [entity, keys] : byEntity)
        if (!coordinator_->readRowsWithKeys(entity, keys, faults, error)) return false;
    return true;
}

bool ManagedObjectContext::loadToManyOfAll(const EntityDescription* entity, int index,
                                           const std::vector<ManagedObject*>& objects, Error* error) {
    const size_t rel = size_t(index - int(entity->attributes().size()));
    std::vector<ManagedObject*> sources;
    std::vector<qint64> keys;
    const quint32 mark = ++walkMark_;  // each source once
    for (ManagedObject* o : objects) {
        // Faults, unsaved records and repeated ones are skipped, and so are lists already loaded,
        // which may contain unsaved changes.
        if (o->fault_ || o->state_ != ManagedObject::State::Saved || o->walkMark_ == mark) continue;
        if (o->loaded_.size() <= rel) o->loaded_.resize(entity->relationships().size(), false);
        if (o->loaded_[rel]) continue;
        o->walkMark_ = mark;
        sources.push_back(o);
        keys.push_back(o->primaryKey_);
    }
    if (sources.empty()) return true;
    const RelationshipDescription* r = relationshipAt(entity, index);
    auto rows = coordinator_->fetchToManyRows(entity, *r, keys, error);
    if (!rows) return false;
    const size_t wanted = registered_.size() + rows->size();
    if (float(wanted) > float(registered_.bucket_count()) * registered_.max_load_factor()) registered_.reserve(wanted);
    std::unordered_map<qint64, QVariantList> lists;
    const RelationshipDescription* inv = entity->inverseRelationship(*r);
    // Rows come grouped by source: look each source's list up once per group.
    qint64 previous = 0;
    // The pointer stays valid while more sources are added, since unordered_map does not move its
    // elements when it grows.
    QVariantList* list = nullptr;
    std::unordered_map<qint64, ManagedObject*> byKey;
    for (ManagedObject* o : sources) byKey.emplace(o->primaryKey_, o);
    for (auto& [source, row] : *rows) {
        if (!list || source != previous) {
            list = &lists[source];
            previous = source;
        }
        // The members' rows are at hand, so new members are made complete and faults among them
        // are filled; walking on from them needs no further read.
        ManagedObject* m = objectForRow(row);
        if (isMemberInMemory(m, inv, byKey.at(source))) list->append(objectValue(m));
    }
    for (ManagedObject* o : sources) {
        auto it = lists.find(o->primaryKey_);
        // A source that had no rows gets an empty list and counts as loaded, so it is not asked
        // for again.
        o->values_[size_t(index)] = it == lists.end() ? QVariantList() : std::move(it->second);
        o->loaded_.set(rel, true);
    }
    return true;
}

bool ManagedObjectContext::resolveToOneOfAll(const EntityDescription* entity, int index,
                                             const std::vector<ManagedObject*>& objects, Error* error) {
    const RelationshipDescription* r = relationshipAt(entity, index);
    const EntityDescription* dest = entity->destinationEntity(*r);
    if (!dest->subentities().empty()) {
        // Which entity each destination is takes a query per record; their
        // rows answer it for all of them.
        std::vector<qint64> missing;
        for (ManagedObject* o : objects) {
            if (o->fault_) continue;
            const QVariant& slot = o->values_[size_t(index)];
            if (typeIdOf(slot) != QMetaType::LongLong) continue;
            // Just the destinations not yet in memory are read. Reading them registers them, so
            // that resolveToOne finds them below without asking for their entity.
            if (!registered_.count(Key{dest->rootEntity(), slot.toLongLong()})) missing.push_back(slot.toLongLong());
        }
        if (!missing.empty()) {
            RowsIntoRecords destinations(*this, false, nullptr);
            if (!coordinator_->readRowsWithKeys(dest, missing, destinations, error)) return false;
        }
    }
    // Many records name the same few destinations (a library's comics and
    // their series): each destination is looked up once.
    std::unordered_map<qint64, QVariant> resolved;
    for (ManagedObject* o : objects) {
        if (o->fault_) continue;
        QVariant& slot = o->values_[size_t(index)];
        if (typeIdOf(slot) != QMetaType::LongLong) continue;
        const qint64 key = slot.toLongLong();
        // With 500 records naming 3 destinations, resolveToOne runs 3 times and the other 497
        // slots copy its result. A key without a record is remembered as null in the same way.
        auto it = resolved.find(key);
        if (it != resolved.end())
            slot = it->second;
        else
            resolved.emplace(key, resolveToOne(o, index));
    }
    return true;
}

qint64 ManagedObjectContext::toManyGeneration(const EntityDescription* entity, const RelationshipDescription& r) const {
    // Members live in the destination's table; links without an inverse
    // column live in a join table that the source's saves write.
    qint64 generation = coordinator_->generationOfEntity(entity->destinationEntity(r));
    // The sum rises when either table is written, so one number is enough to tell whether cached
    // rows or counts are out of date.
    if (PersistentStoreCoordinator::usesJoinTable(entity, r)) generation += coordinator_->generationOfEntity(entity);
    return generation;
}

// Answers from the list when it is in memory, and otherwise from counts read for the whole
// relationship at once, so that asking many records costs one query. Null means that the object is
// not of this context or the key is not a to-many.
std::optional<qint64> ManagedObjectContext::countOfToMany(const ManagedObject* object, const QString& key) {
    if (!object || object->context_ != this) return std::nullopt;
    const EntityDescription* entity = object->entity_;
    const int index = entity->propertyIndex(key);
    const RelationshipDescription* r = relationshipAt(entity, index);
    if (!r || !r->isToMany) return std::nullopt;
    const size_t rel = size_t(index - int(entity->attributes().size()));
    auto loadedSize = [&]() { return qint64(valueForKey(object, index).toList().size()); };
    // Adding or removing a member loads the list first, so a list not yet loaded has no unsaved
    // change of its own, and the stored count can stand for it.
    const bool loaded = !object->fault_ && object->loaded_.size() > rel && object->loaded_[rel];
    if (loaded || object->state_ != ManagedObject::State::Saved || !coordinator_->hasStore()) return loadedSize();
    // Deleting a member leaves its source's list alone only where no inverse
    // is kept up (no inverse, or one that takes no action): then the list
    // is what answers.
    const RelationshipDescription* inv = entity->inverseRelationship(*r);
    if (!inv || inv->deleteRule == DeleteRule::NoAction) {
        const EntityDescription* dest = entity->destinationEntity(*r);
        for (ManagedObject* d : deleted_)
            if (d->entity_->isKindOfEntity(dest)) return loadedSize();
    }
    const qint64 generation = toManyGeneration(entity, *r);
    auto it = toManyCounts_.find({entity, index});
    // Counts are read again only after the generation has moved.
    if (it == toManyCounts_.end() || it->second.generation != generation) {
        Error error;
        auto counts = coordinator_->countToMany(entity, *r, &error);
        if (!counts) {
            qWarning() << "vlm: cannot count a relationship:" << error.message;
            return loadedSize();
        }
        it = toManyCounts_.insert_or_assign({entity, index}, ToManyCounts{generation, std::move(*counts)}).first;
    }
    auto count = it->second.counts.find(object->primaryKey_);
    // The query lists only sources that have members, so a missing entry means 0.
    return count == it->second.counts.end() ? 0 : count->second;
}

// Tells whether the key can be read without going to the store. An unsaved record always can, a
// fault cannot, a to-one link can once it is resolved or null, and a to-many once its list is
// loaded.
bool ManagedObjectContext::holdsRelationship(const ManagedObject* object, const QString& key) const {
    if (!object || object->context_ != this) return false;
    const int index = object->entity_->propertyIndex(key);
    const RelationshipDescription* r = relationshipAt(object->entity_, index);
    if (!r) return false;
    if (object->state_ != ManagedObject::State::Saved) return true;
    if (object->fault_) return false;
    if (!r->isToMany) return typeIdOf(object->values_[size_t(index)]) != QMetaType::LongLong;
    const size_t rel = size_t(index - int(object->entity_->attributes().size()));
    return object->loaded_.size() > rel && object->loaded_[rel];
}

void ManagedObjectContext::updateCountsAfterSave(const std::vector<ManagedObject*>& inserts,
                                                 const std::vector<ManagedObject*>& updates,
                                                 const std::vector<ManagedObject*>& deletes,
                                                 const std::map<std::pair<const EntityDescription*, int>, qint64>& expected) {
    // Adjusts the cached counts for what this save wrote, so that the next count needs no query.
    // An entry whose generation is not the expected one is dropped and read again when needed.
    for (auto it = toManyCounts_.begin(); it != toManyCounts_.end();) {
        const auto [entity, index] = it->first;
        const RelationshipDescription* r = relationshipAt(entity, index);
        const qint64 generation = toManyGeneration(entity, *r);
        auto e = expected.find(it->first);
        if (e == expected.end() || e->second != generation) {
            it = toManyCounts_.erase(it);  // another context wrote the records too
            continue;
        }
        ToManyCounts& counts = it->second;
        counts.generation = generation;
        const size_t rel = size_t(index - int(entity->attributes().size()));
        // A record whose members changed has them in memory, and now stored.
        for (const auto* list : {&inserts, &updates})
            for (ManagedObject* o : *list)
                if (o->entity_ == entity && o->loaded_.size() > rel && o->loaded_[rel])
                    counts.counts[o->primaryKey_] = o->values_[size_t(index)].toList().size();
        for (ManagedObject* o : deletes)
            if (o->entity_ == entity) counts.counts.erase(o->primaryKey_);
        ++it;
    }
}

// ---------------------------------------------------------------------------
// Fetches

QVariantList ManagedObjectContext::values(const std::vector<ManagedObject*>& objects) {
    QVariantList out;
    out.reserve(qsizetype(objects.size()));
    for (ManagedObject* o : objects) out.append(objectValue(o));
    return out;
}

namespace {

// Numeric equalities that every match must meet ("archiveSize == %@" in an
// AND), which the store can apply before any record is made. Only numbers:
// text comparison rules stay with the predicate. The predicate is still
// evaluated on every record afterwards.
void collectEqualities(const Predicate& p, const EntityDescription* entity,
                       std::vector<PersistentStoreCoordinator::Equality>& out) {
    if (p.kind() == Predicate::Kind::Compound) {
        // Under OR or NOT a record can match without meeting this equality, so passing it to the
        // store would lose matches. Nested ANDs are followed down.
        if (p.compoundType() != Predicate::CompoundType::And) return;
        for (const auto& sub : p.subpredicates())
            if (sub) collectEqualities(*sub, entity, out);
        return;
    }
    if (p.kind() != Predicate::Kind::Comparison || p.operatorType() != Predicate::Operator::Equal ||
        p.modifier() != Predicate::Modifier::Direct || p.options() != Predicate::NoOptions ||
        p.leftExpression().kind() != PredicateExpression::Kind::KeyPath ||
        p.rightExpression().kind() != PredicateExpression::Kind::Constant)
        return;
    const AttributeDescription* a = entity->attribute(p.leftExpression().keyPath());
    const QVariant& value = p.rightExpression().constantValue();
    // A transient attribute is not stored, so the store has nothing to compare.
    if (!a || a->isTransient || !isNumberValue(value)) return;
    switch (a->type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        // A fractional constant against a whole-number attribute is left to the predicate, so that
        // its own number rules decide and not the store's.
        if (typeIdOf(value) == QMetaType::Double || typeIdOf(value) == QMetaType::Float) return;
        break;
    default:
        return;
    }
    out.emplace_back(entity->propertyIndex(a->name), value);
}

}  // namespace

std::optional<std::vector<ManagedObject*>> ManagedObjectContext::executeFetchRequest(const FetchRequest& request,
                                                                                    Error* error) {
    const EntityDescription* entity = model().entity(request.entityName);
    if (!entity) {
        setError(error, ManagedObjectModel::errorDomain(), PersistentStoreCoordinator::FetchFailed,
                 L("There is no entity named %1.").arg(request.entityName));
        return std::nullopt;
    }
    auto matchesEntity = [&](const ManagedObject* o) {
        return request.includesSubentities ? o->entity_->isKindOfEntity(entity) : o->entity_ == entity;
    };
    std::vector<ManagedObject*> candidates;
    if (coordinator_->hasStore()) {
        std::vector<PersistentStoreCoordinator::Equality> equalities;
        if (request.predicate) collectEqualities(*request.predicate, entity, equalities);
        {
            RowsIntoRecords fetched(*this, false, &candidates);
            if (!coordinator_->readRows(entity, request.includesSubentities, equalities, fetched, error))
                return std::nullopt;
        }
        // A record deleted here still has its row until the next save, so the store reports it.
        std::erase_if(candidates, [](const ManagedObject* o) { return o->deleted_; });
        if (!equalities.empty()) {
            // Records changed here may match now although their stored row does not.
            QSet<ManagedObject*> seen(candidates.begin(), candidates.end());
            // If a stored size of 10 was changed here to 20, a fetch for 20 does not get the row
            // from the store. All updated records are therefore added, and the predicate decides.
            // Without equalities every row was reached, and this is not needed.
            for (ManagedObject* o : updated_)
                if (!o->deleted_ && matchesEntity(o) && !seen.contains(o)) candidates.push_back(o);
        }
    }
    // Inserted records have no rows yet and are added from memory.
    for (ManagedObject* o : insertedObjects())
        if (matchesEntity(o)) candidates.push_back(o);

    // What the predicate and the sort read, for every candidate at once; a
    // failure leaves the rest to be read record by record.
    if (request.predicate) prefetchKeyPaths(candidates, request.predicate->keyPaths());
    std::vector<ManagedObject*> result;
    if (request.predicate) {
        result.reserve(candidates.size());
        // Evaluated on every candidate, including those the store has already filtered, because
        // the values in memory may differ from the stored ones.
        for (ManagedObject* o : candidates)
            if (request.predicate->evaluate(objectValue(o))) result.push_back(o);
    } else {
        result = std::move(candidates);
    }
    if (!request.sortDescriptors.isEmpty()) {
        QStringList sortPaths;
        for (const SortDescriptor& d : request.sortDescriptors) sortPaths << d.keyPath();
        // Prefetched after filtering, so links needed just for sorting are loaded for the matches
        // alone.
        prefetchKeyPaths(result, sortPaths);
        QVariantList list = values(result);
        SortDescriptor::sort(list, request.sortDescriptors);
        result.clear();
        for (const QVariant& v : list) result.push_back(objectFromValue<ManagedObject>(v));
    }
    // Applied at the end, since which records come first is known only after filtering and sorting
    // in memory. A limit of 0 or less means no limit.
    if (request.fetchLimit > 0 && result.size() > size_t(request.fetchLimit)) result.resize(size_t(request.fetchLimit));
    return result;
}

std::optional<qint64> ManagedObjectContext::countForFetchRequest(const FetchRequest& request, Error* error) {
    // The order does not affect the count, so the sort and its prefetch are left out. A fetch
    // limit still applies and caps the number.
    FetchRequest plain = request;
    plain.sortDescriptors = {};
    auto result = executeFetchRequest(plain, error);
    if (!result) return std::nullopt;
    return qint64(result->size());
}

// ---------------------------------------------------------------------------
// Attribute values over a to-many relationship
//
// Read from the store's rows without making records. A member that is in
// memory keeps what it has there (unsaved changes included), so a source
// with a member whose value in memory is not its row's, or that has an
// unsaved change, or that left it in memory, is read from itself instead.

std::shared_ptr<const ToManyAttributeValues> ManagedObjectContext::toManyAttributeValues(
    const std::vector<ManagedObject*>& records, const QString& key, const QString& attribute, Error* error) {
    // The first record of this context sets the entity for the call; records of other entities get
    // no span here, and toManyAttributeIndexes then answers false for them.
    const ManagedObject* first = nullptr;
    for (const ManagedObject* o : records)
        if (o && o->context_ == this) {
            first = o;
            break;
        }
    if (!first || !coordinator_->hasStore()) return nullptr;
    const EntityDescription* entity = first->entity_;
    const int index = entity->propertyIndex(key);
    const RelationshipDescription* r = relationshipAt(entity, index);
    if (!r || !r->isToMany) return nullptr;
    const EntityDescription* dest = entity->destinationEntity(*r);
    const int attributeIndex = dest->propertyIndex(attribute);
    if (attributeIndex < 0 || attributeIndex >= int(dest->attributes().size())) return nullptr;

    // One cached table per relationship and attribute. It grows as more sources are asked for.
    std::shared_ptr<ToManyAttributeValues>& slot = attributeValues_[{entity, index, attribute}];
    const qint64 generation = toManyGeneration(entity, *r);
    if (!slot || slot->generation_ != generation) {
        // A write to the tables calls for a new table object, not a clearing of the old one, so a
        // caller still holding the old pointer keeps a consistent set.
        slot = std::make_shared<ToManyAttributeValues>();
        slot->entity_ = entity;
        slot->index_ = index;
        slot->attribute_ = attribute;
        slot->generation_ = generation;
    }
    ToManyAttributeValues& v = *slot;

    // The same records as last time need no look for unread ones.
    quint64 fingerprint = 0;
    for (const ManagedObject* o : records) {
        if (!o || o->context_ != this || o->entity_ != entity || o->state_ != ManagedObject::State::Saved) continue;
        quint64 x = quint64(quintptr(o)) ^ (quint64(o->primaryKey_) << 32) ^ 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        // Setting the lowest bit keeps any one record's share from being 0, and the sum makes the
        // order of the records irrelevant.
        fingerprint += (x ^ (x >> 31)) | 1u;
    }
    std::unordered_map<qint64, const ManagedObject*> unread;
    std::vector<qint64> keys;
    for (const ManagedObject* o : fingerprint == v.lastAsked_ ? std::vector<ManagedObject*>() : records) {
        if (!o || o->context_ != this || o->entity_ != entity || o->state_ != ManagedObject::State::Saved) continue;
        // Sources read by an earlier call are not read again, and a record listed twice is asked
        // for once.
        if (v.spanOf(o->primaryKey_) || !unread.emplace(o->primaryKey_, o).second) continue;
        keys.push_back(o->primaryKey_);
    }
    std::sort(keys.begin(), keys.end());
    const RelationshipDescription* inverse = entity->inverseRelationship(*r);
    // Limits how far the array indexed by key may reach. With 100 new keys and no spans yet the
    // bound is 264: source 200 goes into the array, and source 5000 into the sparse map, so a few
    // large keys do not force a huge array.
    const size_t denseBound = 2 * (keys.size() + v.spans_.size()) + 64;
    // The members in memory, found once rather than looked up for every row.
    std::unordered_map<qint64, const ManagedObject*> inMemory;
    if (!keys.empty())
        for (const auto& [key, o] : registered_)
            if (key.root == dest->rootEntity()) inMemory.emplace(key.number, o.get());
    // Gives a value's position in values_. Equal texts share one position, so a name used by
    // thousands of members is stored once; values of other types each get their own.
    auto intern = [&v](QVariant value) {
        if (typeIdOf(value) == QMetaType::QString) {
            const QString& text = *static_cast<const QString*>(value.constData());
            auto it = v.interned_.constFind(text);
            if (it != v.interned_.constEnd()) return *it;
            v.interned_.insert(text, quint32(v.values_.size()));
        }
        v.values_.push_back(std::move(value));
        return quint32(v.values_.size() - 1);
    };
    // A piece at a time, so that the rows read never take much memory.
    constexpr size_t kPiece = 16384;
    // 40000 keys are read in three pieces of 16384, 16384 and 7232.
    for (size_t from = 0; from < keys.size(); from += kPiece) {
        const std::vector<qint64> piece(keys.begin() + qsizetype(from),
                                        keys.begin() + qsizetype(std::min(keys.size(), from + kPiece)));
        auto rows = coordinator_->fetchToManyRows(entity, *r, piece, error);
        // Pieces already finished keep their spans, and lastAsked_ is not updated, so the next
        // call continues with the sources still missing.
        if (!rows) return nullptr;
        ToManyAttributeValues::Span* span = nullptr;
        qint64 current = 0;
        for (auto& [source, row] : *rows) {
            // Rows of one source follow each other, so its members fill one unbroken stretch of
            // members_ and indexes_, described by a start and a count.
            if (!span || source != current) {
                span = &v.addSpan(source, denseBound);
                span->begin = quint32(v.members_.size());
                current = source;
            }
            // A subentity can hold the attribute at another index than the destination entity
            // does.
            const int a = row.entity == dest ? attributeIndex : row.entity->propertyIndex(attribute);
            QVariant value = a >= 0 && size_t(a) < row.values.size() ? std::move(row.values[size_t(a)]) : QVariant();
            auto it = inMemory.find(row.primaryKey);
            if (it != inMemory.end()) {
                const ManagedObject* m = it->second;
                // Either the member left this source in memory, or its value there is not the
                // row's. The stored values would then be wrong for the source, which is noted so
                // that it is read from its own list.
                if (!isMemberInMemory(m, inverse, unread.at(source)) ||
                    (!m->fault_ && size_t(a) < m->values_.size() && m->values_[size_t(a)] != value))
                    v.inMemory_.insert(source);
            }
            v.members_.push_back(row.primaryKey);
            v.indexes_.push_back(intern(std::move(value)));
            ++span->count;
        }
        // A source without members gets an empty span, which marks it as read; otherwise it would
        // be queried again at each call.
        for (qint64 source : piece)
            if (!v.spanOf(source)) v.addSpan(source, denseBound).begin = quint32(v.members_.size());
    }
    v.lastAsked_ = fingerprint;

    // Members with unsaved changes: their sources are read from themselves.
    v.changed_.clear();
    std::unordered_set<qint64> changed;
    for (const QSet<ManagedObject*>* set : {&updated_, &deleted_})
        for (const ManagedObject* m : *set)
            if (m->entity_->rootEntity() == dest->rootEntity() && m->state_ == ManagedObject::State::Saved)
                changed.insert(m->primaryKey_);
    if (!changed.empty()) {
        // One changed member is enough, so the search of a source stops at the first.
        auto look = [&](qint64 source, const ToManyAttributeValues::Span& span) {
            for (quint32 i = span.begin; i < span.begin + span.count; ++i)
                if (changed.count(v.members_[i])) {
                    v.changed_.insert(source);
                    return;
                }
        };
        for (size_t source = 0; source < v.spans_.size(); ++source)
            if (v.spans_[source].read) look(qint64(source), v.spans_[source]);
        for (const auto& [source, span] : v.sparse_) look(source, span);
    }
    return slot;
}

// Gives a record's stretch of indexes into the value table, without copying. False means that the
// caller has to read the record itself. The pointers are good until the table grows, which a later
// call of toManyAttributeValues can cause.
bool ManagedObjectContext::toManyAttributeIndexes(const ToManyAttributeValues& values, const ManagedObject* record,
                                                  const quint32** begin, const quint32** end) const {
    if (!record || record->context_ != this || record->entity_ != values.entity_ ||
        record->state_ != ManagedObject::State::Saved || record->deleted_)
        return false;
    const size_t rel = size_t(values.index_ - int(record->entity_->attributes().size()));
    // Once the list is in memory it may hold unsaved additions or removals, so the table no longer
    // speaks for this record.
    if (!record->fault_ && record->loaded_.size() > rel && record->loaded_[rel]) return false;
    const qint64 pk = record->primaryKey_;
    const ToManyAttributeValues::Span* span = values.spanOf(pk);
    if (!span || values.inMemory_.count(pk) || values.changed_.count(pk)) return false;
    *begin = values.indexes_.data() + span->begin;
    *end = *begin + span->count;
    return true;
}

std::optional<qint64> ManagedObjectContext::unresolvedToOneKey(const ManagedObject* record, const QString& key) const {
    return record ? unresolvedToOneKey(record, record->entity_->propertyIndex(key)) : std::nullopt;
}

// Gives the raw key of a link still unresolved, so callers can compare or group by destination
// without making records. Null also covers a resolved or empty link and a fault; the slot itself
// is not changed.
std::optional<qint64> ManagedObjectContext::unresolvedToOneKey(const ManagedObject* record, int index) const {
    if (!record || record->context_ != this || record->fault_ || index < 0) return std::nullopt;
    const RelationshipDescription* r = relationshipAt(record->entity_, index);
    if (!r || r->isToMany || size_t(index) >= record->values_.size()) return std::nullopt;
    const QVariant& slot = record->values_[size_t(index)];
    if (typeIdOf(slot) != QMetaType::LongLong) return std::nullopt;
    return *static_cast<const qlonglong*>(slot.constData());
}

// The array is tried first, as most sources are expected there. Its entries include gaps for keys
// that were never read, so the `read` mark has to be tested and not just the position.
const ToManyAttributeValues::Span* ToManyAttributeValues::spanOf(qint64 source) const {
    if (source >= 0 && size_t(source) < spans_.size() && spans_[size_t(source)].read) return &spans_[size_t(source)];
    if (sparse_.empty()) return nullptr;
    auto it = sparse_.find(source);
    return it == sparse_.end() ? nullptr : &it->second;
}

// Returns a reference that the next call can invalidate, because the array may be moved when it
// grows; fill the span before adding another.
ToManyAttributeValues::Span& ToManyAttributeValues::addSpan(qint64 source, size_t denseBound) {
    Span* span = nullptr;
    // A source inside the array's present length goes there even if this call's bound is smaller.
    // Negative keys cannot be positions and go to the map.
    if (source >= 0 && size_t(source) < std::max(denseBound, spans_.size())) {
        if (size_t(source) >= spans_.size()) spans_.resize(size_t(source) + 1);
        span = &spans_[size_t(source)];
    } else {
        span = &sparse_[source];
    }
    span->read = true;
    return *span;
}

}  // namespace vlm
