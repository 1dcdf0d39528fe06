#pragma once

#include "platform/data/Connection.h"

#include <QObject>

namespace kelu::manage {

// The tool's one data module: the connection every window of the tool works
// on. It connects with the string the client recorded; the tool never
// records one itself. Creating one makes it the tool's module; destroying it
// clears that again.
class Tdm_ManageDataModule : public QObject {
    Q_OBJECT
public:
    explicit Tdm_ManageDataModule(QObject* parent = nullptr);
    ~Tdm_ManageDataModule() override;

    // Connects ManageConnec. Without a recorded string, or when it does not
    // connect, says so and returns false: the program then ends.
    bool DataModuleCreate();

    kelu::data::Connection* const ManageConnec;

    static const QString kConnectFailed;
};

// How the tool reports what goes wrong: an engine's own text under a
// sentence in the user's language, and a lost server marked so that the
// next key press or click connects again first (as in the client). A server
// restarted meanwhile is found before the action runs.
void InstallManageErrorHandling();

// The tool's data module; nullptr before one exists.
Tdm_ManageDataModule* ManageDataModule();
// Its connection; throws DataError when there is no data module.
kelu::data::Connection& ManageConnec();

} // namespace kelu::manage
