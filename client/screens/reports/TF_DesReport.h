#pragma once

#include "platform/report/ReportPipeline.h"
#include "platform/report/ReportTemplate.h"

#include <QObject>
#include <QString>
#include <vector>

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::report {
class ReportEngine;
}

namespace kelu::client {

// The report host: alive for the whole run, it keeps the layout loaded
// last, the two data sources the report manager fills and the four
// pipelines templates name (PdpMaster, PdpDetail, PdpFactory, PdpUser).
class TF_DesReport : public QObject {
    Q_OBJECT
public:
    explicit TF_DesReport(QObject* parent = nullptr);

    kelu::data::DataSource* const Ds_Master;
    kelu::data::DataSource* const Ds_detail;
    kelu::report::ReportPipeline PdpMaster{QStringLiteral("PdpMaster")};
    kelu::report::ReportPipeline PdpDetail{QStringLiteral("PdpDetail")};
    kelu::report::ReportPipeline PdpFactory{QStringLiteral("PdpFactory")};
    kelu::report::ReportPipeline PdpUser{QStringLiteral("PdpUser")};

    // The four pipelines, the company and user rows following the data
    // module of the time (it may be created, and replaced, after the host).
    std::vector<const kelu::report::ReportPipeline*> Pipelines();

    // The caption of the host and of the designer.
    void SetCaption(const QString& caption) { caption_ = caption; }
    const QString& Caption() const { return caption_; }

    // The layout in use; empty until a template is loaded or designed.
    kelu::report::ReportTemplate& Layout() { return layout_; }
    const QString& TemplateFileName() const { return templateFile_; }
    // Takes the layout from the template file; TemplateError when unreadable.
    void LoadTemplate(const QString& fileName);

    // Lays the current layout over the pipelines.
    kelu::report::ReportEngine* NewEngine();
    // The maximised preview window (not modal: it frees itself on close).
    QWidget* Preview();
    // The print dialog on the default printer, then the pages.
    bool Print();
    // The designer, modal, on the current layout.
    void Design();

private:
    QString caption_;
    QString templateFile_;
    kelu::report::ReportTemplate layout_;
};

// The program folder's reports/, where the templates are kept.
QString ReportTemplateFolder();

// The program's report host, created on the first call and kept until the
// application ends.
TF_DesReport* F_DesReport();

} // namespace kelu::client
