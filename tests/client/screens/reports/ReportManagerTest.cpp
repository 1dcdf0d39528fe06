/*
 * Drives the report manager dialog (TF_Report) through ShowReportManager and through the
 * purchase-order browse screen, answering each nested dialog (file chooser, designer, print
 * dialog) with a callback armed on the message service before the call that opens it. The fixture
 * copies demo templates out of the resources into the program folder, opens datasets owned by
 * owner_, and finds the visible ReportPreview among the top-level widgets; TearDown closes any
 * preview left open so the next test starts with none. Tests then read the preview's page text or
 * item positions, the printed PDF text or the saved template, to check that the chosen template,
 * layout and language reach the output.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/reports/TF_DesReport.h"
#include "client/screens/reports/TF_Report.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "tests/client/screens/ScreenFixture.h"
#include "tests/platform/report/ReportTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kelu::client;
using kelu::report::ReportDesigner;
using kelu::report::ReportPreview;

namespace {

class ReportManagerTest : public kelu::test::ScreenTest {
protected:
    void TearDown() override {
        closePreviews();
        ScreenTest::TearDown();
    }

    // A demo template copied out of the program into the test's folder.
    QString demoTemplate(const QString& name) {
        // Any earlier copy is removed first because QFile::copy does not overwrite an existing
        // file.
        const QString path = programDir() + "/" + name;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(":/kelu/db/reports/" + name, path));
        // Files copied from Qt resources keep read-only permissions; making the copy writable lets
        // the designer save over it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // The next file dialog picks this file.
    void chooseFile(const QString& path) {
        // The path is captured by value because the callback runs later, when the file dialog
        // opens.
        messages_->expectDialog([path](QDialog& d) {
            auto& files = dynamic_cast<QFileDialog&>(d);
            files.selectFile(path);
            return int(QDialog::Accepted);
        });
    }

    // The query is parented to owner_ and freed with the fixture, so tests keep only the raw
    // pointer.
    kelu::data::DataSet* query(const QString& sql) {
        auto* q = new TWkADOQuery(&owner_);
        q->setConnection(&db());
        q->setCommandText(sql);
        q->open();
        return q;
    }

    // Where the company name stands on the first page, in millimetres.
    static double companyX(const ReportPreview& preview) {
        // Scans page 0's placed items for the one bound to Fac_Name; a layout without it records a
        // failure and returns 0 instead of aborting the test.
        for (const auto& placed : const_cast<ReportPreview&>(preview).engine().page(0).items)
            if (placed.item->field == QLatin1String("Fac_Name")) return placed.rect.x();
        ADD_FAILURE() << "no company name";
        return 0;
    }

    // The first visible preview among the top-level windows, or null when none is showing.
    static ReportPreview* openPreview() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible()) return p;
        return nullptr;
    }
    static void closePreviews() {
        // Closing hides the preview, so the loop ends once none is visible; posted deferred
        // deletions are flushed each time so a preview deleted on close is destroyed before the
        // next test.
        while (ReportPreview* p = openPreview()) {
            p->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Parent of every query made by query(), ending their lifetime with the fixture.
    QObject owner_;
};

TEST_P(ReportManagerTest, PreviewNeedsAChosenTemplate) {
    const QString path = demoTemplate("po-list.rtm");
    kelu::data::DataSet* orders = query("select * from pomaster order by po_no");
    messages_->expectDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TF_Report&>(d);
        // Print is the dialog's initial choice; the test switches to preview.
        EXPECT_TRUE(dialog.RBPr->isChecked());
        dialog.RbPv->click();
        // OK with no template chosen shows a message and leaves the dialog open.
        dialog.BitBtn2->click();
        EXPECT_EQ(messages_->texts().last(), QStringLiteral("請先選擇報表......"));
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        // An unreadable template is reported and the dialog stays open.
        const QString bad = programDir() + "/bad.rtm";
        QFile f(bad);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // A one-line file that is not a loadable template.
        f.write("kelu-report-template 9\n");
        f.close();
        chooseFile(bad);
        dialog.BitBtn->click();
        QString shown; // what reaches the program's error handler
        // Routes the error raised by OK to a capture instead of the application's handler; the
        // previous hook is restored right after the click.
        auto previous = kelu::Application::setExceptionHook(
            [&](const QString& message, const std::exception*) { shown = message; });
        dialog.BitBtn2->click();
        kelu::Application::setExceptionHook(previous);
        // The error message names the file that failed to load.
        EXPECT_TRUE(shown.contains("bad.rtm")) << shown.toStdString();
        EXPECT_TRUE(dialog.isVisible());
        chooseFile(path);
        dialog.BitBtn->click();
        // The chosen path appears in the edit before OK previews it.
        EXPECT_EQ(dialog.Edit->text(), path);
        dialog.BitBtn2->click();
        return int(QDialog::Rejected);
    });
    ShowReportManager(nullptr, orders, "Orders");
    EXPECT_TRUE(messages_->unexpected().isEmpty())
        << messages_->unexpected().join('\n').toStdString();
    ReportPreview* preview = openPreview();
    ASSERT_TRUE(preview);
    // finishLayout completes pagination so the text of every page can be read.
    preview->finishLayout();
    QString text;
    for (int p = 0; p < preview->engine().pageCount(); ++p)
        text += preview->engine().pageText(p);
    // Every order number of the dataset appears somewhere in the pages.
    for (orders->first(); !orders->eof(); orders->next())
        EXPECT_TRUE(text.contains(orders->fieldValue("po_no").toString())) << text.toStdString();
    EXPECT_TRUE(text.contains(scalar("select Fac_Name from SysFactory")));
    EXPECT_TRUE(text.contains(scalar("select username from kluser where usercode = 'admin'")))
        << "the logged-in user's row";
}

TEST_P(ReportManagerTest, TheFileDialogOpensInTheProgramsReportsFolder) {
    // The reports folder must exist for the dialogs to start there; canonicalPath resolves links
    // so the comparison is exact.
    ASSERT_TRUE(QDir(programDir()).mkpath("reports"));
    const QString reports = QDir(programDir() + "/reports").canonicalPath();
    kelu::data::DataSet* orders = query("select * from pomaster order by po_no");
    // Arms a file dialog answer that checks the starting folder and cancels.
    const auto expectReportsFolder = [&] {
        messages_->expectDialog([&](QDialog& files) {
            EXPECT_EQ(dynamic_cast<QFileDialog&>(files).directory().canonicalPath(), reports);
            return int(QDialog::Rejected);
        });
    };
    // The designer's Open and Save As, with no template loaded yet. A file
    // dialog left elsewhere must not decide where they start.
    delete F_DesReport();
    // A separate file dialog pointed at the program folder; the designer's and the manager's
    // dialogs must still start in reports rather than where this one was left.
    QFileDialog elsewhere;
    elsewhere.setDirectory(programDir());
    messages_->expectDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TF_Report&>(d);
        dialog.RbDes->click();
        messages_->expectDialog([&](QDialog& d) {
            // Open and Save As each open a file dialog, so each trigger needs its own armed check.
            auto& designer = dynamic_cast<ReportDesigner&>(d);
            expectReportsFolder();
            designer.findChild<QAction*>("acOpen")->trigger();
            expectReportsFolder();
            designer.findChild<QAction*>("acSaveAs")->trigger();
            return int(QDialog::Accepted);
        });
        dialog.BitBtn2->click();
        return int(QDialog::Rejected);
    });
    ShowReportManager(nullptr, orders, "Orders");

    // The manager's own browse button opens a file dialog that must also start in reports.
    messages_->expectDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TF_Report&>(d);
        expectReportsFolder();
        dialog.BitBtn->click();
        return int(QDialog::Rejected);
    });
    ShowReportManager(nullptr, orders, "Orders");
    // All six armed answers were used: two manager dialogs, the designer and three file dialogs.
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ReportManagerTest, EmptyDetailHandsTheMasterToTheMainPipeline) {
    kelu::data::DataSet* orders = query("select * from pomaster order by po_no");
    kelu::data::DataSet* lines = query("select * from podetail order by po_no, line");
    kelu::data::DataSet* none = query("select * from podetail where 1 = 0");
    // A detail set with rows keeps its own pipeline; an empty one is replaced by the master, so
    // both pipelines get orders; with no master an empty detail leaves both pipelines empty.
    const struct {
        const char* name;
        kelu::data::DataSet* master;
        kelu::data::DataSet* detail;
        kelu::data::DataSet* wantMaster;
        kelu::data::DataSet* wantDetail;
    } cases[] = {
        {"master and detail", orders, lines, orders, lines},
        {"detail without rows", orders, none, orders, orders},
        {"one dataset", nullptr, lines, nullptr, lines},
        {"one empty dataset", nullptr, none, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the master cursor so the check below shows the manager leaves it on the same
        // record.
        orders->setRecNo(2);
        // The design choice opens the designer on the current layout.
        messages_->expectDialog([&](QDialog& d) {
            auto& dialog = dynamic_cast<TF_Report&>(d);
            dialog.RbDes->click();
            // Design needs no template file, so the browse button is disabled once it is chosen.
            EXPECT_FALSE(dialog.BitBtn->isEnabled());
            messages_->expectDialog([&](QDialog& designer) {
                EXPECT_TRUE(dynamic_cast<ReportDesigner*>(&designer));
                // The designer's title is the report name passed to ShowReportManager.
                EXPECT_EQ(designer.windowTitle(), QStringLiteral("Orders"));
                return int(QDialog::Accepted);
            });
            dialog.BitBtn2->click();
            return int(QDialog::Rejected);
        });
        ShowReportManager(c.master, c.detail, "Orders");
        // F_DesReport() holds the designer form the manager used; its data sources show which
        // dataset each pipeline received.
        EXPECT_EQ(F_DesReport()->Ds_Master->dataSet(), c.wantMaster);
        EXPECT_EQ(F_DesReport()->Ds_detail->dataSet(), c.wantDetail);
        EXPECT_EQ(orders->recNo(), 2);
    }
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ReportManagerTest, TheDialogSpeaksTheChosenLanguage) {
    kelu::data::DataSet* orders = query("select * from pomaster order by po_no");
    const struct {
        const char* language;
        QString title, tab, print, label, ok;
    } cases[] = {
        {"lgsimp", QStringLiteral("报表管理器"), QStringLiteral("报表选项"),
         QStringLiteral("报表打印"), QStringLiteral("请选择报表名称："), QStringLiteral("确定")},
        {"lgmudle", QStringLiteral("報表管理器"), QStringLiteral("報表選項"),
         QStringLiteral("報表列印"), QStringLiteral("請選擇報表名稱："), QStringLiteral("確定")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Each case's dialog is built after the language setting is written, so it must come up
        // with that language's texts.
        WriteLanguage(c.language);
        messages_->expectDialog([&](QDialog& d) {
            auto& dialog = dynamic_cast<TF_Report&>(d);
            EXPECT_EQ(dialog.windowTitle(), c.title);
            EXPECT_EQ(dialog.PageControl1->tabText(0), c.tab);
            EXPECT_EQ(dialog.RBPr->text(), c.print);
            EXPECT_EQ(dialog.Label1->text(), c.label);
            EXPECT_EQ(dialog.BitBtn2->text(), c.ok);
            return int(QDialog::Rejected);
        });
        ShowReportManager(nullptr, orders, "Orders");
    }
    EXPECT_EQ(messages_->pending(), 0);
}

// The item list's title band is designed above its page header: the
// company and the list's name head the first page, the column titles below.
TEST_P(ReportManagerTest, ThePreviewPrintsTheBandsInTheirDesignedOrder) {
    const QString path = demoTemplate("item-list.rtm");
    kelu::data::DataSet* items = query("select * from item order by item_code");
    messages_->expectDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TF_Report&>(d);
        dialog.RbPv->click();
        chooseFile(path);
        dialog.BitBtn->click();
        dialog.BitBtn2->click();
        return int(QDialog::Rejected);
    });
    ShowReportManager(nullptr, items, QStringLiteral("物料資料"));
    ReportPreview* preview = openPreview();
    ASSERT_TRUE(preview);
    // Finds an item on page 0 by its text or its bound field and returns its top; a missing one
    // fails the test and returns -1.
    const auto top = [&](const QString& text) {
        for (const auto& placed : preview->engine().page(0).items)
            if (placed.text == text || placed.item->field == text) return placed.rect.top();
        ADD_FAILURE() << "no " << text.toStdString();
        return -1.0;
    };
    // Compared on top edges, so a smaller value prints higher on the page.
    EXPECT_LT(top("Fac_Name"), top(QStringLiteral("物料一覽表")));
    EXPECT_LT(top(QStringLiteral("物料一覽表")), top(QStringLiteral("物料編號")));
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// What a user does on the purchase-order browse screen: preview the demo
// order template, print it to a PDF file, move a field in the designer,
// save, and preview again.
TEST_P(ReportManagerTest, BrowsePrintPreviewPdfAndDesign) {
    // The browse screen opens as a subwindow of a shown main window; the last one created is the
    // order browse.
    Tmain main;
    main.show();
    OpenFormDefinition("fpo", "moduleinsert");
    OpenBrowseScreen("fpo", "moduleinsert", QStringLiteral("採購訂單"));
    const auto subs = main.mdiArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_FALSE(subs.isEmpty());
    auto* browse = qobject_cast<TF_insert*>(subs.last()->widget());
    ASSERT_TRUE(browse);
    // Moves off the first order so the output must follow the current record.
    browse->q_brow->setRecNo(2);
    const QString poNo = browse->q_brow->fieldValue("po_no").toString();
    ASSERT_FALSE(browse->Q_d->isEmpty());
    // The detail set Q_d follows the current order; its first item must appear in the preview.
    const QString firstItem = browse->Q_d->fieldValue("item_code").toString();
    const QString path = demoTemplate("po-lines.rtm");

    // Opens the manager from the browse screen's N3Click with the given radio choice; print and
    // preview first pick the copied template, and more arms any further dialog before OK is
    // clicked.
    auto run = [&](QRadioButton* TF_Report::*choice, std::function<void()> more = {}) {
        messages_->expectDialog([&, choice, more](QDialog& d) {
            auto& dialog = dynamic_cast<TF_Report&>(d);
            (dialog.*choice)->click();
            // Design opens on the current layout, so no file is chosen for it.
            if (!(dialog.*choice == dialog.RbDes)) {
                chooseFile(path);
                dialog.BitBtn->click();
            }
            if (more) more();
            dialog.BitBtn2->click();
            return int(QDialog::Rejected);
        });
        browse->N3Click();
        EXPECT_TRUE(messages_->unexpected().isEmpty())
            << messages_->unexpected().join('\n').toStdString();
    };

    run(&TF_Report::RbPv);
    ReportPreview* preview = openPreview();
    ASSERT_TRUE(preview);
    // The preview opens maximised.
    EXPECT_TRUE(preview->isMaximized());
    preview->finishLayout();
    const QString page = preview->engine().pageText(0);
    EXPECT_TRUE(page.contains(poNo));
    EXPECT_TRUE(page.contains(firstItem));
    // findNext finds a text on the pages and reports false for one that appears nowhere.
    EXPECT_TRUE(preview->findNext(firstItem));
    EXPECT_FALSE(preview->findNext("no such text anywhere"));
    const double xBefore = companyX(*preview);
    // Closed so the next openPreview finds only the preview made after the design change.
    closePreviews();

    const QString pdf = programDir() + "/order.pdf";
    // The print dialog's answer sends the output to a PDF file, whose text is read back below.
    run(&TF_Report::RBPr, [&] {
        messages_->expectDialog([&](QDialog& d) {
            auto& print = dynamic_cast<QPrintDialog&>(d);
            print.printer()->setOutputFormat(QPrinter::PdfFormat);
            print.printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
    });
    const QString text = kelu::test::pdfText(pdf);
    EXPECT_TRUE(text.contains(poNo)) << text.toStdString();
    EXPECT_TRUE(text.contains(scalar("select Fac_Name from SysFactory")));
    // The page counter reads 1 / 1, so all the order's lines fit on one page.
    EXPECT_TRUE(text.contains(QStringLiteral("頁次 1 / 1"))) << text.toStdString();
    for (browse->Q_d->first(); !browse->Q_d->eof(); browse->Q_d->next())
        EXPECT_TRUE(text.contains(browse->Q_d->fieldValue("item_code").toString()));

    // The designer: drag the company name 10 mm to the right and save.
    run(&TF_Report::RbDes, [&] {
        messages_->expectDialog([&](QDialog& d) {
            auto& designer = dynamic_cast<ReportDesigner&>(d);
            QGraphicsView* view = designer.view();
            view->resize(1200, 900);
            // Grabs the first item of the first band at 40,10 scene units inside its origin; the
            // target is 10 mm further right, converted to view pixels by PixelsPerMm.
            const QPoint from = view->mapFromScene(designer.itemScenePos(0, 0) + QPointF(40, 10));
            const QPoint to = from + QPoint(int(10 * ReportDesigner::PixelsPerMm), 0);
            kelu::test::dragInView(view, from, to);
            // A tolerance of 0.3 mm allows for the pixel rounding of the drag.
            EXPECT_NEAR(designer.layout().bands[0].items[0].x, 10, 0.3);
            EXPECT_TRUE(designer.saveTemplate());
            return int(QDialog::Accepted);
        });
    });
    // The saved file holds the new position, read back apart from the designer.
    EXPECT_NEAR(kelu::report::ReportTemplate::load(path).bands[0].items[0].x, 10, 0.3);

    run(&TF_Report::RbPv);
    preview = openPreview();
    ASSERT_TRUE(preview);
    // The new preview places the company name 10 mm right of where it stood before the design
    // change.
    EXPECT_NEAR(companyX(*preview) - xBefore, 10, 0.3);
    main.close();
}

KELU_INSTANTIATE_ENGINES(ReportManagerTest);

} // namespace
