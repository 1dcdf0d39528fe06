#pragma once

#include "platform/settings/DisplayFormat.h"

#include <QDateTime>
#include <QString>

namespace kelu::client {

// The date and time formats of the stored settings and the edit masks of
// Sysfont have a syntax of their own ("yyyy/mm/dd", "tt hh:mm:ss",
// "!99/99/0000;1;_"). The date and time formats are shared with the
// reports (platform/settings/DisplayFormat.h); the edit masks turn into
// Qt's here.
using kelu::DateTimeSymbols;
using kelu::formatDateTime;
using kelu::toQtDateTimeFormat;

// Converts a stored edit mask ("mask;save literals;blank", for example
// "!99/99/0000;1;_") to a QLineEdit input mask ("00/00/9999;_").
QString toQtInputMask(const QString& editMask);
// Whether the mask's value keeps its literal characters (its second part;
// yes when it is missing).
bool editMaskSavesLiterals(const QString& editMask);
// The QDateTime format that writes a date, and a time where the mask has
// places for one, in the order of an edit mask's groups of places: the group
// of four is the year, the other two date groups are day then month as the
// mask is written ("!99/99/0000;1;_" gives "dd/MM/yyyy"), then hours, minutes
// and seconds. Empty when the mask is not of that shape.
QString dateFormatOfEditMask(const QString& editMask);

} // namespace kelu::client
