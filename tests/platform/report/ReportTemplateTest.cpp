/*
 * Checks ReportTemplate's text format and its file handling. A template built in memory or parsed
 * with fromText must come back equal through toText, save and load. A parsed file must be written
 * back byte for byte, except for the records that were changed. Groups and totals raise the format
 * version only when a template uses them. Malformed text, irregular files and oversized content
 * each throw a TemplateError whose message names both the file and the problem; sample and Kept
 * are the shared inputs.
 */
#include "platform/report/ReportTemplate.h"

#include "platform/report/ReportFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelu::report;

namespace {

// Builds a three-band template whose values stress the text encoding: a name with double quotes,
// and text holding a backslash, an equals sign and a newline. It also has non-integer sizes and
// positions and binary picture bytes, so the round-trip tests cover escaping as well as plain
// fields.
ReportTemplate sample() {
    ReportTemplate t;
    t.pageWidth = 210;
    t.pageHeight = 297;
    t.marginLeft = 10;
    t.documentName = QStringLiteral("訂單 \"列表\"");
    ReportBand title{BandKind::Title, 20, {}};
    ReportItem text;
    text.text = QStringLiteral("公司 = \\ 名稱\n第二行");
    text.fontFamily = QStringLiteral("Noto Sans CJK TC");
    text.fontSize = 14.5;
    text.bold = true;
    text.align = Align::Center;
    title.items.push_back(text);
    ReportItem pic;
    pic.kind = ItemKind::Picture;
    // The explicit length is needed because the literal holds a zero byte, where the one-argument
    // QByteArray constructor would stop.
    pic.picture = QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11);
    title.items.push_back(pic);
    ReportBand detail{BandKind::Detail, 6.5, {}};
    ReportItem field;
    field.kind = ItemKind::Field;
    field.pipeline = QStringLiteral("PdpDetail");
    field.field = QStringLiteral("qty");
    field.format = QStringLiteral("0.00");
    field.align = Align::Right;
    field.x = 120.25;
    detail.items.push_back(field);
    ReportBand footer{BandKind::PageFooter, 8, {}};
    ReportItem page;
    page.kind = ItemKind::System;
    page.system = SystemValue::PageOfPages;
    page.italic = true;
    footer.items.push_back(page);
    ReportItem line;
    line.kind = ItemKind::Line;
    line.lineWidth = 0.5;
    // A zero height is set explicitly, and the equality checks below require it to come back as
    // zero.
    line.height = 0;
    footer.items.push_back(line);
    t.bands = {title, detail, footer};
    return t;
}

} // namespace

// Covers the in-memory text route and then the file route. It then checks that saving a loaded
// template reproduces the first file byte for byte. Finally it checks that exactly the two target
// files remain in the folder, so any temporary file a save writes through must not be left behind.
TEST(ReportTemplate, RoundTripThroughTextAndFile) {
    const ReportTemplate t = sample();
    EXPECT_EQ(ReportTemplate::fromText(t.toText()), t);

    QTemporaryDir dir;
    const QString path = dir.filePath("orders.rtm");
    t.save(path);
    const ReportTemplate loaded = ReportTemplate::load(path);
    EXPECT_EQ(loaded, t);
    // Saving what was loaded gives the same file.
    loaded.save(dir.filePath("again.rtm"));
    QFile a(path), b(dir.filePath("again.rtm"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

TEST(ReportTemplate, ATextKeepsItsLineBreaksAsTyped) {
    QTemporaryDir dir;
    const QString path = dir.filePath("breaks.rtm");
    // The three texts hold CRLF; a lone CR, LF and CRLF together; and a backslash followed by the
    // letter r. All must load back unchanged, so a saved break and a typed backslash-r must stay
    // distinguishable in the file.
    for (const QString& text : {QStringLiteral("第一行\r\n第二行"), QStringLiteral("a\rb\nc\r\n"),
                                QStringLiteral("\\r 不是換行")}) {
        ReportTemplate t;
        ReportItem item;
        item.text = text;
        t.bands = {ReportBand{BandKind::Title, 10, {item}}};
        t.save(path);
        const ReportTemplate loaded = ReportTemplate::load(path);
        ASSERT_EQ(loaded.bands.size(), 1u);
        ASSERT_EQ(loaded.bands[0].items.size(), 1u);
        EXPECT_EQ(loaded.bands[0].items[0].text, text);
        // Every record occupies one line, so no raw carriage return may reach the text even when
        // the item's text holds one.
        EXPECT_FALSE(loaded.toText().contains(u'\r')) << "one record a line";
    }
}

// A template as a site keeps it: comments, blank lines, explicit defaults
// and values spelled otherwise than this program would.
const QString Kept = QStringLiteral("# Item list\n"
                                    "kelu-report-template 1\n"
                                    "page width=215.9 height=279.4 left=6.35 top=6.35 "
                                    "right=6.35 bottom=6.35 main=PdpDetail name=Report\n"
                                    "\n"
                                    "# column heads\n"
                                    "band kind=pageheader height=9.0\n"
                                    "item kind=text x=0 y=1 width=26 height=7 text=\"物料編號\" "
                                    "bold=1\n"
                                    "item kind=line x=0 y=8.5 width=203.2 height=0 pen=0.2\n"
                                    "band kind=detail height=6\n"
                                    "item  kind=field x=0 y=0 width=26 height=6 "
                                    "pipeline=PdpDetail field=item_code size=9 italic=0\n"
                                    "# end\n");

TEST(ReportTemplate, ASaveWritesWhatItDidNotChangeAsTheFileHadIt) {
    // Parsing Kept and writing it back must reproduce every byte: the comment lines, the blank
    // line, the doubled space after item, height=9.0 and italic=0.
    EXPECT_EQ(ReportTemplate::fromText(Kept).toText(), Kept);

    const struct {
        const char* what;
        std::function<void(ReportTemplate&)> change;
        QString line; // the changed record's line as saved
        int at;       // its line in the file
    } cases[] = {
        {"a moved item keeps its other keys as spelled",
         [](ReportTemplate& t) { t.bands[0].items[1].y = 9; },
         QStringLiteral("item kind=line x=0 y=9 width=203.2 height=0 pen=0.2"), 7},
        {"an explicit default set to another value stays in its place",
         [](ReportTemplate& t) { t.bands[1].items[0].italic = true; },
         QStringLiteral("item kind=field x=0 y=0 width=26 height=6 pipeline=PdpDetail "
                        "field=item_code size=9 italic=1"),
         9},
        {"a key the file lacked is added at the end",
         [](ReportTemplate& t) { t.bands[0].items[0].align = Align::Right; },
         QStringLiteral("item kind=text x=0 y=1 width=26 height=7 text=\"物料編號\" bold=1 "
                        "align=right"),
         6},
        {"a band's height", [](ReportTemplate& t) { t.bands[0].height = 10; },
         QStringLiteral("band kind=pageheader height=10"), 5},
    };
    for (const auto& c : cases) {
        ReportTemplate t = ReportTemplate::fromText(Kept);
        c.change(t);
        QStringList expected = Kept.split(u'\n');
        // at counts from zero in Kept split on newlines: 5 is the page header band, 6 and 7 are
        // its items, and 9 is the detail field. The empty last element keeps the trailing newline
        // when joined.
        expected[c.at] = c.line;
        EXPECT_EQ(t.toText(), expected.join(u'\n')) << c.what;
        // The rewritten text must also parse back to the changed template, not just look right.
        EXPECT_EQ(ReportTemplate::fromText(t.toText()), t) << c.what;
    }
}

// Groups and totals need version 2; a template without them stays version 1,
// so a program that reads only that keeps reading it.
TEST(ReportTemplate, GroupsAndTotalsSurviveASaveAndOldTemplatesStayAsTheyWere) {
    // Two nested groups, region around "cust no", with footers in the reverse order of headers.
    // The second group's name holds a space and so is quoted, and sum and count items sit in
    // footers and in the summary.
    const QString grouped = QStringLiteral(
        "kelu-report-template 2\n"
        "page width=215.9 height=279.4 left=6.35 top=6.35 right=6.35 bottom=6.35 main=PdpDetail "
        "name=Report\n"
        "band kind=groupheader group=region height=8\n"
        "item kind=field x=0 y=0 width=40 height=6 field=region\n"
        "band kind=groupheader group=\"cust no\" height=7\n"
        "band kind=detail height=6\n"
        "band kind=groupfooter group=\"cust no\" height=7\n"
        "item kind=sum x=50 y=0 width=30 height=6 field=amount format=0.00\n"
        "band kind=groupfooter group=region height=8\n"
        "item kind=count x=0 y=0 width=20 height=6 text=\"n=\"\n"
        "band kind=summary height=8\n"
        "item kind=sum x=50 y=0 width=30 height=6 field=amount\n");
    const ReportTemplate t = ReportTemplate::fromText(grouped);
    ASSERT_EQ(t.bands.size(), 6u);
    EXPECT_EQ(t.bands[1].kind, BandKind::GroupHeader);
    EXPECT_EQ(t.bands[1].group, "cust no");
    // groupBand matches the group name without regard to case: REGION finds the footer saved as
    // region, which is the fifth band.
    EXPECT_EQ(t.groupBand(BandKind::GroupFooter, "REGION"), &t.bands[4]);
    EXPECT_EQ(t.bands[3].items[0].kind, ItemKind::Sum);
    EXPECT_EQ(t.bands[4].items[0].kind, ItemKind::Count);
    EXPECT_EQ(t.toText(), grouped);

    QTemporaryDir dir;
    const QString path = dir.filePath("grouped.rtm");
    // Kept uses no groups, so it reads as version 1. Adding a group header and footer named grp
    // must make the save write version 2 in the header line, while the leading comment stays above
    // it.
    ReportTemplate built = ReportTemplate::fromText(Kept);
    EXPECT_EQ(built.formatVersion(), 1);
    EXPECT_EQ(built.toText(), Kept);
    // The fourth initializer is the group name; inserting at index 1 puts the header after the
    // page header and before the detail band.
    built.bands.insert(built.bands.begin() + 1, ReportBand{BandKind::GroupHeader, 8, {}, "grp"});
    ReportItem count;
    count.kind = ItemKind::Count;
    built.bands.push_back(ReportBand{BandKind::GroupFooter, 8, {count}, "grp"});
    built.save(path);
    const ReportTemplate reopened = ReportTemplate::load(path);
    EXPECT_EQ(reopened, built);
    EXPECT_TRUE(reopened.toText().startsWith("# Item list\nkelu-report-template 2\n"));
    // The reopened footer holds just the default count item added above.
    EXPECT_EQ(reopened.groupBand(BandKind::GroupFooter, "grp")->items, std::vector{count});
}

// Each malformed text must throw TemplateError with a message containing both the listed phrase
// and the name passed to fromText. The cases include an empty text, a foreign header, a newer or
// unreadable version, and an item before any band. Others cover a non-numeric height, unknown
// kinds, keys or records, and a duplicate band. The rest cover missing fields, an unclosed quote,
// margins of 60 plus 50 on a width of 100, bad picture data, group rules, and group footers whose
// names differ only in case.
TEST(ReportTemplate, BadFilesGiveClearErrors) {
    const QString head = QStringLiteral("kelu-report-template 1\n");
    const struct {
        QString text;
        const char* mentions;
    } cases[] = {
        {QString(), "空的"},
        {QStringLiteral("hello world\n"), "不是報表範本"},
        {QStringLiteral("kelu-report-template 3\nband kind=detail\n"), "較新的版本 (3)"},
        {QStringLiteral("kelu-report-template x\n"), "版本號無效"},
        {head + "item kind=text\n", "第 2 行"},
        {head + "band kind=detail height=abc\n", "height"},
        {head + "band kind=middle\n", "middle"},
        {head + "band kind=detail\nband kind=detail\n", "重複"},
        {head + "band kind=detail\nitem kind=field x=1\n", "field"},
        {head + "band kind=detail\nitem kind=text text=\"open\n", "引號"},
        {head + "band kind=detail colour=red\n", "colour"},
        {head + "frame x=1\n", "frame"},
        {head + "page width=100 left=60 right=50\n", "頁邊距"},
        {head + "band kind=detail\nitem kind=picture data=@@@\n", "圖片"},
        {head + "band kind=groupheader\n", "group"},
        {head + "band kind=detail group=code\n", "group"},
        {head + "band kind=groupfooter group=code\nband kind=groupfooter group=CODE\n", "重複"},
        {head + "band kind=summary\nitem kind=sum\n", "field"},
    };
    for (const auto& c : cases) {
        try {
            ReportTemplate::fromText(c.text, QStringLiteral("x.rtm"));
            // ADD_FAILURE rather than FAIL lets the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const TemplateError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.mentions))) << message.toStdString();
            EXPECT_TRUE(message.contains("x.rtm")) << message.toStdString();
        }
    }
}

// A load from a missing folder throws. A save into a missing folder also throws, without touching
// the file already saved at another path, which still loads equal to sample.
TEST(ReportTemplate, MissingFileAndFailedSaveKeepTheOldFile) {
    EXPECT_THROW(ReportTemplate::load("/nonexistent/a.rtm"), TemplateError);
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.rtm");
    sample().save(path);
    EXPECT_THROW(sample().save(dir.filePath("no/such/folder/x.rtm")), TemplateError);
    EXPECT_EQ(ReportTemplate::load(path), sample());
}

// load refuses anything that is not a regular file, and any regular file larger than
// MaxTemplateBytes, naming the path in its message. /dev/zero and a FIFO are not regular files;
// reading the first never ends, and opening the second blocks without a writer.
TEST(ReportTemplate, OnlyARegularFileOfBoundedSizeIsRead) {
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.rtm")).constData(), 0600), 0);
    QFile big(dir.filePath("big.rtm"));
    // resize makes the file one byte past the limit without writing its content.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(MaxTemplateBytes + 1));
    big.close();
    const struct {
        QString file;
        const char* says;
    } cases[] = {
        {"/dev/zero", "不是一般的檔案"},
        {dir.filePath("pipe.rtm"), "不是一般的檔案"},
        {dir.filePath("big.rtm"), "64 MB"},
    };
    for (const auto& c : cases) {
        try {
            ReportTemplate::load(c.file);
            ADD_FAILURE() << c.file.toStdString();
        } catch (const TemplateError& e) {
            const QString said = QString::fromUtf8(e.what());
            EXPECT_TRUE(said.contains(c.file) && said.contains(QString::fromUtf8(c.says)))
                << said.toStdString();
        }
    }
    // A picture inside a template is held to the pictures' limit.
    const QString huge = "kelu-report-template 1\nband kind=detail\nitem kind=picture data=\"" +
                         QString::fromLatin1(QByteArray(MaxPictureBytes + 1, 'x').toBase64()) +
                         "\"" + "\n";
    // The picture data decodes to one byte past MaxPictureBytes, and fromText must refuse it with
    // a message naming the picture limit rather than the template limit.
    try {
        ReportTemplate::fromText(huge);
        ADD_FAILURE() << "a picture past the limit was taken";
    } catch (const TemplateError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("16 MB")) << e.what();
    }
}
