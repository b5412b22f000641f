-- The quickstart's map, on top of the devices of tests/schema/seed.sql.
-- View 1 ("Main") is submap S1, which holds two sites; the south site holds a
-- rack (a container) with device 3 in it. Device nodes name their device by
-- FDN ("NM1/NE=<devid>"). Device 1's network element has a zone with summer time.
insert into topodb..TSView (ObjID, ParentID, ProductFDN, Label, TopoClassID, SubnetID, LockFlag,
                            OwnerName, Memo) values
    (1, 0, 'NM1/VIEW=1', 'Main', 3001, 1, 0, 'admin', 'the whole network');

insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, Category,
                            Label, IconFile, BackGroundFile, IPAddr, PosX, PosY, Memo, ExInfo,
                            Alias, Origin) values
    (1, 1, 'NM1/SN=1', 1, 1, 1, 1, 'Network', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (2, 1, 'NM1/SN=2', 1, 2, 1, 1, 'North site', NULL, NULL, NULL, 10, 10, NULL, NULL, NULL, 0),
    (3, 1, 'NM1/SN=3', 1, 2, 1, 1, 'South site', NULL, NULL, NULL, 10, 60, NULL, NULL, NULL, 0),
    (4, 3, 'NM1/RACK=4', 1, 1500, 0, 1, 'Rack 4', NULL, NULL, NULL, 40, 0, NULL, NULL, NULL, 0),
    (11, 2, 'NM1/NE=1', 1, 1001, 0, 0, 'core-rtr-01', NULL, NULL, '192.0.2.1', 0, 0, NULL,
     'RoleType 3 MainNode', NULL, 0),
    (12, 2, 'NM1/NE=2', 1, 1001, 0, 0, 'agg-sw-02', NULL, NULL, '192.0.2.2', 20, 0, NULL, NULL,
     NULL, 0),
    (13, 4, 'NM1/NE=3', 1, 1001, 0, 0, 'edge-rtr-03', NULL, NULL, '198.51.100.3', 0, 0, NULL, NULL,
     NULL, 0),
    (14, 3, 'NM1/NE=5', 1, 1001, 0, 0, 'spare-rtr-05', NULL, NULL, NULL, 0, 20, NULL, NULL,
     NULL, 0);

insert into zemdb..tbl_ne (dn, label, timezone) values
    ('NM1/NE=1', 'core-rtr-01', 'CET;GMT+01:00;1;3/0/-1/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00');
