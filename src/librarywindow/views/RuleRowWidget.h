// One row of the smart-list rule editor: the attribute and operator pop-ups
// of the rule catalogue, the value editors the operator's kind asks for,
// and buttons that remove the row and add one after it. A read-only row
// shows the text of the rule it keeps and offers the two buttons only.
//
// The widget shows a RuleRow and reports what the user does; it changes no
// rules itself. setRow() never reports anything, and a value editor shows a
// loaded value as well as it can without changing it (a size as megabytes
// with two decimals, a date with a time as its day): only a value the user
// edits is reported. Children carry object names for tests and styling:
// "attribute", "operator", "value1", "value2", "unit", "kept", "add", "remove".
//
// Value editors by kind: text and numbers in line edits (a number that does
// not read is reported as no value), dates in date fields (year and month
// only for publication dates), "in the last" as a count and a unit, and
// language, country and archive type as editable pop-ups of the choices.
#pragma once

#include <QWidget>

#include "librarywindow/logic/RuleCatalogue.h"
#include "librarywindow/logic/RuleSet.h"

class QHBoxLayout;
class QToolButton;

namespace vlm {

class RuleRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit RuleRowWidget(RuleValueChoices choices = {}, QWidget* parent = nullptr);

    void setRow(const RuleRow& row);
    void setRemovable(bool removable);

    // How a number is shown in a value field.
    static QString numberText(const QVariant& value, RuleValueUnit unit);

signals:
    void attributeChosen(const QString& keyPath);
    void operatorChosen(const QString& name);
    // An invalid value: the field holds no usable value.
    void valueEdited(const QString& key, const QVariant& value);
    void addClicked();
    void removeClicked();

private:
    void clearContents();
    void buildRule(const RuleRow& row);
    void buildValues(const RuleAttribute& attribute, const RuleOperator& op, const QVariantMap& params);
    QWidget* numberField(const QString& key, const QVariant& value, RuleValueUnit unit, const char* name);
    QWidget* dateField(const QString& key, const QVariant& value, RuleValueUnit unit, const char* name);

    RuleValueChoices choices_;
    QHBoxLayout* contents_ = nullptr;
    QToolButton* remove_ = nullptr;
    QToolButton* add_ = nullptr;
};

}  // namespace vlm
