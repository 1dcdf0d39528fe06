#pragma once

#include "client/screens/masterdetail/Tf_moduleinsert.h"

namespace kelu::client {

// The master/detail screen with a third level: Q_third follows the current
// detail row through its parameters.
class TF_threequ : public Tf_moduleinsert {
    Q_OBJECT
public:
    explicit TF_threequ(QWidget* parent = nullptr);

    void OpenThreeLevelForm(const QString& formName, const QString& caption);

    TWkADOQuery* Q_third;
    kelu::data::DataSource* Ds_third;
};

} // namespace kelu::client
