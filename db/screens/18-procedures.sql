-- The stock list by warehouse: a stored-procedure screen (form type formsp)
-- over the procedure prStockQuery, with a warehouse picked from a lookup, a
-- date and a check box. Its result is the table spstock.
INSERT INTO sql (id, sql) VALUES
    (1801, 'select loca_code,item_code,item_name,qty,asof from spstock order by loca_code,item_code'),
    (1802, 'select loca_code,loca_name from loca order by loca_code into @loca_code=loca_code');

INSERT INTO form (name, type, control, conid, sqlid) VALUES
    ('fspstock', 'formsp', 'q_sp', 'prStockQuery', NULL),
    ('fspstock', 'formsp', 'q_m', NULL, 1801),
    ('fspstock', 'formsp', 'q_sppar', '@loca_code', 1802);

INSERT INTO Sysfont (formname, tablename, fieldname, fieldcaption, SimpCap, readonly, visible, VisibleWidth) VALUES
    ('fspstock', 'sp', '@loca_code', '倉庫', '仓库', 'N', 'Y', NULL),
    ('fspstock', 'sp', '@asof', '截止日期', '截止日期', 'N', 'Y', NULL),
    ('fspstock', 'sp', '@withzero', '含零庫存', '含零库存', 'N', 'Y', NULL);

INSERT INTO Sysmenu (tag, prname, name, caption, simpcap, height, formname, HasChild, ShortCut) VALUES
    (47, 'mnuStock', 'spstock', '倉庫庫存清單', '仓库库存清单', 7, 'fspstock', '0', NULL);

INSERT INTO kluserline (usercode, formname, forcaption, insertop, editop, updateop, deleteop, detailop, printop, opop, naop, fpop, tsone, tstwo, tsthree, tsfour, tsfive) VALUES
    ('admin', 'fspstock', '倉庫庫存清單', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y'),
    ('clerk', 'fspstock', '倉庫庫存清單', 'y', 'y', 'y', 'y', 'y', 'y', 'n', 'n', 'n', 'y', 'y', 'y', 'y', 'y');
