-- Demo database, SQLite. System tables first, then the business tables of a
-- small manufacturer. Name and key columns of the system tables compare
-- without regard to case (users and definitions spell names in any case).
-- No foreign keys: the entry screens write detail rows before their master
-- and delete them in the same order.

-- Menus, module groups and control-panel buttons ---------------------------

CREATE TABLE SysMenuGroup (
    Mode varchar(10) COLLATE NOCASE NOT NULL PRIMARY KEY,
    GroupName varchar(50),
    ord integer,
    simpGName varchar(50)
);

CREATE TABLE Sysmenu (
    tag integer NOT NULL PRIMARY KEY,
    prname varchar(30) COLLATE NOCASE,
    name varchar(30) COLLATE NOCASE NOT NULL UNIQUE,
    caption varchar(50),
    simpcap varchar(50),
    command varchar(100),
    height integer,
    formname varchar(60) COLLATE NOCASE,
    HasChild char(1),
    image blob,
    ShortCut integer
);

CREATE TABLE Sysmodname (
    mode varchar(10) COLLATE NOCASE NOT NULL,
    menuname varchar(30) COLLATE NOCASE NOT NULL,
    line integer,
    MenuTag integer,
    PRIMARY KEY (mode, menuname)
);

CREATE TABLE SysConBtn (
    usercode varchar(10) COLLATE NOCASE NOT NULL,
    CurIndex integer NOT NULL,
    MenuName varchar(30) COLLATE NOCASE NOT NULL,
    MenuCaption text,
    simpmcaption text,
    Btnleft integer,
    Btnright integer,
    Btnwide integer,
    Btnheight integer,
    Btnenabled varchar(10),
    Btnpic blob,
    PRIMARY KEY (usercode, CurIndex, MenuName)
);

-- Screen definitions --------------------------------------------------------

-- One row per control of a screen; the surrogate id lets several rows of the
-- same control (lookups, parameters) coexist.
CREATE TABLE form (
    id integer NOT NULL PRIMARY KEY,
    name varchar(60) COLLATE NOCASE NOT NULL,
    type varchar(30),
    control varchar(30) COLLATE NOCASE,
    conid varchar(40) COLLATE NOCASE,
    sqlid integer
);
CREATE INDEX form_name ON form (name);

CREATE TABLE sql (
    id integer NOT NULL PRIMARY KEY,
    sql text
);

-- Captions and per-user settings --------------------------------------------

CREATE TABLE Sysfont (
    formname varchar(30) COLLATE NOCASE NOT NULL,
    tablename varchar(30) COLLATE NOCASE NOT NULL,
    fieldname varchar(30) COLLATE NOCASE NOT NULL,
    fieldcaption varchar(50),
    SimpCap varchar(50),
    readonly char(2),
    visible char(2),
    VisibleWidth integer,
    EditMask varchar(20),
    PRIMARY KEY (formname, tablename, fieldname)
);

CREATE TABLE SysDbColVisible (
    formname varchar(30) COLLATE NOCASE NOT NULL,
    usercode varchar(10) COLLATE NOCASE NOT NULL,
    fieldname varchar(60) COLLATE NOCASE NOT NULL,
    visible varchar(2),
    PRIMARY KEY (formname, usercode, fieldname)
);

CREATE TABLE SysDefSql (
    usercode varchar(10) COLLATE NOCASE NOT NULL,
    sqlid varchar(10) COLLATE NOCASE NOT NULL,
    defsql text NOT NULL,
    deffielter text NULL,
    PRIMARY KEY (usercode, sqlid)
);

-- id orders the definitions of a user; the program never writes it.
CREATE TABLE SysCustDefineField (
    id integer NOT NULL PRIMARY KEY,
    usercode varchar(20) COLLATE NOCASE NOT NULL,
    sqlid integer NOT NULL,
    CustorStr varchar(60) COLLATE NOCASE,
    CustorStrCap varchar(60),
    CustorEhStr text,
    CustorChStr text
);

CREATE TABLE SysCustForm (
    formname varchar(20) COLLATE NOCASE NOT NULL,
    parentname varchar(20) COLLATE NOCASE NOT NULL,
    controlname varchar(20) COLLATE NOCASE NOT NULL,
    classname varchar(30),
    ctleft integer,
    cttop integer,
    ctwidth integer,
    ctheight integer,
    color varchar(20),
    fontcolor varchar(20),
    fieldname varchar(60) COLLATE NOCASE,
    password varchar(20),
    fontsize integer,
    charset integer,
    line integer,
    PRIMARY KEY (formname, parentname, controlname)
);

CREATE TABLE SysFormProperty (
    UserCode varchar(10) COLLATE NOCASE NOT NULL,
    FormName varchar(20) COLLATE NOCASE NOT NULL,
    SaveAfPrint boolean,
    SaveAfRef boolean,
    DeleAfRef boolean,
    INShowForm boolean,
    PRIMARY KEY (UserCode, FormName)
);

-- System information, company and error log ---------------------------------

CREATE TABLE SysInf (
    id integer NOT NULL PRIMARY KEY DEFAULT 1,
    version varchar(20),
    admin text
);

CREATE TABLE SysFactory (
    Fac_Code varchar(10) COLLATE NOCASE NOT NULL PRIMARY KEY,
    Fac_Name varchar(30),
    Fac_Ename varchar(50),
    Fac_Add varchar(60),
    Tel varchar(30),
    Fax varchar(30)
);

CREATE TABLE SysError (
    id integer NOT NULL PRIMARY KEY,
    Error_FormName varchar(100),
    ErrorMsg text,
    operator varchar(40),
    errtime datetime DEFAULT (datetime('now', 'localtime'))
);

-- Users and rights -----------------------------------------------------------

CREATE TABLE kluser (
    usercode varchar(10) COLLATE NOCASE NOT NULL PRIMARY KEY,
    username varchar(10),
    dept_code varchar(20),
    usermask text
);

CREATE TABLE kluserline (
    usercode varchar(10) COLLATE NOCASE NOT NULL,
    formname varchar(20) COLLATE NOCASE NOT NULL,
    forcaption varchar(20),
    insertop char(2),
    editop char(2),
    updateop char(2),
    deleteop char(2),
    detailop char(2),
    printop char(2),
    opop char(2),
    naop char(2),
    fpop char(2),
    tsone varchar(2),
    tstwo varchar(2),
    tsthree varchar(2),
    tsfour varchar(2),
    tsfive varchar(2),
    PRIMARY KEY (usercode, formname)
);

-- Stored procedures: SQLite has none, so each is a row here. params lists
-- "name type" pairs separated by commas; body holds statements separated by
-- ";" with ":name" placeholders, run in one transaction; a last SELECT gives
-- the result set.
CREATE TABLE sysproc (
    name varchar(60) COLLATE NOCASE NOT NULL PRIMARY KEY,
    params text,
    body text
);

-- Business tables --------------------------------------------------------------

-- itemtype: F finished good, S semi-finished, R raw material.
CREATE TABLE item (
    item_code varchar(20) NOT NULL PRIMARY KEY,
    item_name varchar(40),
    model varchar(60),
    unit varchar(10),
    itemtype char(1),
    price numeric(12, 2),
    cost numeric(12, 2),
    safeqty numeric(12, 2),
    imageno varchar(20),
    remark varchar(100),
    operator varchar(10),
    createdate datetime
);

-- Pictures shown by the image screens and the picture viewer.
CREATE TABLE image (
    imageno varchar(20) NOT NULL PRIMARY KEY,
    image blob,
    remark varchar(60)
);

-- initcount counts the stock initialisations asked for; only the first one
-- does anything.
CREATE TABLE loca (
    loca_code varchar(20) NOT NULL PRIMARY KEY,
    loca_name varchar(40),
    address varchar(60),
    keeper varchar(10),
    initcount integer DEFAULT 0,
    initdate datetime
);

CREATE TABLE stock (
    item_code varchar(20) NOT NULL,
    loca_code varchar(20) NOT NULL,
    qty numeric(12, 2) DEFAULT 0,
    PRIMARY KEY (item_code, loca_code)
);

CREATE TABLE customer (
    cust_code varchar(20) NOT NULL PRIMARY KEY,
    cust_name varchar(60),
    contact varchar(20),
    tel varchar(30),
    fax varchar(30),
    address varchar(80),
    remark varchar(100)
);

CREATE TABLE supplier (
    supp_code varchar(20) NOT NULL PRIMARY KEY,
    supp_name varchar(60),
    contact varchar(20),
    tel varchar(30),
    fax varchar(30),
    address varchar(80),
    remark varchar(100)
);

-- Documents: status NA (new, not approved), OP (approved), FP (audited).
CREATE TABLE pomaster (
    po_no varchar(20) NOT NULL PRIMARY KEY,
    podate datetime,
    supp_code varchar(20),
    loca_code varchar(20),
    status char(2) DEFAULT 'NA',
    operator varchar(10),
    opdate datetime,
    fpdate datetime,
    modiuser varchar(10),
    remark varchar(100)
);

CREATE TABLE podetail (
    po_no varchar(20) NOT NULL,
    line integer NOT NULL,
    item_code varchar(20),
    qty numeric(12, 2),
    price numeric(12, 2),
    reqdate datetime,
    remark varchar(100),
    PRIMARY KEY (po_no, line)
);

CREATE TABLE somaster (
    so_no varchar(20) NOT NULL PRIMARY KEY,
    sodate datetime,
    cust_code varchar(20),
    loca_code varchar(20),
    status char(2) DEFAULT 'NA',
    operator varchar(10),
    opdate datetime,
    fpdate datetime,
    modiuser varchar(10),
    remark varchar(100)
);

CREATE TABLE sodetail (
    so_no varchar(20) NOT NULL,
    line integer NOT NULL,
    item_code varchar(20),
    qty numeric(12, 2),
    price numeric(12, 2),
    remark varchar(100),
    PRIMARY KEY (so_no, line)
);

-- Delivery schedule of a sales order (second tab of the multi-detail screen).
CREATE TABLE soship (
    so_no varchar(20) NOT NULL,
    line integer NOT NULL,
    shipdate datetime,
    qty numeric(12, 2),
    remark varchar(100),
    PRIMARY KEY (so_no, line)
);

-- Bill of materials: qty of citem_code per one cprn_code.
CREATE TABLE bom (
    cprn_code varchar(20) NOT NULL,
    citem_code varchar(20) NOT NULL,
    line integer,
    qty numeric(12, 3),
    remark varchar(100),
    PRIMARY KEY (cprn_code, citem_code)
);

-- Work table of PrGetChItem: the last explosion, read by the report screens.
CREATE TABLE bomexplode (
    seq integer NOT NULL PRIMARY KEY,
    root_code varchar(20),
    lvl integer,
    cprn_code varchar(20),
    citem_code varchar(20),
    item_name varchar(40),
    unit varchar(10),
    qty numeric(12, 3),
    totqty numeric(14, 3)
);

-- Month-end lines: one closing (end_code = the closing date as YYYYMMDD) has
-- one line per item and warehouse.
CREATE TABLE mondendline (
    end_code varchar(20) NOT NULL,
    line integer NOT NULL,
    mondate datetime,
    item_code varchar(20),
    loca_code varchar(20),
    beginqty numeric(12, 2),
    inqty numeric(12, 2),
    outqty numeric(12, 2),
    endqty numeric(12, 2),
    PRIMARY KEY (end_code, line)
);
