#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <system_error>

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

// What a copy reports and how it renames. staged(n, total): the n-th of the
// total files is written. rename: moves a file to another name, as
// std::filesystem::rename does (the default); tests make one fail with it.
struct CopySteps {
    std::function<void(int done, int total)> staged{};
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error)>
        rename{};
};

// Copies the folder source, itself with everything in it, into the folder
// target: source "/media/new/App" and target "/opt/erp" fill "/opt/erp/App".
// Files there are replaced, files the source lacks are kept, missing folders
// are made. A program folder half old and half new may not start, so the
// copy is all or nothing: every file is first written in full under a short
// temporary name beside its place; then each old file is renamed aside
// under another short name and the new one renamed into its place (which
// also lets a running program be replaced); the old ones are removed only
// once every new one is in place. A failure at any step undoes the steps
// before it: the new files go, the old ones return to their places, and the
// folders the copy made are removed, leaving the old folder whole.
// Temporary and set-aside files left by a run that was killed are removed by
// the next run.
CopyOutcome CopyFolder(const QString& source, const QString& target, const CopySteps& steps = {});

} // namespace kelu::update
