-- Seed data for the submap walks, the submap id queries and the links.
-- Loaded only by those tests.
--
-- Map objects (TSNode); "Sn" is the submap id of ObjID n, containers are
-- class 1500/1600 with Category 1:
--   S1   top submap of view 1 (holds itself); holds S10, S2, S5, S6, S7, node 101
--   S2   holds S3, container S30, container S32, nodes 102 and 109
--   S3   holds S4, nodes 103 and 108
--   S4   holds node 104          S5  holds node 105 (type of kind 3)
--   S6   holds nothing, ends no link: the orphan of view 1
--   S7   holds nothing, ends link 4 (of view 2)     S10  holds nothing, ends link 3
--   S30  container: holds submap S31 and node 106;  S31 holds node 107
--   S32  container: holds node 111 only
--   S20  top submap of view 2; holds the subnet submaps S41..S47
--   node 110 has no holder (NULL ParentID)
-- S1..S5 are the worked example of the submap paths. Device n's node FDN is
-- NM1/NE=n; devices 2 and 3 stand in S2 and in S3 (nodes 102/108, 109/103).
--
-- Submap types (tbl_sntype kinds): 1 kind 2, 2 kind 3 (left out of submap
-- lists), 4 has no kind.
-- TypeID 6619137 is device type 101 version 1.
insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, Category,
    Label, IconFile, BackGroundFile, IPAddr, PosX, PosY, Memo, ExInfo, Alias, Origin) values
    (1, 1, 'NM1/SN=1', 1, 1, 1, 1, 'Root', NULL, NULL, NULL, 0, 0, 'top', 'ProcID 9', NULL, 0),
    (2, 1, 'NM1/SN=2', 1, 2, 1, 1, 'North', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (3, 2, 'NM1/SN=3', 1, 3, 1, 1, 'City', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (4, 3, 'NM1/SN=4', 1, 4, 1, 1, 'Street', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (5, 1, 'NM1/SN=5', 1, 5, 2, 1, 'Kind three', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (6, 1, 'NM1/SN=6', 1, 6, 1, 1, 'Empty', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (7, 1, 'NM1/SN=7', 1, 7, 1, 1, 'Link end', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (10, 1, 'NM1/SN=10', 1, 8, 4, 1, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (30, 2, 'NM1/NE=30', 1, 1500, 0, 1, 'Rack', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (31, 30, 'NM1/SN=31', 1, 9, 1, 1, 'In rack', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (32, 2, 'NM1/NE=32', 1, 1600, 0, 1, 'Shelf', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (101, 1, 'NM1/NE=1', 1, 1001, 6619137, 0, 'core-1', NULL, NULL, '192.0.2.1', 0, 0, NULL,
        NULL, NULL, 0),
    (102, 2, 'NM1/NE=2', 1, 1001, 6619137, 0, 'agg-2', NULL, NULL, '192.0.2.2', 0, 0, NULL,
        NULL, NULL, 0),
    (109, 2, 'NM1/NE=3', 1, 1001, 0, 0, 'edge-3', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (103, 3, 'NM1/NE=3', 1, 1001, 0, 0, 'edge-3', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (108, 3, 'NM1/NE=2', 1, 1001, 6619137, 0, 'agg-2', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL,
        0),
    (104, 4, 'NM1/NE=4', 1, 1001, 0, 0, 'dev-4', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (105, 5, 'NM1/NE=5', 1, 1001, 0, 0, 'dev-5', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (106, 30, 'NM1/NE=6', 1, 1001, 0, 0, 'dev-6', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (107, 31, 'NM1/NE=7', 1, 1001, 0, 0, 'dev-7', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (110, NULL, 'NM1/NE=10', 1, 1001, 0, 0, 'no holder', NULL, NULL, NULL, 0, 0, NULL, NULL,
        NULL, 0),
    (111, 32, 'NM1/NE=11', 1, 1001, 0, 0, 'dev-11', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (20, 20, 'NM1/SN=20', 2, 1, 1, 1, 'Second root', NULL, NULL, NULL, 0, 0, NULL, NULL, NULL,
        0),
    (41, 20, 'NM1/SN=41', 2, 10, 1, 1, NULL, NULL, NULL, NULL, 0, 0,
        'IP:10.0.0.10 Subnet Mask:255.255.255.0', NULL, NULL, 0),
    (42, 20, 'NM1/SN=42', 2, 10, 1, 1, NULL, NULL, NULL, NULL, 0, 0,
        'IP:10.0.0.1 Subnet Mask:255.255.255.0', NULL, NULL, 0),
    (43, 20, 'NM1/SN=43', 2, 10, 1, 1, NULL, NULL, NULL, NULL, 0, 0,
        'IP:110.0.0.0 Subnet Mask:255.0.0.0', NULL, NULL, 0),
    (44, 20, 'NM1/SN=44', 2, 10, 1, 1, NULL, NULL, NULL, NULL, 0, 0,
        'name x; IP: 172.16.0.0, Subnet Mask: 255.255.0.0; gw', NULL, NULL, 0),
    (45, 20, 'NM1/SN=45', 2, 10, 1, 1, NULL, NULL, NULL, NULL, 0, 0,
        'IP:10_0_0_5 Subnet Mask:x%y', NULL, NULL, 0),
    (46, 20, 'NM1/SN=46', 2, 10, 1, 1, NULL, NULL, NULL, NULL, 0, 0,
        'IP:192.168.1.0 Subnet Mask:255.255.255.0', NULL, NULL, 0),
    (47, 20, 'NM1/SN=47', 2, 10, 1, 1, NULL, NULL, NULL, NULL, 0, 0,
        'IP:192.168.1.0 Subnet Mask:255.255.255.0', NULL, NULL, 0),
    (48, 20, 'NM1/SN=48', 2, 10, 1, 1, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, 0),
    (120, 20, 'NM1/NE=20', 2, 1001, 0, 0, 'node memo', NULL, NULL, NULL, 0, 0,
        'IP:10.9.9.9 Subnet Mask:255.0.0.0', NULL, NULL, 0);

insert into zemdb..tbl_sntype (type_id, featurename, featurevalue) values
    (1, 'label', 'Area'),
    (1, 'kind', '2'),
    (2, 'kind', '3'),
    (2, 'label', 'Hidden kind'),
    (4, 'label', 'No kind');

-- Links; an end of ObjType 1 is a submap. Link 2 has both ends in S2 and, by
-- the other nodes of devices 2 and 3, both in S3 too. Link 5's left FDN names
-- no node, its right FDN and both end ids are NULL. Links 2 and 6 have no
-- owning process (LinkPID 0).
insert into topodb..TSLink (ProductFDN, Label, TypeID, LeftObjType, RightObjType, LeftID, RightID,
    LeftFDN, RightFDN, Memo, ViewID, LineWidth, LineType, Direction, ObjID, LinkClass, LinkPID)
    values
    ('NM1/LINK=1', 'core-agg', 5, 0, 0, 101, 102, 'NM1/NE=1', 'NM1/NE=2', 'first', 1, 2, 3, 1,
        501, 7, 33),
    ('NM1/LINK=2', NULL, 5, 0, 0, 102, 109, 'NM1/NE=2', 'NM1/NE=3', NULL, 1, 0, 0, 0, 502, 0, 0),
    ('NM1/LINK=''3''', 'to submap', 65541, 0, 1, 101, 10, 'NM1/NE=1', 'NM1/SN=10', NULL, 1, 0,
        0, 0, 503, 0, 65538),
    ('NM1/LINK=%_4', 'from submap', 6, 1, 0, 7, 104, 'NM1/SN=7', 'NM1/NE=4', NULL, 2, 0, 0, 2,
        504, 0, 44),
    ('NM1/LINK=5', 'broken', 6, 0, 0, NULL, NULL, 'NM1/BAD', NULL, NULL, 3, 0, 0, 0, 505, 0, 55),
    ('NM1/LINK=6', 'across', 6, 0, 0, 104, 105, 'NM1/NE=4', 'NM1/NE=5', NULL, 1, 0, 0, 0, 506, 0,
        0),
    ('NM1/LINK=7', 'odd ends', 6, 0, 0, 0, 0, 'NM1/NE=7,port=''x''', 'NM1/NE=7,port=%_', NULL, 2,
        0, 0, 0, 507, 0, 77);

-- Link attributes: the rows of link 1 are not consecutive; link 2's value is NULL.
insert into zemdb..tbl_LinkAttr (LinkID, AttrID, AttrValue) values
    ('NM1/LINK=1', 5, 'a'),
    ('NM1/LINK=2', 5, NULL),
    ('NM1/LINK=1', 6, 'b'),
    ('NM1/LINK=''3''', 1, 'quoted');

-- Link types: type 5 has every feature, a feature that is none ("colour") and
-- one in the wrong case ("Label"); 65535 is the widest type id.
insert into zemdb..tbl_linktype (type_id, featurename, featurevalue) values
    (5, 'label', 'Fiber'),
    (5, 'class', '2'),
    (5, 'procid', '51'),
    (5, 'colour', 'red'),
    (5, 'Label', 'wrong case'),
    (5, 'symbol', 'fiber.ico'),
    (5, 'ismulti', '1'),
    (5, 'create-by-Client', 'x'),
    (65535, 'label', 'Widest');
