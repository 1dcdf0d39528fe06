/*
 * Declares the data-aware check box, which reaches its field only through its own FieldDataLink
 * member and is made read-only by its own flag rather than by the base widget's state.
 */
#pragma once

#include "client/screens/controls/ControlLook.h"
#include "client/screens/controls/FieldDataLink.h"

#include <QCheckBox>

namespace kelu::client {

// The data-aware check box of designed screens; it keeps the ordinary
// check-box colour until its owner gives it another.
class TWkdbcheckBox : public QCheckBox, public ControlLook {
    Q_OBJECT
public:
    explicit TWkdbcheckBox(QWidget* parent = nullptr);

    TColor ReadOnlyColor() const { return readOnlyColor_; }
    void SetReadOnlyColor(TColor c) { readOnlyColor_ = c; }
    bool readOnly() const { return readOnly_; }
    // Checked in nextCheckState, so a read-only box ignores clicks while still showing the record.
    void setReadOnly(bool on) { readOnly_ = on; }

    kelu::data::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(kelu::data::DataSource* source) { link_.setDataSource(source); }
    const QString& dataField() const { return link_.fieldName(); }
    // Passes through to the link, so a name the open dataset lacks throws DataError.
    void setDataField(const QString& name) { link_.setFieldName(name); }
    kelu::data::Field* field() const { return link_.field(); }

signals:
    void rightButtonPressed(QWidget* control);

protected:
    QWidget* lookWidget() override { return this; }
    void mousePressEvent(QMouseEvent* event) override;
    void nextCheckState() override;

private:
    void showRecord();

    // Each box owns its link, and the constructor ties the link's dataChanged to showRecord.
    FieldDataLink link_;
    TColor readOnlyColor_ = kColorMoneyGreen;
    bool readOnly_ = false;
};

} // namespace kelu::client
