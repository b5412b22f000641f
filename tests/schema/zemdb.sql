-- The access-management database: devices, resources and their attributes.
--
-- Portable T-SQL as the library writes it: qualified names, the types int,
-- varchar(n) and text only, no keys or constraints (tests seed the duplicate and
-- NULL rows that the readers must cope with). A ';' outside a literal ends a
-- statement; '--' outside a literal starts a comment.
--
-- Some tables are read with "select *" and taken column by column: their column
-- order is part of the contract and must never change. Columns that no reader
-- names are called ColN after their position N.

-- One row per resource; a device is a row with maintype 1. Read by position by
-- the resource read chain: dn, iid, an unread int (devid), label, maintype,
-- subtype, inumber.
create table zemdb..tbl_Resource (
    dn varchar(255),
    iid int,
    devid int,
    label varchar(255),
    maintype int,
    subtype int,
    inumber int
);

-- Device property readers select resources by devid and iid, and by dn.
create index tbl_Resource_devid on zemdb..tbl_Resource(devid);
create index tbl_Resource_iid on zemdb..tbl_Resource(iid);
create index tbl_Resource_dn on zemdb..tbl_Resource(dn);

-- One row per attribute value of a resource; numbers are stored as decimal text.
create table zemdb..tbl_ResAttr (
    iid int,
    devid int,
    maintype int,
    subtype int,
    attrid int,
    value text,
    attrgid int
);

-- Device property readers select attributes by devid and by iid; device
-- searches by attribute and value, and join the catalogue by devid.
create index tbl_ResAttr_devid on zemdb..tbl_ResAttr(devid);
create index tbl_ResAttr_iid on zemdb..tbl_ResAttr(iid);
create index tbl_ResAttr_attrid_value on zemdb..tbl_ResAttr(attrid, value);

-- Static attribute definitions. Read by position by the attribute-definition
-- reader: attribute id, a text, three ints, attribute group id.
create table zemdb..tbl_ResAttrStatic (
    attrid int,
    Col2 varchar(255),
    Col3 int,
    Col4 int,
    Col5 int,
    attrgid int
);

-- Resource group membership. Read by position by the group-member reader: gid, iid.
create table zemdb..tbl_ResGroupAndRes (
    gid int,
    iid int
);

-- Resource main types. Read by position by the main-type reader: int, text,
-- int, int; islogic is also asked for by name.
create table zemdb..tbl_ResMainType (
    id int,
    Col2 varchar(255),
    islogic int,
    Col4 int
);

-- Work table of the bulk resource reader: a caller writes the wanted iids
-- into it before the call; the library only reads it and never drops it.
create table zemdb..tbl_Tmp_IID (
    id int
);

-- The device-type catalogue, one row per (DevTypeID, DevVersionID). Read by
-- position by the catalogue reader: 1 a 16-bit int, 2-3 ints, 4-7 texts, 8-9
-- 16-bit ints, 10-11 ints, 12 a text, 13-14 ints.
create table zemdb..tbl_DevType (
    DevTypeID int,
    DevVersionID int,
    DevSeriesID int,
    DevTypeName varchar(255),
    DevVersionName varchar(255),
    DevSeriesName varchar(255),
    Col7 varchar(255),
    DaemonProcID int,
    Protocol int,
    Col10 int,
    Col11 int,
    DevSysOID text,
    Col13 int,
    Col14 int
);

-- SNMP parameters per device, keyed by the device FDN. Read by position by the
-- SNMP parameter reader: texts at 1, 3, 4, 13-15, 17, 19-21, ints elsewhere.
-- Columns 3, 4, 17 and 19 hold stored secrets, 14, 15 and 21 encoded SNMPv3
-- context name, context id and engine id.
create table zemdb..tbl_devsnmppara (
    dn varchar(255),
    iVersion int,
    Col3 varchar(255),
    Col4 varchar(255),
    Col5 int,
    Col6 int,
    Col7 int,
    Col8 int,
    Col9 int,
    Col10 int,
    Col11 int,
    Col12 int,
    Col13 varchar(255),
    szContextName varchar(255),
    szContextID varchar(255),
    Col16 int,
    Col17 varchar(255),
    Col18 int,
    Col19 varchar(255),
    Col20 varchar(255),
    szEngineID varchar(255)
);

-- Default SNMP parameter profiles, shared (iUserID 0) or owned by one user. Read
-- by position by the default-profile reader; column types equal those of the
-- first 19 columns of tbl_devsnmppara.
create table zemdb..tbl_dftsnmppara (
    szProfileName varchar(255),
    iVersion int,
    Col3 varchar(255),
    Col4 varchar(255),
    Col5 int,
    Col6 int,
    Col7 int,
    Col8 int,
    Col9 int,
    Col10 int,
    Col11 int,
    Col12 int,
    Col13 varchar(255),
    szContextName varchar(255),
    szContextID varchar(255),
    Col16 int,
    Col17 varchar(255),
    iUserID int,
    Col19 varchar(255)
);

-- IP interfaces of devices, several rows per device. Read by position by the
-- interface-table reader: ints at 1-3, 5, 6, texts at 4, 7-9.
create table zemdb..tbl_IPIfTab (
    DevID int,
    Col2 int,
    Col3 int,
    Col4 varchar(255),
    Col5 int,
    Col6 int,
    Col7 varchar(255),
    Col8 varchar(255),
    Col9 varchar(255)
);

-- Maintenance contacts. Read by position by the maintainer readers: id, name,
-- dept, phoneno, email.
create table zemdb..tbl_maintenanceinfo (
    id int,
    name varchar(255),
    dept varchar(255),
    phoneno varchar(64),
    email varchar(255)
);

-- Device locations, keyed by the device FDN; maintainer lists
-- tbl_maintenanceinfo ids separated by ','.
create table zemdb..tbl_locationinfo (
    dn varchar(255),
    country varchar(255),
    province varchar(255),
    city varchar(255),
    address varchar(255),
    office varchar(255),
    vendor varchar(255),
    vendorphone varchar(64),
    maintainer varchar(255),
    createtime varchar(32)
);

-- Locations are found by the device FDN.
create index tbl_locationinfo_dn on zemdb..tbl_locationinfo(dn);

-- Network elements by FDN; timezone holds a zone string.
create table zemdb..tbl_ne (
    dn varchar(255),
    label varchar(255),
    timezone varchar(255)
);

-- FDNs of the submaps that are subnets.
create table zemdb..tbl_sn (
    dn varchar(255)
);

-- Submap types, one row per type and feature.
create table zemdb..tbl_sntype (
    type_id int,
    featurename varchar(64),
    featurevalue varchar(255)
);

-- Link attributes; LinkID is the link's FDN (TSLink.ProductFDN).
create table zemdb..tbl_LinkAttr (
    LinkID varchar(255),
    AttrID int,
    AttrValue text
);
-- The attribute reader selects by link, 30 ids a statement.
create index tbl_LinkAttr_LinkID on zemdb..tbl_LinkAttr(LinkID);

-- Link types, one row per type and feature.
create table zemdb..tbl_linktype (
    type_id int,
    featurename varchar(64),
    featurevalue varchar(255)
);
