-- Column captions of the procedure screens' result lists, filed under each
-- list's name: BOM報表 (Q_show) and 月結 (qmondendline), whose lists carry no
-- screen name, and 倉庫庫存清單 (its result list Q_m). BOM展開 has its rows
-- among the demo data.
INSERT INTO Sysfont (formname, tablename, fieldname, fieldcaption, SimpCap, readonly, visible, VisibleWidth) VALUES
    ('fbomrpt', 'Q_show', 'seq', '序號', '序号', NULL, NULL, NULL),
    ('fbomrpt', 'Q_show', 'lvl', '階層', '阶层', NULL, NULL, NULL),
    ('fbomrpt', 'Q_show', 'root_code', '產品編號', '产品编号', NULL, NULL, NULL),
    ('fbomrpt', 'Q_show', 'cprn_code', '父件編號', '父件编号', NULL, NULL, NULL),
    ('fbomrpt', 'Q_show', 'citem_code', '子件編號', '子件编号', NULL, NULL, NULL),
    ('fbomrpt', 'Q_show', 'item_name', '物料名稱', '物料名称', NULL, NULL, NULL),
    ('fbomrpt', 'Q_show', 'unit', '單位', '单位', NULL, NULL, NULL),
    ('fbomrpt', 'Q_show', 'qty', '用量', '用量', NULL, NULL, NULL),
    ('fbomrpt', 'Q_show', 'totqty', '總用量', '总用量', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'end_code', '月結編號', '月结编号', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'line', '行號', '行号', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'mondate', '月結日期', '月结日期', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'item_code', '物料編號', '物料编号', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'loca_code', '倉庫', '仓库', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'beginqty', '期初數量', '期初数量', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'inqty', '入庫數量', '入库数量', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'outqty', '出庫數量', '出库数量', NULL, NULL, NULL),
    ('fmondend', 'qmondendline', 'endqty', '期末數量', '期末数量', NULL, NULL, NULL),
    ('fspstock', 'Q_m', 'loca_code', '倉庫', '仓库', NULL, NULL, NULL),
    ('fspstock', 'Q_m', 'item_code', '物料編號', '物料编号', NULL, NULL, NULL),
    ('fspstock', 'Q_m', 'item_name', '物料名稱', '物料名称', NULL, NULL, NULL),
    ('fspstock', 'Q_m', 'qty', '數量', '数量', NULL, NULL, NULL),
    ('fspstock', 'Q_m', 'asof', '截止日期', '截止日期', NULL, NULL, NULL);
