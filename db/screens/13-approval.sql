-- Captions of the stock query's detail viewer (Ctrl+B): the purchase lines of the current item.
INSERT INTO Sysfont (formname, tablename, fieldname, fieldcaption, SimpCap, readonly, visible, VisibleWidth) VALUES
    ('ddfstockqry', 'q_d', 'po_no', '採購單號', '采购单号', NULL, NULL, 10),
    ('ddfstockqry', 'q_d', 'podate', '採購日期', '采购日期', NULL, NULL, 18),
    ('ddfstockqry', 'q_d', 'status', '狀態', '状态', NULL, NULL, 4),
    ('ddfstockqry', 'q_d', 'qty', '數量', '数量', NULL, NULL, 10),
    ('ddfstockqry', 'q_d', 'price', '單價', '单价', NULL, NULL, 10);
