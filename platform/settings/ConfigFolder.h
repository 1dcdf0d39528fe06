#pragma once

#include <QString>

namespace kelu {

// The folder shared by all four programs for their settings files. The
// environment variable lets tests (and a second installation) keep away from
// the user's real settings.
class ConfigFolder {
public:
    static constexpr const char* kEnvironmentVariable = "KELU_CONFIG_DIR";

    // The folder's path; nothing is created.
    static QString path();

    // Creates the folder (owner-only) when it is missing. Returns its path, or
    // an empty string when it cannot be created.
    static QString ensure();
};

} // namespace kelu
