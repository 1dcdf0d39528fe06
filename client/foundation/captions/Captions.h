#pragma once

#include <QString>
#include <initializer_list>
#include <memory>

class QObject;
class QWidget;

namespace kelu::data {
class Connection;
class DataSet;
} // namespace kelu::data

namespace kelu::client {

// Labels, locks and hides the dataset's fields from the Sysfont rows of the
// screen and the dataset's table (readonly "Y"/"y" locks, visible "Y"/"y"
// hides). A row naming no field is reported and skipped.
void ApplySysfontToDataSet(kelu::data::DataSet& query, const QString& formName);

// Captions of a form and its controls from Sysfont, in the current caption
// language. The row whose fieldname is the form name gives the form's
// caption; other rows name controls (without regard to case). Only the
// classes of the caption rule take a caption (see captionClassName). Without
// a shared connection the form keeps its own texts; errors of the query
// propagate.
void ApplyFormCaptions(QWidget* form, const QString& formName);
void ApplyFormCaptions(QWidget* form, const QString& formName, kelu::data::Connection& connection);

// The caption rule's class of a control: "TToolButton", "TButton",
// "TCheckBox", "TRadioButton", "TLabel", "TTabSheet", "TPanel", or empty for
// a control the rule leaves alone. Classes compare exactly, so a subclass
// takes no caption unless it declares its class in the dynamic property
// "captionClass".
QString captionClassName(const QObject* control);

// One caption text of Sysfont in the current caption language, trimmed;
// empty when there is no row (or no shared connection). The key is matched
// without regard to case.
QString GetFieldCaption(const QString& formName, const QString& fieldName);

// The captions of the program's own forms (through the shared connection)
// are read once per open of it and caption language, and kept. A screen
// reads those it shows before its rows come; ForgetCaptions makes the next
// use read them again (after captions were saved).
void PreloadCaptions(std::initializer_list<const char*> formNames);
void ForgetCaptions();

// A new, unopened query over the Sysmenu children of the parent named by
// parameter "name", in the current caption language, ordered by height.
std::unique_ptr<kelu::data::DataSet> CreateMenuQuery();

} // namespace kelu::client
