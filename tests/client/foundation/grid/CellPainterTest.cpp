#include "client/foundation/grid/GridRoutines.h"
#include "tests/support/TestApplication.h"

#include <QFont>
#include <QImage>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>

using kelu::client::ColumnColorDelegate;

namespace {

// The same cells in two grids, one painted by the grid's own delegate and
// one by the style's plain item painting: what the grid shows must not
// depend on which painted it, also when it paints again from what it kept.
class CellPainterTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { kelu::test::application(); }

    void SetUp() override {
        const QStringList texts = {"Bolt",
                                   "1234.5",
                                   "A long item name that cannot fit in its column at all",
                                   "<b>not bold</b>",
                                   QString::fromUtf8("採購訂單 進貨"),
                                   "",
                                   "two\nlines",
                                   "checked"};
        model_.setColumnCount(int(texts.size()));
        for (int r = 0; r < 4; ++r) {
            QList<QStandardItem*> row;
            for (const QString& t : texts) {
                auto* item = new QStandardItem(r == 3 ? t + " " + t : t);
                row.append(item);
            }
            model_.appendRow(row);
        }
        model_.item(0, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model_.item(1, 1)->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        model_.item(1, 0)->setForeground(QColor(Qt::red));
        model_.item(2, 0)->setBackground(QColor(Qt::yellow));
        QFont bold;
        bold.setBold(true);
        model_.item(2, 4)->setFont(bold);
        for (int r = 0; r < 4; ++r) {
            model_.item(r, 7)->setCheckable(true);
            model_.item(r, 7)->setCheckState(r % 2 ? Qt::Checked : Qt::Unchecked);
        }
        for (QTableView* v : {&ours_, &plain_}) {
            v->setModel(&model_);
            v->resize(900, 200);
            v->setWordWrap(GetParam());
            for (int c = 0; c < model_.columnCount(); ++c)
                v->setColumnWidth(c, 100);
            v->setCurrentIndex(model_.index(1, 2));
            v->selectRow(2);
        }
        ours_.setItemDelegate(new ColumnColorDelegate(&ours_));
    }

    // Pixels that differ between the two grids' cells.
    int differing() {
        const QImage a = ours_.viewport()->grab().toImage();
        const QImage b = plain_.viewport()->grab().toImage();
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }

    QStandardItemModel model_;
    QTableView ours_, plain_;
};

TEST_P(CellPainterTest, PaintsAsTheStyleDoesAtFirstAndAgainFromWhatItKept) {
    EXPECT_EQ(differing(), 0);
    EXPECT_EQ(differing(), 0);

    // A narrower column cuts its texts to the new width, not the kept one.
    for (QTableView* v : {&ours_, &plain_})
        v->setColumnWidth(2, 60);
    EXPECT_EQ(differing(), 0);

    // A changed value and font show as changed.
    model_.item(0, 0)->setText("Washer");
    QFont italic;
    italic.setItalic(true);
    model_.item(0, 4)->setFont(italic);
    for (QTableView* v : {&ours_, &plain_})
        v->setFont(QFont(v->font().family(), 14));
    EXPECT_EQ(differing(), 0);
}

INSTANTIATE_TEST_SUITE_P(WordWrap, CellPainterTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wrapped" : "OneLine"; });

} // namespace
