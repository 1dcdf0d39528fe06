#pragma once

#include "client/screens/controls/ControlLook.h"

#include <QCheckBox>
#include <QLineEdit>

namespace kelu::data {
struct Param;
}

namespace kelu::client {

// The edit of one stored-procedure parameter on the parameter panel. It is
// flat and starts with the parameter type's default text.
class TWkParmEdit : public QLineEdit, public ControlLook {
    Q_OBJECT
public:
    explicit TWkParmEdit(QWidget* parent = nullptr);

    // The parameter the edit stands for; not owned.
    kelu::data::Param* Parm() const { return parm_; }
    // Stores the parameter and gives the edit its type's default text.
    void SetParm(kelu::data::Param* parameter);
    // The parameter list was read again: the same parameter, text kept.
    void Rebind(kelu::data::Param* parameter) { parm_ = parameter; }
    // The parameter's name without "@", which outlives a new parameter list.
    QString parameterName() const { return objectName().mid(2); }
    TColor readOnlycolor() const { return readOnlyColor_; }
    void SetreadOnlycolor(TColor c) { readOnlyColor_ = c; }

    QChar passwordChar() const { return passwordChar_; }
    void setPasswordChar(QChar c);

protected:
    QWidget* lookWidget() override { return this; }
    bool hasBorder() const override { return true; }

private:
    kelu::data::Param* parm_ = nullptr;
    TColor readOnlyColor_ = kColorMoneyGreen;
    QChar passwordChar_;
};

// The check box of a boolean parameter.
class TWkSpParcheckbox : public QCheckBox, public ControlLook {
    Q_OBJECT
public:
    explicit TWkSpParcheckbox(QWidget* parent = nullptr);

    kelu::data::Param* parameter() const { return parm_; }
    void SetParameter(kelu::data::Param* parameter) { parm_ = parameter; }
    // The parameter's name, which outlives a new parameter list.
    QString parameterName() const { return objectName().mid(2); }

protected:
    QWidget* lookWidget() override { return this; }

private:
    kelu::data::Param* parm_ = nullptr;
};

} // namespace kelu::client
