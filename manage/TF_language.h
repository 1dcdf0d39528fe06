#pragma once

#include <QWidget>

namespace kelu::data {
class DataSource;
}

namespace kelu::client {
class TWkADOQuery;
class TWkdbgrid;
} // namespace kelu::client

namespace kelu::manage {

class DataNavigator;

// The free caption editor: every row and column of Sysfont, edited in
// place; each posted or deleted row is written at once.
class TF_language : public QWidget {
    Q_OBJECT
public:
    explicit TF_language(QWidget* parent = nullptr);

    kelu::client::TWkADOQuery* Query;
    kelu::data::DataSource* DsLanguage;
    kelu::client::TWkdbgrid* Wkdbgrid1;
    DataNavigator* DBNavigator1;
};

} // namespace kelu::manage
