#pragma once

#include <QString>

namespace kelu::update {

// The path without its last n + 1 parts: "/opt/erp/App/" and 1 give
// "/opt/erp" (the trailing "/" counts as the end of one empty part).
QString CutPathTail(const QString& path, int n);

// What a copy came to; error is for the user and names the file that failed.
struct CopyOutcome {
    bool ok = false;
    QString error;
};

// Copies the folder source, itself with everything in it, into the folder
// target: source "/media/new/App" and target "/opt/erp" fill "/opt/erp/App".
// Files there are replaced, files the source lacks are kept, missing folders
// are made. Each file is written under a temporary name beside its place and
// renamed over it, so a program file is either the old one or the whole new
// one (which also lets a running program be replaced). Stops at the first
// failure; what was replaced before it stays replaced.
CopyOutcome CopyFolder(const QString& source, const QString& target);

} // namespace kelu::update
