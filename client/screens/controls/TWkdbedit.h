#pragma once

#include "client/screens/controls/ControlLook.h"
#include "client/screens/controls/FieldDataLink.h"

#include <QLineEdit>

namespace kelu::client {

// The data-aware edit of designed screens: shows and edits one field of the
// current record. It starts in clInfoBk; its owner gives it the read-only
// colour when it makes it read-only.
class TWkdbedit : public QLineEdit, public ControlLook {
    Q_OBJECT
public:
    explicit TWkdbedit(QWidget* parent = nullptr);

    TColor readOnlycolor() const { return readOnlyColor_; }
    void SetreadOnlycolor(TColor c) { readOnlyColor_ = c; }
    bool ShowDesign() const { return showDesign_; }
    void SetShowDesign(bool on);

    kelu::data::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(kelu::data::DataSource* source) { link_.setDataSource(source); }
    const QString& dataField() const { return link_.fieldName(); }
    // Throws DataError when the open dataset lacks the field.
    void setDataField(const QString& name) { link_.setFieldName(name); }
    kelu::data::Field* field() const { return link_.field(); }

    // The password character; a null character shows the text.
    QChar passwordChar() const { return passwordChar_; }
    void setPasswordChar(QChar c);

    // Writes typed text that is not in the field yet; throws DataError when
    // the field cannot take it.
    void UpdateRecord();

    int nonClientHitTest(const QPoint& globalPos) const;

signals:
    void rightButtonPressed(QWidget* control);

protected:
    QWidget* lookWidget() override { return this; }
    bool hasBorder() const override { return true; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showRecord();
    void typed(const QString& text);
    QString valueText() const;

    FieldDataLink link_;
    TColor readOnlyColor_ = kColorMoneyGreen;
    bool showDesign_ = false;
    QChar passwordChar_;
    bool showing_ = false; // the record is being shown: not typed
    bool writing_ = false; // typed text is going into the field
    bool pending_ = false; // typed text the field has not taken yet
    // The text as it stands was refused and the refusal told: the focus a
    // message box takes does not tell it once more.
    bool refusalTold_ = false;
};

} // namespace kelu::client
