#pragma once

#include "platform/report/ReportPipeline.h"
#include "platform/report/ReportTemplate.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelu::report {

class DesignItem;

// Asks for a template file (the open or the save dialog, through the message
// service), starting at current (a file, or a folder); empty when the user
// cancels.
enum class TemplateFileMode { Open, Save };
QString ChooseTemplateFile(QWidget* parent, TemplateFileMode mode, const QString& current = {});

// The template designer: the bands of a layout one under the other, items
// placed, moved and resized with the mouse (drag the lower right corner to
// resize), bound to a pipeline's field, with font and alignment; Open, Save
// and Save As of template files. It edits the layout only, never the data.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    static constexpr double PixelsPerMm = 4.0;

    ReportDesigner(ReportTemplate layout, std::vector<const ReportPipeline*> pipelines,
                   QWidget* parent = nullptr);
    ~ReportDesigner() override;

    const ReportTemplate& layout() const { return layout_; }
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& name);
    // Where Open and Save As start while no template file is named.
    void setTemplateFolder(const QString& folder) { templateFolder_ = folder; }

    QGraphicsView* view() const { return view_; }
    // The scene position (pixels) of an item's top left corner.
    QPointF itemScenePos(int band, int item) const;

    // Adds a band of this kind (none twice, no group's); it takes its place in
    // print order.
    void addBand(BandKind kind);
    // A band that holds items goes only when the user agrees.
    void removeBand(BandKind kind);
    // Adds a group over a field of the main pipeline: its header and footer,
    // inside the groups there are. Refused, with a message, without a field
    // or for a field already grouped.
    bool addGroup(const QString& field);
    void removeGroup(const QString& field);
    // Adds an item to the selected item's band, else to the detail band, else
    // to the first band; it becomes the selected item.
    void addItem(ItemKind kind);
    // The tool bar's way: the next click on a band places an item of this
    // kind where the mouse is (at once, in the detail band, when there are
    // no bands yet).
    void armPlacement(ItemKind kind);
    bool placementArmed() const { return pending_.has_value(); }
    void deleteSelected();
    void selectItem(int band, int item);
    // The selected item's place in the layout, or {-1, -1}.
    std::pair<int, int> selected() const { return selected_; }

    // Edits of the selected item, as the property panel makes them.
    void bindField(const QString& pipeline, const QString& field);
    void setItemText(const QString& text);
    void setItemFont(const QString& family, double size, bool bold, bool italic);
    void setItemAlign(Align align);
    void setBandHeight(int band, double height);
    // A picture item shows the image file's contents, kept in the template.
    bool setItemPicture(const QString& imageFile);

    // File commands; errors are shown through the message service.
    bool openTemplate();
    bool saveTemplate();
    bool saveTemplateAs();
    bool openFile(const QString& path);
    bool saveFile(const QString& path);

    // Closing over changes not yet saved asks first: save and close, close
    // without saving, or stay open.
    void done(int result) override;

private:
    bool mayClose();
    friend class DesignItem;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildUi();
    void placeItem(ItemKind kind, int band, QPointF mm);
    void rebuildScene();
    void showProperties();
    void itemGeometryChanged(int band, int item, const QRectF& mm);
    ReportItem* selectedItem();
    void refreshFieldList();

    ReportTemplate layout_;
    ReportTemplate saved_; // as last opened or saved: what closing compares with
    std::vector<const ReportPipeline*> pipelines_;
    QString fileName_;
    QString templateFolder_;
    std::pair<int, int> selected_{-1, -1};
    bool updating_ = false;
    std::optional<ItemKind> pending_;

    QGraphicsScene* scene_;
    QGraphicsView* view_;
    QComboBox* bandKind_;
    QComboBox* groupField_;
    QLabel* itemKind_;
    QLineEdit* text_;
    QComboBox* pipeline_;
    QComboBox* field_;
    QComboBox* system_;
    QLineEdit* format_;
    QFontComboBox* font_;
    QDoubleSpinBox* fontSize_;
    QCheckBox* bold_;
    QCheckBox* italic_;
    QComboBox* align_;
    QDoubleSpinBox* bandHeight_;
    QPushButton* picture_;
};

} // namespace kelu::report
