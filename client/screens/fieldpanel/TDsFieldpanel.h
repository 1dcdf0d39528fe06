#pragma once

#include "platform/data/Types.h"

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kelu::client {

// A labelled input whose "..." button picks its value from a lookup
// statement or, for date fields, from the date picker. The owner reads Text.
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
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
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
    QString keyField_, labCap_, text_, sqlText_;
    QLabel* label_;
    QLineEdit* edit_;
    QToolButton* button_;
};

} // namespace kelu::client
