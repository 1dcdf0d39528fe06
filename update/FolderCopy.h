#pragma once

#include <QString>
#include <functional>

namespace kelu::update {

// The path without its last n + 1 parts: "/opt/erp/App/" and 1 give
// "/opt/erp" (the trailing "/" counts as the end of one empty part).
QString CutPathTail(const QString& path, int n);

// What a copy came to; error is for the user and names the file or the
// place that failed.
struct CopyOutcome {
    bool ok = false;
    QString error;
};

// Copies the folder source, itself with everything in it, into the folder
// target: source "/media/new/App" and target "/opt/erp" fill "/opt/erp/App".
// Files there are replaced, files the source lacks are kept, missing folders
// are made. A program folder half old and half new may not start, so every
// file is first written in full under a short temporary name beside its
// place, and only then are they all renamed over the old ones (which also
// lets a running program be replaced). A failure before the renames removes
// the temporary files and the folders the copy made, leaving the old folder
// whole; temporary files left by a run that was killed are removed by the
// next run. staged(n), when given, is called after the n-th file is written.
CopyOutcome CopyFolder(const QString& source, const QString& target,
                       const std::function<void(int)>& staged = {});

} // namespace kelu::update
