-- Seed rows for the subtree checks, group members, bulk resource records,
-- maintainers, main types and resources by device. Group rows themselves come
-- from the tests' own statements; tbl_Tmp_IID is filled by each test, as a
-- caller would.
--
-- Subtree NE=100: the root, shelf=1 with a port, shelf=2; NE=1000 and
-- NE=100x only begin with the root's text. NE=7 holds DNs with the LIKE
-- wildcards and a quote, each beside a decoy that a wildcard would match.
insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, inumber) values
    ('NE=100', 100, 100, 'root', 1, 10, 0),
    ('NE=100,shelf=1', 101, 100, 's1', 2, 3, 1),
    ('NE=100,shelf=1,port=1', 102, 100, 'p1', 3, 4, 1),
    ('NE=100,shelf=2', 103, 100, 's2', 2, 3, 2),
    ('NE=1000', 110, 1000, 'other', 1, 10, 0),
    ('NE=100x', 111, 0, 'other', 9, 9, 0),
    ('NE=7,a''b', 70, 7, 'q', 2, 1, 70),
    ('NE=7,a''b,z', 71, 7, 'q', 3, 1, 71),
    ('NE=7,a%b', 72, 7, 'pct', 2, 1, 72),
    ('NE=7,a%b,y', 73, 7, 'pct', 3, 1, 73),
    ('NE=7,aZZb,y', 74, 7, 'decoy', 3, 1, 74),
    ('NE=7,a_b', 75, 7, 'us', 2, 1, 75),
    ('NE=7,a_b,x', 76, 7, 'us', 3, 1, 76),
    ('NE=7,aXb,x', 77, 7, 'decoy', 3, 1, 77),
    ('NE=7,a[b]', 78, 7, 'br', 2, 1, 78),
    ('NE=7,a[b],w', 79, 7, 'br', 3, 1, 79),
    ('NE=7,ab,w', 80, 7, 'decoy', 3, 1, 80);

-- Bulk records: 501 a device with stored attributes, two location rows and
-- maintainers 1,2; 502 a board inside it (a location row under its own FDN
-- must not reach it); 503 a maintainer text that is no id list; 504 one with
-- blanks; 505 a device whose DN names no FDN (a location row with a NULL dn
-- must not reach it); 506 an empty maintainer text; 507 never asked for;
-- 508 and 509 for the maintainer filter.
insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, inumber) values
    ('NE=501', 501, 501, 'dev-501', 1, 10, 0),
    ('NE=501,shelf=1', 502, 501, NULL, 2, 3, 4),
    ('NE=503', 503, 503, 'dev-503', 1, 10, 0),
    ('NE=504', 504, 504, 'dev-504', 1, 10, 0),
    ('bad-dn', 505, 505, 'bad', 1, 10, 0),
    ('NE=506', 506, 506, 'dev-506', 1, 10, 0),
    ('NE=507', 507, 507, 'dev-507', 1, 10, 0),
    ('NE=508', 508, 508, 'dev-508', 1, 10, 0),
    ('NE=509', 509, 509, 'dev-509', 1, 10, 0);
insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, attrgid) values
    (501, 501, 1, 10, 1, '10.0.5.1', 1),
    (501, 501, 1, 10, 50, '1,2', 5),
    (501, 501, 1, 10, 31, NULL, 3),
    (502, 501, 2, 3, 50, '-1', 5),
    (503, 503, 1, 10, 50, '1,x', 5),
    (504, 504, 1, 10, 50, ' 1 , 5 ', 5),
    (506, 506, 1, 10, 50, '', 5),
    (507, 507, 1, 10, 1, '10.0.5.7', 1),
    (508, 508, 1, 10, 50, '11,21', 5),
    (509, 509, 1, 10, 50, '1, 2', 5);
insert into zemdb..tbl_locationinfo (dn, country, province, city, address) values
    ('NM1/NE=501', 'Land', 'North', 'Harbour', '1 Quay St'),
    ('NM1/NE=501', 'Land', NULL, 'Hill', '2 Top Rd'),
    ('NM1/NE=501,shelf=1', 'Board', 'B', 'B', 'B'),
    (NULL, 'Nowhere', 'N', 'N', 'N'),
    ('NM1/NE=507', 'Never', 'N', 'N', 'N');

-- Maintainers; 3 has a quote in its name and NULL contact columns.
insert into zemdb..tbl_maintenanceinfo (id, name, dept, phoneno, email) values
    (1, 'alice', 'ops', '100', 'alice@example.org'),
    (2, 'bob', 'net', '200', 'bob@example.org'),
    (3, 'o''neil', NULL, NULL, NULL),
    (5, 'eve', 'sec', '500', 'eve@example.org');

-- Group members; (1, 10) twice, which "select distinct" reads once; group 9
-- is in no test's map.
insert into zemdb..tbl_ResGroupAndRes (gid, iid) values
    (1, 10), (1, 10), (1, 11), (2, 20), (3, 30), (3, 31), (9, 90);

-- Main types: islogic 0, 2 and 1; type 3 has no name.
insert into zemdb..tbl_ResMainType (id, Col2, islogic, Col4) values
    (1, 'device', 0, 7),
    (2, 'board', 2, 8),
    (3, NULL, 1, 9);

-- Resources by device: 600 has three, 601 one and a row of NULLs,
-- 4294967295 (stored -1) one, 602 none.
insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, inumber) values
    ('NE=600', 600, 600, 'd600', 1, 10, 0),
    ('NE=600,shelf=1', 601, 600, 's', 2, 3, 1),
    ('NE=600,shelf=1,port=1', 602, 600, 'p', 3, 4, 1),
    ('NE=601', 610, 601, 'd601', 1, 20, 0),
    (NULL, 611, 601, NULL, NULL, NULL, NULL),
    ('NE=4294967295', 620, -1, 'max', 1, 30, 0);
