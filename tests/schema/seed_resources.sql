-- Resource records, the read chain and the resource lookups: resources of
-- several main types, their attributes, static definitions, locations,
-- maintainers, groups and network-element labels. Loaded on its own beside
-- the schema.
--
-- Resources (iid: dn, maintype):
--   101 NE=1 (1, label dev-1)         attributes 1, 30, 40, 50 "3,7", 62, 99
--   102 NE=2 (1, NULL label)          attribute 50 "-1"; no location row
--   103 and 104 NE=3 (1)              two rows of one DN; 103 has 50 "1,x"
--   201 NE=1,board=1 (2)              attribute 50 "42,3,3", 99 NULL value
--   202 NE=1,board=2 (2)              attribute 50 ""
--   301 NE=1,board=1,port=1 (3)       attribute 99
--   302 NE=1,board=1,port=2 (3)       no attribute
--   -1  NE=4294967295 (1)             attribute 1; a location row
--   501 bad-dn (1)                    a DN the converter rejects
--   601..607 DNs holding ', %, _ and [ (5), each with a decoy a pattern
--            taken as a wildcard would match
-- Locations: NM1/NE=1, NM1/NE=4294967295, NM1/NE=1,board=1 (a board's FDN:
-- boards get no location), NM1/NE=3, and rows with an empty and a NULL dn.
-- Maintainers 0, 1, 3 and 7.

insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, inumber) values
    ('NE=1', 101, 1, 'dev-1', 1, 101, 1),
    ('NE=2', 102, 2, NULL, 1, 101, 2),
    ('NE=3', 103, 3, 'dev-3a', 1, 201, 3),
    ('NE=3', 104, 3, 'dev-3b', 1, 201, 4),
    ('NE=1,board=1', 201, 1, 'board-1', 2, 11, 1),
    ('NE=1,board=2', 202, 1, 'board-2', 2, 12, 2),
    ('NE=1,board=1,port=1', 301, 1, 'port-1', 3, 21, 1),
    ('NE=1,board=1,port=2', 302, 1, 'port-2', 3, 21, 2),
    ('NE=4294967295', -1, -1, 'max-dev', 1, 201, -1),
    ('bad-dn', 501, 5, 'bad', 1, 101, 5),
    ('NE=9,it''s', 601, 9, 'quote', 5, 1, 1),
    ('NE=9,a%', 602, 9, 'percent', 5, 1, 2),
    ('NE=9,a%,x', 603, 9, 'percent-child', 5, 1, 3),
    ('NE=9,aZ,x', 604, 9, 'percent-decoy', 5, 1, 4),
    ('NE=9,b_', 605, 9, 'underscore', 5, 2, 5),
    ('NE=9,bQ,x', 606, 9, 'underscore-decoy', 5, 2, 6),
    ('NE=9,[c]', 607, 9, 'bracket', 5, 3, 7),
    ('NE=9,c,x', 608, 9, 'bracket-decoy', 5, 3, 8);

insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, attrgid) values
    (101, 1, 1, 101, 1, '10.0.0.1', 1),
    (101, 1, 1, 101, 30, 'stored label', 3),
    (101, 1, 1, 101, 40, 'stored office', 4),
    (101, 1, 1, 101, 50, '3,7', 5),
    (101, 1, 1, 101, 62, 'stored city', 4),
    (101, 1, 1, 101, 99, 'fast', 9),
    (102, 2, 1, 101, 50, '-1', 5),
    (103, 3, 1, 201, 50, '1,x', 5),
    (201, 1, 2, 11, 50, '42,3,3', 5),
    (201, 1, 2, 11, 99, NULL, 9),
    (202, 1, 2, 12, 50, '', 5),
    (301, 1, 3, 21, 99, 'slow', 9),
    (-1, -1, 1, 201, 1, '10.255.255.255', 1),
    (999, 9, 1, 1, 1, 'no resource', 1);

-- Column 2 and 3 NULL in one row: read as empty and 0, never the row before.
insert into zemdb..tbl_ResAttrStatic (attrid, Col2, Col3, Col4, Col5, attrgid) values
    (1, 'ip', 11, 12, 13, 1),
    (30, 'label', 0, 0, 0, 3),
    (40, 'office', 0, 0, 0, 4),
    (50, 'maintainers', 0, 0, 0, 5),
    (51, 'name', 0, 0, 0, 5),
    (52, 'dept', 0, 0, 0, 5),
    (53, 'phone', 0, 0, 0, 5),
    (54, 'email', 0, 0, 0, 5),
    (60, 'country', 0, 0, 0, 4),
    (61, 'province', 0, 0, 0, 4),
    (62, 'city', 0, 0, 0, 4),
    (63, 'address', 0, 0, 0, 4),
    (70, 'vendor', 0, 0, 0, 4),
    (71, 'vendorphone', 0, 0, 0, 4),
    (99, NULL, NULL, 7, 8, 9);

insert into zemdb..tbl_maintenanceinfo (id, name, dept, phoneno, email) values
    (0, 'zero', 'ops', '000', 'zero@example.net'),
    (1, 'one', 'lab', '111', NULL),
    (3, 'alice', 'noc', '333', 'alice@example.net'),
    (7, 'bob', 'field', '777', 'bob@example.net');

insert into zemdb..tbl_locationinfo (dn, country, province, city, address, office, vendor,
                                     vendorphone, maintainer, createtime) values
    ('NM1/NE=1', 'C1', 'P1', 'City1', 'A1', 'O1', 'V1', NULL, '0', NULL),
    ('NM1/NE=4294967295', 'Cm', 'Pm', 'Citym', 'Am', 'Om', 'Vm', 'Tm', NULL, NULL),
    ('NM1/NE=1,board=1', 'Cb', 'Pb', 'Cityb', 'Ab', 'Ob', 'Vb', 'Tb', NULL, NULL),
    ('NM1/NE=3', 'C3', 'P3', 'City3', 'A3', 'O3', 'V3', 'T3', NULL, NULL),
    ('', 'Cx', 'Px', 'Cityx', 'Ax', 'Ox', 'Vx', 'Tx', NULL, NULL),
    (NULL, 'Cn', 'Pn', 'Cityn', 'An', 'On', 'Vn', 'Tn', NULL, NULL);

insert into zemdb..tbl_ResGroupAndRes (gid, iid) values
    (10, 101), (10, 201), (10, 101), (11, 301), (12, 999);

insert into zemdb..tbl_ne (dn, label, timezone) values
    ('NE=1', 'ne-one', NULL),
    ('NE=9,it''s', NULL, NULL);
