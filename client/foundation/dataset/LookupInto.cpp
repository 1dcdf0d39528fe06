/*
 * Splits a lookup text at the position findKeyword gives for into, and pairs the comma-separated
 * target=source names that follow. It also tells whether a statement has parameters named with a
 * d. prefix.
 */
#include "client/foundation/dataset/LookupInto.h"

#include "platform/data/SqlText.h"

namespace kelu::client {

LookupInto parseLookupInto(const QString& text) {
    LookupInto out;
    const int into = kelu::data::sqltext::findKeyword(text, "into");
    if (into < 0) {
        out.statement = text;
        return out;
    }
    out.statement = text.left(into);
    // The appended comma splits off the last piece like the others; e.g. "select a from t into
    // x=a,y" gives targets x and empty, sources a and y.
    for (const QString& piece : (text.mid(into + 4) + ',').split(',')) {
        if (piece.trimmed().isEmpty()) continue;
        const int eq = piece.indexOf('=');
        out.targets << (eq < 0 ? QString() : piece.left(eq).trimmed());
        out.sources << (eq < 0 ? piece.trimmed() : piece.mid(eq + 1).trimmed());
    }
    return out;
}

bool hasOwnRecordParameters(const QString& statement) {
    for (const QString& name : kelu::data::sqltext::parameterNames(statement))
        if (name.startsWith(QLatin1String("d."), Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace kelu::client
