#pragma once

#include "client/foundation/controlpanel/PanelActions.h"

#include <QPointer>
#include <QToolBar>
#include <initializer_list>

namespace kelu::data {
class DataSet;
}

namespace kelu::manage {

// The record navigator of the tool's editors: the shared dataset steps on
// one dataset, each enabled while its step is possible; delete asks first.
class DataNavigator : public QToolBar {
    Q_OBJECT
public:
    using Button = kelu::client::TDataSetAction::Kind;

    explicit DataNavigator(QWidget* parent = nullptr);
    void setDataSet(kelu::data::DataSet* dataSet);
    // Shows only these buttons.
    void setVisibleButtons(std::initializer_list<Button> buttons);
    kelu::client::TDataSetAction* button(Button which) const { return buttons_[which]; }
    void click(Button which);

private:
    void updateButtons();

    QPointer<kelu::data::DataSet> dataSet_;
    kelu::client::TDataSetAction* buttons_[kelu::client::TDataSetAction::Cancel + 1];
    QList<QMetaObject::Connection> links_;
};

} // namespace kelu::manage
