#pragma once

#include <QString>
#include <QStringList>

namespace kelu::client {

// A lookup text: a statement, the word into, and target=source field pairs
// separated by commas. The pairs say which field of the lookup's row fills
// which field of the screen's record.
struct LookupInto {
    QString statement;   // the text before "into" (all of it without one)
    QStringList targets; // fields of the screen's dataset
    QStringList sources; // fields of the lookup result, parallel to targets
};

// "into" is found as a whole word outside quoted text; the statement keeps
// its own text. Names are trimmed; empty pieces (a trailing comma, ",,") are
// skipped; a piece without "=" gives an empty target.
LookupInto parseLookupInto(const QString& text);

// Whether a lookup statement has ":d." parameters, which take their values
// from the grid's own current record.
bool hasOwnRecordParameters(const QString& statement);

} // namespace kelu::client
