/*
 * Builds the editing widgets for one rule and turns edits into signals. setRow throws the old
 * contents away and lays out either a read-only label or, through buildRule and buildValues, two
 * pop-ups and the value fields; the two buttons sit outside contents_ and stay. The signals carry
 * the keys and names of the catalogue rather than labels. Loading a row must stay silent, so
 * values are set before the connections are made or through calls whose signals come from the user
 * alone.
 */
#include "librarywindow/views/RuleRowWidget.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

#include "platform/Localized.h"

namespace vlm {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// Reads text in the user's locale first and in the C locale if that fails: with a decimal comma,
// "2,5" reads as 2.5 at the first try. Text such as "inf" or "nan" converts but is not finite, so
// it counts as no number, like empty text.
std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QComboBox* popUp(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(s(name));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

}  // namespace

RuleRowWidget::RuleRowWidget(RuleValueChoices choices, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    contents_ = new QHBoxLayout;
    layout->addLayout(contents_, 1);
    remove_ = new QToolButton;
    remove_->setObjectName(s("remove"));
    remove_->setText(QStringLiteral("\u2212"));
    remove_->setToolTip(L("Remove this rule"));
    add_ = new QToolButton;
    add_->setObjectName(s("add"));
    add_->setText(s("+"));
    add_->setToolTip(L("Add a rule after this one"));
    layout->addWidget(remove_);
    layout->addWidget(add_);
    connect(remove_, &QToolButton::clicked, this, &RuleRowWidget::removeClicked);
    connect(add_, &QToolButton::clicked, this, &RuleRowWidget::addClicked);
}

void RuleRowWidget::setRemovable(bool removable) { remove_->setEnabled(removable); }

void RuleRowWidget::clearContents() {
    while (QLayoutItem* item = contents_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Possibly the sender of the signal being handled: it goes later.
            w->hide();
            // Without a parent the old field can no longer be found by name, so a search for
            // value1 in this row meets the new one.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

void RuleRowWidget::setRow(const RuleRow& row) {
    clearContents();
    if (row.isReadOnly()) {
        auto* kept = new QLabel;
        kept->setObjectName(s("kept"));
        const QString text = row.kept->format();
        kept->setText(kept->fontMetrics().elidedText(text, Qt::ElideRight, 420));
        kept->setToolTip(L("This rule cannot be edited here; it is kept as it is: %1").arg(text));
        kept->setTextInteractionFlags(Qt::TextSelectableByMouse);
        contents_->addWidget(kept, 1);
        return;
    }
    buildRule(row);
}

void RuleRowWidget::buildRule(const RuleRow& row) {
    const RuleAttribute* attribute = RuleCatalogue::attribute(row.attribute);
    const RuleOperator* op = attribute ? attribute->op(row.op) : nullptr;
    // An attribute or operator the catalogue does not know leaves the row with its two buttons
    // only.
    if (!attribute || !op) return;

    QComboBox* attributes = popUp("attribute");
    for (const RuleAttribute& a : RuleCatalogue::attributes()) attributes->addItem(a.label, a.keyPath);
    attributes->setCurrentIndex(attributes->findData(row.attribute));
    connect(attributes, &QComboBox::activated, this,
            [this, attributes](int index) { emit attributeChosen(attributes->itemData(index).toString()); });
    contents_->addWidget(attributes);

    QComboBox* operators = popUp("operator");
    // Only the operators of this attribute are offered; the label is shown and the name travels as
    // item data.
    for (const RuleOperator& o : attribute->operators) operators->addItem(o.label, o.name);
    operators->setCurrentIndex(operators->findData(row.op));
    connect(operators, &QComboBox::activated, this,
            [this, operators](int index) { emit operatorChosen(operators->itemData(index).toString()); });
    contents_->addWidget(operators);

    buildValues(*attribute, *op, row.params);
    contents_->addStretch(1);
}

// An invalid value gives an empty field, and one that is no number its plain text. Megabytes get
// two decimals without scaling, so 12.346 shows as 12.35 where the locale has a decimal point;
// other numbers take the shortest form that reads back the same.
QString RuleRowWidget::numberText(const QVariant& value, RuleValueUnit unit) {
    if (!value.isValid()) return {};
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) return value.toString();
    if (unit == RuleValueUnit::Megabytes) return QLocale().toString(number, 'f', 2);
    return QLocale().toString(number, 'g', QLocale::FloatingPointShortest);
}

QWidget* RuleRowWidget::numberField(const QString& key, const QVariant& value, RuleValueUnit unit, const char* name) {
    auto* field = new QLineEdit;
    field->setObjectName(s(name));
    field->setFixedWidth(100);
    // The validator only refuses text that cannot become a valid number. Half-typed text still
    // raises textEdited, so readNumber decides what is reported: an emptied field goes out as an
    // invalid value.
    auto* validator = new QDoubleValidator(field);
    validator->setNotation(QDoubleValidator::StandardNotation);
    if (unit == RuleValueUnit::Rating) validator->setRange(0, 5, 0);
    else if (unit == RuleValueUnit::Megabytes) validator->setBottom(0);
    field->setValidator(validator);
    field->setText(numberText(value, unit));
    connect(field, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        const auto number = readNumber(text);
        emit valueEdited(key, number ? QVariant(*number) : QVariant());
    });
    return field;
}

QWidget* RuleRowWidget::dateField(const QString& key, const QVariant& value, RuleValueUnit unit, const char* name) {
    auto* field = new QDateEdit;
    field->setObjectName(s(name));
    field->setCalendarPopup(true);
    if (unit == RuleValueUnit::YearMonth) field->setDisplayFormat(s("MMMM yyyy"));
    const QDateTime date = value.toDateTime();
    // The time is moved to local time before its day is taken: 23:30 UTC is already the next day
    // at UTC+1. Without a valid date the field shows today, and nothing is reported until the user
    // changes it.
    field->setDate(date.isValid() ? date.toLocalTime().date() : QDate::currentDate());
    // userDateChanged also fires for setDate, so it is connected after the loaded date is set. The
    // day is reported as its first moment in local time.
    connect(field, &QDateEdit::userDateChanged, this,
            [this, key](const QDate& day) { emit valueEdited(key, day.startOfDay()); });
    return field;
}

void RuleRowWidget::buildValues(const RuleAttribute& attribute, const RuleOperator& op, const QVariantMap& params) {
    // The keys name the parameters in order: the range kinds and "in the last" read two, the
    // others one.
    const QStringList keys = RuleCatalogue::valueKeys(attribute, op);
    auto unitLabel = [&] {
        if (attribute.unit != RuleValueUnit::Megabytes) return;
        auto* unit = new QLabel(L("MB"));
        unit->setObjectName(s("unit"));
        contents_->addWidget(unit);
    };
    auto to = [&] { contents_->addWidget(new QLabel(L("to"))); };

    switch (op.kind) {
    case RuleValueKind::Text: {
        auto* field = new QLineEdit(params.value(keys[0]).toString());
        field->setObjectName(s("value1"));
        field->setMinimumWidth(250);
        const QString key = keys[0];
        connect(field, &QLineEdit::textEdited, this, [this, key](const QString& text) { emit valueEdited(key, text); });
        contents_->addWidget(field);
        break;
    }
    case RuleValueKind::Language:
    case RuleValueKind::Country:
    case RuleValueKind::ArchiveType: {
        QComboBox* box = popUp("value1");
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        if (choices_) box->addItems(choices_(op.kind));
        // Set after the items are added, since the first item added to an empty box becomes its
        // current text.
        box->setEditText(params.value(keys[0]).toString());
        const QString key = keys[0];
        // Picking from the list and typing come by different signals; both report the same key.
        connect(box, &QComboBox::textActivated, this, [this, key](const QString& text) { emit valueEdited(key, text); });
        connect(box->lineEdit(), &QLineEdit::textEdited, this,
                [this, key](const QString& text) { emit valueEdited(key, text); });
        contents_->addWidget(box);
        break;
    }
    case RuleValueKind::Number:
        contents_->addWidget(numberField(keys[0], params.value(keys[0]), attribute.unit, "value1"));
        unitLabel();
        break;
    case RuleValueKind::NumberRange:
        contents_->addWidget(numberField(keys[0], params.value(keys[0]), attribute.unit, "value1"));
        to();
        contents_->addWidget(numberField(keys[1], params.value(keys[1]), attribute.unit, "value2"));
        unitLabel();
        break;
    case RuleValueKind::Date:
        contents_->addWidget(dateField(keys[0], params.value(keys[0]), attribute.unit, "value1"));
        break;
    case RuleValueKind::DateRange:
        contents_->addWidget(dateField(keys[0], params.value(keys[0]), attribute.unit, "value1"));
        to();
        contents_->addWidget(dateField(keys[1], params.value(keys[1]), attribute.unit, "value2"));
        break;
    case RuleValueKind::DateInTheLast: {
        auto* count = new QSpinBox;
        count->setObjectName(s("value1"));
        count->setRange(0, 1'000'000);
        count->setValue(params.value(keys[0]).toInt());
        const QString countKey = keys[0];
        // valueChanged fires for setValue as well, so it is connected after the loaded count is
        // set.
        connect(count, &QSpinBox::valueChanged, this, [this, countKey](int n) { emit valueEdited(countKey, n); });
        QComboBox* unit = popUp("value2");
        unit->addItem(L("days"), 0);
        unit->addItem(L("weeks"), 1);
        unit->addItem(L("months"), 2);
        // The unit is stored as the item data: 1 selects weeks, and a missing value reads as 0,
        // which is days.
        unit->setCurrentIndex(unit->findData(params.value(keys[1]).toInt()));
        const QString unitKey = keys[1];
        connect(unit, &QComboBox::activated, this,
                [this, unit, unitKey](int index) { emit valueEdited(unitKey, unit->itemData(index)); });
        contents_->addWidget(count);
        contents_->addWidget(unit);
        break;
    }
    }
}

}  // namespace vlm
