#pragma once

#include "platform/data/Types.h"

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kelu::client {

// A labelled input whose "..." button picks its value from a lookup
// statement or, for date fields, from the date picker. The owner reads Text,
// which is what the edit shows, picked or typed: an owner acting on a value
// the user no longer sees would act on the wrong row.
class TDsFieldpanel : public QFrame {
    Q_OBJECT
public:
    explicit TDsFieldpanel(QWidget* parent = nullptr);

    kelu::data::FieldType DataType() const { return dataType_; }
    void setDataType(kelu::data::FieldType t) { dataType_ = t; }
    const QString& KeyField() const { return keyField_; }
    void setKeyField(const QString& f) { keyField_ = f; }
    const QString& LabCap() const { return labCap_; }
    void setLabCap(const QString& caption);
    QString Text() const;
    void SetText(const QString& text);
    // The shown value as a key of the lookup's rows, read with the value
    // bound, never spliced in (as typed when there is no lookup). When it is
    // empty or no row has it, says so and gives nothing; the owner then runs
    // nothing.
    std::optional<QString> CheckedKey();
    const QString& SqlText() const { return sqlText_; }
    void SetSqlText(const QString& sql);

    QLabel* label() const { return label_; }
    QLineEdit* edit() const { return edit_; }
    QToolButton* button() const { return button_; }

public slots:
    void ButtonClick();

protected:
    void PickValue();
    void EditEnter();
    void EditExit();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPanelColor(const QColor& c);
    void setEditColor(const QColor& c);

    kelu::data::FieldType dataType_ = kelu::data::FieldType::String;
    QString keyField_, labCap_, sqlText_;
    QLabel* label_;
    QLineEdit* edit_;
    QToolButton* button_;
};

} // namespace kelu::client
