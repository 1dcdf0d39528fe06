/*
 * The report host ties four named pipelines to data: master and detail to its own data sources,
 * and company and user rows to the system data module. It keeps one layout, replaced by
 * LoadTemplate or taken back from the designer, and every preview or print builds a fresh engine
 * over that layout and the pipelines.
 */
#include "client/screens/reports/TF_DesReport.h"

#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/DataSource.h"
#include "platform/gui/MessageService.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"

#include <QApplication>
#include <QPointer>

namespace kelu::client {

using namespace kelu::report;

TF_DesReport::TF_DesReport(QObject* parent)
    : QObject(parent), Ds_Master(new kelu::data::DataSource(this)),
      Ds_detail(new kelu::data::DataSource(this)) {
    setObjectName("F_DesReport");
    Ds_Master->setObjectName("Ds_Master");
    Ds_detail->setObjectName("Ds_detail");
    PdpMaster.setDataSource(Ds_Master);
    PdpDetail.setDataSource(Ds_detail);
    layout_.bands.clear();
}

std::vector<const ReportPipeline*> TF_DesReport::Pipelines() {
    TSysDataModule* dm = SysDataModule();
    // These are rebound on every call, so a module created or replaced after the host is picked
    // up; with no module the two pipelines have no source.
    PdpFactory.setDataSource(dm ? dm->Ds_SysFactory : nullptr);
    PdpUser.setDataSource(dm ? dm->Ds_UserLib : nullptr);
    return {&PdpMaster, &PdpDetail, &PdpFactory, &PdpUser};
}

void TF_DesReport::LoadTemplate(const QString& fileName) {
    templateFile_ = fileName;
    layout_ = ReportTemplate::load(fileName);
}

ReportEngine* TF_DesReport::NewEngine() {
    // The caller owns the engine; Preview hands it to the window, and Print frees it on return.
    return new ReportEngine(layout_, Pipelines(), caption_);
}

QWidget* TF_DesReport::Preview() {
    auto* preview = new ReportPreview(std::unique_ptr<ReportEngine>(NewEngine()));
    preview->setWindowTitle(caption_);
    preview->showMaximized();
    return preview;
}

bool TF_DesReport::Print() {
    std::unique_ptr<ReportEngine> engine(NewEngine());
    return printWithDialog(*engine, QApplication::activeWindow());
}

void TF_DesReport::Design() {
    ReportDesigner designer(layout_, Pipelines(), QApplication::activeWindow());
    designer.setWindowTitle(caption_);
    designer.setFileName(templateFile_);
    designer.setTemplateFolder(ReportTemplateFolder());
    kelu::MessageService::instance().runDialog(designer);
    // Layout and file name are taken back however the designer was closed.
    layout_ = designer.layout();
    templateFile_ = designer.fileName();
}

QString ReportTemplateFolder() {
    return GetExeDir() + "/reports/";
}

TF_DesReport* F_DesReport() {
    static QPointer<TF_DesReport> host;
    if (!host) host = new TF_DesReport(qApp);
    return host;
}

} // namespace kelu::client
