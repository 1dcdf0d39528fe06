-- Captions of the status bar, the login, the filter builder and the report
-- manager in both languages, so that the Simplified mode shows no
-- Traditional text on them. The filter builder's "(", ")", "AND" and "OR"
-- keep their own texts in every language.
INSERT INTO Sysfont (formname, tablename, fieldname, fieldcaption, SimpCap, readonly, visible, VisibleWidth) VALUES
    ('fmain', '', 'panel1', '當前時間:', '当前时间:', NULL, NULL, NULL),
    ('F_login', '', 'F_login', '系統登陸', '系统登陆', NULL, NULL, NULL),
    ('F_login', '', 'Label5', '歡迎使用本系統', '欢迎使用本系统', NULL, NULL, NULL),
    ('F_login', '', 'Label1', '用戶編號:', '用户编号:', NULL, NULL, NULL),
    ('F_login', '', 'Label3', '密       碼:', '密       码:', NULL, NULL, NULL),
    ('F_login', '', 'Button1', '確定', '确定', NULL, NULL, NULL),
    ('F_login', '', 'Button2', '退出', '退出', NULL, NULL, NULL),
    ('F_login', '', 'BtMoMask', '修改密碼', '修改密码', NULL, NULL, NULL),
    ('F_fielter', '', 'F_fielter', '數據過濾器', '数据过滤器', NULL, NULL, NULL),
    ('F_fielter', '', 'Label1', '字段選擇：', '字段选择：', NULL, NULL, NULL),
    ('F_fielter', '', 'Label2', '條件選擇：', '条件选择：', NULL, NULL, NULL),
    ('F_fielter', '', 'Label3', '數值:', '数值:', NULL, NULL, NULL),
    ('F_fielter', '', 'GroupBox1', '操作選項', '操作选项', NULL, NULL, NULL),
    ('F_fielter', '', 'GroupBox2', '組合條件預覽', '组合条件预览', NULL, NULL, NULL),
    ('F_fielter', '', 'BitBtn3', '新增', '新增', NULL, NULL, NULL),
    ('F_fielter', '', 'BitBtn6', '刪除', '删除', NULL, NULL, NULL),
    ('F_fielter', '', 'BitBtn5', '設為默認值', '设为默认值', NULL, NULL, NULL),
    ('F_fielter', '', 'BitBtn4', '導入系統值', '导入系统值', NULL, NULL, NULL),
    ('F_fielter', '', 'BitBtn9', '預纜', '预览', NULL, NULL, NULL),
    ('F_fielter', '', 'BitBtn1', '確定', '确定', NULL, NULL, NULL),
    ('F_fielter', '', 'BitBtn2', '退出', '退出', NULL, NULL, NULL),
    ('F_Report', '', 'F_Report', '報表管理器', '报表管理器', NULL, NULL, NULL),
    ('F_Report', '', 'TabSheet1', '報表選項', '报表选项', NULL, NULL, NULL),
    ('F_Report', '', 'RBPr', '報表列印', '报表打印', NULL, NULL, NULL),
    ('F_Report', '', 'RbPv', '報表預覽', '报表预览', NULL, NULL, NULL),
    ('F_Report', '', 'RbDes', '報表設計', '报表设计', NULL, NULL, NULL),
    ('F_Report', '', 'Label1', '請選擇報表名稱：', '请选择报表名称：', NULL, NULL, NULL),
    ('F_Report', '', 'BitBtn2', '確定', '确定', NULL, NULL, NULL),
    ('F_Report', '', 'BitBtn3', '退出', '退出', NULL, NULL, NULL);
