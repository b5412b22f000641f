-- Device property records: resources, attributes, locations, maintainers and
-- the topology nodes they attach. Loaded on its own beside the schema.
--
-- Devices (maintype 1):
--   devid       iid         label      notes
--   0           5000        zero-dev   one attribute, location "3,,-1,7,", no node
--   10          5010        router-10  every attribute, a shelf (maintype 2)
--                                      with an attribute of its own, location
--                                      "3,-1,7"; node 50010 holds node 50020 of
--                                      device 20, which is no device resource
--   11          5011, 5111  switch-11  two resources; bad port and version texts;
--                                      the mask sits on the second iid
--   12          5012        bare-12    subtype 70000 (4464 in 16 bits), no
--                                      attribute, no node; location naming
--                                      maintainer 42, who does not exist
--   14          -           -          attributes but no resource row
--   4294967295  5999        max-dev    stored as -1; the test adds a 10 000
--                                      character attribute 83
-- Maintainers 0, 3, 7 and 9; a location row for NM1/NE=99, which no id asks for.

insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, inumber) values
    ('NE=0', 5000, 0, 'zero-dev', 1, 101, 0),
    ('NE=10', 5010, 10, 'router-10', 1, 101, 10),
    ('NE=10,shelf=1', 6010, 10, 'shelf-1', 2, 11, 1),
    ('NE=11', 5011, 11, 'switch-11', 1, 201, 11),
    ('NE=11', 5111, 11, 'switch-11', 1, 201, 11),
    ('NE=12', 5012, 12, 'bare-12', 1, 70000, 12),
    ('NE=4294967295', 5999, -1, 'max-dev', 1, 201, 13);

insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, attrgid) values
    (5000, 0, 1, 101, 1, '10.0.0.0', 0),
    (5010, 10, 1, 101, 1, '10.0.0.10', 0),
    (5010, 10, 1, 101, 5, '161', 0),
    (5010, 10, 1, 101, 10, '255.255.255.0', 0),
    (5010, 10, 1, 101, 20, 'aa:bb:cc:dd:ee:10', 0),
    (5010, 10, 1, 101, 30, 'not read', 0),
    (5010, 10, 1, 101, 31, '3', 0),
    (5010, 10, 1, 101, 32, 'a32-10', 0),
    (5010, 10, 1, 101, 83, 'V1R2', 0),
    (5010, 10, 1, 101, 90, 'a90-10', 0),
    (5010, 10, 1, 101, 162, 'a162-10', 0),
    (6010, 10, 2, 11, 1, '192.168.0.1', 0),
    (6010, 10, 2, 11, 162, 'shelf-162', 0),
    (5011, 11, 1, 201, 1, '10.0.0.11', 0),
    (5011, 11, 1, 201, 5, 'abc', 0),
    (5011, 11, 1, 201, 31, '7x', 0),
    (5111, 11, 1, 201, 10, '255.0.0.0', 0),
    (5014, 14, 1, 201, 1, '10.0.0.14', 0),
    (5999, -1, 1, 201, 1, '10.255.255.255', 0),
    (5999, -1, 1, 201, 162, 'it''s "quoted"', 0);

insert into zemdb..tbl_maintenanceinfo (id, name, dept, phoneno, email) values
    (0, 'zero', 'ops', '000', 'zero@example.net'),
    (3, 'alice', 'noc', '333', 'alice@example.net'),
    (7, 'bob', 'field', '777', 'bob@example.net'),
    (9, 'carol', 'lab', '999', 'carol@example.net');

insert into zemdb..tbl_locationinfo (dn, country, province, city, address, office, vendor,
                                     vendorphone, maintainer, createtime) values
    ('NM1/NE=0', 'C0', 'P0', 'City0', 'A0', 'O0', 'V0', 'T0', '3,,-1,7,', '2024-01-01 00:00:00'),
    ('NM1/NE=10', 'C10', 'P10', 'City10', 'A10', 'O10', 'V10', 'T10', '3,-1,7',
     '2024-01-10 00:00:00'),
    ('NM1/NE=12', 'C12', 'P12', 'City12', 'A12', 'O12', 'V12', 'T12', '42', NULL),
    ('NM1/NE=4294967295', 'Cmax', 'Pmax', 'Citymax', 'Amax', 'Omax', 'Vmax', 'Tmax', '7',
     '2024-01-31 00:00:00'),
    ('NM1/NE=99', 'C99', 'P99', 'City99', 'A99', 'O99', 'V99', 'T99', '9', NULL);

-- Submap 50000 holds the device nodes; node 50020 (device 20) lies inside
-- device 10's node.
insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, Category,
    Label, IconFile, BackGroundFile, IPAddr, PosX, PosY, Memo, ExInfo, Alias, Origin) values
    (50000, 50000, 'NM1/SUB=50000', 5, 5, 0, 0, 'map', NULL, NULL, NULL, 0, 0, NULL, NULL,
        NULL, 0),
    (50010, 50000, 'NM1/NE=10', 5, 1001, 0, 0, 'router-10', NULL, NULL, '10.0.0.10', 0, 0,
        NULL, NULL, NULL, 0),
    (50011, 50000, 'NM1/NE=11', 5, 1001, 0, 0, 'switch-11', NULL, NULL, NULL, 0, 0, NULL,
        NULL, NULL, 0),
    (50020, 50010, 'NM1/NE=20', 5, 1100, 0, 0, 'card-20', NULL, NULL, NULL, 0, 0, NULL, NULL,
        NULL, 0),
    (50099, 50000, 'NM1/NE=4294967295', 5, 1001, 0, 0, 'max-dev', NULL, NULL, NULL, 0, 0, NULL,
        NULL, NULL, 0);
